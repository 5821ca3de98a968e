/*
 * Tests TGIFImage against GIFs built by the picture factory helpers and by ImageMagick, covering
 * loading, saving with fresh compression, the first-frame picture and bitmap conversion. Each test
 * writes its input files through the fixture's temporary directory and reads them back by path,
 * and several check a loaded, saved and reloaded image for equality with the first load.
 */
#include "platform/gif_image.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "support/picture_factory.h"

namespace {

// Each test gets its own TempDir, so file names such as "a.gif" can repeat across tests.
class GifImageTest : public ::testing::Test {
 protected:
  TempDir dir;
};

// Returns indices spread below modulo without a short repeat; for example i = 6 gives (42 + 1) %
// 16 = 11.
std::vector<uint8_t> Ramp(int count, int modulo) {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < count; ++i) pixels.push_back(static_cast<uint8_t>((i * 7 + i / 5) % modulo));
  return pixels;
}

// Three frames: a full one with a comment and a graphics control, an
// interlaced one with a table of its own and transparency, a plain one.
GifSpec Animation() {
  GifSpec layout;
  layout.screenWidth = 40;
  layout.screenHeight = 30;
  layout.globalTable = MakePalette(16);
  layout.background = 3;
  GifFrameSpec full;
  full.pixels = Ramp(40 * 30, 16);
  // A GIF data block holds at most 255 bytes, so 300 bytes split into blocks of 255 and 45.
  full.comment = std::string(300, 'c');  // two data blocks
  full.graphicsControl = true;
  GifFrameSpec interlaced;
  interlaced.left = 5, interlaced.top = 2, interlaced.width = 9, interlaced.height = 11;
  interlaced.localTable = MakePalette(4, 99);
  interlaced.interlaced = true;
  interlaced.pixels = Ramp(9 * 11, 4);
  interlaced.graphicsControl = true;
  interlaced.transparentIndex = 2;
  GifFrameSpec plain;
  // Placed at 30,20 with 10 x 10 pixels, this frame ends exactly at the 40 x 30 screen's corner.
  plain.left = 30, plain.top = 20, plain.width = 10, plain.height = 10;
  layout.frames = {full, interlaced, plain};
  return layout;
}

TEST_F(GifImageTest, LoadReadsFramesTablesAndExtensions) {
  GifSpec layout = Animation();
  TGIFImage gif;
  gif.LoadFromFile(dir.Write("a.gif", MakeGifBytes(layout)));
  EXPECT_EQ(gif.ScreenWidth(), 40);
  EXPECT_EQ(gif.ScreenHeight(), 30);
  EXPECT_EQ(gif.BackgroundIndex(), 3);
  EXPECT_EQ(gif.GlobalTable().colors, layout.globalTable);
  ASSERT_EQ(gif.Frames().size(), 3u);
  const TGIFFrame& first = gif.Frames()[0];
  EXPECT_EQ(first.pixels, layout.frames[0].pixels);
  ASSERT_EQ(first.extensions.size(), 3u);  // comment (two blocks), graphics control
  EXPECT_EQ(first.extensions[0].function, 0xFE);
  EXPECT_EQ(first.extensions[0].bytes + first.extensions[1].bytes, layout.frames[0].comment);
  EXPECT_EQ(first.extensions[2].function, 0xF9);
  const TGIFFrame& second = gif.Frames()[1];
  // The loader deinterlaces rows, so the pixels can be compared with the spec's rows directly.
  EXPECT_TRUE(second.interlaced);
  EXPECT_EQ(second.pixels, layout.frames[1].pixels);  // in picture order
  EXPECT_EQ(second.localTable.colors, layout.frames[1].localTable);
  EXPECT_EQ(second.left, 5);
  EXPECT_EQ(second.top, 2);
  EXPECT_FALSE(gif.Frames()[2].localTable.Present());
}

