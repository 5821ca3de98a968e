#pragma once

#include <string>

// Replaces & < > and " by their HTML character references.
std::string HtmlEscape(const std::string& text);
