// Decoding a JPEG and fitting it into a box, then encoding the result and
// reading it back, as command Z does; the sampled decode that command Z uses
// must give what the full decode and the fit give.
#include <cstring>
#include <string>

#include "delivery/fitted_decode.h"
#include "front/mainform.h"
#include "fuzz_targets.h"
#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/jpeg_image.h"

namespace {

struct Box {
  int width, height;
};
constexpr Box kBoxes[] = {{320, 240}, {64, 64}, {1, 500}, {500, 1}, {200, 300}};

// Command Z's decode of only the sampled pixels, with the outcome of the
// full decode fitted by FitBitmap: the same EJPEG, or the same bitmap.
void CheckSampledDecode(const TJPEGImage& source, const Box& box, const std::string* error, const TBitmap* fitted) {
  TBitmap sampled;
  try {
    DecodeFitted(source, box.height, box.width, sampled);
  } catch (const EJPEG& e) {
    FUZZ_CHECK(error && *error == e.what());
    return;
  }
  FUZZ_CHECK(fitted);
  FUZZ_CHECK(sampled.Width() == fitted->Width() && sampled.Height() == fitted->Height());
  FUZZ_CHECK(sampled.PixelFormat() == fitted->PixelFormat() && sampled.Palette() == fitted->Palette());
  if (fitted->Empty()) return;
  for (int y = 0; y < fitted->Height(); ++y)
    FUZZ_CHECK(std::memcmp(sampled.ScanLine(y), fitted->ScanLine(y), fitted->RowBytes()) == 0);
}

}  // namespace

int FuzzJpegDecode(const std::uint8_t* data, std::size_t size) {
  MemoryFile file(data, size);
  TJPEGImage source;
  TBitmap bitmap;
  const Box box = kBoxes[size % (sizeof kBoxes / sizeof kBoxes[0])];
  bool loaded = false;
  try {
    source.LoadFromFile(file.Path());
    loaded = true;
    if (static_cast<std::int64_t>(source.Width()) * source.Height() > kFuzzMaxPixels) return 0;
    source.DecodeTo(bitmap);
  } catch (const EJPEG& e) {
    FUZZ_CHECK(bitmap.Empty());
    const std::string error = e.what();
    // Command Z decodes nothing of an empty file.
    if (loaded && !source.Empty()) CheckSampledDecode(source, box, &error, nullptr);
    return 0;
  }
  FUZZ_CHECK(bitmap.Width() == source.Width() && bitmap.Height() == source.Height());
  FUZZ_CHECK(bitmap.PixelFormat() == (source.Components() == 1 ? TPixelFormat::pf8bit : TPixelFormat::pf24bit));
  if (bitmap.PixelFormat() == TPixelFormat::pf8bit) FUZZ_CHECK(bitmap.Palette().size() <= 256);

  // Fitted as command Z does: never beyond the box, and exactly the box's
  // height when the picture is taller than the box.
  const int sourceHeight = bitmap.Height();
  TMainform::FitBitmap(box.height, box.width, bitmap, true);
  FUZZ_CHECK(bitmap.Width() <= box.width && bitmap.Height() <= box.height);
  if (sourceHeight > box.height) FUZZ_CHECK(bitmap.Height() == box.height);
  CheckSampledDecode(source, box, nullptr, &bitmap);

  TJPEGImage encoded;
  encoded.Encode(bitmap, source.HasMultipleScans());
  if (bitmap.Empty()) {
    FUZZ_CHECK(encoded.Empty());
    return 0;
  }
  MemoryFile again(encoded.Data());
  TJPEGImage reread;
  reread.LoadFromFile(again.Path());
  FUZZ_CHECK(reread.Width() == bitmap.Width() && reread.Height() == bitmap.Height() && reread.Components() == 3);
  FUZZ_CHECK(reread.HasMultipleScans() == source.HasMultipleScans());
  return 0;
}
