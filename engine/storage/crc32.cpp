// CRC-32 of header blocks. The tables are built once, at compile time; the loop takes eight
// bytes per step (the usual slicing of the byte-wise table), which gives the byte-wise
// result. Bottom layer of the engine, beside the ciphers.
#include "engine/storage/crc32.h"

#include <array>

namespace {

using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables MakeTables() {
  Tables tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    tables[0][i] = value;
  }
  // tables[k][i]: the remainder of byte i followed by k zero bytes.
  for (size_t k = 1; k < 8; ++k)
    for (size_t i = 0; i < 256; ++i)
      tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
  return tables;
}

constexpr Tables kTables = MakeTables();

}  // namespace

void BuildCrc32Table(uint32_t table[256]) {
  for (size_t i = 0; i < 256; ++i) table[i] = kTables[0][i];
}

uint32_t Crc32(const void* buffer, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  uint32_t crc = 0xFFFFFFFFu;
  for (; length >= 8; length -= 8, p += 8) {
    const uint32_t low = crc ^ (p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
    crc = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
          kTables[4][low >> 24] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^
          kTables[0][p[7]];
  }
  for (; length > 0; --length, ++p) crc = kTables[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return ~crc;
}
