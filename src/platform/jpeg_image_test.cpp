/*
 * Tests TJPEGImage on files from the picture factory and, for decoding, against ImageMagick's
 * reading of the same file: loading, failures by cause, encoding at quality 100, and the limits on
 * scans and colour spaces. Each test writes its inputs into the fixture's temporary directory,
 * since LoadFromFile takes a path.
 */
#include "platform/jpeg_image.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/errors.h"
#include "support/hostile_jpeg.h"
#include "support/picture_factory.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace {

// A fresh fixture, and so a fresh dir member, is built for each test.
class JpegImageTest : public ::testing::Test {
 protected:
  TempDir dir;
};

// Position of the first segment with this marker, or npos.
std::size_t FindMarker(const std::string& jpeg, uint8_t marker) {
  // Walks the header segments from just after the two SOI bytes. Each segment is 0xFF, a marker
  // byte and a big-endian length that counts the length bytes but not the marker: FF E0 00 10 at 2
  // moves i to 2 + 2 + 16 = 20. The condition i + 3 < size keeps both length bytes readable.
  for (std::size_t i = 2; i + 3 < jpeg.size();) {
    if (static_cast<uint8_t>(jpeg[i]) != 0xFF) return std::string::npos;
    if (static_cast<uint8_t>(jpeg[i + 1]) == marker) return i;
    // Past SOS come entropy-coded bytes, not segments, so the search ends there.
    if (static_cast<uint8_t>(jpeg[i + 1]) == 0xDA) return std::string::npos;  // scans follow
    i += 2 + (static_cast<uint8_t>(jpeg[i + 2]) << 8 | static_cast<uint8_t>(jpeg[i + 3]));
  }
  return std::string::npos;
}

TEST_F(JpegImageTest, LoadKeepsTheBytesAndReadsTheHeaders) {
  // Bytes after the picture's end are kept, so saving must give back exactly what was loaded,
  // trailing text included.
  std::string bytes = MakeJpegBytes({.width = 33, .height = 17}) + "trailing bytes";
  TJPEGImage jpeg;
  jpeg.LoadFromFile(dir.Write("a.jpg", bytes));
  EXPECT_EQ(jpeg.Width(), 33);
  EXPECT_EQ(jpeg.Height(), 17);
  EXPECT_EQ(jpeg.Components(), 3);
  EXPECT_FALSE(jpeg.HasMultipleScans());
  TMemoryStream stream;
  jpeg.SaveToStream(stream);
  EXPECT_EQ(stream.Bytes(), bytes);

  jpeg.LoadFromFile(dir.Write("p.jpg", MakeJpegBytes({.grey = true, .progressive = true})));
  EXPECT_EQ(jpeg.Components(), 1);
  EXPECT_TRUE(jpeg.HasMultipleScans());

  // A file of zero bytes is taken without parsing.
  jpeg.LoadFromFile(dir.Write("empty.jpg", ""));
  EXPECT_TRUE(jpeg.Empty());
  EXPECT_EQ(jpeg.Width(), 0);
  TMemoryStream none;
  jpeg.SaveToStream(none);
  EXPECT_EQ(none.Size(), 0u);
  // With nothing loaded there are no headers, and decoding must fail as EJPEG rather than give an
  // empty bitmap.
  EXPECT_THROW(jpeg.DecodeTo(*std::make_unique<TBitmap>()), EJPEG);
}

TEST_F(JpegImageTest, FailuresNameTheirCause) {
  std::string good = MakeJpegBytes({});
  std::string garbage(500, '\0');
  // The fixed seed gives the same garbage on every run. The first byte is then set to 'x' so the
  // file can never start with the SOI marker, which leaves JERR_NO_SOI as the only possible code.
  std::srand(7);
  for (char& c : garbage) c = static_cast<char>(std::rand());
  garbage[0] = 'x';
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;
  };
  // The last two cases check only the prefix, since the code a file cut inside its headers gives
  // depends on where the cut falls.
  const Case cases[] = {
      {"text.jpg", "just some text", "JPEG error #" + std::to_string(JERR_NO_SOI)},
      {"garbage.jpg", garbage, "JPEG error #" + std::to_string(JERR_NO_SOI)},
      {"cut.jpg", good.substr(0, 100), "JPEG error #"},  // inside the headers
      {"soi.jpg", "\xFF\xD8", "JPEG error #"},
  };
  for (const Case& c : cases) {
    TJPEGImage jpeg;
    try {
      jpeg.LoadFromFile(dir.Write(c.name, c.bytes));
      ADD_FAILURE() << c.name << " loaded";
    } catch (const EJPEG& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << c.name;
      EXPECT_TRUE(jpeg.Empty());
    }
  }
  TJPEGImage jpeg;
  try {
    jpeg.LoadFromFile(dir.Path());
    ADD_FAILURE() << "directory loaded";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + dir.Path());
  }
  EXPECT_THROW(jpeg.LoadFromFile(dir.File("missing.jpg")), EFOpenError);
}

