// Decoding a JPEG and fitting it into a box, then encoding the result and
// reading it back, as command Z does.
#include <string>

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

}  // namespace

int FuzzJpegDecode(const std::uint8_t* data, std::size_t size) {
  MemoryFile file(data, size);
  TJPEGImage source;
  TBitmap bitmap;
  try {
    source.LoadFromFile(file.Path());
    if (static_cast<std::int64_t>(source.Width()) * source.Height() > kFuzzMaxPixels) return 0;
    source.DecodeTo(bitmap);
  } catch (const EJPEG&) {
    FUZZ_CHECK(bitmap.Empty());
    return 0;
  }
  FUZZ_CHECK(bitmap.Width() == source.Width() && bitmap.Height() == source.Height());
  FUZZ_CHECK(bitmap.PixelFormat() == (source.Components() == 1 ? TPixelFormat::pf8bit : TPixelFormat::pf24bit));
  if (bitmap.PixelFormat() == TPixelFormat::pf8bit) FUZZ_CHECK(bitmap.Palette().size() <= 256);

  // Fitted as command Z does: never beyond the box, and exactly the box's
  // height when the picture is taller than the box.
  const Box box = kBoxes[size % (sizeof kBoxes / sizeof kBoxes[0])];
  const int sourceHeight = bitmap.Height();
  TMainform::FitBitmap(box.height, box.width, bitmap, true);
  FUZZ_CHECK(bitmap.Width() <= box.width && bitmap.Height() <= box.height);
  if (sourceHeight > box.height) FUZZ_CHECK(bitmap.Height() == box.height);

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
