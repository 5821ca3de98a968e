#include "platform/jpeg_image.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/file_writer.h"
#include "platform/jpeg_error_manager.h"

namespace {

// Runs one step of libjpeg calls.  A libjpeg error jumps back into this frame,
// passing over the step's frames without unwinding them: a step must not hold
// objects with destructors.  Raises EJPEG with the library's message code.
template <typename Step>
void RunGuarded(JpegErrorManager& err, Step step) {
  if (setjmp(err.jump) != 0) throw EJPEG(err.pub.msg_code);
  step();
}

void CountScans(j_common_ptr cinfo) {
  if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kJpegMaxScans) {
    cinfo->err->msg_code = kJpegTooManyScans;
    cinfo->err->error_exit(cinfo);
  }
}

struct Decompressor {
  jpeg_decompress_struct cinfo{};
  JpegErrorManager err{};
  jpeg_progress_mgr progress{};

  Decompressor() {
    InstallErrorManager(err);
    cinfo.err = &err.pub;
    progress.progress_monitor = CountScans;
  }
  ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  // Opens the data and reads the headers.
  void ReadHeader(const std::string& data) {
    RunGuarded(err, [&] {
      jpeg_create_decompress(&cinfo);
      cinfo.mem->max_memory_to_use = kJpegMaxMemory;
      cinfo.progress = &progress;
      jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.data()),
                   static_cast<unsigned long>(data.size()));
      jpeg_read_header(&cinfo, TRUE);
    });
  }
};

// Compressed data goes into a malloc'ed buffer that this struct owns; the
// buffer pointer is always the current one, also after an error.
struct GrowingDestination {
  jpeg_destination_mgr pub{};
  JOCTET* buffer = nullptr;
  std::size_t capacity = 0;

  static GrowingDestination* Of(j_compress_ptr cinfo) { return reinterpret_cast<GrowingDestination*>(cinfo->dest); }
  static void Init(j_compress_ptr cinfo) {
    GrowingDestination* dest = Of(cinfo);
    dest->Grow(cinfo, 65536);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = dest->capacity;
  }
  static boolean Empty(j_compress_ptr cinfo) {
    GrowingDestination* dest = Of(cinfo);
    std::size_t used = dest->capacity;
    dest->Grow(cinfo, dest->capacity * 2);
    dest->pub.next_output_byte = dest->buffer + used;
    dest->pub.free_in_buffer = dest->capacity - used;
    return TRUE;
  }
  static void Term(j_compress_ptr) {}

  void Grow(j_compress_ptr cinfo, std::size_t size) {
    auto* grown = static_cast<JOCTET*>(std::realloc(buffer, size));
    if (!grown) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    buffer = grown;
    capacity = size;
  }
  std::size_t Used() const { return capacity - pub.free_in_buffer; }

  GrowingDestination() {
    pub.init_destination = Init;
    pub.empty_output_buffer = Empty;
    pub.term_destination = Term;
  }
  ~GrowingDestination() { std::free(buffer); }
  GrowingDestination(const GrowingDestination&) = delete;
  GrowingDestination& operator=(const GrowingDestination&) = delete;
};

struct Compressor {
  jpeg_compress_struct cinfo{};
  JpegErrorManager err{};
  GrowingDestination dest;

  Compressor() {
    InstallErrorManager(err);
    cinfo.err = &err.pub;
  }
  ~Compressor() { jpeg_destroy_compress(&cinfo); }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
};

}  // namespace

void TJPEGImage::Clear() {
  data_.clear();
  width_ = height_ = components_ = 0;
  multipleScans_ = false;
}

std::string TJPEGImage::TakeData() {
  std::string data = std::move(data_);
  Clear();
  return data;
}

void TJPEGImage::LoadFromFile(const std::string& path) {
  Clear();
  std::string data = ReadWholeFile(path);
  if (data.empty()) return;
  Decompressor d;
  d.ReadHeader(data);
  bool multipleScans = false;
  RunGuarded(d.err, [&] { multipleScans = jpeg_has_multiple_scans(&d.cinfo); });
  data_ = std::move(data);
  width_ = static_cast<int>(d.cinfo.image_width);
  height_ = static_cast<int>(d.cinfo.image_height);
  components_ = d.cinfo.num_components;
  multipleScans_ = multipleScans;
}

void TJPEGImage::SaveToFile(const std::string& path) const { WriteWholeFile(path, data_); }

