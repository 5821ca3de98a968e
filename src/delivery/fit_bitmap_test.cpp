#include "delivery/fit_bitmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>

#include "front/mainform.h"
#include "platform/bitmap.h"
#include "platform/errors.h"
#include "support/picture_factory.h"

namespace {

// A colour as a 5-6-5 pixel gives it back.
TRGB Through565(TRGB colour) {
  TBitmap pixel;
  pixel.SetPixelFormat(TPixelFormat::pf16bit);
  pixel.SetSize(1, 1);
  pixel.SetPixel(0, 0, colour);
  return pixel.GetPixel(0, 0);
}

// The height search stepped down one height at a time.
int SteppedHeight(int targetHeight, int targetWidth, double ratio) {
  int h = targetHeight;
  int w = ScaledWidth(h, ratio);
  while (w > targetWidth) {
    --h;
    w = ScaledWidth(h, ratio);
  }
  return h;
}

TEST(FitArithmetic, ExtendedProductTruncatedTowardZero) {
  // 4/3 stored as a double lies just below 4/3.  In extended precision the
  // products stay below the whole number; a double product would round up
  // to it (3.0 x ratio is exactly halfway between two doubles).
  const double fourThirds = FitRatio(4, 3);
  EXPECT_EQ(ScaledWidth(3, fourThirds), 3);
  EXPECT_EQ(ScaledWidth(240, fourThirds), 319);
  EXPECT_EQ(ScaledWidth(480, fourThirds), 639);
  EXPECT_EQ(ScaledWidth(300, fourThirds), 399);
  EXPECT_EQ(ScaledWidth(240, FitRatio(1000, 500)), 480);
  EXPECT_EQ(ScaledWidth(240, FitRatio(3000, 2000)), 360);
  EXPECT_EQ(ScaledWidth(240, FitRatio(300, 400)), 180);
  EXPECT_EQ(ScaledWidth(240, FitRatio(10, 10000)), 0);
  EXPECT_EQ(ScaledWidth(0, FitRatio(10000, 10)), 0);
  EXPECT_EQ(ScaledWidth(INT_MAX, 1.0), INT_MAX);
  EXPECT_EQ(ScaledWidth(-5, 1.5), -7);  // toward zero, not down
}

TEST(FitArithmetic, WidthsBeyond32BitsAreRangeErrors) {
  EXPECT_THROW(ScaledWidth(INT_MAX, FitRatio(1000, 999)), ERangeError);
  EXPECT_THROW(ScaledWidth(3000000, FitRatio(1000, 1)), ERangeError);
  EXPECT_THROW(ScaledWidth(INT_MIN, 1.5), ERangeError);
  try {
    ScaledWidth(INT_MAX, 2.0);
    FAIL();
  } catch (const ERangeError& e) {
    EXPECT_STREQ(e.what(), "Range check error");
  }
}

TEST(FitArithmetic, HeightSearchAgreesWithSteppingDown) {
  for (int w = 1; w <= 16; ++w)
    for (int h = 1; h <= 16; ++h) {
      const double ratio = FitRatio(w, h);
      for (int targetHeight = h; targetHeight <= h + 30; ++targetHeight)
        for (int targetWidth = 1; targetWidth <= 40; ++targetWidth)
          ASSERT_EQ(LargestFittingHeight(targetHeight, targetWidth, ratio),
                    SteppedHeight(targetHeight, targetWidth, ratio))
              << w << "x" << h << " in " << targetWidth << "x" << targetHeight;
    }
  // Larger pictures and boxes, up to some million steps each.
  std::mt19937 random(7);
  for (int i = 0; i < 40; ++i) {
    const int w = std::uniform_int_distribution<int>(1, 65535)(random);
    const int h = std::uniform_int_distribution<int>(1, 65535)(random);
    const double ratio = FitRatio(w, h);
    const int targetWidth = std::uniform_int_distribution<int>(1, 20000)(random);
    const int targetHeight = std::max(h, std::uniform_int_distribution<int>(1, 3000000)(random));
    if (static_cast<long double>(targetHeight) * ratio >= 2147483648.0L) continue;
    ASSERT_EQ(LargestFittingHeight(targetHeight, targetWidth, ratio), SteppedHeight(targetHeight, targetWidth, ratio))
        << w << "x" << h << " in " << targetWidth << "x" << targetHeight;
  }
}

TEST(FitArithmetic, HeightSearchNearTheTopOfTheRange) {
  // Two thousand million steps down, found at once: the boundary where the
  // width stops fitting.
  const double ratio = FitRatio(10, 10000);
  const int h = LargestFittingHeight(INT_MAX, 5, ratio);
  EXPECT_LE(ScaledWidth(h, ratio), 5);
  EXPECT_GT(ScaledWidth(h + 1, ratio), 5);
  EXPECT_NEAR(h, 5999, 1);
  EXPECT_EQ(LargestFittingHeight(INT_MAX, INT_MAX, 1.0), INT_MAX);
  // The width at the box's own height is the one that can overflow.
  EXPECT_THROW(LargestFittingHeight(INT_MAX, 320, FitRatio(100, 10)), ERangeError);
}

struct FitCase {
  int pictureWidth, pictureHeight;
  int boxWidth, boxHeight;
  int width, height;  // fitted
  bool cut;           // cut to 5-6-5 after scaling
};

TEST(FitBitmap, FitsTheBox) {
  const FitCase cases[] = {
      {400, 300, 320, 240, 319, 240, false},   {640, 480, 320, 240, 319, 240, false},
      {1024, 768, 320, 240, 319, 240, false},  {320, 240, 320, 240, 319, 240, false},
      {300, 400, 320, 240, 180, 240, false},   {1000, 500, 320, 240, 320, 240, true},
      {3000, 2000, 320, 240, 320, 240, true},  {200, 100, 320, 240, 320, 160, false},
      {800, 600, 640, 480, 639, 480, false},   {400, 300, 500, 300, 399, 300, false},
      {10000, 10, 320, 240, 0, 0, false},      {10, 10000, 320, 240, 0, 240, false},
      {40, 30, -5, -7, 1, 1, false},  // a box below 1 counts as 1
  };
  for (const FitCase& c : cases) {
    TBitmap bitmap = MakePatternBitmap(c.pictureWidth, c.pictureHeight);
    TMainform::FitBitmap(c.boxHeight, c.boxWidth, bitmap, true);
    EXPECT_EQ(bitmap.Width(), c.width) << c.pictureWidth << "x" << c.pictureHeight;
    EXPECT_EQ(bitmap.Height(), c.height) << c.pictureWidth << "x" << c.pictureHeight;
    EXPECT_EQ(bitmap.PixelFormat(), c.cut ? TPixelFormat::pf16bit : TPixelFormat::pf24bit)
        << c.pictureWidth << "x" << c.pictureHeight;
  }
}

TEST(FitBitmap, CutKeepsTheLeftPartOfTheScaledPicture) {
  TBitmap bitmap = MakePatternBitmap(1000, 500, 5);
  TBitmap scaled = bitmap;
  TMainform::StretchBitmap(240, 480, scaled);
  TMainform::FitBitmap(240, 320, bitmap, true);
  ASSERT_EQ(bitmap.Width(), 320);
  for (int y = 0; y < 240; y += 7)
    for (int x = 0; x < 320; x += 3) ASSERT_EQ(bitmap.GetPixel(x, y), Through565(scaled.GetPixel(x, y))) << x << "," << y;
}

TEST(FitBitmap, LeavesEmptyPicturesAndUnenlargedOnesAlone) {
  TBitmap empty;
  TMainform::FitBitmap(240, 320, empty, true);
  EXPECT_TRUE(empty.Empty());
  EXPECT_EQ(empty.Width(), 0);

  TBitmap small = MakePatternBitmap(20, 10);
  TMainform::FitBitmap(240, 320, small, false);
  EXPECT_EQ(small.Width(), 20);
  EXPECT_EQ(small.Height(), 10);

  // A box too tall for the width to fit 32 bits, when enlarging.
  TBitmap wide = MakePatternBitmap(100, 10);
  EXPECT_THROW(TMainform::FitBitmap(INT_MAX, 320, wide, true), ERangeError);
  // A fitted box beyond the bitmap limits is refused before it is allocated.
  TBitmap picture = MakePatternBitmap(40, 30);
  EXPECT_THROW(TMainform::FitBitmap(100000, 100000, picture, true), EImageTooLarge);
  EXPECT_EQ(picture.Width(), 40);
}

TEST(StretchBitmap, EveryPixelIsOneSourcePixelInTheSameFormat) {
  for (TPixelFormat format : {TPixelFormat::pf24bit, TPixelFormat::pf16bit, TPixelFormat::pf8bit}) {
    TBitmap source = MakePatternBitmap(37, 23, 9);
    source.SetPixelFormat(format);
    std::set<std::tuple<int, int, int>> colours;
    for (int y = 0; y < source.Height(); ++y)
      for (int x = 0; x < source.Width(); ++x) {
        TRGB c = source.GetPixel(x, y);
        colours.insert({c.r, c.g, c.b});
      }
    for (auto [w, h] : {std::pair{80, 50}, std::pair{11, 7}, std::pair{37, 5}, std::pair{3, 40}}) {
      TBitmap bitmap = source;
      TMainform::StretchBitmap(h, w, bitmap);
      ASSERT_EQ(bitmap.Width(), w);
      ASSERT_EQ(bitmap.Height(), h);
      ASSERT_EQ(bitmap.PixelFormat(), format);
      // Nothing averaged and no white of the fill showing (the pattern has none).
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          TRGB c = bitmap.GetPixel(x, y);
          ASSERT_TRUE(colours.count({c.r, c.g, c.b})) << x << "," << y;
        }
      // Each row and column of the result repeats or skips whole source rows and columns.
      TBitmap reference;
      reference.SetPixelFormat(format);
      reference.Palette() = source.Palette();
      reference.SetSize(w, h);
      reference.StretchDraw(source, w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(bitmap.GetPixel(x, y), reference.GetPixel(x, y));
    }
  }
}

TEST(CropBitmap, CopiesTheAreaIntoA565PictureOrLeavesThePicture) {
  TBitmap source = MakePatternBitmap(12, 9, 4);
  TBitmap bitmap = source;
  TMainform::CropBitmap(1, 2, 7, 5, bitmap);  // columns 2..6, rows 1..4
  ASSERT_EQ(bitmap.Width(), 5);
  ASSERT_EQ(bitmap.Height(), 4);
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf16bit);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) ASSERT_EQ(bitmap.GetPixel(x, y), Through565(source.GetPixel(2 + x, 1 + y)));

  // Nothing to cut, or a cut larger than the picture: unchanged, still 24 bits.
  for (auto [top, left, right, bottom] : {std::tuple{0, 0, 0, 5}, std::tuple{0, 0, 5, 0}, std::tuple{3, 0, 5, 2},
                                          std::tuple{0, 0, 13, 9}, std::tuple{0, 0, 12, 10}}) {
    TBitmap same = source;
    TMainform::CropBitmap(top, left, right, bottom, same);
    EXPECT_EQ(same.Width(), 12);
    EXPECT_EQ(same.Height(), 9);
    EXPECT_EQ(same.PixelFormat(), TPixelFormat::pf24bit);
  }
  // Only the size of the cut is compared: its far edge may lie outside.
  TBitmap shifted = source;
  TMainform::CropBitmap(0, 10, 14, 9, shifted);
  EXPECT_EQ(shifted.Width(), 4);
  EXPECT_EQ(shifted.PixelFormat(), TPixelFormat::pf16bit);
  EXPECT_EQ(shifted.GetPixel(1, 0), Through565(source.GetPixel(11, 0)));
}

}  // namespace
