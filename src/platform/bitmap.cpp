/*
 * TBitmap keeps rows of pixels in one of three formats: 8-bit indices into a palette that grows as
 * colours are set, 16-bit 5-6-5 words stored low byte first, and 24-bit R, G, B bytes. SetSize and
 * SetPixelFormat build a new bitmap and move it in. GetPixel and SetPixel convert every format
 * through TRGB. SaveToBmpFile writes the rows bottom-up as a BMP.
 */
#include "platform/bitmap.h"

#include <algorithm>
#include <cstring>

#include "platform/errors.h"
#include "platform/file_writer.h"

namespace {

constexpr TRGB kWhite{255, 255, 255};
constexpr TRGB kBlack{0, 0, 0};

// Keeps the top 5, 6 and 5 bits: (255, 128, 0) gives 0xF800 | 0x0400 | 0 = 0xFC00.
uint16_t Pack565(TRGB c) {
  return static_cast<uint16_t>((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
}

// Repeats each field's high bits in the freed low bits, so full fields come back as 255: 0xFC00
// unpacks to (255, 130, 0).
TRGB Unpack565(uint16_t v) {
  unsigned r = v >> 11, g = (v >> 5) & 0x3F, b = v & 0x1F;
  return TRGB{static_cast<uint8_t>(r << 3 | r >> 2), static_cast<uint8_t>(g << 2 | g >> 4),
              static_cast<uint8_t>(b << 3 | b >> 2)};
}

void PutLE(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

int TBitmap::BytesPerPixel(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf8bit: return 1;
    case TPixelFormat::pf16bit: return 2;
    case TPixelFormat::pf24bit: return 3;
  }
  return 3;
}

// Sides and area are int64_t, so width * height cannot overflow int before the comparison.
bool TBitmap::WithinLimits(int64_t width, int64_t height) {
  return width <= kMaxBitmapSide && height <= kMaxBitmapSide && width * height <= kMaxBitmapPixels;
}

void TBitmap::CheckSize(int64_t width, int64_t height) {
  if (!WithinLimits(width, height))
    throw EImageTooLarge("Picture too large: " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels");
}

void TBitmap::SetSize(int width, int height) {
  // Negative sizes become 0, and an unchanged size returns before any check, leaving the pixels as
  // they are.
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  CheckSize(width, height);
  TBitmap resized;
  resized.format_ = format_;
  // The palette is copied before the fill, so in 8-bit white is either found in it or appended
  // after the existing colours.
  resized.palette_ = palette_;
  resized.width_ = width;
  resized.height_ = height;
  resized.pixels_.resize(static_cast<std::size_t>(height) * resized.RowBytes());
  // Only a growing side leaves area without old pixels; that area ends up white, and the copy
  // below overwrites the rest.
  if (width > width_ || height > height_) resized.Fill(kWhite);
  // Rows are kept from the top, each up to the narrower width; columns and rows past the new size
  // are dropped.
  std::size_t keep = std::min(RowBytes(), resized.RowBytes());
  for (int y = 0; y < std::min(height, height_); ++y) std::memcpy(resized.ScanLine(y), ScanLine(y), keep);
  *this = std::move(resized);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == format_) return;
  // The palette is not carried over. Converting to 8-bit builds a new one from the colours met,
  // left to right and top to bottom.
  TBitmap converted;
  converted.format_ = format;
  converted.width_ = width_;
  converted.height_ = height_;
  converted.pixels_.resize(static_cast<std::size_t>(height_) * converted.RowBytes());
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) converted.SetPixel(x, y, GetPixel(x, y));
  *this = std::move(converted);
}

// Looks for an exact match first, then adds a new entry while there are fewer than 256, then takes
// the entry nearest in squared RGB distance, the earliest on a tie. Setting or filling colours can
// therefore grow the palette.
uint8_t TBitmap::PaletteIndexFor(TRGB colour) {
  auto exact = std::find(palette_.begin(), palette_.end(), colour);
  if (exact != palette_.end()) return static_cast<uint8_t>(exact - palette_.begin());
  if (palette_.size() < 256) {
    palette_.push_back(colour);
    return static_cast<uint8_t>(palette_.size() - 1);
  }
  std::size_t best = 0;
  int bestDistance = 1 << 30;
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    int dr = palette_[i].r - colour.r, dg = palette_[i].g - colour.g, db = palette_[i].b - colour.b;
    int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

void TBitmap::FillWhite() { Fill(kWhite); }

void TBitmap::Fill(TRGB colour) {
  if (pixels_.empty()) return;
  switch (format_) {
    case TPixelFormat::pf8bit:
      std::fill(pixels_.begin(), pixels_.end(), PaletteIndexFor(colour));
      break;
    case TPixelFormat::pf16bit: {
      uint16_t word = Pack565(colour);
      for (std::size_t i = 0; i < pixels_.size(); i += 2) {
        pixels_[i] = static_cast<uint8_t>(word & 0xFF);
        pixels_[i + 1] = static_cast<uint8_t>(word >> 8);
      }
      break;
    }
    case TPixelFormat::pf24bit:
      for (std::size_t i = 0; i < pixels_.size(); i += 3) {
        pixels_[i] = colour.r;
        pixels_[i + 1] = colour.g;
        pixels_[i + 2] = colour.b;
      }
      break;
  }
}

TRGB TBitmap::GetPixel(int x, int y) const {
  // Outside the bitmap, and for an 8-bit index beyond the palette, the answer is black; SetPixel
  // likewise ignores writes outside.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return kBlack;
  const uint8_t* p = ScanLine(y) + static_cast<std::size_t>(x) * BytesPerPixel();
  switch (format_) {
    case TPixelFormat::pf8bit: return *p < palette_.size() ? palette_[*p] : kBlack;
    case TPixelFormat::pf16bit: return Unpack565(static_cast<uint16_t>(p[0] | p[1] << 8));
    case TPixelFormat::pf24bit: return TRGB{p[0], p[1], p[2]};
  }
  return kBlack;
}

void TBitmap::SetPixel(int x, int y, TRGB colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = ScanLine(y) + static_cast<std::size_t>(x) * BytesPerPixel();
  switch (format_) {
    case TPixelFormat::pf8bit:
      *p = PaletteIndexFor(colour);
      break;
    case TPixelFormat::pf16bit: {
      uint16_t word = Pack565(colour);
      p[0] = static_cast<uint8_t>(word & 0xFF);
      p[1] = static_cast<uint8_t>(word >> 8);
      break;
    }
    case TPixelFormat::pf24bit:
      p[0] = colour.r;
      p[1] = colour.g;
      p[2] = colour.b;
      break;
  }
}

// Draws source, scaled to w x h by nearest neighbour, into the top-left corner; StretchSource
// picks the source row and column. Output past this bitmap's size is clipped, and nothing is drawn
// for an empty bitmap or a zero size.
void TBitmap::StretchDraw(const TBitmap& source, int w, int h) {
  if (w <= 0 || h <= 0 || source.Empty() || Empty()) return;
  if (&source == this) {
    // Drawing a bitmap into itself would overwrite rows still to be read, so a copy is drawn
    // instead.
    TBitmap copy = source;
    StretchDraw(copy, w, h);
    return;
  }
  int outWidth = std::min(w, width_), outHeight = std::min(h, height_);
  std::vector<int> columns(static_cast<std::size_t>(outWidth));
  for (int x = 0; x < outWidth; ++x) columns[x] = StretchSource(x, source.width_, w);

  const bool sameFormat = source.format_ == format_;
  const bool indexed = sameFormat && format_ == TPixelFormat::pf8bit;
  // Indices of an 8-bit source are taken over as they are when our palette
  // starts with the source's; otherwise each source index is mapped once.
  const bool samePalette = indexed && source.palette_.size() <= palette_.size() &&
                           std::equal(source.palette_.begin(), source.palette_.end(), palette_.begin());
  // -1 marks a source index not yet mapped; each one is mapped once through PaletteIndexFor, which
  // may append the colour to our palette.
  int indexMap[256];
  std::fill(std::begin(indexMap), std::end(indexMap), -1);
  const int bpp = BytesPerPixel();

  for (int y = 0; y < outHeight; ++y) {
    int sy = StretchSource(y, source.height_, h);
    const uint8_t* from = source.ScanLine(sy);
    uint8_t* to = ScanLine(y);
    if (indexed) {
      for (int x = 0; x < outWidth; ++x) {
        uint8_t index = from[columns[x]];
        if (!samePalette) {
          if (indexMap[index] < 0) indexMap[index] = PaletteIndexFor(source.GetPixel(columns[x], sy));
          index = static_cast<uint8_t>(indexMap[index]);
        }
        to[x] = index;
      }
    } else if (sameFormat) {
      for (int x = 0; x < outWidth; ++x)
        std::memcpy(to + static_cast<std::size_t>(x) * bpp, from + static_cast<std::size_t>(columns[x]) * bpp, bpp);
    } else {
      for (int x = 0; x < outWidth; ++x) SetPixel(x, y, source.GetPixel(columns[x], sy));
    }
  }
}

void TBitmap::SaveToBmpFile(const std::string& path) const {
  const int bpp = BytesPerPixel();
  // Rows in the file are padded to a multiple of 4 bytes: a 15-byte row takes 16.
  const std::size_t stride = (RowBytes() + 3) & ~std::size_t{3};
  const uint32_t imageSize = static_cast<uint32_t>(stride * static_cast<std::size_t>(height_));
  // An 8-bit file always carries 256 entries, the palette padded with black,
  // so that every index a pixel can hold names a colour (as GetPixel reads it).
  const uint32_t paletteBytes = format_ == TPixelFormat::pf8bit ? 256 * 4 : 0;
  const uint32_t maskBytes = format_ == TPixelFormat::pf16bit ? 3 * 4 : 0;
  // Pixels start after the 14-byte file header, the 40-byte info header, the masks and the
  // palette: at 54 for 24-bit, 66 for 16-bit and 1078 for 8-bit.
  const uint32_t offset = 14 + 40 + maskBytes + paletteBytes;

  std::string head;
  head += "BM";
  PutLE(head, offset + imageSize, 4);
  PutLE(head, 0, 4);  // reserved
  PutLE(head, offset, 4);
  PutLE(head, 40, 4);  // BITMAPINFOHEADER
  PutLE(head, static_cast<uint32_t>(width_), 4);
  PutLE(head, static_cast<uint32_t>(height_), 4);  // positive: rows bottom-up
  PutLE(head, 1, 2);                                // planes
  PutLE(head, static_cast<uint32_t>(bpp * 8), 2);
  PutLE(head, format_ == TPixelFormat::pf16bit ? 3 : 0, 4);  // BI_BITFIELDS or BI_RGB
  PutLE(head, imageSize, 4);
  PutLE(head, 2835, 4);  // 72 dpi
  PutLE(head, 2835, 4);
  PutLE(head, paletteBytes / 4, 4);  // colours used
  PutLE(head, 0, 4);                 // all colours important
  if (format_ == TPixelFormat::pf16bit) {
    PutLE(head, 0xF800, 4);
    PutLE(head, 0x07E0, 4);
    PutLE(head, 0x001F, 4);
  }
  for (uint32_t i = 0; i < paletteBytes / 4; ++i) {
    TRGB c = i < palette_.size() ? palette_[i] : kBlack;
    // Palette entries are stored blue, green, red, then a zero byte.
    head += static_cast<char>(c.b);
    head += static_cast<char>(c.g);
    head += static_cast<char>(c.r);
    head += '\0';
  }

  TFileWriter file(path);
  file.Write(head);
  std::string buffer;
  std::string row(stride, '\0');
  for (int y = height_ - 1; y >= 0; --y) {
    const uint8_t* p = ScanLine(y);
    if (format_ == TPixelFormat::pf24bit) {
      for (int x = 0; x < width_; ++x, p += 3) {
        // 24-bit pixels are turned from R, G, B into the file's B, G, R order, bottom row first.
        row[3 * x] = static_cast<char>(p[2]);
        row[3 * x + 1] = static_cast<char>(p[1]);
        row[3 * x + 2] = static_cast<char>(p[0]);
      }
    } else {
      // 8-bit indices and little-endian 16-bit words are already in file order; the row's padding
      // stays zero because only RowBytes bytes are ever overwritten.
      std::memcpy(row.data(), p, RowBytes());
    }
    buffer += row;
    // Rows are gathered and written about 64 KiB at a time.
    if (buffer.size() >= 1 << 16) {
      file.Write(buffer);
      buffer.clear();
    }
  }
  file.Write(buffer);
  file.Commit();
}
