/*
 * Exercises AcquireInstanceLock and InstanceLockFile with real files and real processes. The
 * fixture gives each test a fresh temporary folder and removes it afterwards. LockHolder forks a
 * child that tries for the lock, reports the outcome through one pipe and then blocks on a second
 * pipe until End() or the destructor closes the parent's end.
 */
#include "platform/core/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/kestrum_instance_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(name));
    folder_ = name;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string folder_;
};

// A child process takes the lock and holds it until the parent writes to the pipe.
class LockHolder {
 public:
  explicit LockHolder(const std::string& file) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // The child must drop its own copy of the write end, or its read below would never see end
      // of file when the parent closes the other copy.
      close(release[1]);
      const char taken = AcquireInstanceLock(file) >= 0 ? 'y' : 'n';
      (void)!write(ready[1], &taken, 1);
      char ignored;
      (void)!read(release[0], &ignored, 1);
      _exit(0);
    }
    // With the parent's copy closed, a child that dies before answering makes the read below
    // return at once, and taken stays 'n'.
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char taken = 'n';
    (void)!read(ready[0], &taken, 1);
    close(ready[0]);
    holds_ = taken == 'y';
  }
  ~LockHolder() { End(); }

  bool Holds() const { return holds_; }
  // Lets the child end and waits for it.
  void End() {
    if (pid_ <= 0) return;
    close(release_);
    // Once the child is reaped its descriptors are closed, so the next attempt in a test cannot
    // race with its exit.
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
  int release_ = -1;
  bool holds_ = false;
};

TEST_F(InstanceLockTest, SecondProcessIsRefusedUntilTheFirstEnds) {
  const std::string file = folder_ + "/Program.lock";
  LockHolder first(file);
  ASSERT_TRUE(first.Holds());
  EXPECT_EQ(-1, AcquireInstanceLock(file));
  first.End();
  const int fd = AcquireInstanceLock(file);
  EXPECT_GE(fd, 0);
  // The holder itself does not lose the lock by asking again from another descriptor.
  LockHolder third(file);
  EXPECT_FALSE(third.Holds());
  close(fd);
}

TEST_F(InstanceLockTest, LinkInPlaceOfTheLockFileIsRefused) {
  const std::string target = folder_ + "/target";
  const std::string file = folder_ + "/Program.lock";
  std::filesystem::create_symlink(target, file);
  EXPECT_EQ(-1, AcquireInstanceLock(file));
  // Nothing created the target beforehand, so its absence shows that no file was made through the
  // link.
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(-1, AcquireInstanceLock(folder_ + "/missing/Program.lock"));
}

TEST_F(InstanceLockTest, LockFileLivesInTheSessionRuntimeFolder) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string old = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  EXPECT_EQ(folder_ + "/KestrumMutex.lock", InstanceLockFile("KestrumMutex"));
  unsetenv("XDG_RUNTIME_DIR");
  const std::string fallback = InstanceLockFile("KestrumMutex");
  EXPECT_EQ("KestrumMutex-" + std::to_string(getuid()) + ".lock",
            std::filesystem::path(fallback).filename().string());
  if (saved) setenv("XDG_RUNTIME_DIR", old.c_str(), 1);
}

}  // namespace
