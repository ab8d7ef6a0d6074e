#include "engine/storage/rollback_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/storage/engine_errors.h"
#include "engine/storage/storage_test_util.h"

namespace {

constexpr uint32_t kPage = 4096;
constexpr uint32_t kRecord = kPage + 8;
using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Page n of the file before the commit is filled with n + 1; the commit overwrote pages 1,
// 3, 4 and 6 with 0xA0 + n and appended pages 8 and 9 (0xB0 + n). The journal holds the old
// pages 1, 3, 4 and 6.
class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_path_ = folder_.File("Book.qvo");
    for (uint32_t n = 0; n < 8; ++n) before_.insert(before_.end(), kPage, static_cast<uint8_t>(n + 1));
    crashed_ = before_;
    for (uint32_t n : kChanged) std::fill_n(crashed_.begin() + n * kPage, kPage, 0xA0 + n);
    for (uint32_t n = 8; n < 10; ++n) crashed_.insert(crashed_.end(), kPage, static_cast<uint8_t>(0xB0 + n));
    WriteAll(db_path_, before_);
    TRollbackJournal journal(writer_);
    journal.SetDatabaseFile(db_path_);
    journal.SetFlush(false);
    journal.Begin(kPage, static_cast<int64_t>(before_.size()));
    for (uint32_t n : kChanged) journal.AddPage(n * kPage, before_.data() + n * kPage);
    const int fd = open(db_path_.c_str(), O_RDWR);
    journal.Write(fd);
    close(fd);
    journal_ = ReadAll(JournalFileNameFor(db_path_));
  }

  // Plays journal back into the crashed file; what it reported.
  TJournalPlayback PlayBack(const Bytes& journal) {
    WriteAll(db_path_, crashed_);
    WriteAll(JournalFileNameFor(db_path_), journal);
    TRollbackJournal player(writer_);
    player.SetDatabaseFile(db_path_);
    player.SetFlush(false);
    const int fd = open(db_path_.c_str(), O_RDWR);
    const TJournalPlayback result = player.PlayBack(fd, kPage);
    close(fd);
    return result;
  }

  // Whether every page of the file is its page from before or from the crash, and the file
  // is as long as one of the two; the first page that is neither, -1 when there is none.
  int FirstForeignPage() const {
    const Bytes now = ReadAll(db_path_);
    if (now.size() != before_.size() && now.size() != crashed_.size()) return -2;
    for (size_t page = 0; page * kPage < now.size(); ++page) {
      auto equal = [&](const Bytes& image) {
        return (page + 1) * kPage <= image.size() &&
               std::equal(now.begin() + page * kPage, now.begin() + (page + 1) * kPage,
                          image.begin() + page * kPage);
      };
      if (!equal(before_) && !equal(crashed_)) return static_cast<int>(page);
    }
    return -1;
  }

  static constexpr uint32_t kChanged[] = {1, 3, 4, 6};
  TTempFolder folder_;
  TFileWriter writer_;
  std::string db_path_;
  Bytes before_, crashed_, journal_;
};

TEST_F(JournalTest, WholeJournalPutsTheOldFileBackAndGoes) {
  ASSERT_EQ(kJournalHeaderSize + 4 * kRecord, journal_.size());
  const TJournalPlayback result = PlayBack(journal_);
  EXPECT_TRUE(result.Valid);
  EXPECT_EQ(4u, result.Restored);
  EXPECT_EQ(static_cast<int64_t>(before_.size()), result.OldLength);
  EXPECT_EQ(before_, ReadAll(db_path_));
  EXPECT_FALSE(FileHasContent(JournalFileNameFor(db_path_)));
}

TEST_F(JournalTest, NoJournalIsNoPlayback) {
  TRollbackJournal player(writer_);
  player.SetDatabaseFile(db_path_);
  const int fd = open(db_path_.c_str(), O_RDWR);
  std::filesystem::remove(JournalFileNameFor(db_path_));
  EXPECT_FALSE(player.PlayBack(fd, kPage).Found);
  close(fd);
  EXPECT_EQ(before_, ReadAll(db_path_));
}

