/*
 * Parses command Z's size text: ConvertInteger reads a whole text as a signed 32-bit number,
 * decimal or hex after a marker, and ReadBoxSize converts the parts around the first x, keeping
 * each default whose part fails.
 */
#include "delivery/box_size.h"

#include <cctype>

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::int32_t> ConvertInteger(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // Empty or all-blank text gives no value.
  if (i == text.size()) return std::nullopt;

  std::size_t hexStart = std::string::npos;
  // A bare x marks hex, so "x10" converts to 16.
  if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
    hexStart = i + 1;
  } else if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hexStart = i + 2;
  }
  if (hexStart != std::string::npos) {
    std::size_t j = hexStart;
    while (j < text.size() && text[j] == '0') ++j;  // leading zeros do not count
    std::uint64_t value = 0;
    int significant = 0;
    // Skipped zeros count as digits, so "$0" gives 0 while "$" gives no value.
    bool any = j > hexStart;
    for (; j < text.size(); ++j) {
      int digit = HexDigit(text[j]);
      if (digit < 0) return std::nullopt;
      // Eight significant digits fill 32 bits; "$FFFFFFFF" comes back as -1.
      if (++significant > 8) return std::nullopt;
      value = value * 16 + static_cast<std::uint64_t>(digit);
      any = true;
    }
    if (!any) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }

  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    value = value * 10 + (text[i] - '0');
    // Allowing one past INT32_MAX lets "-2147483648" convert, while "2147483648" then fails the
    // range check.
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

BoxSize ReadBoxSize(const std::string& sizeText) {
  BoxSize box;
  std::string::size_type x = std::string::npos;
  for (std::size_t i = 0; i < sizeText.size(); ++i) {
    if (sizeText[i] == 'x' || sizeText[i] == 'X') {
      x = i;
      break;
    }
  }
  if (x == std::string::npos) return box;
  if (auto width = ConvertInteger(sizeText.substr(0, x))) box.width = *width;
  // Only ten characters after the x are read: "1x00000000480" reads "0000000048", giving height
  // 48.
  if (auto height = ConvertInteger(sizeText.substr(x + 1, 10))) box.height = *height;
  return box;
}
