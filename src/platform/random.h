// The run-time random generator: a 32-bit linear congruential generator,
// seeded from the clock.  Tests can put their own source in its place.
#pragma once

#include <cstdint>

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Seeds from the clock: milliseconds since midnight, UTC.
  virtual void Randomize();
  // A uniformly distributed whole number from 0 to count - 1; 0 for a count of 0.
  virtual std::uint32_t Random(std::uint32_t count);

  std::uint32_t seed = 0;
};

// The generator the program draws from.
RandomSource& Rng();
// Puts another source in place of the generator (nullptr restores it).
void SetRandomSource(RandomSource* source);

// Milliseconds since midnight of the current time in UTC.
std::uint32_t MillisecondsSinceMidnightUtc();