TEST_F(GifImageTest, SaveWritesTheSameGifWithFreshCompression) {
  std::string original = MakeGifBytes(Animation());
  TGIFImage gif;
  gif.LoadFromFile(dir.Write("a.gif", original));
  gif.SaveToFile(dir.File("b.gif"));
  std::string saved = ReadFile(dir.File("b.gif"));
  EXPECT_EQ(saved.substr(0, 6), "GIF89a");
  // Compared with a fraction of the fixture's size, since the fixture writes uncompressed literal
  // codes.
  EXPECT_LT(saved.size(), original.size() * 3 / 4);  // real LZW, not the literal codes of the fixture

  TGIFImage again;
  again.LoadFromFile(dir.File("b.gif"));
  EXPECT_EQ(again.ScreenWidth(), gif.ScreenWidth());
  EXPECT_EQ(again.ScreenHeight(), gif.ScreenHeight());
  EXPECT_EQ(again.BackgroundIndex(), gif.BackgroundIndex());
  EXPECT_EQ(again.GlobalTable(), gif.GlobalTable());
  EXPECT_EQ(again.Frames(), gif.Frames());

  // A stream that already holds a byte checks that SaveToStream appends after it, and that its
  // output matches the saved file byte for byte.
  TMemoryStream stream;
  stream.Write("x", 1);
  again.SaveToStream(stream);
  EXPECT_EQ(stream.Bytes(), "x" + saved);

  // ImageMagick agrees on the first frame.
  ImageMagickPicture first = ReadWithImageMagick(dir.File("b.gif") + "[0]");
  ASSERT_EQ(first.width, 40);
  // Index 3 * 40 + 7 is the pixel at x 7, y 3, since pixels are stored row by row.
  EXPECT_EQ(first.At(7, 3), Animation().globalTable[Animation().frames[0].pixels[3 * 40 + 7]]);
}

TEST_F(GifImageTest, ImageMagickAnimationSurvivesASave) {
  // A looping animation carries an application extension (NETSCAPE2.0) of
  // two data blocks; the second frame is made smaller by ImageMagick.
  std::string made = dir.File("anim.gif");
  RunCommand("convert -delay 20 -loop 0 -size 12x9 xc:red \\( -size 12x9 xc:red -fill blue -draw 'point 5,4' \\) "
             "-layers optimize '" + made + "'");
  TGIFImage gif;
  gif.LoadFromFile(made);
  ASSERT_EQ(gif.Frames().size(), 2u);
  gif.SaveToFile(dir.File("again.gif"));
  TGIFImage again;
  again.LoadFromFile(dir.File("again.gif"));
  EXPECT_EQ(again.Frames(), gif.Frames());
  EXPECT_EQ(again.GlobalTable(), gif.GlobalTable());
  EXPECT_EQ(again.TrailingExtensions(), gif.TrailingExtensions());
  bool looping = false;
  for (const TGIFExtensionBlock& block : again.Frames()[0].extensions) looping |= block.bytes == "NETSCAPE2.0";
  EXPECT_TRUE(looping);
  // Compares the page and frame sizes, offsets and delays of every frame as identify reports them.
  EXPECT_EQ(RunCommand("identify -format '%W %H %w %h %X%Y %T;' '" + dir.File("again.gif") + "'"),
            RunCommand("identify -format '%W %H %w %h %X%Y %T;' '" + made + "'"));
}

TEST_F(GifImageTest, VersionFollowsTheContents) {
  GifSpec layout;
  layout.globalTable = MakePalette(2);
  layout.frames = {GifFrameSpec{}};
  layout.frames[0].comment = "made in 89a";
  TGIFImage gif;
  gif.LoadFromFile(dir.Write("c.gif", MakeGifBytes(layout)));
  TMemoryStream with;
  gif.SaveToStream(with);
  EXPECT_EQ(with.Bytes().substr(0, 6), "GIF89a");

  layout.frames[0].comment.clear();
  std::string plain = MakeGifBytes(layout);
  // TGIFImage keeps no version, so the saved header depends only on whether any extension blocks
  // are held.
  plain[4] = '9';  // an 89a file with nothing of 89a in it
  gif.LoadFromFile(dir.Write("p.gif", plain));
  TMemoryStream without;
  gif.SaveToStream(without);
  EXPECT_EQ(without.Bytes().substr(0, 6), "GIF87a");
}

TEST_F(GifImageTest, LoadFailuresNameTheirCause) {
  std::string good = MakeGifBytes(Animation());
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;  // empty: any giflib text
  };
  GifSpec noFrames;
  const Case cases[] = {
      {"jpeg.gif", MakeJpegBytes({}), "Invalid GIF signature"},
      {"text.gif", "not a picture", "Invalid GIF signature"},
      {"header.gif", "GIF89a", ""},  // the signature alone
      {"empty.gif", "", ""},
      {"cut.gif", good.substr(0, good.size() / 2), ""},
      {"noframes.gif", MakeGifBytes(noFrames), ""},
  };
  // After every failure the holder must be empty: LoadFromFile clears first and assigns the parsed
  // image only once the whole file has been read.
  for (const Case& c : cases) {
    TGIFImage gif;
    try {
      gif.LoadFromFile(dir.Write(c.name, c.bytes));
      ADD_FAILURE() << c.name << " loaded";
    } catch (const EGIFError& e) {
      if (*c.message) {
        EXPECT_STREQ(e.what(), c.message);
      }
      EXPECT_STRNE(e.what(), "") << c.name;
      EXPECT_TRUE(gif.Frames().empty());
    }
  }
  TGIFImage gif;
  EXPECT_THROW(gif.LoadFromFile(dir.File("missing.gif")), EFOpenError);
  // A directory path fails to open like a missing file.
  EXPECT_THROW(gif.LoadFromFile(dir.Path()), EFOpenError);
  gif.LoadFromFile(dir.Write("ok.gif", good));
  // A missing parent directory makes creating the file fail.
  EXPECT_THROW(gif.SaveToFile(dir.File("missing/x.gif")), EFCreateError);
}

