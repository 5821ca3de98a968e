// Reading the box of command Z from its size text ("640x480").
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct BoxSize {
  std::int32_t width = 320;
  std::int32_t height = 240;
};

// Converts a whole text to a signed 32-bit number the way the run-time
// library does: leading blanks, then an optional sign and decimal digits
// within range, or a hexadecimal number introduced by "$", "x", "X", "0x"
// or "0X" (at most eight significant digits, taken as a 32-bit pattern).
// Nothing may follow.  No value when the text does not convert.
std::optional<std::int32_t> ConvertInteger(const std::string& text);

// The box named by a size text: the width before the first "x" (either
// case), the height from at most 10 characters after it; each number that
// does not convert keeps its default (320 by 240).
BoxSize ReadBoxSize(const std::string& sizeText);
