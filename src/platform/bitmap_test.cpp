/*
 * Checks TBitmap against its documented rules with GoogleTest: colour precision per pixel format,
 * format conversion, resizing and its size limits, nearest-neighbour stretching, white fills on
 * palettes, and BMP output. Each test builds its own bitmaps, from MakePatternBitmap or pixel by
 * pixel, and compares colours through GetPixel or raw bytes through ScanLine. The BMP tests write
 * into the fixture's directory, check header bytes at fixed offsets, and let ImageMagick decode
 * the file so that every pixel can be compared.
 */
#include "platform/bitmap.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <tuple>

#include "platform/errors.h"
#include "support/picture_factory.h"

namespace {

// One colour written to a 24-bit and to a 16-bit bitmap: `in` must come back unchanged from 24
// bits, and `out16` is what 5-6-5 storage gives back.
struct ColourCase {
  TRGB in;
  TRGB out16;  // after a round trip through 5-6-5
};

TEST(BitmapTest, PixelsKeepThePrecisionOfTheirFormat) {
  // Worked values: 200,100,50 stores 25,25,6 and widens to 25<<3|25>>2 = 206, 25<<2|25>>4 = 101
  // and 6<<3|6>>2 = 49; 128 stores 16 and 32 and widens to 132 and 130.
  const ColourCase cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{255, 255, 255}, {255, 255, 255}},
      {{200, 100, 50}, {206, 101, 49}},  // 25,25,6 widened by repeating high bits
      {{7, 3, 7}, {0, 0, 0}},            // below one step of 5-6-5
      {{8, 4, 8}, {8, 4, 8}},
      {{128, 128, 128}, {132, 130, 132}},
  };
  for (const ColourCase& c : cases) {
    TBitmap deep, shallow;
    deep.SetSize(2, 1);
    shallow.SetPixelFormat(TPixelFormat::pf16bit);
    shallow.SetSize(2, 1);
    deep.SetPixel(1, 0, c.in);
    shallow.SetPixel(1, 0, c.in);
    EXPECT_EQ(deep.GetPixel(1, 0), c.in);
    TRGB got = shallow.GetPixel(1, 0);
    // std::tie compares the three channels as one tuple; the streamed input names the failing
    // case.
    EXPECT_EQ(std::tie(got.r, got.g, got.b), std::tie(c.out16.r, c.out16.g, c.out16.b))
        << int(c.in.r) << "," << int(c.in.g) << "," << int(c.in.b);
  }
  // A 16-bit word puts red in the high bits: little-endian F800 for pure red.
  TBitmap red;
  red.SetPixelFormat(TPixelFormat::pf16bit);
  red.SetSize(1, 1);
  red.SetPixel(0, 0, TRGB{255, 0, 0});
  // Red 31 << 11 is 0xF800, and little-endian order puts the low byte 00 first.
  EXPECT_EQ(red.ScanLine(0)[0], 0x00);
  EXPECT_EQ(red.ScanLine(0)[1], 0xF8);
}

TEST(BitmapTest, ConvertingFormatsKeepsColours) {
  TBitmap bitmap = MakePatternBitmap(9, 7, 3);
  TBitmap original = bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf8bit);  // 63 pixels: every colour finds a palette entry
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) ASSERT_EQ(bitmap.GetPixel(x, y), original.GetPixel(x, y));
  // Through 16 bits and back to 24 only the bits 5-6-5 keeps can survive, so the checks shift away
  // the low 3, 2 and 3 bits of red, green and blue.
  bitmap.SetPixelFormat(TPixelFormat::pf16bit);
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      TRGB a = bitmap.GetPixel(x, y), b = original.GetPixel(x, y);
      ASSERT_EQ(a.r >> 3, b.r >> 3);
      ASSERT_EQ(a.g >> 2, b.g >> 2);
      ASSERT_EQ(a.b >> 3, b.b >> 3);
    }
}

