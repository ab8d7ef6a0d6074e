/*
 * Checks that the system reports its names and version on Linux, and that the millisecond tick
 * advances by at least 1 across a 2 ms sleep.
 */
#include "platform/core/system_info.h"

#include <gtest/gtest.h>

#include "platform/core/tick.h"

TEST(SystemInfoTest, NamesAndVersionAreKnown) {
  EXPECT_FALSE(SystemUserName().empty());
  EXPECT_FALSE(SystemComputerName().empty());
  SystemVersion v;
  ASSERT_TRUE(GetSystemVersion(&v));
  EXPECT_EQ(v.system, "Linux");
  EXPECT_GT(v.major, 0);
}

TEST(TickTest, NeverGoesBackwards) {
  const uint64_t a = MonotonicMilliseconds();
  SleepMilliseconds(2);
  EXPECT_GE(MonotonicMilliseconds(), a + 1);
}
