/*
 * Builds the picture files the tests feed in and reads pictures back out. A seeded gradient bitmap
 * is made first, and MakeJpegBytes encodes it through TJPEGImage. MakeGifBytes writes a GIF byte
 * by byte from a GifSpec, using the helpers in the unnamed namespace for little-endian words,
 * colour tables, length-prefixed sub-blocks and LZW data. ReadWithImageMagick runs ImageMagick
 * through RunCommand and parses its text pixel listing. Problems are reported with ADD_FAILURE and
 * the partial result is returned, so a bad fixture fails the test without throwing.
 */
#include "support/picture_factory.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "platform/jpeg_image.h"

// Red rises from 0 at x = 0 to 255 at the right edge, green does the same down the rows, and blue
// falls along the diagonal. For a width of 64, x = 63 gives 255 * 63 / 63 = 255. The max(…, 1)
// keeps a one-pixel width or height from dividing by zero.
TBitmap MakePatternBitmap(int width, int height, uint32_t seed) {
  TBitmap bitmap;
  bitmap.SetSize(width, height);
  std::mt19937 noise(seed);
  auto channel = [&](int value) {
    // Each channel moves by -16 to +16 of noise, then is clamped to 0 to 255.
    return static_cast<uint8_t>(std::clamp(value + static_cast<int>(noise() % 33) - 16, 0, 255));
  };
  // The braced initialiser evaluates its three channel calls left to right, so the noise draws
  // come in a fixed order and a seed always gives the same pixels.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap.SetPixel(x, y,
                      TRGB{channel(255 * x / std::max(width - 1, 1)), channel(255 * y / std::max(height - 1, 1)),
                           channel(255 - 255 * (x + y) / std::max(width + height - 2, 1))});
  return bitmap;
}

std::string MakeJpegBytes(const JpegSpec& layout) {
  TJPEGEncodeSettings settings;
  settings.quality = layout.quality;
  settings.progressive = layout.progressive;
  settings.grey = layout.grey;
  // 4:2:0 samples colour at half resolution both ways (2×2), 4:2:2 only across (2×1), and 4:4:4 at
  // full resolution.
  switch (layout.subsampling) {
    case JpegSubsampling::s420: settings.hSampling = 2, settings.vSampling = 2; break;
    case JpegSubsampling::s422: settings.hSampling = 2, settings.vSampling = 1; break;
    case JpegSubsampling::s444: settings.hSampling = 1, settings.vSampling = 1; break;
  }
  TJPEGImage jpeg;
  jpeg.Encode(MakePatternBitmap(layout.width, layout.height, layout.seed), settings);
  return jpeg.TakeData();
}

TBitmap DecodeJpegFile(const std::string& path) {
  TJPEGImage jpeg;
  jpeg.LoadFromFile(path);
  TBitmap bitmap;
  jpeg.DecodeTo(bitmap);
  return bitmap;
}

// For example, (10,20,30) and (13,18,30) are 3 + 2 + 0 = 5 apart.
int ColourDistance(TRGB a, TRGB b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Red is the index, so colours differ for counts up to 256. Green wraps through the uint8_t cast.
std::vector<TRGB> MakePalette(int count, uint32_t seed) {
  std::vector<TRGB> palette;
  for (int i = 0; i < count; ++i)
    palette.push_back(TRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7 + seed), static_cast<uint8_t>(255 - i)});
  return palette;
}