TEST(BitmapTest, ResizingKeepsTheOverlapAndWhitensTheRest) {
  for (TPixelFormat format : {TPixelFormat::pf8bit, TPixelFormat::pf16bit, TPixelFormat::pf24bit}) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(format);
    bitmap.SetSize(3, 2);
    bitmap.SetPixel(2, 1, TRGB{0, 0, 255});
    bitmap.SetPixel(0, 0, TRGB{255, 0, 0});
    // Growing from 3x2 to 5x4 keeps both painted pixels; (4,3) lies beyond both old sides and
    // (1,3) only below the old height, and both must be white.
    bitmap.SetSize(5, 4);
    EXPECT_EQ(bitmap.GetPixel(2, 1), (TRGB{0, 0, 255}));
    EXPECT_EQ(bitmap.GetPixel(0, 0), (TRGB{255, 0, 0}));
    EXPECT_EQ(bitmap.GetPixel(4, 3), (TRGB{255, 255, 255}));
    EXPECT_EQ(bitmap.GetPixel(1, 3), (TRGB{255, 255, 255}));
    // Shrinking one side at a time keeps (0,0), which lies inside every rectangle.
    bitmap.SetHeight(1);
    bitmap.SetWidth(1);
    EXPECT_EQ(bitmap.Width(), 1);
    EXPECT_EQ(bitmap.Height(), 1);
    EXPECT_EQ(bitmap.GetPixel(0, 0), (TRGB{255, 0, 0}));
  }
  TBitmap negative;
  // A negative width is clamped to 0 while the height is kept, which is enough to make the bitmap
  // empty.
  negative.SetSize(-5, 7);
  EXPECT_EQ(negative.Width(), 0);
  EXPECT_EQ(negative.Height(), 7);
  EXPECT_TRUE(negative.Empty());
}

TEST(BitmapTest, RefusesPicturesBeyondTheLimitsBeforeAllocating) {
  TBitmap bitmap;
  bitmap.SetSize(4, 4);
  try {
    // 70000 exceeds kMaxBitmapSide; the message echoes both requested sides.
    bitmap.SetSize(70000, 70000);
    FAIL() << "no error";
  } catch (const EImageTooLarge& e) {
    EXPECT_STREQ(e.what(), "Picture too large: 70000 x 70000 pixels");
  }
  EXPECT_THROW(bitmap.SetSize(65536, 1), EImageTooLarge);
  // 20000 x 20000 = 400,000,000 pixels, above kMaxBitmapPixels = 134,217,728.
  EXPECT_THROW(bitmap.SetSize(20000, 20000), EImageTooLarge);  // sides fine, too many pixels
  // None of the refused calls changed the bitmap, so the size check runs before any state changes.
  EXPECT_EQ(bitmap.Width(), 4);  // unchanged
  // 65535 x 1 sits exactly on the side limit and is accepted.
  bitmap.SetSize(65535, 1);
  EXPECT_EQ(bitmap.Width(), 65535);
}

TEST(BitmapTest, StretchDrawTakesWholeSourcePixels) {
  // Every source pixel has its own colour, so each target pixel must be
  // exactly one of them, at the position the scale maps it to.
  TBitmap source;
  source.SetSize(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) source.SetPixel(x, y, TRGB{static_cast<uint8_t>(40 * x), static_cast<uint8_t>(80 * y), 7});
  const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {5, 3}, {7, 4}, {10, 6}, {3, 9}, {319, 240}};
  for (auto [w, h] : sizes) {
    TBitmap target;
    target.SetSize(w, h);
    // White has blue 255, so any pixel that StretchDraw failed to write would fail the blue == 7
    // check.
    target.FillWhite();
    target.StretchDraw(source, w, h);
    std::set<std::pair<int, int>> used;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        TRGB c = target.GetPixel(x, y);
        ASSERT_EQ(c.b, 7) << w << "x" << h << " at " << x << "," << y;  // never white, never a blend
        ASSERT_EQ(c.r % 40, 0);
        ASSERT_EQ(c.g % 80, 0);
        // Recomputes StretchSource: for w = 7, target column 6 takes 6*5/7 = 4, the last source
        // column; for w = 2, column 1 takes 5/2 = 2.
        ASSERT_EQ(c.r / 40, x * 5 / w);
        ASSERT_EQ(c.g / 80, y * 3 / h);
        used.insert({c.r / 40, c.g / 80});
      }
    // Enlarging shows every source pixel; corners map to corners.
    if (w >= 5 && h >= 3) {
      // Only targets of at least 5x3 are checked, so {1,1}, {2,1} and {3,9} skip this.
      EXPECT_EQ(used.size(), 15u);
    }
    // Column 0 and row 0 always map to 0*size/target = 0.
    EXPECT_EQ(target.GetPixel(0, 0), source.GetPixel(0, 0));
  }
}

