// A raster picture in memory: a width, a height and one of three pixel
// formats, with the few drawing operations that scaling a picture needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class TPixelFormat { pf8bit, pf16bit, pf24bit };

struct TRGB {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const TRGB&, const TRGB&) = default;
};

// The largest picture a bitmap may hold: no side above 65535 pixels and no
// more than this many pixels in all (384 MB at 24 bits per pixel).
constexpr int kMaxBitmapSide = 65535;
constexpr int64_t kMaxBitmapPixels = 128LL * 1024 * 1024;

// Pixel storage, row after row from the top, rows without padding:
//   pf8bit   one palette index per pixel; the palette holds up to 256 colours
//            (an index beyond the palette reads as black);
//   pf16bit  RGB 5-6-5 as a little-endian 16-bit word (red in the high bits);
//   pf24bit  three bytes per pixel in the order red, green, blue.
class TBitmap {
 public:
  TBitmap() = default;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  TPixelFormat PixelFormat() const { return format_; }
  int BytesPerPixel() const { return BytesPerPixel(format_); }
  static int BytesPerPixel(TPixelFormat format);

  // Converts the pixels to the new format, colour by colour.  A conversion to
  // pf8bit builds the palette from the colours met (see PaletteIndexFor).
  void SetPixelFormat(TPixelFormat format);

  // Resizes, keeping the pixels that the old and the new rectangle share; the
  // new area is white.  Negative sizes count as 0.  Raises EImageTooLarge,
  // before anything is allocated, when the picture would exceed the limits.
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, height_); }
  void SetHeight(int height) { SetSize(width_, height); }
  // Raises EImageTooLarge when a width x height picture exceeds the limits.
  static void CheckSize(int64_t width, int64_t height);
  static bool WithinLimits(int64_t width, int64_t height);

  std::vector<TRGB>& Palette() { return palette_; }
  const std::vector<TRGB>& Palette() const { return palette_; }
  // The palette index that stands for `colour`: an entry equal to it, else a
  // new entry when the palette has room, else the nearest entry.
  uint8_t PaletteIndexFor(TRGB colour);

  void FillWhite();

  // Colour of a pixel as 24-bit RGB (black outside the bitmap).  A 5-6-5 pixel widens by repeating the
  // high bits in the low ones (r5 -> r5 << 3 | r5 >> 2), so that 0 stays 0
  // and the largest value becomes 255.
  TRGB GetPixel(int x, int y) const;
  // Stores a colour with the precision of the format: 5-6-5 keeps the high
  // bits (r >> 3, g >> 2, b >> 3); pf8bit stores PaletteIndexFor(colour).
  // Outside the bitmap nothing happens.
  void SetPixel(int x, int y, TRGB colour);

  uint8_t* ScanLine(int y) { return pixels_.data() + static_cast<std::size_t>(y) * RowBytes(); }
  const uint8_t* ScanLine(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * RowBytes(); }
  std::size_t RowBytes() const { return static_cast<std::size_t>(width_) * BytesPerPixel(); }

  // Nearest-neighbour resampling of `source` into the rectangle (0, 0, w, h)
  // of this bitmap, clipped to it.  Target pixel (x, y) takes source pixel
  // (StretchSource(x, source width, w), StretchSource(y, source height, h)):
  // every pixel is one source pixel, nothing is averaged.
  void StretchDraw(const TBitmap& source, int w, int h);
  // The source column (or row) that target column `x` of a stretch from
  // `sourceSize` to `targetSize` pixels takes: x * sourceSize / targetSize,
  // rounded down.
  static int StretchSource(int x, int sourceSize, int targetSize) {
    return static_cast<int>(int64_t{x} * sourceSize / targetSize);
  }

  // Writes a Windows BMP file (BITMAPINFOHEADER, rows bottom-up) in the
  // bitmap's own format: pf8bit with its palette padded with black to 256
  // entries, pf16bit as BI_BITFIELDS with the 5-6-5 masks, pf24bit as BI_RGB.
  // The file replaces an existing one by rename (see TFileWriter).  A picture of width or height 0 gives the headers (and
  // palette) alone with that size and no pixel data.  Raises EFCreateError when
  // the file cannot be created, EInOutError when writing fails.
  void SaveToBmpFile(const std::string& path) const;

 private:
  void Fill(TRGB colour);

  int width_ = 0;
  int height_ = 0;
  TPixelFormat format_ = TPixelFormat::pf24bit;
  std::vector<TRGB> palette_;
  std::vector<uint8_t> pixels_;
};