namespace {

// Writes the low 16 bits least significant byte first: 300 becomes 0x2C, 0x01.
void PutWord(std::string& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// Bits for a table of `count` colours (count 2 to 256): entries = 2^bits.
int TableBits(std::size_t count) {
  // Finds the smallest power of two of at least `count`, and never fewer than 1 bit. A count of 5
  // gives 3 bits (8 entries), and 0 or 1 gives 1 bit.
  int bits = 1;
  while ((std::size_t{1} << bits) < count) ++bits;
  return bits;
}

void PutTable(std::string& out, std::vector<TRGB> table) {
  // Pads the copy up to that power of two, as the table-size field requires. Five colours are
  // written as eight.
  table.resize(std::size_t{1} << TableBits(table.size()));
  for (const TRGB& c : table) {
    out += static_cast<char>(c.r);
    out += static_cast<char>(c.g);
    out += static_cast<char>(c.b);
  }
}

void PutSubBlocks(std::string& out, const std::string& data) {
  // Splits the data into blocks of at most 255 bytes, each led by its length. For 600 bytes that
  // gives blocks of 255, 255 and 90. The closing zero byte ends the run, and empty data gives only
  // that byte.
  for (std::size_t at = 0; at < data.size(); at += 255) {
    std::string part = data.substr(at, 255);
    out += static_cast<char>(part.size());
    out += part;
  }
  out += '\0';
}

// LZW data made of literal codes only, with a clear code often enough that
// the code width never grows: valid for every decoder, and simple.
std::string LiteralLzw(const std::vector<uint8_t>& indices, int minCodeSize) {
  const int clear = 1 << minCodeSize, width = minCodeSize + 1;
  // After a clear the decoder holds clear + 2 codes and each literal after the first adds one.
  // With clear - 2 literals per clear, the next code stays below 2^width. For a minimum code size
  // of 2, clear is 4, width is 3 and two literals go between clears.
  const std::size_t perClear = static_cast<std::size_t>(clear - 2);
  std::string bytes;
  uint32_t accumulator = 0;
  int bits = 0;
  // Packs codes least significant bit first and emits each byte as soon as 8 bits are ready.
  auto put = [&](int code) {
    accumulator |= static_cast<uint32_t>(code) << bits;
    bits += width;
    while (bits >= 8) {
      bytes += static_cast<char>(accumulator & 0xFF);
      accumulator >>= 8;
      bits -= 8;
    }
  };
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (i % perClear == 0) put(clear);
    put(indices[i]);
  }
  // Empty pixel data still gets a clear code before the end code (clear + 1).
  if (indices.empty()) put(clear);
  put(clear + 1);
  // Flushes the last partial byte, with its upper bits zero.
  if (bits > 0) bytes += static_cast<char>(accumulator & 0xFF);
  // The LZW minimum code size byte comes before the sub-blocks.
  std::string out(1, static_cast<char>(minCodeSize));
  PutSubBlocks(out, bytes);
  return out;
}

}  // namespace

