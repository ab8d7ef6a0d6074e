// CRC-32 of header blocks. The table is built once, at compile time. Bottom layer of the
// engine, beside the ciphers.
#include "engine/storage/crc32.h"

#include <array>

namespace {

constexpr uint32_t TableEntry(uint32_t byte) {
  uint32_t value = byte;
  for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
  return value;
}

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) table[i] = TableEntry(i);
  return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

void BuildCrc32Table(uint32_t table[256]) {
  for (size_t i = 0; i < 256; ++i) table[i] = kTable[i];
}

uint32_t Crc32(const void* buffer, size_t length) {
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) crc = kTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}
