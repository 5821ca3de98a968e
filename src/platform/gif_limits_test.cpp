// GIF headers that claim more than the file holds.
#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/gif_image.h"
#include "support/temp_dir.h"

namespace {

std::string Word(int value) { return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; }

// A GIF whose frames have the given sizes, each with a few bytes of LZW data
// (a clear code and the end code: no pixels at all).
std::string GifWithFrames(const std::vector<std::pair<int, int>>& frames) {
  std::string gif = "GIF87a" + Word(16) + Word(16) + std::string("\x80\x00\x00", 3);  // 2-colour global table
  gif += std::string("\x00\x00\x00\xff\xff\xff", 6);
  for (auto [width, height] : frames) {
    gif += "," + Word(0) + Word(0) + Word(width) + Word(height) + std::string(1, '\0');
    gif += std::string("\x02\x02\x44\x01\x00", 5);  // code size 2; one block: clear, end
  }
  return gif + ";";
}

TEST(GifLimits, FramesBeyondThePixelBudgetAreRefusedBeforeTheirMemoryIsTaken) {
  TempDir dir;
  TGIFImage gif;
  for (auto [width, height] : {std::pair{65535, 65535}, std::pair{65535, 2049}}) {
    EXPECT_THROW(gif.LoadFromFile(dir.Write("huge.gif", GifWithFrames({{width, height}}))), EImageTooLarge) << height;
    EXPECT_TRUE(gif.Frames().empty());
  }
  // Within the budget the same data fails for what it is: too short.
  EXPECT_THROW(gif.LoadFromFile(dir.Write("short.gif", GifWithFrames({{4000, 3000}}))), EGIFError);
  try {
    gif.LoadFromFile(dir.Write("empty-frame.gif", GifWithFrames({{0, 5}})));
    ADD_FAILURE() << "a frame of no pixels loaded";
  } catch (const EGIFError& e) {
    EXPECT_STREQ(e.what(), "Invalid GIF frame size 0 x 5");
  }
}

}  // namespace
