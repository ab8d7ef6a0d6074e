#include "platform/core/positioned_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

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

namespace {

// A temporary file, removed again.
class TScratchFile {
 public:
  TScratchFile() {
    fd_ = mkstemp(name_);
    EXPECT_GE(fd_, 0);
  }
  ~TScratchFile() {
    close(fd_);
    unlink(name_);
  }
  int fd() const { return fd_; }
  std::string Contents() const {
    std::string bytes(1 << 16, '\0');
    bytes.resize(ReadFullyAt(fd_, bytes.data(), bytes.size(), 0));
    return bytes;
  }

 private:
  char name_[32] = "/tmp/kestrum_pio_XXXXXX";
  int fd_ = -1;
};

std::vector<iovec> PartsOf(std::vector<std::string>& texts) {
  std::vector<iovec> parts;
  for (std::string& text : texts) parts.push_back({text.data(), text.size()});
  return parts;
}

}  // namespace

// Parts land back to back from the offset on, however many (more than one call takes) and
// whatever their sizes, empty ones too.
TEST(PositionedIoTest, PartsAreWrittenBackToBackFromTheOffset) {
  std::vector<std::string> many;
  for (int i = 0; i < IOV_MAX + 5; ++i)
    many.push_back(std::string(1, static_cast<char>('a' + i % 26)));
  const std::vector<std::vector<std::string>> cases = {
      {}, {""}, {"hello"}, {"abc", "", "defg"}, {"", "", "x"}, {std::string(9000, 'p'), "q"}, many};
  for (std::vector<std::string> texts : cases) {
    TScratchFile file;
    ASSERT_TRUE(WriteFullyAt(file.fd(), "--", 2, 0));
    std::vector<iovec> parts = PartsOf(texts);
    std::string expected = "--";
    for (const std::string& text : texts) expected += text;
    ASSERT_TRUE(WritePartsFullyAt(file.fd(), parts.data(), parts.size(), 2));
    EXPECT_EQ(file.Contents(), expected) << texts.size() << " parts";
    EXPECT_EQ(lseek(file.fd(), 0, SEEK_CUR), 0);
  }
  std::vector<std::string> texts = {"x"};
  EXPECT_FALSE(WritePartsFullyAt(-1, PartsOf(texts).data(), 1, 0));
}

// A write that the system cuts short (here a file size limit in the middle of the second
// part) reports failure with the system's reason, after the bytes it took.
TEST(PositionedIoTest, PartsCutShortReportFailureAfterWhatWasWritten) {
  TScratchFile file;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{7, 7};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::vector<std::string> texts = {"abcd", "efgh", "ijkl"};
    const bool written = WritePartsFullyAt(file.fd(), PartsOf(texts).data(), 3, 0);
    _exit(!written && errno == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(file.Contents(), "abcdefg");
}

// The size follows writes and cuts; the link count follows the file's names down to 0 once
// it is deleted while still open; a descriptor that is not open gives -1 for both.
TEST(PositionedIoTest, SizeAndLinkCountFollowTheOpenFile) {
  TScratchFile file;
  EXPECT_EQ(FileSizeOf(file.fd()), 0);
  ASSERT_TRUE(WriteFullyAt(file.fd(), "hello world", 11, 0));
  EXPECT_EQ(FileSizeOf(file.fd()), 11);
  ASSERT_TRUE(WriteFullyAt(file.fd(), "!", 1, 4095));
  EXPECT_EQ(FileSizeOf(file.fd()), 4096);
  ASSERT_EQ(ftruncate(file.fd(), 3), 0);
  EXPECT_EQ(FileSizeOf(file.fd()), 3);

  char name[] = "/tmp/kestrum_pio_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  const std::string second = std::string(name) + "-link";
  EXPECT_EQ(LinkCountOf(fd), 1);
  ASSERT_EQ(link(name, second.c_str()), 0);
  EXPECT_EQ(LinkCountOf(fd), 2);
  unlink(name);
  EXPECT_EQ(LinkCountOf(fd), 1);
  unlink(second.c_str());
  EXPECT_EQ(LinkCountOf(fd), 0) << "deleted, still open";
  close(fd);

  EXPECT_EQ(FileSizeOf(-1), -1);
  EXPECT_EQ(LinkCountOf(-1), -1);
  EXPECT_EQ(LinkCountOf(fd), -1) << "closed";
}

// Where the system refuses the narrow look (as some sandboxes refuse statx), the size and the
// link count still come, from a whole look: a size of -1 would make a commit journal nothing.
TEST(PositionedIoTest, SizeAndLinkCountComeWhereTheNarrowLookIsRefused) {
  TScratchFile file;
  ASSERT_TRUE(WriteFullyAt(file.fd(), "hello world", 11, 0));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sock_filter refuse_statx[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_statx, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(refuse_statx)), refuse_statx};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
      _exit(2);
    struct statx probe;
    if (statx(file.fd(), "", AT_EMPTY_PATH, STATX_SIZE, &probe) == 0) _exit(3);
    _exit(FileSizeOf(file.fd()) == 11 && LinkCountOf(file.fd()) == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no system call filter here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Reading what the system's cache holds (a file written just now) reads nothing from the
// disk: the thread's count stays where it was.
TEST(PositionedIoTest, ReadingWhatTheSystemHoldsAddsNothingToTheThreadsDiskReads) {
  TScratchFile file;
  const std::string text(64 * 1024, 'x');
  ASSERT_TRUE(WriteFullyAt(file.fd(), text.data(), text.size(), 0));
  const int64_t before = ThreadDiskBytesRead();
  ASSERT_GE(before, 0);
  std::string back(text.size(), '\0');
  ASSERT_EQ(ReadFullyAt(file.fd(), back.data(), back.size(), 0), text.size());
  EXPECT_EQ(back, text);
  EXPECT_EQ(ThreadDiskBytesRead(), before);
}
