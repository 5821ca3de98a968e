/*
 * Tests ReadJpegFrameSize on generated pictures and on hand-built byte strings: padded, truncated,
 * damaged and non-JPEG data. It also covers files that are not regular, backslash paths, and the
 * clamped 32-bit pixel count. Helpers turn raised errors into codes or text, so each case stays a
 * one-line expectation.
 */
#include "platform/jpeg_header.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/errors.h"
#include "selection/random_image.h"
#include "support/hostile_jpeg.h"
#include "support/picture_factory.h"
#include "support/program_dir.h"

namespace {

// Position of the first marker `code` (0xFF code) in a JPEG's bytes.
std::size_t FindMarker(const std::string& jpeg, unsigned char code) {
  // Scans each adjacent byte pair and throws if the marker never occurs.
  for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (static_cast<unsigned char>(jpeg[i]) == 0xFF && static_cast<unsigned char>(jpeg[i + 1]) == code) return i;
  throw std::runtime_error("marker not found");
}

// An application segment of `size` payload bytes (at most 65533).
std::string AppSegment(std::size_t size) {
  // The big-endian length field counts its own two bytes; for example, size 100 gives 102, written
  // as 0x00 and 0x66, and the maximum of 65533 gives 65535.
  std::string segment = "\xFF\xEF";
  segment += static_cast<char>((size + 2) >> 8);
  segment += static_cast<char>((size + 2) & 0xFF);
  segment += std::string(size, 'a');
  return segment;
}

// Returns -1 and records a failure when nothing is raised; exceptions other than EJPEG propagate
// out of the test.
int JpegErrorCode(const std::string& path) {
  try {
    ReadJpegFrameSize(path);
  } catch (const EJPEG& e) {
    EXPECT_EQ(std::string(e.what()), "JPEG error #" + std::to_string(e.MessageCode()));
    return e.MessageCode();
  }
  ADD_FAILURE() << "no JPEG error for " << path;
  return -1;
}

// Other exception types, including EJPEG, propagate.
std::string OpenErrorText(const std::string& path) {
  try {
    ReadJpegFrameSize(path);
  } catch (const EFOpenError& e) {
    return e.what();
  }
  return "no open error";
}

class JpegHeaderTest : public ::testing::Test {
 protected:
  std::string Put(const std::string& name, const std::string& bytes) {
    WriteFile(dir_.Path() + "/" + name, bytes);
    return dir_.Path() + "/" + name;
  }
  TempDir dir_;
};

TEST_F(JpegHeaderTest, ReadsTheFrameSizeFromTheHeadersAlone) {
  const std::string jpeg = MakeTestJpeg(159, 158);
  JpegFrameSize size = ReadJpegFrameSize(Put("a.jpg", jpeg));
  EXPECT_EQ(size.width, 159);
  EXPECT_EQ(size.height, 158);

  // Segments larger than one read chunk before the frame header.
  std::string padded = jpeg.substr(0, 2) + AppSegment(65533) + AppSegment(65533) + AppSegment(100) + jpeg.substr(2);
  // Each padded segment is 65537 bytes, more than the 64 KiB read chunk, so the reader must skip
  // past buffered data and seek over the rest.
  size = ReadJpegFrameSize(Put("padded.jpg", padded));
  EXPECT_EQ(size.width, 159);
  EXPECT_EQ(size.height, 158);

  // Damaged data behind the scan header is never looked at.
  std::size_t sos = FindMarker(jpeg, 0xDA);
  // The scan header's length follows its marker as two big-endian bytes; the file keeps the marker
  // and that header, then ends in 100000 0xFF bytes.
  std::size_t sosLength = (static_cast<unsigned char>(jpeg[sos + 2]) << 8) | static_cast<unsigned char>(jpeg[sos + 3]);
  std::string damaged = jpeg.substr(0, sos + 2 + sosLength) + std::string(100000, '\xFF');
  size = ReadJpegFrameSize(Put("damaged.jpg", damaged));
  EXPECT_EQ(size.width, 159);
  EXPECT_EQ(size.height, 158);
}

TEST_F(JpegHeaderTest, EmptyFileIsZeroByZero) {
  JpegFrameSize size = ReadJpegFrameSize(Put("empty.jpg", ""));
  EXPECT_EQ(size.width, 0);
  EXPECT_EQ(size.height, 0);
  EXPECT_EQ(ImagePixelCount(dir_.Path() + "/empty.jpg"), 0);
}

TEST_F(JpegHeaderTest, RejectedHeadersRaiseTheLibraryCode) {
  const std::string jpeg = MakeTestJpeg(64, 64);
  EXPECT_EQ(JpegErrorCode(Put("text.jpg", "this is no picture")), JERR_NO_SOI);
  // Headers that end before the first scan.
  EXPECT_EQ(JpegErrorCode(Put("cut.jpg", jpeg.substr(0, FindMarker(jpeg, 0xDA)))), JERR_SOF_NO_SOS);
  // Tables only, no frame.
  EXPECT_EQ(JpegErrorCode(Put("tables.jpg", std::string("\xFF\xD8\xFF\xD9", 4))), JERR_NO_IMAGE);
  // Only checks that some EJPEG code is raised for a picture cut inside its headers.
  EXPECT_NE(JpegErrorCode(Put("short.jpg", jpeg.substr(0, 30))), -1);
}

TEST_F(JpegHeaderTest, FilesThatCannotBeReadAreOpenErrors) {
  const std::string missing = dir_.Path() + "/missing.jpg";
  EXPECT_EQ(OpenErrorText(missing), "Cannot open file " + missing);
  std::filesystem::create_directory(dir_.Path() + "/sub.jpg");
  EXPECT_EQ(OpenErrorText(dir_.Path() + "/sub.jpg"), "Cannot open file " + dir_.Path() + "/sub.jpg");
  // A pipe named like a picture is refused at once instead of waiting for a writer.
  ASSERT_EQ(::mkfifo((dir_.Path() + "/pipe.jpg").c_str(), 0600), 0);
  EXPECT_EQ(OpenErrorText(dir_.Path() + "/pipe.jpg"), "Cannot open file " + dir_.Path() + "/pipe.jpg");
}

TEST_F(JpegHeaderTest, BackslashesNameDirectoriesButStayInTheMessage) {
  std::filesystem::create_directory(dir_.Path() + "/d");
  Put("d/a.jpg", MakeTestJpeg(20, 10));
  EXPECT_EQ(ReadJpegFrameSize(dir_.Path() + "\\d\\a.jpg").width, 20);
  EXPECT_EQ(OpenErrorText(dir_.Path() + "\\d\\b.jpg"), "Cannot open file " + dir_.Path() + "\\d\\b.jpg");
}

TEST_F(JpegHeaderTest, PixelCountIsHeightTimesWidthHeldToThirtyTwoBits) {
  const std::string jpeg = MakeTestJpeg(16, 16);
  EXPECT_EQ(ImagePixelCount(Put("a.jpg", WithFrameSize(jpeg, 250, 100))), 25000);
  // 46340 is the largest side whose square fits below 2147483647, because 46341 squared is
  // 2147488281.
  EXPECT_EQ(ImagePixelCount(Put("b.jpg", WithFrameSize(jpeg, 46340, 46340))), 2147395600);
  // 65500 x 65500 is beyond the signed 32-bit count: it counts as the largest.
  EXPECT_EQ(ImagePixelCount(Put("c.jpg", WithFrameSize(jpeg, 65500, 65500))), 2147483647);
}

}  // namespace
