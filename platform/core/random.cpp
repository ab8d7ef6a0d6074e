// xorshift128+ random source.
#include "platform/core/random.h"

#include <chrono>

namespace {

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

// Fills both state words from successive SplitMix outputs, so that neighbouring seeds start from
// very different states.
void RandomSource::Seed(uint64_t seed) {
  state_[0] = SplitMix(seed);
  state_[1] = SplitMix(seed);
  // From an all-zero state the shifts and xors of Next32 would yield zero forever.
  if (state_[0] == 0 && state_[1] == 0) state_[1] = 1;
}

uint32_t RandomSource::Next32() {
  uint64_t s1 = state_[0];
  const uint64_t s0 = state_[1];
  state_[0] = s0;
  s1 ^= s1 << 23;
  state_[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
  return static_cast<uint32_t>((state_[1] + s0) >> 32);
}

uint32_t RandomSource::Below(uint32_t bound) {
  if (bound == 0) return 0;
  // Takes the high half of the product: with bound 10, a draw of 0x80000000 gives 5, and no draw
  // reaches 10.
  return static_cast<uint32_t>((static_cast<uint64_t>(Next32()) * bound) >> 32);
}

double RandomSource::NextDouble() { return Next32() / 4294967296.0; }

RandomSource& DefaultRandom() {
  static RandomSource source(static_cast<uint64_t>(
      std::chrono::system_clock::now().time_since_epoch().count()));
  return source;
}
