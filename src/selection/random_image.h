// The random choice of a picture in the request's photo directory.
#pragma once

#include <cstdint>
#include <string>

// The pictures of a photo directory: its entries matching this, in any letter case.
inline constexpr const char* kPicturePattern = "*.jpg";

// The full path of the chosen picture, or empty text when none was found.
std::string SelectRandomImage();
void CountMatches(const std::string& pattern, std::int32_t& counter);
std::string FindNthMatch(const std::string& pattern, std::uint16_t n, std::int32_t& counter);
// Height times width of the JPEG picture at `path`, from its frame header.
std::int32_t ImagePixelCount(const std::string& path);