// Cut at every length: the records before the cut are played back, the file is cut to its
// old length whenever the header is whole, and nothing else is written.
TEST_F(JournalTest, TruncatedJournalIsPlayedBackUpToItsLastWholeRecord) {
  for (size_t length = 0; length < journal_.size(); length += length < 80 ? 1 : 509) {
    SCOPED_TRACE("journal cut at " + std::to_string(length));
    const TJournalPlayback result = PlayBack(Bytes(journal_.begin(), journal_.begin() + length));
    ASSERT_EQ(-1, FirstForeignPage());
    const Bytes now = ReadAll(db_path_);
    const bool header_whole = length >= kJournalHeaderSize;
    EXPECT_EQ(header_whole, result.Valid);
    EXPECT_EQ(header_whole ? before_.size() : crashed_.size(), now.size());
    const uint32_t whole = header_whole ? (length - kJournalHeaderSize) / kRecord : 0;
    EXPECT_EQ(whole, result.Restored);
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t page = kChanged[i];
      const Bytes& expected = i < whole ? before_ : crashed_;
      EXPECT_TRUE(std::equal(now.begin() + page * kPage, now.begin() + (page + 1) * kPage,
                             expected.begin() + page * kPage))
          << "page " << page;
    }
    EXPECT_FALSE(FileHasContent(JournalFileNameFor(db_path_)));
  }
}

// A flipped bit anywhere: a damaged header plays nothing back; a damaged record stops the
// playback there. No page ever becomes anything but its old or its new self.
TEST_F(JournalTest, FlippedBitNeverDamagesTheFileFurther) {
  for (size_t at = 0; at < journal_.size(); at += at < kJournalHeaderSize + 8 ? 1 : 997) {
    SCOPED_TRACE("bit flipped in byte " + std::to_string(at));
    Bytes damaged = journal_;
    damaged[at] ^= 0x10;
    const TJournalPlayback result = PlayBack(damaged);
    ASSERT_EQ(-1, FirstForeignPage());
    if (at < kJournalHeaderSize) {
      EXPECT_FALSE(result.Valid);
      EXPECT_EQ(crashed_, ReadAll(db_path_));
    } else {
      EXPECT_TRUE(result.Valid);
      EXPECT_EQ((at - kJournalHeaderSize) / kRecord, result.Restored);
      EXPECT_EQ(before_.size(), ReadAll(db_path_).size());
    }
    EXPECT_FALSE(FileHasContent(JournalFileNameFor(db_path_)));
  }
}

// A record whose address is not a page of the old file is not played back, even with a
// checksum that fits: it could only overwrite what the file holds now.
TEST_F(JournalTest, RecordOutsideTheOldFileEndsThePlayback) {
  TRollbackJournal journal(writer_);
  journal.SetDatabaseFile(db_path_);
  journal.SetFlush(false);
  journal.Begin(kPage, 3 * kPage);  // the file was three pages long
  journal.AddPage(1 * kPage, before_.data() + kPage);
  const int fd = open(db_path_.c_str(), O_RDWR);
  journal.AddPage(6 * kPage, before_.data() + 6 * kPage);  // not below the old length
  journal.Write(fd);
  close(fd);
  const TJournalPlayback result = PlayBack(ReadAll(JournalFileNameFor(db_path_)));
  EXPECT_EQ(1u, result.Restored);
  EXPECT_EQ(3 * kPage, ReadAll(db_path_).size());
}

// A journal that cannot be written leaves none behind and raises the cause.
TEST_F(JournalTest, FailedJournalWriteRaisesTheCauseAndLeavesNoJournal) {
  for (uint64_t n = 0; n < 4; ++n) {
    SCOPED_TRACE("failing write " + std::to_string(n));
    std::filesystem::remove(JournalFileNameFor(db_path_));
    TRollbackJournal journal(writer_);
    journal.SetDatabaseFile(db_path_);
    journal.Begin(kPage, static_cast<int64_t>(before_.size()));
    for (uint32_t page : kChanged) journal.AddPage(page * kPage, before_.data() + page * kPage);
    const int fd = open(db_path_.c_str(), O_RDWR);
    writer_.FailAfter(n, 1);  // the header, the records, the flushes of file and folder
    try {
      journal.Write(fd);
      ADD_FAILURE() << "no error";
    } catch (const EQvoDatabaseError& error) {
      EXPECT_EQ(9218, error.ErrorCode());
      EXPECT_NE(std::string::npos, error.CustomMessage().find("No space left on device"))
          << error.CustomMessage();
    }
    writer_.ClearFaults();
    close(fd);
    EXPECT_FALSE(FileHasContent(JournalFileNameFor(db_path_)));
  }
}

}  // namespace
