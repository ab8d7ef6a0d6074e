// The engine's keyed XOR scrambler, used for weak page encryption (salted with the table
// number) and to encode a table's alternative name (salt 0). It is its own inverse for the
// same key, salt and count.
#pragma once

#include <cstddef>
#include <cstdint>

// output[i] = input[i] xor key[k], where k starts at 0 and steps by (salt & 0x64) + 1 modulo
// key_length. input and output may be the same. REQUIRES: key_length > 0
// (EAssertionFailed otherwise).
void XorScramble(const uint8_t* input, uint8_t* output, const uint8_t* key, uint32_t salt,
                 int key_length, size_t count);