namespace {

// Sets the output up as every decode of the holder has it: RGB, or for one
// component libjpeg's quantisation to 236 grey levels with its default
// dithering.  Answers whether the picture is grey.
bool SetUpOutput(Decompressor& d) {
  const bool grey = d.cinfo.num_components == 1;
  RunGuarded(d.err, [&] {
    if (grey) {
      d.cinfo.quantize_colors = TRUE;
      d.cinfo.desired_number_of_colors = 236;
    } else {
      d.cinfo.out_color_space = JCS_RGB;
    }
    jpeg_calc_output_dimensions(&d.cinfo);
  });
  return grey;
}

void StartOutput(Decompressor& d, int bytesPerPixel) {
  RunGuarded(d.err, [&] {
    jpeg_start_decompress(&d.cinfo);
    if (d.cinfo.output_components != bytesPerPixel) ERREXIT(&d.cinfo, JERR_CONVERSION_NOTIMPL);
  });
}

// The grey levels of the colour map, which lives until jpeg_finish_decompress.
void TakeGreyPalette(Decompressor& d, TBitmap& picture) {
  std::vector<TRGB>& palette = picture.Palette();
  palette.clear();
  for (int i = 0; i < d.cinfo.actual_number_of_colors; ++i) {
    uint8_t level = d.cinfo.colormap[0][i];
    palette.push_back(TRGB{level, level, level});
  }
}

// Whether jpeg_skip_scanlines gives rows identical to reading every row.
// With the default fancy upsampling it does when no component is stretched
// vertically, or stretched twice with at most twice horizontally (4:2:0,
// 4:4:0 and the like); where rows are replicated more (1 x 3, 3 x 2, 4 x 2
// sampling) skipping shifts them.
bool SkippingKeepsRows(const jpeg_decompress_struct& cinfo) {
  if (!cinfo.do_fancy_upsampling) return false;
  for (int ci = 0; ci < cinfo.num_components; ++ci) {
    const jpeg_component_info& c = cinfo.comp_info[ci];
    const int h = cinfo.max_h_samp_factor / c.h_samp_factor;
    const int v = cinfo.max_v_samp_factor / c.v_samp_factor;
    if (!(v == 1 || (v == 2 && h <= 2))) return false;
  }
  return true;
}

// Columns this far right of the last one needed are still decoded: a cut
// decode treats its right edge as the picture's, which changes the upsampled
// colours and the block smoothing next to it.  Four iMCU columns keep every
// needed pixel clear of that.
int CutMargin(const jpeg_decompress_struct& cinfo) { return 4 * cinfo.max_h_samp_factor * DCTSIZE; }

}  // namespace

void TJPEGImage::DecodeTo(TBitmap& bitmap) const {
  Decompressor d;
  d.ReadHeader(data_);
  const bool grey = SetUpOutput(d);

  // The size is checked before anything is taken, and libjpeg starts (which
  // for a progressive file takes its coefficient buffer, within
  // kJpegMaxMemory, and reads every scan) before the picture's own memory
  // is taken.
  const int width = static_cast<int>(d.cinfo.output_width), height = static_cast<int>(d.cinfo.output_height);
  TBitmap::CheckSize(width, height);
  const TPixelFormat format = grey ? TPixelFormat::pf8bit : TPixelFormat::pf24bit;
  StartOutput(d, TBitmap::BytesPerPixel(format));
  TBitmap picture;
  picture.SetPixelFormat(format);
  picture.SetSize(width, height);
  RunGuarded(d.err, [&] {
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
      JSAMPROW row = picture.ScanLine(static_cast<int>(d.cinfo.output_scanline));
      jpeg_read_scanlines(&d.cinfo, &row, 1);
    }
  });
  if (grey) TakeGreyPalette(d, picture);
  RunGuarded(d.err, [&] { jpeg_finish_decompress(&d.cinfo); });
  bitmap = std::move(picture);
}

