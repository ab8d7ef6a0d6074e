// The keyed XOR scrambler of weak page encryption and encoded table names. Bottom layer of
// the engine, beside the ciphers.
#include "engine/storage/xor_scramble.h"

#include "platform/core/exception.h"

void XorScramble(const uint8_t* input, uint8_t* output, const uint8_t* key, uint32_t salt,
                 int key_length, size_t count) {
  Assert(key_length > 0, "Scramble key is empty", "qvoCrypt");
  const size_t length = static_cast<size_t>(key_length);
  const size_t step = ((salt & 0x64) + 1) % length;  // same walk as stepping modulo length
  size_t k = 0;
  for (size_t i = 0; i < count; ++i) {
    output[i] = input[i] ^ key[k];
    k += step;
    if (k >= length) k -= length;
  }
}
