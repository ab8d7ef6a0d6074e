// TRollbackJournal: the rollback journal beside a database file ("<database file>-journal"),
// which makes every commit all-or-nothing.
//
// Before a commit overwrites pages of the file, the old bytes of each of them go into the
// journal, with the page's address and a checksum, under a header that records the file's
// length before the commit. The journal reaches the disk before the first page of the file
// is overwritten; the file reaches the disk after its last page is written; then the
// journal's header is overwritten with zeros, and that is the commit point: when flushing,
// the commit returns only once that, too, is on the disk. A commit that fails on the way puts
// the old pages back from the journal. A program that dies on the way (or a machine that
// stops) leaves the journal behind: whoever next finds it, with no living writer holding it,
// plays it back (the old pages return, the file is cut to its old length) before reading
// anything of the file, but only when it holds the whole commit; a journal cut short or
// mixed with another commit's records was never followed by a write to the file, and goes
// unplayed. A journal file without a valid header is no journal; it stays between commits,
// and goes when a program closes the file.
//
// Journal file (all numbers little-endian):
//   header, kJournalHeaderSize bytes:
//     0  8  kJournalMagic
//     8  4  format version, 1
//     12 4  page size
//     16 8  length of the database file before the commit
//     24 4  nonce, drawn for each commit
//     28 4  number of records
//     32 .. zero
//     60 4  checksum of bytes 0 to 59
//   then the records, each page size + 8 bytes:
//     0  4  page address, below the old length
//     4  .. the page's old bytes as they were on disk (enciphered pages stay enciphered)
//     .. 4  checksum of address and bytes, seeded with the nonce
// A journal is there when its header is whole and its checksum right. Its records belong to
// its commit when each of them is whole, lies below the old length and passes its
// checksum, which is seeded with the header's nonce; it is played back only when all of
// them do. A file longer than the header says holds the records of earlier commits behind.
//
// Who may write or play back a journal is decided by a byte-range lock on the database file
// that its owner (the page file) holds; this class only builds, writes, restores and reads
// the journal file.
#pragma once

#include <sys/uio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/file_writer.h"
#include "engine/storage/page_buffer_pool.h"

inline constexpr char kJournalMagic[8] = {'S', 'o', 'l', 'v', 'J', 'r', 'n', 'l'};
inline constexpr uint32_t kJournalHeaderSize = 64;
inline constexpr uint32_t kJournalVersion = 1;
// A journal file longer than this is cut back to nothing once its commit has ended; shorter
// ones keep their blocks for the next commit (and the system's cached pages of them), so that
// a run of transactions of a few thousand rows each neither frees nor allocates the
// journal's blocks at every commit. The file goes when the database file is closed.
inline constexpr int64_t kJournalKeptLength = 8 << 20;

// "<database file>-journal".
std::string JournalFileNameFor(const std::string& database_file);

// This process's id without a system call at every commit: a part of each commit's nonce
// and mark. A forked child sees its own.
uint32_t CurrentProcessId();

// Whether the file journal_file holds a journal to play back: it is there and its header
// is valid. A missing, empty or invalidated journal file holds none.
bool IsJournal(const std::string& journal_file);

// What playing back a journal found and did.
struct TJournalPlayback {
  bool Found = false;      // a journal was there (a valid header)
  bool Valid = false;      // of this format and page size
  uint32_t Records = 0;    // records the header announced
  uint32_t Restored = 0;   // records played back: all of them, or none
  int64_t OldLength = 0;   // the file's length before the commit it undoes
};

class TRollbackJournal {
 public:
  // writer does the journal's writes and flushes, and those of the playback; it must
  // outlive the journal.
  explicit TRollbackJournal(TFileWriter& writer) : writer_(writer) {}
  ~TRollbackJournal() { Close(); }
  TRollbackJournal(const TRollbackJournal&) = delete;
  TRollbackJournal& operator=(const TRollbackJournal&) = delete;

