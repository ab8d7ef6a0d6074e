#include "platform/core/scattered_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/core/positioned_io.h"

namespace {

// A temporary file of size bytes, each byte a function of its offset.
class ScatteredReadTest : public ::testing::Test {
 protected:
  static constexpr int64_t kSize = 200 * 1024 + 77;

  void SetUp() override {
    char name[] = "/tmp/kestrum_scatter_XXXXXX";
    fd_ = mkstemp(name);
    ASSERT_GE(fd_, 0);
    name_ = name;
    std::vector<char> bytes(kSize);
    for (int64_t i = 0; i < kSize; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
    ASSERT_TRUE(WriteFullyAt(fd_, bytes.data(), bytes.size(), 0));
  }
  void TearDown() override {
    SetScatteredReadFallback(false);
    if (fd_ >= 0) close(fd_);
    unlink(name_.c_str());
  }

  // Reads the (offset, count) pieces with ReadScatteredAt and compares each with what
  // ReadFullyAt gives.
  void ExpectAsPread(const std::vector<std::pair<int64_t, size_t>>& wanted, const char* label) {
    std::vector<std::vector<char>> buffers(wanted.size());
    std::vector<TScatteredPiece> pieces(wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i) {
      buffers[i].assign(wanted[i].second + 1, '\x5A');
      pieces[i] = {buffers[i].data(), wanted[i].second, wanted[i].first, 12345};
    }
    ReadScatteredAt(fd_, pieces.data(), pieces.size());
    for (size_t i = 0; i < wanted.size(); ++i) {
      std::vector<char> expected(wanted[i].second + 1, '\x5A');
      const size_t n = ReadFullyAt(fd_, expected.data(), wanted[i].second, wanted[i].first);
      ASSERT_EQ(pieces[i].done, n) << label << ", piece " << i << " at " << wanted[i].first;
      ASSERT_EQ(buffers[i], expected) << label << ", piece " << i << " (nothing written past it)";
    }
  }

  // Reads 128 pieces and checks the system calls it took: one pread per piece with the
  // fallback forced, else a set-up at most, one submission and one wait (or, where the
  // kernel has no asynchronous I/O for this process, one pread per piece).
  void ExpectCallsOf128Pieces(bool fallback) {
    std::vector<char> buffer(128 * 95);
    std::vector<TScatteredPiece> pieces(128);
    for (size_t i = 0; i < pieces.size(); ++i)
      pieces[i] = {buffer.data() + i * 95, 95, static_cast<int64_t>(i * 1500), 0};
    SetScatteredReadFallback(fallback);
    const uint64_t before = ScatteredReadCalls();
    ReadScatteredAt(fd_, pieces.data(), pieces.size());
    const uint64_t calls = ScatteredReadCalls() - before;
    for (const TScatteredPiece& piece : pieces) ASSERT_EQ(piece.done, 95u);
    if (fallback) {
      EXPECT_EQ(calls, pieces.size()) << "one pread per piece";
    } else if (calls != pieces.size()) {
      EXPECT_LE(calls, 3u) << "a set-up at most, one submission and one wait";
    }
  }

  int fd_ = -1;
  std::string name_;
};

TEST_F(ScatteredReadTest, EveryPieceReadsAsPreadDoes) {
  std::vector<std::pair<int64_t, size_t>> many;
  for (int i = 0; i < 300; ++i) many.push_back({(i * 7919) % (kSize - 95), 95});
  const struct {
    const char* label;
    std::vector<std::pair<int64_t, size_t>> pieces;
  } cases[] = {
      {"empty list", {}},
      {"one piece", {{4000, 95}}},
      {"two pieces", {{0, 1}, {8192, 4096}}},
      {"lengths from none to several pages", {{10, 0}, {4095, 2}, {100, 4096}, {5000, 20000}, {7, 1}}},
      {"the same bytes twice", {{300, 95}, {300, 95}, {250, 200}}},
      {"end of the file", {{kSize - 10, 95}, {kSize, 5}, {kSize + 4096, 95}, {0, 95}}},
      {"more than one submission", many},
  };
  for (const bool fallback : {false, true}) {
    SetScatteredReadFallback(fallback);
    for (const auto& c : cases)
      ExpectAsPread(c.pieces, (std::string(c.label) + (fallback ? ", by pread" : "")).c_str());
  }
}

TEST_F(ScatteredReadTest, PiecesGoTogetherUnlessTheFallbackIsForced) {
  for (const bool fallback : {true, false}) ExpectCallsOf128Pieces(fallback);
}

TEST_F(ScatteredReadTest, ErrorsAreThoseOfPread) {
  for (const bool fallback : {false, true}) {
    SetScatteredReadFallback(fallback);
    char buffer[3][16];
    TScatteredPiece pieces[3];
    for (int i = 0; i < 3; ++i) pieces[i] = {buffer[i], sizeof buffer[i], i * 100, 7};
    errno = 0;
    ReadScatteredAt(-1, pieces, 3);
    EXPECT_EQ(errno, EBADF) << (fallback ? "by pread" : "together");
    for (const TScatteredPiece& piece : pieces) EXPECT_EQ(piece.done, 0u);
    const int write_only = open(name_.c_str(), O_WRONLY);
    ASSERT_GE(write_only, 0);
    errno = 0;
    ReadScatteredAt(write_only, pieces, 3);
    EXPECT_EQ(errno, EBADF);
    for (const TScatteredPiece& piece : pieces) EXPECT_EQ(piece.done, 0u);
    close(write_only);
  }
}

// Random pieces, mostly record-sized and some across pages and the end, against pread,
// also in a child made by fork after the parent's thread has its context; the child reads
// its pieces together through a context of its own.
TEST_F(ScatteredReadTest, RandomPiecesMatchPreadInThisProcessAndAChild) {
  const unsigned seed = 4711;
  auto run = [&](unsigned round_seed) {
    std::mt19937 random(round_seed);
    for (int round = 0; round < 40; ++round) {
      std::vector<std::pair<int64_t, size_t>> wanted(random() % 300);
      for (auto& [offset, count] : wanted) {
        offset = static_cast<int64_t>(random() % (kSize + 200));
        count = random() % 8 == 0 ? random() % 9000 : 60 + random() % 200;
      }
      SetScatteredReadFallback(random() % 5 == 0);
      ExpectAsPread(wanted, ("seed " + std::to_string(round_seed) + " round " +
                             std::to_string(round)).c_str());
      if (HasFatalFailure()) return;
    }
  };
  run(seed);
  SetScatteredReadFallback(false);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    run(seed + 1);
    ExpectCallsOf128Pieces(false);
    _exit(HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "seed " << seed + 1;
}

}  // namespace
