// The history of pictures already sent, one full picture path per line.
#pragma once

#include <string>

// Name of the history file inside the program directory.
inline constexpr const char* kHistoryFileName = "Snapdeck.usd";

void AddToHistory(const std::string& path);
bool IsInHistory(const std::string& path);
void TrimHistory(const std::string& fileName);
std::string LastHistoryEntry();
