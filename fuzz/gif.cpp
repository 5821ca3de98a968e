// Loading a GIF, saving it with fresh LZW data and loading that again;
// then the first frame as a bitmap and a one-frame GIF made from it.
#include <string>

#include "fuzz_targets.h"
#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/gif_image.h"
#include "platform/memory_stream.h"

namespace {

// The holder's whole contents; a save followed by a load gives them back.
bool SameContents(const TGIFImage& a, const TGIFImage& b) {
  return a.ScreenWidth() == b.ScreenWidth() && a.ScreenHeight() == b.ScreenHeight() &&
         a.ColorResolution() == b.ColorResolution() && a.BackgroundIndex() == b.BackgroundIndex() &&
         a.AspectByte() == b.AspectByte() && a.GlobalTable() == b.GlobalTable() && a.Frames() == b.Frames() &&
         a.TrailingExtensions() == b.TrailingExtensions();
}

// Saves and loads again; false when the holder cannot be written as a GIF.
bool RoundTrip(const TGIFImage& image, TGIFImage& reloaded) {
  TMemoryStream saved;
  try {
    image.SaveToStream(saved);
  } catch (const EGIFError&) {
    return false;
  }
  MemoryFile file(saved.Bytes());
  reloaded.LoadFromFile(file.Path());  // what we wrote must read back
  return true;
}

std::int64_t PixelsOf(const TGIFImage& image) {
  std::int64_t pixels = static_cast<std::int64_t>(image.ScreenWidth()) * image.ScreenHeight();
  for (const TGIFFrame& frame : image.Frames()) pixels += static_cast<std::int64_t>(frame.width) * frame.height;
  return pixels;
}

}  // namespace

int FuzzGif(const std::uint8_t* data, std::size_t size) {
  MemoryFile file(data, size);
  TGIFImage image;
  try {
    image.LoadFromFile(file.Path());
  } catch (const EGIFError&) {
    FUZZ_CHECK(image.Frames().empty());
    return 0;
  } catch (const EImageTooLarge&) {
    return 0;
  }
  for (const TGIFFrame& frame : image.Frames())
    FUZZ_CHECK(frame.pixels.size() == static_cast<std::size_t>(frame.width) * frame.height);
  if (PixelsOf(image) > kFuzzMaxPixels) return 0;

  // One save may tidy what giflib read loosely; from then on a save and a
  // load change nothing.
  TGIFImage once, twice;
  if (RoundTrip(image, once)) {
    FUZZ_CHECK(RoundTrip(once, twice));
    FUZZ_CHECK(SameContents(once, twice));
  }

  TBitmap bitmap;
  try {
    image.FirstFrameTo(bitmap);
  } catch (const EGIFError&) {
    return 0;
  }
  FUZZ_CHECK(bitmap.PixelFormat() == TPixelFormat::pf8bit && bitmap.Palette().size() <= 256);
  if (bitmap.Empty()) return 0;
  TGIFImage made;
  made.AssignBitmap(bitmap);
  TGIFImage reread;
  FUZZ_CHECK(RoundTrip(made, reread));
  FUZZ_CHECK(reread.Frames().size() == 1 && reread.Frames()[0].width == bitmap.Width() &&
             reread.Frames()[0].height == bitmap.Height());
  return 0;
}
