// A holder of one JPEG picture over libjpeg: the file's bytes with the
// facts of its headers, decoding into a bitmap and encoding a bitmap.
#pragma once

#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/memory_stream.h"

// A progressive file with more scans than this is refused while decoding;
// libjpeg would otherwise work through every one of them, however many a
// damaged or hostile file claims.  The refusal is EJPEG(kJpegTooManyScans), a
// code above libjpeg's own message codes (where its add-on messages live).
constexpr int kJpegMaxScans = 1000;
constexpr int kJpegTooManyScans = 1000;

// What libjpeg may take for one decoding.  A sequential picture needs a few
// rows; a progressive one needs its whole coefficient buffer, 2 bytes per
// sample: 3 bytes per pixel at 4:2:0, 6 at 4:4:4.  The cap admits as much as
// the largest bitmap takes (so every progressive 4:2:0 picture within the
// bitmap limits, and 4:4:4 ones up to 64 Mi pixels), plus room for libjpeg's
// tables; beyond it the decoding is refused as EJPEG (JERR_NO_BACKING_STORE)
// before the buffer is taken.
constexpr long kJpegMaxMemory = kMaxBitmapPixels * 3 + 16L * 1024 * 1024;

struct TJPEGEncodeSettings {
  int quality = 100;         // with baseline-compatible quantisation tables
  bool progressive = false;  // libjpeg's simple progression script
  bool grey = false;         // one component instead of YCbCr
  // Sampling factors of the luminance: 2 x 2 is libjpeg's default (4:2:0),
  // 2 x 1 gives 4:2:2 and 1 x 1 gives 4:4:4.
  int hSampling = 2, vSampling = 2;
};

class TJPEGImage {
 public:
  // Reads the whole file and parses its headers up to the first scan; the
  // compressed data is not decoded.  A file of zero bytes is taken as it is,
  // without parsing (0 x 0, no components).  EFOpenError when the file cannot
  // be read (a directory, missing, no permission); EJPEG when libjpeg rejects
  // the headers.  After a failure the holder is empty.
  void LoadFromFile(const std::string& path);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Components() const { return components_; }
  bool HasMultipleScans() const { return multipleScans_; }
  bool Empty() const { return data_.empty(); }
  const std::string& Data() const { return data_; }
  // Hands the bytes over; the holder is empty afterwards.
  std::string TakeData();

  // Writes the bytes held: the file as it was loaded, or the encoded picture.
  void SaveToStream(TMemoryStream& stream) const { stream.Write(data_); }
  // Creates or replaces the file (EFCreateError, EInOutError).
  void SaveToFile(const std::string& path) const;

  // Decodes the picture at full size with libjpeg's defaults (scale 1/1,
  // accurate integer transform, block smoothing).  Three components give a
  // pf24bit picture.  One component is quantised by libjpeg to 236 grey
  // levels with its default Floyd-Steinberg dithering, giving a pf8bit picture
  // whose palette is libjpeg's colour map.  Other colour spaces (CMYK, YCCK)
  // are refused by libjpeg's colour conversion as EJPEG.  EImageTooLarge, before
  // any pixel memory is taken, for a picture beyond the bitmap limits; EJPEG
  // for libjpeg errors, warnings being ignored (damaged data decodes into a
  // damaged picture).  `bitmap` is changed only on success.
  void DecodeTo(TBitmap& bitmap) const;

  // What DecodeTo gives, sampled: a bitmap of columns.size() x rows.size()
  // pixels whose pixel (x, y) is pixel (columns[x], rows[y]) of the decoded
  // picture, in its pixel format and with its palette, and the same errors.
  // Both lists ascend (repeats allowed) and lie inside the picture.  Only
  // what the samples need is decoded where that gives the same pixels: the
  // rows between sampled ones are skipped in whole row groups (sampling
  // layouts whose upsampling skips exactly), the columns right of the last
  // sampled one are left out; a grey picture is decoded whole, row by row,
  // since its dithering carries errors from pixel to pixel and row to row.
  // The full picture is never held: one decoded row at a time.
  void DecodeSampled(TBitmap& bitmap, const std::vector<int>& rows, const std::vector<int>& columns) const;

  // Compresses the bitmap, converted to 24-bit RGB, at quality 100 with
  // baseline-compatible tables, progressive when asked.  A bitmap of width or
  // height 0 gives empty data.  Afterwards the holder describes the new data.
  void Encode(const TBitmap& bitmap, bool progressive);
  void Encode(const TBitmap& bitmap, const TJPEGEncodeSettings& settings);

 private:
  void Clear();

  std::string data_;
  int width_ = 0;
  int height_ = 0;
  int components_ = 0;
  bool multipleScans_ = false;
};
