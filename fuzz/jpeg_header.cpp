// The JPEG header readers: the frame size that the random choice reads in
// chunks, and the picture holder's load.  Both parse with libjpeg and must
// agree on every file.
#include <string>

#include "fuzz_targets.h"
#include "platform/errors.h"
#include "platform/jpeg_header.h"
#include "platform/jpeg_image.h"

int FuzzJpegHeader(const std::uint8_t* data, std::size_t size) {
  MemoryFile file(data, size);
  bool sizeRead = false, loaded = false;
  JpegFrameSize frame;
  TJPEGImage image;
  try {
    frame = ReadJpegFrameSize(file.Path());
    sizeRead = true;
  } catch (const EJPEG&) {
  }
  try {
    image.LoadFromFile(file.Path());
    loaded = true;
  } catch (const EJPEG&) {
    FUZZ_CHECK(image.Empty());
  }
  FUZZ_CHECK(sizeRead == loaded);
  if (loaded) {
    FUZZ_CHECK(frame.width == image.Width() && frame.height == image.Height());
    FUZZ_CHECK(image.Data().size() == size);
    if (size > 0) FUZZ_CHECK(image.Width() > 0 && image.Height() > 0 && image.Components() > 0);
  }
  return 0;
}
