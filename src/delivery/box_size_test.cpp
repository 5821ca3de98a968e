/*
 * Tests for two parsers: ConvertInteger, which turns decimal or hexadecimal text (with a "$", "x",
 * "X" or "0x" prefix) into a 32-bit integer or nothing, and ReadBoxSize, which splits
 * "WIDTHxHEIGHT" at the first x and converts each side.
 */
#include "delivery/box_size.h"

#include <gtest/gtest.h>

namespace {

TEST(ConvertInteger, AcceptsDecimalAndHexadecimalForms) {
  struct Case {
    const char* text;
    // Nothing means the text is refused: a value out of range, stray spaces or letters, or a sign
    // before a hexadecimal prefix.
    std::optional<std::int32_t> value;
  } cases[] = {
      {"640", 640},          {"  42", 42},          {"+7", 7},
      {"-5", -5},            {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt}, {"99999999999999999999", std::nullopt},
      {"$1F", 31},           {"x1f", 31},           {"X1F", 31},
      {"0x10", 16},          {"0X10", 16},          {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN}, {"$000000001", 1},  {"$123456789", std::nullopt},
      {"", std::nullopt},    {"   ", std::nullopt},  {"12 ", std::nullopt},
      {"12px", std::nullopt}, {"1.5", std::nullopt}, {"$", std::nullopt},
      {"0x", std::nullopt},  {"-$1F", std::nullopt}, {"+", std::nullopt},
      {"\t5", std::nullopt}, {"0000000000", 0},     {"$0", 0},
  };
  // Streaming the text names the failing case.
  for (const auto& c : cases) EXPECT_EQ(ConvertInteger(c.text), c.value) << c.text;
}

TEST(ReadBoxSize, CutsWidthAndHeightAtTheFirstX) {
  struct Case {
    const char* text;
    // A side that does not convert keeps its default of 320 wide or 240 high, so "abcx100" gives
    // 320 by 100.
    std::int32_t width, height;
  } cases[] = {
      {"300x200", 300, 200},
      {"300X200", 300, 200},
      {"", 320, 240},
      {"300", 320, 240},
      {"x200", 320, 200},
      {"300x200px", 300, 240},       // a unit after the height
      {"300x00000000001234", 300, 0},  // only ten characters of height count
      {"300xx1F", 300, 31},          // a second x makes the height hexadecimal
      {"-5x-7", -5, -7},
      {"abcx100", 320, 100},
      {"640x480x2", 640, 240},
  };
  for (const auto& c : cases) {
    BoxSize box = ReadBoxSize(c.text);
    EXPECT_EQ(box.width, c.width) << c.text;
    EXPECT_EQ(box.height, c.height) << c.text;
  }
}

}  // namespace