TEST(BitmapTest, StretchDrawClipsToTheTargetAndConvertsFormats) {
  TBitmap source = MakePatternBitmap(4, 4, 9);
  TBitmap small;
  small.SetPixelFormat(TPixelFormat::pf16bit);
  small.SetSize(3, 2);
  small.StretchDraw(source, 8, 8);  // rectangle larger than the bitmap: clipped
  // Only the 3x2 part is drawn; target (2,1) maps to source (2*4/8, 1*4/8) = (1,0), compared on
  // the bits 5-6-5 keeps.
  EXPECT_EQ(small.GetPixel(2, 1).r >> 3, source.GetPixel(1, 0).r >> 3);
  EXPECT_EQ(small.GetPixel(2, 1).g >> 2, source.GetPixel(1, 0).g >> 2);

  // 8-bit onto 8-bit takes the indices when the palettes agree and looks the
  // colours up when they do not.
  TBitmap grey;
  grey.SetPixelFormat(TPixelFormat::pf8bit);
  grey.SetSize(2, 1);
  grey.Palette() = {{10, 10, 10}, {20, 20, 20}, {30, 30, 30}};
  grey.ScanLine(0)[0] = 2;
  grey.ScanLine(0)[1] = 1;
  TBitmap same = grey;
  same.StretchDraw(grey, 2, 1);  // drawing a bitmap onto itself
  same.SetSize(4, 1);
  same.StretchDraw(grey, 4, 1);
  // At double width, x = 0 takes source 0*2/4 = 0 (index 2) and x = 3 takes 3*2/4 = 1 (index 1);
  // equal palettes let the indices pass through unchanged.
  EXPECT_EQ(same.ScanLine(0)[0], 2);
  EXPECT_EQ(same.ScanLine(0)[3], 1);
  TBitmap other;
  other.SetPixelFormat(TPixelFormat::pf8bit);
  other.Palette() = {{30, 30, 30}, {20, 20, 20}};
  other.SetSize(2, 1);
  other.StretchDraw(grey, 2, 1);
  // The palettes differ: grey index 2 is (30,30,30), found at other index 0, and grey index 1 is
  // (20,20,20), at other index 1.
  EXPECT_EQ(other.ScanLine(0)[0], 0);
  EXPECT_EQ(other.ScanLine(0)[1], 1);
}

TEST(BitmapTest, FillWhiteOnPalettesUsesOrAddsWhite) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf8bit);
  bitmap.Palette() = {{0, 0, 0}, {255, 255, 255}};
  bitmap.SetSize(2, 2);
  // White is already in the palette at index 1, so it is reused and nothing is added.
  bitmap.FillWhite();
  EXPECT_EQ(bitmap.ScanLine(1)[1], 1);
  EXPECT_EQ(bitmap.Palette().size(), 2u);
  bitmap.Palette() = {{0, 0, 0}};
  // With no white entry, one is appended for it.
  bitmap.FillWhite();
  EXPECT_EQ(bitmap.Palette().size(), 2u);
  EXPECT_EQ(bitmap.GetPixel(0, 0), (TRGB{255, 255, 255}));
  bitmap.Palette().assign(256, TRGB{0, 0, 0});
  bitmap.Palette()[77] = {250, 250, 250};
  // All 256 entries are used and none is white, so the nearest, (250,250,250) at 77, is taken.
  bitmap.FillWhite();  // full palette: the nearest entry
  EXPECT_EQ(bitmap.ScanLine(0)[0], 77);
}