void TJPEGImage::DecodeSampled(TBitmap& bitmap, const std::vector<int>& rows,
                               const std::vector<int>& columns) const {
  Decompressor d;
  d.ReadHeader(data_);
  const bool grey = SetUpOutput(d);
  const int height = static_cast<int>(d.cinfo.output_height);
  // The same limit and order of steps as for the whole picture, though it is
  // never held.
  TBitmap::CheckSize(d.cinfo.output_width, height);
  const TPixelFormat format = grey ? TPixelFormat::pf8bit : TPixelFormat::pf24bit;
  const int bpp = TBitmap::BytesPerPixel(format);
  StartOutput(d, bpp);
  TBitmap picture;
  picture.SetPixelFormat(format);
  picture.SetSize(static_cast<int>(columns.size()), static_cast<int>(rows.size()));

  const bool skip = !grey && SkippingKeepsRows(d.cinfo);
  if (!grey && !columns.empty()) {
    JDIMENSION left = 0;
    JDIMENSION width = static_cast<JDIMENSION>(columns.back()) + 1 + static_cast<JDIMENSION>(CutMargin(d.cinfo));
    if (width < d.cinfo.output_width) RunGuarded(d.err, [&] { jpeg_crop_scanline(&d.cinfo, &left, &width); });
  }
  std::vector<JSAMPLE> decoded(static_cast<std::size_t>(d.cinfo.output_width) * bpp);
  JSAMPROW row = decoded.data();
  auto readRow = [&] { RunGuarded(d.err, [&] { jpeg_read_scanlines(&d.cinfo, &row, 1); }); };
  // Brings the decoder to row `to`, skipping or reading the rows between.
  auto advanceTo = [&](int to, bool skipping) {
    const int from = static_cast<int>(d.cinfo.output_scanline);
    if (to <= from) return;
    if (skipping) {
      RunGuarded(d.err, [&] { jpeg_skip_scanlines(&d.cinfo, static_cast<JDIMENSION>(to - from)); });
    } else {
      while (static_cast<int>(d.cinfo.output_scanline) < to) readRow();
    }
  };

  for (std::size_t y = 0; y < rows.size();) {
    advanceTo(rows[y], skip);
    readRow();
    // Every output row that samples this source row.
    const int source = rows[y];
    uint8_t* first = picture.ScanLine(static_cast<int>(y));
    if (grey) {
      for (std::size_t x = 0; x < columns.size(); ++x) first[x] = decoded[static_cast<std::size_t>(columns[x])];
    } else {
      for (std::size_t x = 0; x < columns.size(); ++x)
        std::memcpy(first + 3 * x, decoded.data() + 3 * static_cast<std::size_t>(columns[x]), 3);
    }
    for (++y; y < rows.size() && rows[y] == source; ++y)
      std::memcpy(picture.ScanLine(static_cast<int>(y)), first, picture.RowBytes());
  }
  // The rest of the data is decoded too, up to the last row, so that damage
  // behind the last sampled row fails here as it fails in a full decode.
  if (static_cast<int>(d.cinfo.output_scanline) < height) {
    advanceTo(height - 1, skip);
    readRow();
  }
  if (grey) TakeGreyPalette(d, picture);
  RunGuarded(d.err, [&] { jpeg_finish_decompress(&d.cinfo); });
  bitmap = std::move(picture);
}

void TJPEGImage::Encode(const TBitmap& bitmap, bool progressive) {
  TJPEGEncodeSettings settings;
  settings.progressive = progressive;
  Encode(bitmap, settings);
}

void TJPEGImage::Encode(const TBitmap& bitmap, const TJPEGEncodeSettings& settings) {
  Clear();
  if (bitmap.Empty()) return;
  Compressor c;
  RunGuarded(c.err, [&] {
    jpeg_create_compress(&c.cinfo);
    c.cinfo.dest = &c.dest.pub;
    c.cinfo.image_width = static_cast<JDIMENSION>(bitmap.Width());
    c.cinfo.image_height = static_cast<JDIMENSION>(bitmap.Height());
    c.cinfo.input_components = 3;
    c.cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c.cinfo);
    if (settings.grey) {
      jpeg_set_colorspace(&c.cinfo, JCS_GRAYSCALE);
    } else {
      c.cinfo.comp_info[0].h_samp_factor = settings.hSampling;
      c.cinfo.comp_info[0].v_samp_factor = settings.vSampling;
    }
    jpeg_set_quality(&c.cinfo, settings.quality, TRUE);
    if (settings.progressive) jpeg_simple_progression(&c.cinfo);
    jpeg_start_compress(&c.cinfo, TRUE);
  });

  const bool direct = bitmap.PixelFormat() == TPixelFormat::pf24bit;  // already RGB rows
  std::vector<JSAMPLE> converted(direct ? 0 : static_cast<std::size_t>(bitmap.Width()) * 3);
  for (int y = 0; y < bitmap.Height(); ++y) {
    JSAMPROW row;
    if (direct) {
      row = const_cast<JSAMPROW>(bitmap.ScanLine(y));  // libjpeg only reads it
    } else {
      for (int x = 0; x < bitmap.Width(); ++x) {
        TRGB colour = bitmap.GetPixel(x, y);
        converted[3 * x] = colour.r;
        converted[3 * x + 1] = colour.g;
        converted[3 * x + 2] = colour.b;
      }
      row = converted.data();
    }
    RunGuarded(c.err, [&] { jpeg_write_scanlines(&c.cinfo, &row, 1); });
  }
  RunGuarded(c.err, [&] { jpeg_finish_compress(&c.cinfo); });

  data_.assign(reinterpret_cast<const char*>(c.dest.buffer), c.dest.Used());
  width_ = bitmap.Width();
  height_ = bitmap.Height();
  components_ = settings.grey ? 1 : 3;
  multipleScans_ = settings.progressive;
}
