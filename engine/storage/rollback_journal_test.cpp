#include "engine/storage/rollback_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

  // Whether a journal is left to play back.
  bool JournalThere() const {
    TFileWriter writer;
    TRollbackJournal journal(writer);
    journal.SetDatabaseFile(db_path_);
    return journal.Present();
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
  EXPECT_FALSE(JournalThere());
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

// A journal cut short at any length never touches the file, not even to cut it to the old
// length its header names: the commit it belongs to had not begun to write the file.
TEST_F(JournalTest, JournalCutShortChangesNothing) {
  for (size_t length = 0; length < journal_.size(); length += length < 80 ? 1 : 509) {
    SCOPED_TRACE("journal cut at " + std::to_string(length));
    const TJournalPlayback result = PlayBack(Bytes(journal_.begin(), journal_.begin() + length));
    EXPECT_EQ(length >= kJournalHeaderSize, result.Valid);
    EXPECT_EQ(0u, result.Restored);
    EXPECT_EQ(crashed_, ReadAll(db_path_));
    EXPECT_FALSE(JournalThere());
  }
}

// A flipped bit anywhere, in the header or in a record, leaves the file as it is.
TEST_F(JournalTest, FlippedBitChangesNothing) {
  for (size_t at = 0; at < journal_.size(); at += at < kJournalHeaderSize + 8 ? 1 : 997) {
    SCOPED_TRACE("bit flipped in byte " + std::to_string(at));
    Bytes damaged = journal_;
    damaged[at] ^= 0x10;
    const TJournalPlayback result = PlayBack(damaged);
    EXPECT_EQ(at >= kJournalHeaderSize, result.Found);
    EXPECT_EQ(0u, result.Restored);
    EXPECT_EQ(crashed_, ReadAll(db_path_));
    EXPECT_FALSE(JournalThere());
  }
}

// A record whose address is not a page of the old file, even with a checksum that fits,
// makes the journal no whole commit: it could only overwrite what the file holds now.
TEST_F(JournalTest, RecordOutsideTheOldFileChangesNothing) {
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
  EXPECT_EQ(0u, result.Restored);
  EXPECT_EQ(crashed_, ReadAll(db_path_));
}

// The journal file is used again from commit to commit. When a machine stops before the
// header of the next commit has reached the disk, the header of one commit may stand over
// the records of the other: those never pass for the header's own, and the file keeps its
// length (it was the file of a commit that had ended).
TEST_F(JournalTest, RecordsOfAnotherCommitChangeNothing) {
  // The next commit's journal: the old pages 2 and 5 of a file of 10 pages.
  TRollbackJournal next(writer_);
  next.SetDatabaseFile(folder_.File("Next.qvo"));
  next.SetFlush(false);
  next.Begin(kPage, 10 * kPage);
  const Bytes other(kPage, 0x5A);
  next.AddPage(2 * kPage, other.data());
  next.AddPage(5 * kPage, other.data());
  const int fd = open(db_path_.c_str(), O_RDONLY);
  next.Write(fd);
  close(fd);
  const Bytes next_journal = ReadAll(JournalFileNameFor(folder_.File("Next.qvo")));
  ASSERT_EQ(kJournalHeaderSize + 2 * kRecord, next_journal.size());

  Bytes old_header_new_records = journal_;
  std::copy(next_journal.begin() + kJournalHeaderSize, next_journal.end(),
            old_header_new_records.begin() + kJournalHeaderSize);
  Bytes new_header_old_records = journal_;
  std::copy_n(next_journal.begin(), kJournalHeaderSize, new_header_old_records.begin());
  for (const Bytes* journal : {&old_header_new_records, &new_header_old_records}) {
    const TJournalPlayback result = PlayBack(*journal);
    EXPECT_TRUE(result.Valid);
    EXPECT_EQ(0u, result.Restored);
    EXPECT_EQ(crashed_, ReadAll(db_path_));
    EXPECT_FALSE(JournalThere());
  }
}

// A journal of a format this program does not read (here: pages of another size) is
// refused with a clear error and kept for the program that wrote it; the file is left alone.
TEST_F(JournalTest, JournalOfAnotherFormatIsRefusedAndKept) {
  constexpr uint32_t kOtherPage = 2 * kPage;
  TRollbackJournal other(writer_);
  other.SetDatabaseFile(db_path_);
  other.SetFlush(false);
  other.Begin(kOtherPage, static_cast<int64_t>(before_.size()));
  other.AddPage(kOtherPage, before_.data() + kOtherPage);
  int fd = open(db_path_.c_str(), O_RDWR);
  other.Write(fd);
  close(fd);
  const Bytes journal = ReadAll(JournalFileNameFor(db_path_));
  WriteAll(db_path_, crashed_);
  TRollbackJournal player(writer_);
  player.SetDatabaseFile(db_path_);
  fd = open(db_path_.c_str(), O_RDWR);
  try {
    player.PlayBack(fd, kPage);
    ADD_FAILURE() << "no error";
  } catch (const EQvoDatabaseError& error) {
    EXPECT_EQ(kErrCorruptFile, error.ErrorCode());
    EXPECT_NE(std::string::npos, error.CustomMessage().find("pages of 8192 bytes"))
        << error.CustomMessage();
  }
  close(fd);
  EXPECT_EQ(crashed_, ReadAll(db_path_));
  EXPECT_EQ(journal, ReadAll(JournalFileNameFor(db_path_)));
}

// The commit point overwrites the header in place: the journal is no journal any more, the
// file keeps its blocks for the next commit unless it grew long.
TEST_F(JournalTest, InvalidatedJournalIsNoJournalAndOnlyALongOneIsCutBack) {
  for (const uint32_t pages : {4u, static_cast<uint32_t>(kJournalKeptLength / kPage + 1)}) {
    SCOPED_TRACE(std::to_string(pages) + " pages");
    Bytes file;
    for (uint32_t n = 0; n < pages; ++n) file.insert(file.end(), kPage, static_cast<uint8_t>(n));
    WriteAll(db_path_, file);
    TRollbackJournal journal(writer_);
    journal.SetDatabaseFile(db_path_);
    journal.Begin(kPage, static_cast<int64_t>(file.size()));
    for (uint32_t n = 0; n < pages; ++n) journal.AddPage(n * kPage, file.data() + n * kPage);
    const int fd = open(db_path_.c_str(), O_RDWR);
    journal.Write(fd);
    close(fd);
    EXPECT_TRUE(JournalThere());
    ASSERT_TRUE(journal.Invalidate());
    EXPECT_FALSE(JournalThere());
    const size_t length = ReadAll(JournalFileNameFor(db_path_)).size();
    EXPECT_EQ(pages * kRecord > kJournalKeptLength ? 0 : kJournalHeaderSize + pages * kRecord,
              length);
  }
}

// The journal file stays open from one commit to the next; another program closing the
// database may delete it in between. The next commit's journal must then go into a file of
// that name again, not into the deleted one that nobody would find after a crash.
TEST_F(JournalTest, JournalDeletedBetweenCommitsIsWrittenUnderItsNameAgain) {
  TRollbackJournal journal(writer_);
  journal.SetDatabaseFile(db_path_);
  const int fd = open(db_path_.c_str(), O_RDWR);
  for (int commit = 0; commit < 3; ++commit) {
    SCOPED_TRACE("commit " + std::to_string(commit));
    if (commit == 2) std::filesystem::remove(JournalFileNameFor(db_path_));
    journal.Begin(kPage, static_cast<int64_t>(before_.size()));
    for (uint32_t page : kChanged) journal.AddPage(page * kPage, before_.data() + page * kPage);
    journal.Write(fd);
    EXPECT_TRUE(JournalThere());
    ASSERT_TRUE(journal.Invalidate());
    EXPECT_FALSE(JournalThere());
  }
  close(fd);
}

// A connection keeps its journal from one commit to the next. A commit of fewer pages than the
// one before, and commits in pages of another size (smaller, then back to the larger), write
// and put back their own pages only: the file's old length, and the pages the commit kept,
// whole.
TEST_F(JournalTest, JournalKeptForTheNextCommitHoldsThatCommitOnly) {
  TRollbackJournal journal(writer_);
  journal.SetDatabaseFile(db_path_);
  journal.SetFlush(false);
  const int fd = open(db_path_.c_str(), O_RDWR);
  journal.Begin(kPage, static_cast<int64_t>(before_.size()));
  for (uint32_t page : kChanged) journal.AddPage(page * kPage, before_.data() + page * kPage);
  journal.Write(fd);
  ASSERT_TRUE(journal.Invalidate());

  const Bytes old_page(kPage, 0x33);
  journal.Begin(kPage, static_cast<int64_t>(before_.size()));
  journal.AddPage(3 * kPage, old_page.data());
  journal.Write(fd);
  Bytes expected(crashed_.begin(), crashed_.begin() + static_cast<ptrdiff_t>(before_.size()));
  std::copy(old_page.begin(), old_page.end(), expected.begin() + 3 * kPage);
  const TJournalPlayback played = PlayBack(ReadAll(JournalFileNameFor(db_path_)));
  EXPECT_EQ(1u, played.Restored);
  EXPECT_EQ(expected, ReadAll(db_path_)) << "played back by another program";
  WriteAll(db_path_, crashed_);
  ASSERT_TRUE(journal.Restore(fd));
  EXPECT_EQ(expected, ReadAll(db_path_)) << "put back by the committing connection";
  ASSERT_TRUE(journal.Invalidate());

  constexpr uint32_t kHalf = kPage / 2;
  Bytes halves(before_.size());
  for (size_t i = 0; i < halves.size(); ++i) halves[i] = static_cast<uint8_t>(i / kHalf);
  journal.Begin(kHalf, static_cast<int64_t>(before_.size()));
  for (uint32_t half : {1u, 6u, 15u}) journal.AddPage(half * kHalf, halves.data() + half * kHalf);
  journal.Write(fd);
  WriteAll(db_path_, crashed_);
  ASSERT_TRUE(journal.Restore(fd));
  expected.assign(crashed_.begin(), crashed_.begin() + static_cast<ptrdiff_t>(before_.size()));
  for (uint32_t half : {1u, 6u, 15u})
    std::fill_n(expected.begin() + half * kHalf, kHalf, static_cast<uint8_t>(half));
  EXPECT_EQ(expected, ReadAll(db_path_)) << "pages of half the size";
  ASSERT_TRUE(journal.Invalidate());

  journal.Begin(kPage, static_cast<int64_t>(before_.size()));
  for (uint32_t page : kChanged) journal.AddPage(page * kPage, before_.data() + page * kPage);
  journal.Write(fd);
  WriteAll(db_path_, crashed_);
  ASSERT_TRUE(journal.Restore(fd));
  EXPECT_EQ(before_, ReadAll(db_path_)) << "whole pages again";
  ASSERT_TRUE(journal.Invalidate());
  close(fd);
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
    EXPECT_FALSE(JournalThere());
  }
}

// Each commit's nonce and mark take the process id from a copy kept without a system call: a
// forked child (the engine's sharing tests and programs that fork) must not go on with its
// parent's.
TEST(CurrentProcessId, ForkedChildSeesItsOwn) {
  ASSERT_EQ(CurrentProcessId(), static_cast<uint32_t>(getpid()));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(CurrentProcessId() == static_cast<uint32_t>(getpid()) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(CurrentProcessId(), static_cast<uint32_t>(getpid()));
}

}  // namespace
