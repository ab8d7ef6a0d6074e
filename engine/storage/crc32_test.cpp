/*
 * Checks the sliced CRC-32 against a known value, the empty buffer, zlib's own result and sample
 * table entries.
 */
#include "engine/storage/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "platform/core/random.h"

namespace {

TEST(Crc32, OfAbc) { EXPECT_EQ(0x352441C2u, Crc32("abc", 3)); }

// No byte is taken in, so the all-ones start value is just complemented to 0.
TEST(Crc32, EmptyBufferIsZero) { EXPECT_EQ(0u, Crc32("", 0)); }

TEST(Crc32, AgreesWithZlibOnRandomBuffers) {
  const uint64_t seed = 32;
  RandomSource random(seed);
  for (int round = 0; round < 200; ++round) {
    // Varying lengths reach both loops: 13 bytes take one eight-byte step, then five single ones.
    std::vector<uint8_t> buffer(random.Below(5000));
    for (uint8_t& b : buffer) b = static_cast<uint8_t>(random.Next32());
    const uLong expected = crc32(crc32(0L, Z_NULL, 0), buffer.data(), static_cast<uInt>(buffer.size()));
    ASSERT_EQ(static_cast<uint32_t>(expected), Crc32(buffer.data(), buffer.size()))
        << "seed " << seed << " round " << round;
  }
}

TEST(Crc32, TableHoldsTheByteRemainders) {
  uint32_t table[256];
  BuildCrc32Table(table);
  EXPECT_EQ(0u, table[0]);
  EXPECT_EQ(0x77073096u, table[1]);
  EXPECT_EQ(0x2D02EF8Du, table[255]);
}

}  // namespace