std::string MakeGifBytes(const GifSpec& layout) {
  bool extensions = false;
  // The 89a header is needed only when some frame has a comment or a graphics control extension.
  for (const GifFrameSpec& frame : layout.frames) extensions |= !frame.comment.empty() || frame.graphicsControl;
  std::string out = extensions ? "GIF89a" : "GIF87a";
  PutWord(out, layout.screenWidth);
  PutWord(out, layout.screenHeight);
  int globalBits = layout.globalTable.empty() ? 1 : TableBits(layout.globalTable.size());
  // The high bit flags a global table, 0x70 sets the colour resolution field to its maximum, and
  // the low bits hold the table bits minus one.
  out += static_cast<char>((layout.globalTable.empty() ? 0 : 0x80) | 0x70 | (globalBits - 1));
  out += static_cast<char>(layout.background);
  // Pixel aspect ratio byte, left at zero.
  out += '\0';
  if (!layout.globalTable.empty()) PutTable(out, layout.globalTable);

  for (const GifFrameSpec& frame : layout.frames) {
    if (!frame.comment.empty()) {
      // Extension introducer and comment label, then the text as sub-blocks.
      out += "\x21\xFE";
      PutSubBlocks(out, frame.comment);
    }
    if (frame.graphicsControl) {
      out += "\x21\xF9\x04";
      // The low bit marks the transparent index as in use. The rest of the byte carries the
      // disposal set in the comment.
      out += static_cast<char>(frame.transparentIndex >= 0 ? 0x09 : 0x08);  // restore to background
      PutWord(out, frame.delay);
      out += static_cast<char>(frame.transparentIndex >= 0 ? frame.transparentIndex : 0);
      // Block terminator of the graphics control extension.
      out += '\0';
    }
    // A width or height of zero takes the screen's.
    int width = frame.width ? frame.width : layout.screenWidth;
    int height = frame.height ? frame.height : layout.screenHeight;
    // Uses the local table if present, else the global one. With neither, the size is taken as 2
    // so bits is at least 1.
    const std::vector<TRGB>& table = frame.localTable.empty() ? layout.globalTable : frame.localTable;
    int bits = TableBits(std::max<std::size_t>(table.size(), 2));
    std::vector<uint8_t> pixels = frame.pixels;
    // The fallback pattern (x + 2y) mod 2^bits stays inside the padded table.
    if (pixels.empty())
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(static_cast<uint8_t>((x + 2 * y) % (1 << bits)));

    out += '\x2C';
    PutWord(out, frame.left);
    PutWord(out, frame.top);
    PutWord(out, width);
    PutWord(out, height);
    int localBits = frame.localTable.empty() ? 0 : TableBits(frame.localTable.size());
    // 0x80 flags a local table, 0x40 interlacing, and the low bits hold the local table bits minus
    // one.
    out += static_cast<char>((frame.localTable.empty() ? 0 : 0x80 | (localBits - 1)) | (frame.interlaced ? 0x40 : 0));
    if (!frame.localTable.empty()) PutTable(out, frame.localTable);

    std::vector<uint8_t> ordered;
    if (frame.interlaced) {
      // Rows go out in four passes: every eighth row from 0, every eighth from 4, every fourth
      // from 2, then every second from 1. For a height of 5 the order is rows 0, 4, 2, 1, 3.
      const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass])
          ordered.insert(ordered.end(), pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
    } else {
      ordered = pixels;
    }
    // The minimum code size is at least 2, as GIF requires even for two-colour tables.
    out += LiteralLzw(ordered, std::max(bits, 2));
  }
  // GIF trailer byte.
  out += '\x3B';
  return out;
}

std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return output;
  }
  char chunk[4096];
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
  int status = ::pclose(pipe);
  // A non-zero wait status fails the test, but the output read so far is still returned.
  if (status != 0) ADD_FAILURE() << command << " exited with " << status;
  return output;
}

ImageMagickPicture ReadWithImageMagick(const std::string& path) {
  ImageMagickPicture picture;
  // Standard error is merged into the text, so an ImageMagick error shows in the failure message
  // below.
  std::istringstream text(RunCommand("convert '" + path + "' -depth 8 txt:- 2>&1"));
  std::string line;
  // The first line carries the picture size. Without it no pixels are read.
  if (!std::getline(text, line) || std::sscanf(line.c_str(), "# ImageMagick pixel enumeration: %d,%d", &picture.width,
                                               &picture.height) != 2) {
    ADD_FAILURE() << "unexpected ImageMagick output: " << line;
    return picture;
  }
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  while (std::getline(text, line)) {
    int x, y, values[3];
    // Pixel lines start "x,y: (" followed by one or more channel values. Lines that are not
    // pixels, or that fall outside the size, are skipped, and unlisted pixels keep their default.
    int n = std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d", &x, &y, &values[0], &values[1], &values[2]);
    if (n < 3 || x < 0 || y < 0 || x >= picture.width || y >= picture.height) continue;
    // Fewer than five numbers means a grey listing, and its first value fills all three channels.
    if (n < 5) values[1] = values[2] = values[0];  // grey
    picture.pixels[static_cast<std::size_t>(y) * picture.width + x] =
        TRGB{static_cast<uint8_t>(values[0]), static_cast<uint8_t>(values[1]), static_cast<uint8_t>(values[2])};
  }
  return picture;
}
