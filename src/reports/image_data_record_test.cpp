/*
 * Builds raw 40-byte records with chosen length byte, name, count and expiry bytes, and checks
 * what the decoder makes of them. The name cases cover clamping of the length byte. The numeric
 * cases cover little-endian order and the sign bit.
 */
#include "reports/image_data_record.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

ImageDataBytes Bytes(unsigned char length, const char* name, std::initializer_list<unsigned char> count,
                     std::initializer_list<unsigned char> expires) {
  ImageDataBytes bytes;
  bytes.fill(0xEE);  // everything not set explicitly is noise the decoder must not read
  bytes[0] = length;
  // strlen leaves out the terminator, so a 26-letter name puts its last letter into offset 26,
  // among the alignment bytes.
  std::memcpy(bytes.data() + 1, name, std::strlen(name));
  std::copy(count.begin(), count.end(), bytes.begin() + 28);
  std::copy(expires.begin(), expires.end(), bytes.begin() + 32);
  return bytes;
}

TEST(DecodeImageDataRecord, NameTakesTheLengthByteUpToTwentyFiveBytes) {
  const char* name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";  // 26 letters: the 26th lies in the alignment bytes
  struct Case {
    unsigned char length;
    std::string expected;
  } cases[] = {{0, ""}, {1, "A"}, {9, "ABCDEFGHI"}, {25, "ABCDEFGHIJKLMNOPQRSTUVWXY"},
               {26, "ABCDEFGHIJKLMNOPQRSTUVWXY"}, {200, "ABCDEFGHIJKLMNOPQRSTUVWXY"},
               {255, "ABCDEFGHIJKLMNOPQRSTUVWXY"}};
  // The length is printed as an int so that a failing case shows a number, not a raw character.
  for (const Case& c : cases)
    EXPECT_EQ(DecodeImageDataRecord(Bytes(c.length, name, {0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0})).FileName,
              c.expected)
        << int(c.length);
}

TEST(DecodeImageDataRecord, NameBytesAreKeptAsTheyAre) {
  // The name holds a byte above 127 and a control byte, so any text conversion would change it.
  ImageDataRecord r = DecodeImageDataRecord(Bytes(4, "a\xE9<\x01", {0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(r.FileName, std::string("a\xE9<\x01", 4));
}

TEST(DecodeImageDataRecord, CountAndExpiryAreLittleEndian) {
  struct Case {
    std::initializer_list<unsigned char> count;
    std::int32_t showCount;
    std::initializer_list<unsigned char> expires;
    double value;
  } cases[] = {
      {{0x04, 0x03, 0x02, 0x01}, 0x01020304, {0, 0, 0, 0, 0, 0, 0, 0}, 0.0},
      {{0xFF, 0xFF, 0xFF, 0xFF}, -1, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, 1.0},
      {{0x00, 0x00, 0x00, 0x80}, INT32_MIN, {0, 0, 0, 0, 0xC0, 0xD5, 0xE1, 0x40}, 36526.0},
      {{0x07, 0x00, 0x00, 0x00}, 7, {0, 0, 0, 0, 0, 0, 0xF4, 0xBF}, -1.25},
  };
  for (const Case& c : cases) {
    // A zero length byte with an empty name leaves only the count and expiry fields to check.
    ImageDataRecord r = DecodeImageDataRecord(Bytes(0, "", c.count, c.expires));
    EXPECT_EQ(r.ShowCount, c.showCount);
    EXPECT_EQ(r.Expires, c.value);
  }
}

}  // namespace
