// Picture fixtures for the tests: JPEG and GIF files made on the spot, a
// temporary directory to put them in, and a reader that asks ImageMagick
// what a picture file holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "support/temp_dir.h"

// A 24-bit picture of gradients with some noise from `seed`: every run with
// the same arguments gives the same pixels.
TBitmap MakePatternBitmap(int width, int height, uint32_t seed = 1);

enum class JpegSubsampling { s420, s422, s444 };

struct JpegSpec {
  int width = 64;
  int height = 48;
  bool grey = false;  // one component
  bool progressive = false;
  int quality = 90;
  JpegSubsampling subsampling = JpegSubsampling::s420;
  uint32_t seed = 1;
};
std::string MakeJpegBytes(const JpegSpec& layout);
// A small baseline greyscale JPEG of the given size.
inline std::string MakeTestJpeg(int width, int height) {
  return MakeJpegBytes({.width = width, .height = height, .grey = true});
}
// Loads and decodes a JPEG file with TJPEGImage.
TBitmap DecodeJpegFile(const std::string& path);
// Sum of the channel differences.
int ColourDistance(TRGB a, TRGB b);

struct GifFrameSpec {
  int left = 0, top = 0, width = 0, height = 0;  // width/height 0: the screen's
  std::vector<TRGB> localTable;                  // empty: none
  bool interlaced = false;
  // Colour indices row after row from the top; empty: a pattern over the
  // table's indices.
  std::vector<uint8_t> pixels;
  std::string comment;          // non-empty: a comment extension before the frame
  bool graphicsControl = false;  // a graphics control extension before the frame
  int delay = 10;                // in 1/100 s, for the graphics control
  int transparentIndex = -1;     // for the graphics control
};

struct GifSpec {
  int screenWidth = 16;
  int screenHeight = 12;
  std::vector<TRGB> globalTable;  // empty: none; sizes other than 2^n are padded with black
  int background = 0;
  std::vector<GifFrameSpec> frames;
};
// Writes the GIF by hand (header, tables, extensions, frames with
// uncompressed-style LZW codes, trailer) without giflib, so that the tests
// do not check giflib against itself.  "GIF89a" when extensions are present,
// else "GIF87a".
std::string MakeGifBytes(const GifSpec& layout);
// A palette of `count` distinct colours.
std::vector<TRGB> MakePalette(int count, uint32_t seed = 1);

// What ImageMagick reads from a picture file, as 8-bit RGB.
struct ImageMagickPicture {
  int width = 0;
  int height = 0;
  std::vector<TRGB> pixels;  // row after row
  TRGB At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
ImageMagickPicture ReadWithImageMagick(const std::string& path);
// Standard output of a shell command; fails the test when it cannot run.
std::string RunCommand(const std::string& command);