TEST_F(JpegImageTest, DecodesColourToRgbLikeImageMagick) {
  std::string path = dir.Write("c.jpg", MakeJpegBytes({.width = 40, .height = 30, .quality = 95,
                                                        .subsampling = JpegSubsampling::s444}));
  TBitmap bitmap = DecodeJpegFile(path);
  ASSERT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
  ASSERT_EQ(bitmap.Width(), 40);
  ASSERT_EQ(bitmap.Height(), 30);
  ImageMagickPicture reference = ReadWithImageMagick(path);
  TBitmap pattern = MakePatternBitmap(40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      // The first bound compares with ImageMagick's decoding of the same file; the looser second
      // one compares with the pattern that was encoded and allows for the loss at quality 95.
      ASSERT_LE(ColourDistance(bitmap.GetPixel(x, y), reference.At(x, y)), 6) << x << "," << y;
      ASSERT_LE(ColourDistance(bitmap.GetPixel(x, y), pattern.GetPixel(x, y)), 60);
    }
}

TEST_F(JpegImageTest, DecodesGreyToAPaletteOfAtMost236Levels) {
  std::string path = dir.Write("g.jpg", MakeJpegBytes({.width = 64, .height = 64, .grey = true, .quality = 95}));
  TBitmap bitmap = DecodeJpegFile(path);
  ASSERT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
  ASSERT_EQ(bitmap.Width(), 64);
  const std::vector<TRGB>& palette = bitmap.Palette();
  EXPECT_LE(palette.size(), 236u);
  EXPECT_GE(palette.size(), 200u);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    EXPECT_EQ(palette[i].r, palette[i].g);
    EXPECT_EQ(palette[i].r, palette[i].b);
    if (i > 0) {
      EXPECT_GT(palette[i].r, palette[i - 1].r);
    }
  }
  EXPECT_EQ(palette.front().r, 0);
  EXPECT_EQ(palette.back().r, 255);
  ImageMagickPicture reference = ReadWithImageMagick(path);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_LE(std::abs(bitmap.GetPixel(x, y).r - reference.At(x, y).r), 4);
}

TEST_F(JpegImageTest, EncodesBaselineOrProgressiveAtQuality100) {
  TBitmap pattern = MakePatternBitmap(24, 16);
  for (bool progressive : {false, true}) {
    TJPEGImage jpeg;
    jpeg.Encode(pattern, progressive);
    const std::string& data = jpeg.Data();
    ASSERT_FALSE(data.empty());
    // Both frame markers come before the first SOS, so FindMarker reaches whichever one is there.
    EXPECT_EQ(FindMarker(data, 0xC0) != std::string::npos, !progressive);  // SOF0
    EXPECT_EQ(FindMarker(data, 0xC2) != std::string::npos, progressive);   // SOF2
    std::size_t dqt = FindMarker(data, 0xDB);
    ASSERT_NE(dqt, std::string::npos);
    // The table's 64 values start 5 bytes into the segment: 2 for the marker, 2 for the length and
    // 1 for precision and table number. An 8-bit table at quality 100 holds 1 in every entry.
    for (int i = 0; i < 64; ++i) ASSERT_EQ(data[dqt + 5 + i], 1) << "quality 100 quantises by 1";

    jpeg.SaveToFile(dir.File("out.jpg"));
    TJPEGImage reloaded;
    reloaded.LoadFromFile(dir.File("out.jpg"));
    // Only the progressive encoding has several scans, and the reload learns this from the headers
    // alone.
    EXPECT_EQ(reloaded.HasMultipleScans(), progressive);
    TBitmap decoded = DecodeJpegFile(dir.File("out.jpg"));
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x) ASSERT_LE(ColourDistance(decoded.GetPixel(x, y), pattern.GetPixel(x, y)), 60);
  }
}

