// A random source that tests can seed. Code that needs randomness takes a RandomSource&
// (or uses DefaultRandom()) so that a test can make the sequence repeatable.
#pragma once

#include <cstdint>

class RandomSource {
 public:
  explicit RandomSource(uint64_t seed) { Seed(seed); }

  void Seed(uint64_t seed);
  // Uniform 32-bit value.
  uint32_t Next32();
  // Uniform value in [0, bound); 0 when bound is 0.
  uint32_t Below(uint32_t bound);
  // Uniform value in [0, 1).
  double NextDouble();

 private:
  uint64_t state_[2];  // xorshift128+ state, never both zero
};

// The process's shared source, seeded from the clock at first use.
RandomSource& DefaultRandom();