TEST_F(GifImageTest, FirstFrameCoveringTheScreenKeepsItsTableAndIndices) {
  GifSpec layout;
  layout.screenWidth = 6, layout.screenHeight = 4;
  layout.globalTable = MakePalette(16);
  layout.frames = {GifFrameSpec{}};
  layout.frames[0].localTable = MakePalette(8, 50);
  // Twenty-four indices fill the 6 x 4 screen, so the frame covers it and the picture keeps its
  // local palette and raw indices.
  layout.frames[0].pixels = Ramp(24, 8);
  TGIFImage gif;
  gif.LoadFromFile(dir.Write("f.gif", MakeGifBytes(layout)));
  TBitmap bitmap;
  gif.FirstFrameTo(bitmap);
  ASSERT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
  ASSERT_EQ(bitmap.Width(), 6);
  ASSERT_EQ(bitmap.Height(), 4);
  EXPECT_EQ(bitmap.Palette(), layout.frames[0].localTable);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(bitmap.ScanLine(y)[x], layout.frames[0].pixels[y * 6 + x]);
}

TEST_F(GifImageTest, FirstFrameNotCoveringTheScreenIsDrawnAtItsPosition) {
  GifSpec layout;
  layout.screenWidth = 10, layout.screenHeight = 8;
  layout.globalTable = MakePalette(16);
  layout.background = 5;
  GifFrameSpec frame;
  // Clipping gives min(4, 10 - 7) = 3 columns and min(3, 8 - 2) = 3 rows, so x 7 to 9 and y 2 to 4
  // are drawn.
  frame.left = 7, frame.top = 2, frame.width = 4, frame.height = 3;  // one column beyond the screen
  // A local table unlike the global one makes FirstFrameTo look the colours up in the screen
  // palette, so the checks below compare colours, not indices.
  frame.localTable = MakePalette(4, 200);
  frame.pixels = Ramp(12, 4);
  frame.interlaced = true;
  layout.frames = {frame};
  TGIFImage gif;
  gif.LoadFromFile(dir.Write("g.gif", MakeGifBytes(layout)));
  TBitmap bitmap;
  gif.FirstFrameTo(bitmap);
  ASSERT_EQ(bitmap.Width(), 10);
  ASSERT_EQ(bitmap.Height(), 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) {
      bool inFrame = x >= 7 && y >= 2 && y < 5;
      TRGB want = inFrame ? frame.localTable[frame.pixels[(y - 2) * 4 + (x - 7)]] : layout.globalTable[5];
      ASSERT_EQ(bitmap.GetPixel(x, y), want) << x << "," << y;
    }

  GifSpec bare;  // no table anywhere
  bare.frames = {GifFrameSpec{}};
  gif.LoadFromFile(dir.Write("bare.gif", MakeGifBytes(bare)));
  try {
    gif.FirstFrameTo(bitmap);
    ADD_FAILURE() << "no error";
  } catch (const EGIFError& e) {
    EXPECT_STREQ(e.what(), "GIF image has no colour table");
  }
  // A default-constructed image has no frames, which FirstFrameTo refuses before it looks at any
  // table.
  EXPECT_THROW(TGIFImage().FirstFrameTo(bitmap), EGIFError);
}