// GoogleTest creates a fresh fixture for each TEST_F, so each test writes into its own dir.
class BmpFileTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(BmpFileTest, ImageMagickReadsEveryFormat) {
  TBitmap pattern = MakePatternBitmap(7, 5, 4);  // odd width: rows need padding
  for (TPixelFormat format : {TPixelFormat::pf8bit, TPixelFormat::pf16bit, TPixelFormat::pf24bit}) {
    TBitmap bitmap = pattern;
    bitmap.SetPixelFormat(format);
    std::string path = dir.File("picture.bmp");
    bitmap.SaveToBmpFile(path);
    std::string bytes = ReadFile(path);
    // 54 bytes are the 14-byte file header plus the 40-byte BITMAPINFOHEADER.
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // Offset 28 is biBitCount and offset 30 biCompression, where 3 means BI_BITFIELDS and 0 means
    // BI_RGB.
    EXPECT_EQ(static_cast<uint8_t>(bytes[28]), 8 * bitmap.BytesPerPixel());   // bits per pixel
    EXPECT_EQ(static_cast<uint8_t>(bytes[30]), format == TPixelFormat::pf16bit ? 3 : 0);  // compression
    // The size field at offset 2 is read from its three low bytes only, which is enough for a 7x5
    // picture.
    uint32_t fileSize = static_cast<uint8_t>(bytes[2]) | static_cast<uint8_t>(bytes[3]) << 8 |
                        static_cast<uint8_t>(bytes[4]) << 16;
    EXPECT_EQ(fileSize, bytes.size());

    ImageMagickPicture read = ReadWithImageMagick(path);
    ASSERT_EQ(read.width, 7);
    ASSERT_EQ(read.height, 5);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        TRGB want = bitmap.GetPixel(x, y), got = read.At(x, y);
        // ImageMagick widens 5-6-5 by scaling, we by repeating bits: the
        // stored bits must agree.
        int shiftRB = format == TPixelFormat::pf16bit ? 3 : 0, shiftG = format == TPixelFormat::pf16bit ? 2 : 0;
        ASSERT_EQ(got.r >> shiftRB, want.r >> shiftRB) << "format " << int(format) << " at " << x << "," << y;
        ASSERT_EQ(got.g >> shiftG, want.g >> shiftG);
        ASSERT_EQ(got.b >> shiftRB, want.b >> shiftRB);
      }
  }
}

TEST_F(BmpFileTest, EmptyPictureGivesHeadersOnlyAndFailuresAreReported) {
  TBitmap empty;
  empty.SetSize(0, 240);
  std::string path = dir.File("empty.bmp");
  empty.SaveToBmpFile(path);
  std::string bytes = ReadFile(path);
  // A default 24-bit picture of width 0 has no palette and no pixel data, so only the headers
  // remain.
  EXPECT_EQ(bytes.size(), 54u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  // Offset 22 is the low byte of biHeight, and 240 fits in it.
  EXPECT_EQ(static_cast<uint8_t>(bytes[22]), 240);  // height

  // Overwriting an existing file.
  MakePatternBitmap(2, 2).SaveToBmpFile(path);
  // At 24 bits a 2-pixel row is 6 bytes padded to 8, so two rows give 16 bytes of pixels.
  EXPECT_EQ(ReadFile(path).size(), 54u + 2 * 8);

  // NativePath turns the backslash into a slash, so the fresh file would go into a directory that
  // does not exist; the message keeps the path as written.
  std::string missing = dir.File("no-such-dir\\picture.bmp");
  try {
    empty.SaveToBmpFile(missing);
    FAIL() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + missing);
  }
  // Nothing is left behind beside a file that could not be replaced.
  ::mkdir(dir.File("taken.bmp").c_str(), 0700);
  EXPECT_THROW(empty.SaveToBmpFile(dir.File("taken.bmp")), EFCreateError);
  // Only the two entries remain, so the failed save removed its .tmp file.
  EXPECT_EQ(RunCommand("ls '" + dir.Path() + "'"), "empty.bmp\ntaken.bmp\n");
}

}  // namespace
