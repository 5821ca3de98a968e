#include "delivery/sized_image.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <optional>
#include <set>

#include "platform/errors.h"
#include "platform/gif_image.h"
#include "platform/unique_fd.h"
#include "support/picture_factory.h"

namespace {

class SizedRouteTest : public ::testing::Test {
 protected:
  std::string Dir() const { return dir.Path() + "/"; }
  std::string GifPath() const { return Dir() + kSizedGifName; }
  // The global table's size bits of the written GIF (entries = 2 << bits).
  int GlobalTableBits() const { return static_cast<unsigned char>(ReadFile(GifPath()).at(10)) & 0x07; }
  TempDir dir;
};

// Whether another open of `path` could take an exclusive lock right now.
bool LockIsFree(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_TRUE(fd) << path;
  return ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

TEST_F(SizedRouteTest, GifRouteKeepsThePaletteOfAScaledFrame) {
  GifSpec layout;
  layout.screenWidth = 40, layout.screenHeight = 30;
  layout.globalTable = MakePalette(16);
  layout.frames = {GifFrameSpec{}};
  WriteSizedGif(dir.Write("a.gif", MakeGifBytes(layout)), BoxSize{20, 15}, Dir());

  const ImageMagickPicture read = ReadWithImageMagick(GifPath());
  ASSERT_EQ(read.width, 19);
  ASSERT_EQ(read.height, 15);
  // The source's table leads the written one, and every pixel is one of its
  // indices (the white of the stretch's fill may follow the table, unused).
  TGIFImage written;
  written.LoadFromFile(GifPath());
  const std::vector<TRGB>& table = written.GlobalTable().colors;
  ASSERT_GE(table.size(), 16u);
  EXPECT_EQ(std::vector<TRGB>(table.begin(), table.begin() + 16), layout.globalTable);
  ASSERT_EQ(written.Frames().size(), 1u);
  EXPECT_FALSE(written.Frames()[0].localTable.Present());
  for (uint8_t index : written.Frames()[0].pixels) ASSERT_LT(index, 16);
}

TEST_F(SizedRouteTest, GifRouteMapsACutFrameOntoTheFixedPalette) {
  GifSpec layout;
  layout.screenWidth = 100, layout.screenHeight = 30;
  layout.globalTable = MakePalette(64, 5);
  layout.frames = {GifFrameSpec{}};
  // Scaled to 66x20 and cut to the box: 5-6-5, then the 216 colours.
  WriteSizedGif(dir.Write("wide.gif", MakeGifBytes(layout)), BoxSize{40, 20}, Dir());

  const ImageMagickPicture read = ReadWithImageMagick(GifPath());
  ASSERT_EQ(read.width, 40);
  ASSERT_EQ(read.height, 20);
  EXPECT_EQ(GlobalTableBits(), 7);  // 216 colours padded to 256
  for (const TRGB& c : read.pixels) ASSERT_TRUE(c.r % 51 == 0 && c.g % 51 == 0 && c.b % 51 == 0);
}

TEST_F(SizedRouteTest, GifRouteFitsTheWholeScreenOfASmallFirstFrame) {
  GifSpec layout;
  layout.screenWidth = 40, layout.screenHeight = 30;
  layout.globalTable = MakePalette(16);
  layout.background = 5;
  GifFrameSpec frame;
  frame.left = 10, frame.top = 5, frame.width = 10, frame.height = 10;
  frame.pixels = std::vector<uint8_t>(100, 9);
  layout.frames = {frame};
  WriteSizedGif(dir.Write("small.gif", MakeGifBytes(layout)), BoxSize{320, 240}, Dir());

  const ImageMagickPicture read = ReadWithImageMagick(GifPath());
  ASSERT_EQ(read.width, 319);
  ASSERT_EQ(read.height, 240);
  EXPECT_EQ(read.At(0, 0), layout.globalTable[5]);     // the screen around the frame
  EXPECT_EQ(read.At(120, 80), layout.globalTable[9]);  // inside the frame, scaled by 8
}

TEST_F(SizedRouteTest, GifRouteRefusesAPictureFittedToNothing) {
  // 400x1 in the default box: the height search ends at 0.  A GIF cannot
  // hold an empty frame; the file from before stays as it was.
  GifSpec layout;
  layout.screenWidth = 400, layout.screenHeight = 1;
  layout.globalTable = MakePalette(4);
  layout.frames = {GifFrameSpec{}};
  dir.Write(kSizedGifName, "earlier");
  try {
    WriteSizedGif(dir.Write("line.gif", MakeGifBytes(layout)), BoxSize{}, Dir());
    ADD_FAILURE() << "no error";
  } catch (const EGIFError& e) {
    EXPECT_STREQ(e.what(), "Cannot make a GIF image of 0 x 0 pixels");
  }
  EXPECT_EQ(ReadFile(GifPath()), "earlier");
}

TEST_F(SizedRouteTest, RoutesHoldTheirTemporaryFileUntilItIsReleased) {
  GifSpec gif;
  gif.globalTable = MakePalette(4);
  gif.frames = {GifFrameSpec{}};
  const std::string gifSource = dir.Write("a.gif", MakeGifBytes(gif));
  const std::string jpegSource = dir.Write("a.jpg", MakeJpegBytes({.width = 64, .height = 48}));
  for (bool jpeg : {true, false}) {
    std::string path;
    {
      LockedFile held = jpeg ? WriteSizedJpeg(jpegSource, BoxSize{32, 24}, Dir()) : WriteSizedGif(gifSource, BoxSize{}, Dir());
      path = held.path();
      EXPECT_EQ(path, Dir() + (jpeg ? kSizedJpegName : kSizedGifName));
      EXPECT_FALSE(LockIsFree(path));
      // Another request waits; the holder itself reads the file unhindered.
      EXPECT_FALSE(ReadFile(path).empty());
    }
    EXPECT_TRUE(LockIsFree(path));
  }
  // The bitmap file is replaced whole and not left locked.
  EXPECT_TRUE(LockIsFree(Dir() + kSizedBmpName));
  EXPECT_EQ(ReadWithImageMagick(Dir() + kSizedJpegName).width, 31);
}

}  // namespace