TEST_F(GifImageTest, DeepBitmapsGoThroughTheFixedPalette) {
  // Values sit on both sides of level boundaries: with level = (v + 3) / 51, 47 gives 0 and 48
  // gives 1, 200 gives 3 and 201 gives 4.
  const uint8_t values[] = {0, 23, 24, 47, 48, 100, 101, 200, 201, 226, 227, 255};
  TBitmap bitmap;
  bitmap.SetSize(12, 3);
  for (int x = 0; x < 12; ++x) {
    uint8_t v = values[x], w = values[11 - x];
    bitmap.SetPixel(x, 0, TRGB{v, 0, 0});
    bitmap.SetPixel(x, 1, TRGB{0, v, w});
    bitmap.SetPixel(x, 2, TRGB{v, w, v});
  }
  for (TPixelFormat format : {TPixelFormat::pf24bit, TPixelFormat::pf16bit}) {
    TBitmap source = bitmap;
    // Expected colours are taken from the converted source, since converting to pf16bit may change
    // the values.
    source.SetPixelFormat(format);
    TGIFImage gif;
    // Loading the animation first checks that AssignBitmap drops its frames, extensions and
    // trailing blocks, so the result is a plain GIF87a.
    gif.LoadFromFile(dir.Write("old.gif", MakeGifBytes(Animation())));
    gif.AssignBitmap(source);
    std::string path = dir.File("deep.gif");
    gif.SaveToFile(path);
    std::string bytes = ReadFile(path);
    EXPECT_EQ(bytes.substr(0, 6), "GIF87a");
    // Byte 10 is the screen descriptor's packed field after the 6-byte signature and two 2-byte
    // sizes: 0x80 flags a global table and 7 in the low bits means 2^(7 + 1) = 256 entries.
    EXPECT_EQ(static_cast<uint8_t>(bytes[10]) & 0x87, 0x87);  // global table of 256 entries
    // Offset 13 is the 6-byte signature plus the 7-byte screen descriptor; the 256 colours take
    // three bytes each.
    EXPECT_EQ(bytes[13 + 3 * 256], ',');                      // the frame follows at once
    // Offset 9 within the image descriptor is its packed field, after the separator and four
    // 2-byte words; 0x80 there would flag a local table.
    EXPECT_EQ(static_cast<uint8_t>(bytes[13 + 3 * 256 + 9]) & 0x80, 0);  // without a table of its own

    ImageMagickPicture read = ReadWithImageMagick(path);
    ASSERT_EQ(read.width, 12);
    ASSERT_EQ(read.height, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 12; ++x) {
        TRGB in = source.GetPixel(x, y), out = read.At(x, y);
        auto level = [](int v) { return 51 * ((v + 3) / 51); };
        ASSERT_EQ(out, (TRGB{static_cast<uint8_t>(level(in.r)), static_cast<uint8_t>(level(in.g)),
                             static_cast<uint8_t>(level(in.b))}))
            << x << "," << y;
      }
    TGIFImage again;
    again.LoadFromFile(path);
    ASSERT_EQ(again.Frames().size(), 1u);
    EXPECT_TRUE(again.Frames()[0].extensions.empty());
    EXPECT_TRUE(again.TrailingExtensions().empty());
    // Index 215 is 36 * 5 + 6 * 5 + 5, the top level on every channel; 216 is the first black
    // padding entry; 36 + 12 + 3 is levels 1, 2 and 3, giving 51, 102 and 153.
    EXPECT_EQ(again.GlobalTable().colors[215], (TRGB{255, 255, 255}));
    EXPECT_EQ(again.GlobalTable().colors[216], (TRGB{0, 0, 0}));
    EXPECT_EQ(again.GlobalTable().colors[36 + 12 + 3], (TRGB{51, 102, 153}));
  }
}

TEST_F(GifImageTest, PaletteBitmapsKeepTheirPaletteAndIndices) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf8bit);
  bitmap.SetSize(5, 4);
  bitmap.Palette() = MakePalette(5, 33);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) bitmap.ScanLine(y)[x] = static_cast<uint8_t>((x + y) % 5);
  TGIFImage gif;
  gif.AssignBitmap(bitmap);
  gif.SaveToFile(dir.File("p.gif"));
  TGIFImage again;
  again.LoadFromFile(dir.File("p.gif"));
  std::vector<TRGB> padded = bitmap.Palette();
  // Five colours pad to eight, the next power of two a GIF table can hold.
  padded.resize(8);
  EXPECT_EQ(again.GlobalTable().colors, padded);
  TBitmap back;
  // The single frame covers the screen, so FirstFrameTo returns the stored indices unchanged.
  again.FirstFrameTo(back);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) ASSERT_EQ(back.ScanLine(y)[x], bitmap.ScanLine(y)[x]);
  ImageMagickPicture read = ReadWithImageMagick(dir.File("p.gif"));
  EXPECT_EQ(read.At(4, 3), bitmap.GetPixel(4, 3));

  TBitmap empty;
  // A bitmap 0 pixels wide is refused by AssignBitmap, and the message names both sizes.
  empty.SetSize(0, 240);
  try {
    gif.AssignBitmap(empty);
    ADD_FAILURE() << "no error";
  } catch (const EGIFError& e) {
    EXPECT_STREQ(e.what(), "Cannot make a GIF image of 0 x 240 pixels");
  }
}

}  // namespace
