// The libFuzzer entry point of one target; the build names the body.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return SNAPDECK_FUZZ_BODY(data, size);
}
