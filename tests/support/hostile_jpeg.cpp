#include "support/hostile_jpeg.h"

#include <cstdint>
#include <stdexcept>

namespace {

uint8_t At(const std::string& bytes, std::size_t i) { return static_cast<uint8_t>(bytes.at(i)); }

}  // namespace

std::string WithFrameSize(std::string jpeg, int width, int height) {
  // Walk the segments up to the frame header (SOF0, SOF1 or SOF2).
  for (std::size_t i = 2; i + 8 < jpeg.size();) {
    if (At(jpeg, i) != 0xFF) break;
    const uint8_t marker = At(jpeg, i + 1);
    if (marker >= 0xC0 && marker <= 0xC2) {
      jpeg[i + 5] = static_cast<char>(height >> 8);
      jpeg[i + 6] = static_cast<char>(height & 0xFF);
      jpeg[i + 7] = static_cast<char>(width >> 8);
      jpeg[i + 8] = static_cast<char>(width & 0xFF);
      return jpeg;
    }
    i += 2 + (At(jpeg, i + 2) << 8 | At(jpeg, i + 3));
  }
  throw std::runtime_error("no frame header");
}

std::string RepeatFirstScan(const std::string& jpeg, int count) {
  const std::size_t sos = jpeg.find("\xFF\xDA");
  if (sos == std::string::npos) throw std::runtime_error("no scan");
  // The scan runs to the next marker that is neither a stuffed 0xFF00 nor a restart marker.
  std::size_t end = sos + 2;
  while (end + 1 < jpeg.size() &&
         !(At(jpeg, end) == 0xFF && At(jpeg, end + 1) != 0 && (At(jpeg, end + 1) < 0xD0 || At(jpeg, end + 1) > 0xD7)))
    ++end;
  std::string result = jpeg.substr(0, sos);
  for (int i = 0; i < count; ++i) result += jpeg.substr(sos, end - sos);
  return result + "\xFF\xD9";
}