  // The database file the journal belongs to.
  void SetDatabaseFile(const std::string& database_file);
  const std::string& FileName() const { return file_name_; }
  // Whether writes are flushed to the disk (the journal before the file is touched, the file
  // before the journal goes). Without flushing the journal still protects against a program
  // that dies, not against a machine that stops.
  void SetFlush(bool flush) { flush_ = flush; }
  bool Flush() const { return flush_; }
  // Whether a journal is there (IsJournal).
  bool Present() const { return IsJournal(file_name_); }

  // ---- a commit. REQUIRES: the caller holds the journal lock until Invalidate or Restore.
  // Starts the image of a commit of a file now old_length bytes long, in pages of page_size.
  void Begin(uint32_t page_size, int64_t old_length);
  // Whether the page at address lies within the old length (only those are kept).
  bool Covers(uint32_t address) const { return address < old_length_; }
  // Keeps the old bytes of the page at address. REQUIRES: Covers(address), once per page.
  void AddPage(uint32_t address, const uint8_t* old_bytes);
  // Writes the journal file (a new one gets the permissions of database_fd's file) and,
  // when flushing, flushes it and, when it is new, its folder. Raises the engine error with
  // the cause; a journal written in part is invalidated again.
  void Write(int database_fd);
  // The commit point: overwrites the journal's header with zeros (or, failing that, empties
  // the file), flushed when flushing. False, with errno, when no way of doing so worked: the
  // file then still holds a valid journal.
  bool Invalidate();
  // After a failed commit: puts the old pages and the old length back into database_fd from
  // the image and flushes when flushing. False, with errno, when that failed; the journal
  // then stays for a later playback.
  bool Restore(int database_fd);

  // ---- recovery. REQUIRES: the caller holds the journal lock.
  // Plays the journal back into database_fd when it holds its whole commit, and invalidates
  // it; restored pages and the invalidation are flushed whatever the flushing setting. A
  // journal not whole changes nothing in the file and is invalidated; its absence is no
  // error. Raises 8962 for a journal of another version or page size (left in place), the
  // engine error with the cause when the file cannot be restored or the journal cannot be
  // invalidated.
  TJournalPlayback PlayBack(int database_fd, uint32_t page_size);
  // Deletes the journal file (a new database file has none; an empty one goes at close).
  // REQUIRES: the caller holds the journal lock, or nobody else uses the file. False, with
  // errno, when it is there and cannot be deleted.
  bool Discard();

 private:
  uint32_t RecordSize() const { return page_size_ + 8; }
  void FillHeader(uint8_t* header, uint32_t records) const;
  // Reads record index of the journal in fd into record; whether it is whole and belongs to
  // the commit of found and nonce.
  bool ReadRecord(int fd, uint32_t index, const TJournalPlayback& found, uint32_t nonce,
                  std::vector<uint8_t>& record) const;
  // Writes back the pages of the first count records and cuts the file to old_length,
  // flushing when flush. False, with errno, on failure.
  bool Apply(int database_fd, const TPageBufferPool::TBuffer* records, uint32_t count,
             int64_t old_length, bool flush);
  // Ends the journal in fd, a file length bytes long.
  bool Invalidate(int fd, int64_t length, bool flush);
  // Flushes the journal's folder, so that the journal file itself is found after a stop.
  bool FlushFolder() const;
  void Close();

  TFileWriter& writer_;  // not owned
  std::string file_name_;
  bool flush_ = true;
  uint32_t page_size_ = 0;
  int64_t old_length_ = 0;
  uint32_t nonce_ = 0;
  uint64_t commits_ = 0;  // commits begun, a part of each nonce
  uint8_t header_[kJournalHeaderSize] = {};  // of the running commit, filled by Write
  // The running commit's records, the first records_ of these, each in a buffer of its own
  // of record_size_ bytes. The buffers stay from one commit to the next; they come from
  // blocks advised for large pages, so that a commit of thousands of pages takes its memory
  // a block at a time rather than a page fault at a time.
  std::vector<TPageBufferPool::TBuffer> record_buffers_;
  uint32_t record_size_ = 0;
  std::vector<iovec> parts_;  // the header and each record, written together
  uint32_t records_ = 0;
  int fd_ = -1;  // the journal file, kept open from the first Write on
};
