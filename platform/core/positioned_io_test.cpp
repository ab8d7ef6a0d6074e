#include "platform/core/positioned_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

TEST(PositionedIoTest, WritesAndReadsAtOffsetsAndStopsAtTheEnd) {
  char name[] = "/tmp/kestrum_pio_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(WriteFullyAt(fd, "world", 5, 6));
  ASSERT_TRUE(WriteFullyAt(fd, "hello ", 6, 0));
  char out[16] = {};
  EXPECT_EQ(ReadFullyAt(fd, out, sizeof out, 0), 11u);
  EXPECT_EQ(std::string(out), "hello world");
  EXPECT_EQ(ReadFullyAt(fd, out, 4, 100), 0u);
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0) << "the descriptor's position is left alone";
  close(fd);
  unlink(name);
  EXPECT_FALSE(WriteFullyAt(-1, "x", 1, 0));
  EXPECT_EQ(ReadFullyAt(-1, out, 1, 0), 0u);
}
