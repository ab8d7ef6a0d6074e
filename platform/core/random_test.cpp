/*
 * Checks that equal seeds repeat a sequence, that a neighbouring seed departs from it, and that
 * bounded and floating draws keep to their ranges.
 */
#include "platform/core/random.h"

#include <gtest/gtest.h>

TEST(RandomSourceTest, SameSeedGivesSameSequence) {
  RandomSource a(1234), b(1234), c(1235);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const uint32_t x = a.Next32();
    EXPECT_EQ(x, b.Next32());
    differs |= x != c.Next32();
  }
  EXPECT_TRUE(differs);
}

TEST(RandomSourceTest, BelowStaysInRangeAndCoversIt) {
  RandomSource r(7);
  bool seen[10] = {};
  for (int i = 0; i < 1000; ++i) {
    const uint32_t v = r.Below(10);
    ASSERT_LT(v, 10u);
    seen[v] = true;
  }
  // The fixed seed makes this coverage check repeatable.
  for (bool s : seen) EXPECT_TRUE(s);
  EXPECT_EQ(r.Below(0), 0u);
  const double d = r.NextDouble();
  EXPECT_GE(d, 0.0);
  EXPECT_LT(d, 1.0);
}
