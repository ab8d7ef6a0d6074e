// CRC-32 as zlib computes it (reflected polynomial EDB88320, start value all ones, final
// complement), protecting the security header and other header blocks. The engine stores
// the value as a little-endian 32-bit word.
#pragma once

#include <cstddef>
#include <cstdint>

// Fills table with the 256 byte-wise remainders.
void BuildCrc32Table(uint32_t table[256]);

// The CRC-32 of length bytes of buffer ("abc" gives 0x352441C2).
uint32_t Crc32(const void* buffer, size_t length);
