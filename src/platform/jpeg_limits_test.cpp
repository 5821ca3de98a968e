// JPEG headers that claim more than a decoding may take.
#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/jpeg_image.h"
#include "support/hostile_jpeg.h"
#include "support/picture_factory.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace {

TEST(JpegLimits, OversizedFramesAreRefusedBeforeAnyPixelMemoryIsTaken) {
  TempDir dir;
  const std::string baseline = MakeJpegBytes({.width = 16, .height = 16});
  const std::string progressive =
      MakeJpegBytes({.width = 16, .height = 16, .progressive = true, .subsampling = JpegSubsampling::s444});
  TBitmap bitmap;
  bitmap.SetSize(3, 2);

  // Beyond the bitmap limits: refused on the header's word alone.
  for (auto [width, height] : {std::pair{60000, 60000}, std::pair{65500, 3000}}) {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(dir.Write("huge.jpg", WithFrameSize(baseline, width, height)));
    EXPECT_THROW(jpeg.DecodeTo(bitmap), EImageTooLarge) << width << " x " << height;
  }
  // Within them, but a progressive 4:4:4 file whose coefficients alone would
  // take 9000 x 9000 x 3 x 2 bytes, more than the largest bitmap: libjpeg is
  // refused the buffer.
  TJPEGImage jpeg;
  jpeg.LoadFromFile(dir.Write("deep.jpg", WithFrameSize(progressive, 9000, 9000)));
  try {
    jpeg.DecodeTo(bitmap);
    ADD_FAILURE() << "decoded";
  } catch (const EJPEG& e) {
    EXPECT_EQ(e.MessageCode(), JERR_NO_BACKING_STORE);
  }
  EXPECT_EQ(bitmap.Width(), 3);  // untouched
}

}  // namespace