TEST_F(JpegImageTest, EncodesEveryFormatAsThreeComponentsAndEmptyAsNothing) {
  // A decoded grey JPEG is a pf8bit bitmap and the pattern is lowered to pf16bit, so a palette
  // source and a shallow one must both come out as 3 components.
  TBitmap bitmap = DecodeJpegFile(dir.Write("g.jpg", MakeJpegBytes({.width = 8, .height = 8, .grey = true})));
  TBitmap shallow = MakePatternBitmap(5, 5);
  shallow.SetPixelFormat(TPixelFormat::pf16bit);
  for (const TBitmap* source : {&bitmap, &shallow}) {
    TJPEGImage jpeg;
    jpeg.Encode(*source, false);
    jpeg.SaveToFile(dir.File("three.jpg"));
    TJPEGImage reloaded;
    reloaded.LoadFromFile(dir.File("three.jpg"));
    EXPECT_EQ(reloaded.Components(), 3);
    EXPECT_EQ(reloaded.Width(), source->Width());
  }
  // A zero in either dimension gives no data at all, and saving that writes an empty file instead
  // of failing.
  for (auto [w, h] : {std::pair{0, 240}, std::pair{320, 0}}) {
    TBitmap empty;
    empty.SetSize(w, h);
    TJPEGImage jpeg;
    jpeg.Encode(empty, true);
    EXPECT_TRUE(jpeg.Data().empty());
    jpeg.SaveToFile(dir.File("empty.jpg"));
    EXPECT_EQ(ReadFile(dir.File("empty.jpg")), "");
  }
  TJPEGImage jpeg;
  jpeg.Encode(bitmap, false);
  // The directory in this path does not exist, so the file cannot be created.
  EXPECT_THROW(jpeg.SaveToFile(dir.File("missing/x.jpg")), EFCreateError);
}

TEST_F(JpegImageTest, DamagedDataDecodesButOtherColourSpacesAreRefused) {
  std::string good = MakeJpegBytes({.width = 64, .height = 64});
  TJPEGImage jpeg;
  jpeg.LoadFromFile(dir.Write("damaged.jpg", good.substr(0, good.size() / 2)));
  TBitmap bitmap;
  // Half the file leaves libjpeg without the rest of the scan, which it reports only as a warning,
  // so the picture still decodes at full size.
  jpeg.DecodeTo(bitmap);  // premature end: a warning only
  EXPECT_EQ(bitmap.Width(), 64);

  std::string cmyk = dir.File("cmyk.jpg");
  // ImageMagick makes a file with 4 components, which libjpeg cannot convert to RGB.
  RunCommand("convert -size 16x16 xc:red -colorspace CMYK '" + cmyk + "'");
  jpeg.LoadFromFile(cmyk);
  EXPECT_EQ(jpeg.Components(), 4);
  try {
    jpeg.DecodeTo(bitmap);
    ADD_FAILURE() << "CMYK decoded";
  } catch (const EJPEG& e) {
    EXPECT_EQ(e.MessageCode(), JERR_CONVERSION_NOTIMPL);
  }
  EXPECT_EQ(bitmap.Width(), 64);  // left as it was
}

TEST_F(JpegImageTest, RefusesFilesWithTooManyScans) {
  std::string progressive = MakeJpegBytes({.width = 8, .height = 8, .grey = true, .progressive = true});
  TJPEGImage jpeg;
  TBitmap bitmap;
  // With kJpegMaxScans the file still decodes. One more is refused only when decoding, while the
  // headers still load and report multiple scans.
  jpeg.LoadFromFile(dir.Write("many.jpg", RepeatFirstScan(progressive, kJpegMaxScans)));
  jpeg.DecodeTo(bitmap);
  EXPECT_EQ(bitmap.Width(), 8);
  jpeg.LoadFromFile(dir.Write("toomany.jpg", RepeatFirstScan(progressive, kJpegMaxScans + 1)));
  EXPECT_TRUE(jpeg.HasMultipleScans());
  try {
    jpeg.DecodeTo(bitmap);
    ADD_FAILURE() << "decoded";
  } catch (const EJPEG& e) {
    EXPECT_EQ(std::string(e.what()), "JPEG error #" + std::to_string(kJpegTooManyScans));
  }
}

}  // namespace
