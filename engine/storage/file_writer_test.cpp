#include "engine/storage/file_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "engine/storage/storage_test_util.h"

namespace {

// The contents of fd from its start.
std::string Contents(int fd) {
  std::string text(64, '\0');
  const ssize_t n = pread(fd, text.data(), text.size(), 0);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

class FileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { fd_ = open(folder_.File("f").c_str(), O_RDWR | O_CREAT, 0644); }
  void TearDown() override { close(fd_); }
  TTempFolder folder_;
  TFileWriter writer_;
  int fd_ = -1;
};

// Writes of several parts count one write a part; a fault meets the write between parts.
TEST_F(FileWriterTest, FailPlanRefusesFromItsWriteOnAndLetsThePartsBeforeItThrough) {
  writer_.FailAfter(3, 2);
  EXPECT_TRUE(writer_.WriteAt(fd_, "ab", 2, 0));
  EXPECT_FALSE(writer_.WriteAt(fd_, "cdefgh", 6, 2, 3));  // parts "cd" and "ef" go, "gh" fails
  EXPECT_EQ(ENOSPC, errno);
  EXPECT_EQ("abcdef", Contents(fd_));
  EXPECT_FALSE(writer_.Flush(fd_));  // the second refusal
  EXPECT_TRUE(writer_.WriteAt(fd_, "ij", 2, 6));  // the plan is spent
  EXPECT_TRUE(writer_.Flush(fd_));
  EXPECT_EQ("abcdefij", Contents(fd_));
  EXPECT_EQ(7u, writer_.Count());
}

// Parts in separate buffers count the same way: one write a part.
TEST_F(FileWriterTest, FailPlanMeetsAWriteOfSeparatePartsBetweenTwoOfThem) {
  char first[] = "ab", second[] = "cd", third[] = "ef";
  const iovec parts[] = {{first, 2}, {second, 2}, {third, 2}};
  writer_.FailAfter(2, 1);
  EXPECT_FALSE(writer_.WritePartsAt(fd_, parts, 3, 0));
  EXPECT_EQ(ENOSPC, errno);
  EXPECT_EQ("abcd", Contents(fd_));
  EXPECT_TRUE(writer_.WritePartsAt(fd_, parts, 3, 4));
  EXPECT_EQ("abcdabcdef", Contents(fd_));
  EXPECT_EQ(6u, writer_.Count());
}

TEST_F(FileWriterTest, ClearedPlanWritesEverything) {
  writer_.FailAfter(0);
  EXPECT_FALSE(writer_.WriteAt(fd_, "ab", 2, 0));
  writer_.ClearFaults();
  EXPECT_TRUE(writer_.WriteAt(fd_, "ab", 2, 0));
  EXPECT_EQ("ab", Contents(fd_));
}

// A stop plan kills the program at its write, after the parts before it.
TEST_F(FileWriterTest, StopPlanKillsTheProgramAtItsWrite) {
  TChildProcess child([&](TChildChannel&) {
    TFileWriter writer;
    writer.StopAfter(2);
    writer.WriteAt(fd_, "a", 1, 0);
    writer.WriteAt(fd_, "bcd", 3, 1, 3);
    return 0;
  });
  EXPECT_EQ(-1, child.Wait());
  EXPECT_EQ("ab", Contents(fd_));
}

// The observer hears of what reached the file only, each part of a write on its own: a cut
// and a flush count in the plan like a write, and a refused one is not reported.
TEST_F(FileWriterTest, ObserverHearsOfEveryPartCutAndFlushThatWasDone) {
  struct TLog : TFileWriteObserver {
    std::string text;
    void Written(int, const void* bytes, size_t count, int64_t offset) override {
      text += "w" + std::to_string(offset) + ":" +
              std::string(static_cast<const char*>(bytes), count) + " ";
    }
    void Truncated(int, int64_t length) override { text += "t" + std::to_string(length) + " "; }
    void Flushed(int) override { text += "f "; }
  } log;
  writer_.SetObserver(&log);
  char first[] = "ab", second[] = "cd";
  const iovec parts[] = {{first, 2}, {second, 2}};
  EXPECT_TRUE(writer_.WritePartsAt(fd_, parts, 2, 0));
  EXPECT_TRUE(writer_.Truncate(fd_, 3));
  EXPECT_TRUE(writer_.Flush(fd_));
  writer_.FailAfter(2, 2);
  EXPECT_FALSE(writer_.WriteAt(fd_, "xxyyzz", 6, 3, 3));  // "xx" and "yy" go, "zz" fails
  EXPECT_FALSE(writer_.Truncate(fd_, 0));
  writer_.SetObserver(nullptr);
  EXPECT_TRUE(writer_.Flush(fd_));
  EXPECT_EQ("w0:ab w2:cd t3 f w3:xx w5:yy ", log.text);
  EXPECT_EQ("abcxxyy", Contents(fd_));
  EXPECT_EQ(9u, writer_.Count());
}

}  // namespace
