/*
 * Holds the process-wide generator that Rng reaches: a default instance, or one a test puts in its
 * place.
 */
#include "platform/random.h"

#include <time.h>

namespace {
RandomSource gDefault;
RandomSource* gCurrent = &gDefault;
}  // namespace

std::uint32_t MillisecondsSinceMidnightUtc() {
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec % 86400) * 1000 +
                           static_cast<std::uint64_t>(now.tv_nsec / 1'000'000);
  return static_cast<std::uint32_t>(ms);
}

void RandomSource::Randomize() { seed = MillisecondsSinceMidnightUtc(); }

std::uint32_t RandomSource::Random(std::uint32_t count) {
  seed = seed * 0x08088405u + 1u;
  // The step wraps modulo 2^32. Multiplying by count and shifting right by 32 scales the seed onto
  // 0 to count - 1: a seed of 0x80000000 and count 10 give 5.
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(seed) * count) >> 32);
}

RandomSource& Rng() { return *gCurrent; }

void SetRandomSource(RandomSource* source) { gCurrent = source ? source : &gDefault; }
