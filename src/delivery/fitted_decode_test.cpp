// The sampled decode of command Z against the plain way: a full decode of
// the picture followed by FitBitmap's stretch and cut.  Every layout that
// the decoder treats differently (row skipping, cut columns, dithered grey,
// block smoothing, restart markers, damaged data) must give the same bitmap.
#include "delivery/fitted_decode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "front/mainform.h"
#include "platform/bitmap.h"
#include "platform/jpeg_image.h"
#include "support/picture_factory.h"

namespace {

struct Box {
  int width, height;
};

// Boxes that cut a wide picture, fit a tall one, shrink to almost nothing,
// keep nearly every row, and enlarge.
const Box kBoxes[] = {{320, 240}, {100, 1000}, {7, 5}, {1, 1}, {2000, 1}, {1200, 750}, {3000, 2400}};

TBitmap PlainFit(const TJPEGImage& jpeg, const Box& box) {
  TBitmap bitmap;
  if (!jpeg.Empty()) jpeg.DecodeTo(bitmap);
  TMainform::FitBitmap(box.height, box.width, bitmap, true);
  return bitmap;
}

TBitmap SampledFit(const TJPEGImage& jpeg, const Box& box) {
  TBitmap bitmap;
  DecodeFitted(jpeg, box.height, box.width, bitmap);
  return bitmap;
}

// Same size, format, palette and pixel bytes.
void ExpectSameBitmap(const TBitmap& expected, const TBitmap& actual, const std::string& label) {
  ASSERT_EQ(expected.Width(), actual.Width()) << label;
  ASSERT_EQ(expected.Height(), actual.Height()) << label;
  ASSERT_EQ(expected.PixelFormat(), actual.PixelFormat()) << label;
  ASSERT_EQ(expected.Palette(), actual.Palette()) << label;
  if (expected.Empty()) return;
  for (int y = 0; y < expected.Height(); ++y)
    ASSERT_EQ(std::memcmp(expected.ScanLine(y), actual.ScanLine(y), expected.RowBytes()), 0) << label << " row " << y;
}

void ExpectSameFits(const std::string& bytes, const std::string& label) {
  TempDir dir;
  TJPEGImage jpeg;
  jpeg.LoadFromFile(dir.Write("p.jpg", bytes));
  for (const Box& box : kBoxes)
    ExpectSameBitmap(PlainFit(jpeg, box), SampledFit(jpeg, box),
                     label + " in " + std::to_string(box.width) + "x" + std::to_string(box.height));
}

// A JPEG written by cjpeg from the pattern picture, for the layouts that
// only its options reach (other sampling factors, restart markers, scan
// scripts).
std::string CjpegBytes(int width, int height, const std::string& options, const std::string& scans = "") {
  TempDir dir;
  const TBitmap pattern = MakePatternBitmap(width, height, 3);
  std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y) ppm.append(reinterpret_cast<const char*>(pattern.ScanLine(y)), pattern.RowBytes());
  dir.Write("in.ppm", ppm);
  std::string command = "cjpeg -quality 85 " + options;
  if (!scans.empty()) command += " -scans '" + dir.Write("scans.txt", scans) + "'";
  command += " -outfile '" + dir.File("out.jpg") + "' '" + dir.File("in.ppm") + "'";
  RunCommand(command);
  return ReadFile(dir.File("out.jpg"));
}

TEST(FittedDecode, SameBitmapAsFullDecodeAndStretchForEveryLayout) {
  const int w = 1003, h = 757;  // neither a multiple of 8 nor of 16
  struct Case {
    std::string label;
    JpegSpec layout;
  } cases[] = {
      {"baseline 4:2:0", {.width = w, .height = h}},
      {"baseline 4:2:2", {.width = w, .height = h, .subsampling = JpegSubsampling::s422}},
      {"baseline 4:4:4", {.width = w, .height = h, .subsampling = JpegSubsampling::s444}},
      {"progressive 4:2:0", {.width = w, .height = h, .progressive = true}},
      {"progressive 4:4:4", {.width = w, .height = h, .progressive = true, .subsampling = JpegSubsampling::s444}},
      {"grey", {.width = w, .height = h, .grey = true}},
      {"progressive grey", {.width = w, .height = h, .grey = true, .progressive = true}},
      {"tall 4:2:0", {.width = 301, .height = 1203}},
      {"very wide grey", {.width = 10000, .height = 10, .grey = true}},  // fits to width 0
  };
  for (const Case& c : cases) ExpectSameFits(MakeJpegBytes(c.layout), c.label);
}

TEST(FittedDecode, SameBitmapForRarerSamplingRestartsSmoothingAndDamage) {
  const int w = 1003, h = 757;
  // Luminance factors whose upsampling does not skip rows exactly (read
  // row by row instead) and those that do.
  for (const char* sampling : {"4x2", "1x2", "1x4", "4x1", "2x2,1x2,1x1"})
    ExpectSameFits(CjpegBytes(w, h, std::string("-sample ") + sampling), std::string("sampling ") + sampling);
  ExpectSameFits(CjpegBytes(w, h, "-restart 3"), "restart markers");
  // Scans that never refine the last bit: libjpeg smooths the blocks with
  // their neighbours, also across the edge of a cut decode.
  ExpectSameFits(CjpegBytes(w, h, "-sample 2x2",
                            "0,1,2: 0-0, 0, 1;\n0: 1-5, 0, 2;\n2: 1-63, 0, 1;\n1: 1-63, 0, 1;\n"
                            "0: 6-63, 0, 2;\n0: 1-63, 2, 1;\n"),
                 "smoothed progressive");
  ExpectSameFits(CjpegBytes(w, h, "-sample 1x1", "0: 0-0, 0, 1;\n1: 0-0, 0, 0;\n2: 0-0, 0, 0;\n"
                                                 "0: 1-63, 0, 1;\n1: 1-63, 0, 0;\n2: 1-63, 0, 0;\n"),
                 "smoothed progressive 4:4:4");
  // Sequential scans, one per component.
  ExpectSameFits(CjpegBytes(w, h, "", "0: 0-63, 0, 0;\n1: 0-63, 0, 0;\n2: 0-63, 0, 0;\n"), "one scan per component");
  // Data cut short: the rest decodes as libjpeg fills it, in both ways.
  const std::string baseline = MakeJpegBytes({.width = w, .height = h});
  ExpectSameFits(baseline.substr(0, baseline.size() / 3), "truncated baseline");
  const std::string progressive = MakeJpegBytes({.width = w, .height = h, .progressive = true});
  ExpectSameFits(progressive.substr(0, progressive.size() / 2), "truncated progressive");
}

TEST(FittedDecode, SameBitmapForCameraSizedPictures) {
  // 24 megapixels, as a camera writes them, in the default box.
  for (bool progressive : {false, true}) {
    TempDir dir;
    TJPEGImage jpeg;
    jpeg.LoadFromFile(dir.Write("p.jpg", MakeJpegBytes({.width = 6000, .height = 4000, .progressive = progressive})));
    const Box box{320, 240};
    ExpectSameBitmap(PlainFit(jpeg, box), SampledFit(jpeg, box), progressive ? "24 MP progressive" : "24 MP baseline");
  }
}

TEST(FittedDecode, EmptyHolderGivesAnEmptyBitmap) {
  TJPEGImage jpeg;
  TBitmap bitmap;
  bitmap.SetSize(3, 3);
  DecodeFitted(jpeg, 240, 320, bitmap);
  EXPECT_TRUE(bitmap.Empty());
}

}  // namespace
