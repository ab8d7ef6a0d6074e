/*
 * Exercises byte-range locks on a temporary file, both between processes and between separate
 * opens inside one process. Each test opens its own descriptors, takes locks through them, and
 * then asks a forked child or a second descriptor whether a given range can still be locked. A
 * probe's lock disappears when the child exits, so one probe does not influence the next.
 */
#include "platform/core/byte_range_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// A temporary file, removed again at the end of the test.
class ByteRangeLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/kestrum_locks_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    // Only the file's existence matters here; the tests open it again themselves, so that every
    // descriptor has its own description.
    close(fd);
    path_ = name;
  }
  void TearDown() override { unlink(path_.c_str()); }

  int Open(int flags = O_RDWR) {
    const int fd = open(path_.c_str(), flags);
    EXPECT_GE(fd, 0);
    return fd;
  }

  // Runs probe in a child process with its own descriptor of the file; returns its answer.
  bool ProbeFromOtherProcess(uint64_t offset, uint64_t length, TByteLockKind kind) {
    // The child inherits the parent's descriptors, and these share the parent's locks. It has to
    // open the file anew, or its request could never conflict.
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = open(path_.c_str(), O_RDWR);
      // _exit ends the child without running the test framework's exit handlers or flushing
      // buffers copied from the parent. The answer travels as the exit status, 0 for a lock
      // obtained; a failed open counts as not obtained.
      _exit(fd >= 0 && TryLockBytes(fd, offset, length, kind) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that was ended by a signal has no exit status and reads as false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::string path_;
};

TEST_F(ByteRangeLockTest, ExclusiveLockKeepsOtherProcessesOut) {
  const int fd = Open();
  ASSERT_TRUE(TryLockBytes(fd, 100, 10));
  EXPECT_FALSE(ProbeFromOtherProcess(105, 1, TByteLockKind::Exclusive));
  // Bytes 90 to 100 touch the locked range 100 to 109 in just its first byte, which is enough to
  // conflict. Byte 110 below is the first one past it.
  EXPECT_FALSE(ProbeFromOtherProcess(90, 11, TByteLockKind::Shared));
  EXPECT_TRUE(ProbeFromOtherProcess(110, 5, TByteLockKind::Exclusive));
  ASSERT_TRUE(UnlockBytes(fd, 100, 10));
  EXPECT_TRUE(ProbeFromOtherProcess(105, 1, TByteLockKind::Exclusive));
  close(fd);
}

TEST_F(ByteRangeLockTest, SharedLocksOverlapButExcludeWriters) {
  const int fd = Open();
  ASSERT_TRUE(TryLockBytes(fd, 7, 1, TByteLockKind::Shared));
  EXPECT_TRUE(ProbeFromOtherProcess(7, 1, TByteLockKind::Shared));
  EXPECT_FALSE(ProbeFromOtherProcess(7, 1, TByteLockKind::Exclusive));
  close(fd);
}

TEST_F(ByteRangeLockTest, ProbeSeesOnlyOtherDescriptionsLocks) {
  const int mine = Open();
  const int other = Open();
  EXPECT_FALSE(OthersLockBytes(mine, 40, 10));
  ASSERT_TRUE(TryLockBytes(mine, 45, 1, TByteLockKind::Shared));
  EXPECT_FALSE(OthersLockBytes(mine, 40, 10)) << "its own lock does not count";
  EXPECT_TRUE(OthersLockBytes(other, 40, 10));
  // The range 46 to 55 begins right after the locked byte 45.
  EXPECT_FALSE(OthersLockBytes(other, 46, 10));
  EXPECT_TRUE(TryLockBytes(other, 45, 1, TByteLockKind::Shared)) << "the probe locked nothing";
  ASSERT_TRUE(UnlockBytes(mine, 45, 1));
  EXPECT_TRUE(OthersLockBytes(mine, 40, 10)) << "the other's shared lock";
  EXPECT_FALSE(OthersLockBytes(other, 40, 10));
  close(mine);
  close(other);
}

TEST_F(ByteRangeLockTest, SeparateOpensConflictInsideOneProcess) {
  const int a = Open();
  const int b = Open();
  ASSERT_TRUE(TryLockBytes(a, 0, 1));
  EXPECT_FALSE(TryLockBytes(b, 0, 1));
  // The same description may lock its own range again.
  EXPECT_TRUE(TryLockBytes(a, 0, 1));
  // This was the only descriptor of its description, so closing it releases the lock and b can
  // take the byte.
  close(a);
  EXPECT_TRUE(TryLockBytes(b, 0, 1));
  close(b);
}

TEST_F(ByteRangeLockTest, ClosingAnotherDescriptorKeepsTheLock) {
  const int holder = Open();
  ASSERT_TRUE(TryLockBytes(holder, 8192, 1));
  close(Open());  // a process-wide record lock would be gone after this
  EXPECT_FALSE(ProbeFromOtherProcess(8192, 1, TByteLockKind::Exclusive));
  close(holder);
}

TEST_F(ByteRangeLockTest, OffsetsBeyondFourGigabytes) {
  const int fd = Open();
  // An offset cut to 32 bits would become 3, so the probes near the true position show that the
  // full value reaches the system.
  const uint64_t far = (uint64_t{1} << 40) + 3;
  ASSERT_TRUE(TryLockBytes(fd, far, 4096));
  EXPECT_FALSE(ProbeFromOtherProcess(far + 4095, 1, TByteLockKind::Exclusive));
  EXPECT_TRUE(ProbeFromOtherProcess(far - 1, 1, TByteLockKind::Exclusive));
  close(fd);
}

TEST_F(ByteRangeLockTest, PartialUnlockReleasesOnlyThatPart) {
  const int fd = Open();
  ASSERT_TRUE(TryLockBytes(fd, 0, 100));
  // Bytes 0 to 49 are released while 50 to 99 stay locked.
  ASSERT_TRUE(UnlockBytes(fd, 0, 50));
  EXPECT_TRUE(ProbeFromOtherProcess(10, 1, TByteLockKind::Exclusive));
  EXPECT_FALSE(ProbeFromOtherProcess(60, 1, TByteLockKind::Exclusive));
  close(fd);
}

TEST_F(ByteRangeLockTest, RefusedRequestsReturnFalse) {
  EXPECT_FALSE(TryLockBytes(-1, 0, 1));
  EXPECT_FALSE(UnlockBytes(-1, 0, 1));
  const int read_only = Open(O_RDONLY);
  EXPECT_FALSE(TryLockBytes(read_only, 0, 1, TByteLockKind::Exclusive));
  EXPECT_TRUE(TryLockBytes(read_only, 0, 1, TByteLockKind::Shared));
  const int fd = Open();
  // The offset exceeds the largest signed file offset, so the request is refused before it reaches
  // the system, although the descriptor is valid.
  EXPECT_FALSE(TryLockBytes(fd, UINT64_MAX - 1, 10));
  close(fd);
  close(read_only);
}

}  // namespace
