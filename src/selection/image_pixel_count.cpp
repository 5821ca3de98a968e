#include <cstdint>
#include <limits>

#include "platform/jpeg_header.h"
#include "selection/random_image.h"

std::int32_t ImagePixelCount(const std::string& path) {
  const JpegFrameSize size = ReadJpegFrameSize(path);
  // libjpeg allows frames up to 65500 x 65500, whose product does not fit
  // the signed 32-bit count; such a picture counts as the largest number
  // the count can hold, which is what it is for the size rule: big.
  const std::int64_t pixels = static_cast<std::int64_t>(size.height) * size.width;
  constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(pixels > kMost ? kMost : pixels);
}
