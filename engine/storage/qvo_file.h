// TQvoFile: the database file as a store of 4096-byte pages and raw byte runs.
//
// Addresses are unsigned 32-bit byte offsets; page n lies at n x 4096. Every data read or
// write carries a table number (the page's owner, also the weak key's salt) and flags:
//   bit 0 (1)  go through the page cache
//   bit 1 (2)  weak encryption (XOR scrambler keyed with the weak key, salted by the table)
//   bit 2 (4)  strong encryption (Blowfish, 8-bit cipher feedback, restarted for each page)
// In use: 0 raw (headers, definition blocks), 1 plain, 3 weak, 5 strong table data; the weak
// bit wins when both are set. Only whole pages passing through the page cache are enciphered;
// raw runs are stored in the clear.
//
// Inside a transaction nothing reaches the disk: pages wait in the page cache, raw runs in
// the block cache, and the file's end as seen by appends is TransactionEnd. Commit writes
// both through the rollback journal (rollback_journal.h): the old bytes of every page it is
// about to overwrite go into the journal first, so the commit is all-or-nothing even when
// the program dies half-way. A commit that fails puts back what it had overwritten, so the
// file and the caches show the state before the transaction, and raises.
//
// Commits of all programs sharing the file run one at a time, each holding the journal lock
// (a byte-range lock on the database file) from before it writes the journal until it has
// ended it. A journal that is there while nobody holds that lock was left by a program
// that died in a commit, or by a failed commit that could not put the old pages back: it is
// "hot", and RecoverHotJournal plays it back. The disk manager calls it whenever it newly
// takes a lock of the file, before it reads anything under that lock. The journal lock is
// an open-file-description lock: it goes with the process that held it.
//
// Other programs may append to the file while a transaction runs, until it appends itself:
// TransactionEnd is therefore never an end remembered from an earlier moment but the larger
// of the file's size on disk now and the end of what the transaction appended. The disk
// manager appends only under its header lock, which a transaction keeps to its end, so once
// the transaction has appended nobody else moves the end of the file.
//
// The disk manager owns one TQvoFile and is its only user. The file takes no locks between
// processes except its share mode (an exclusive open fails while any other connection has
// the file open, and the other way round) and the journal lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/cache_mgr.h"
#include "engine/storage/engine_errors.h"
#include "engine/storage/file_writer.h"
#include "engine/storage/rollback_journal.h"
#include "platform/core/mapped_file.h"
#include "platform/core/positioned_io.h"
#include "platform/core/scattered_read.h"

// Keys of page encryption. Their values are part of the file format: a database written
// under other values can only be read with the same values.
struct TQvoKeySettings {
  // The weak key, 71 printable characters: weak page encryption (salted by the table number)
  // and, with salt 0, the encoding of a table's alternative name.
  std::string WeakKey = "r!}+dTR_gMc2M}Q~)Nx~ue*$Vx3>nDJcrqm^aaFpt8pJ82+q*pEmqCDOmT.*PAHUy({=S+A";
  // The strong key used when a database has no master key, 14 printable characters.
  std::string DefaultStrongKey = "O$;M/Q0j>{X>F+";
};

// Page flags.
inline constexpr uint8_t kPageCached = 1;
inline constexpr uint8_t kPageWeak = 2;
inline constexpr uint8_t kPageStrong = 4;

// The least number of pages a file's page cache holds.
inline constexpr uint32_t kLeastCachePages = 50;
// The pages a file's page cache may hold on a machine with memory_bytes of memory (0: not
// known): an eighth of the memory (256 MB when the memory is not known), counting two pages
// of memory for each (a strongly enciphered page keeps its enciphered bytes beside it), at
// most as many pages as the largest file has (2 GiB), at least kLeastCachePages. The cache
// allocates its pages as it reads them, up to its working size (TCacheMgr::WorkingPages),
// which grows towards this capacity only as pages given up are read again; so it never holds
// more than the pages of the file a connection reads, and a page once read stays deciphered
// until it is the least recently used of a cache at its working size; when another program
// changed its table, it is read again and deciphered again only when its enciphered bytes
// changed.
uint32_t PageCacheSize(uint64_t memory_bytes, uint32_t page_size);
// The machine's physical memory in bytes; 0 when it cannot be told.
uint64_t MachineMemory();

// Whether the file may not be written by this user. Raises 8449 when the file's attributes
// cannot be read (a missing file included): that is no reason to switch locking off.
bool IsReadOnlyFile(const std::string& file_name);

// One database file: owns its descriptor, both caches and the cipher states.
class TQvoFile : public TErrorSender {
 public:
  // Page size 4096; creates both caches.
  TQvoFile();
  ~TQvoFile() override;
  TQvoFile(const TQvoFile&) = delete;
  TQvoFile& operator=(const TQvoFile&) = delete;

  // Opens the file (read-write when write access is set) in the share mode asked for and
  // readies the caches: a page cache that keeps the pages it reads, deciphered, up to its
  // working size, which grows for pages read again up to its share of the machine's memory
  // (PageCacheSize). Returns the handle. Raises 8581 when no weak key is set, 8449 when the file cannot be opened or
  // another connection's share mode excludes this one.
  int OpenQvoFile(const std::string& file_name);
  // Creates (or empties) the file and opens it for writing, with write access from now on,
  // otherwise as OpenQvoFile does. Returns the handle, negative on failure.
  int CreateFile(const std::string& file_name);
  // Forgets both caches and the running transaction, closes the handle, frees the scratch
  // page and the key buffers (the strong cipher stays keyed).
  void Close();
  bool IsOpen() const { return handle_ > 0; }
  bool InTransaction() const { return in_transaction_; }
  int Handle() const { return handle_; }

  // Settings, valid before opening.
  void SetWriteAccess(bool write_access) { write_access_ = write_access; }
  void SetExclusive(bool exclusive) { exclusive_ = exclusive; }
  // Changes the share mode of the open file in place: exclusive holds it for this connection
  // alone, as an exclusive open does. False, and nothing changed, when the file is not open,
  // another connection has it open or the descriptor cannot take the lock.
  bool SetShareMode(bool exclusive);
  // Routes cached data through the page cache outside transactions too (set once open).
  void SetCacheEnabled(bool enabled) { cache_enabled_ = enabled; }
  // Whether commits flush the journal and the file to the disk (on by default): a commit
  // that returned then survives the machine stopping. Off, it still survives the program
  // dying, but not the machine stopping.
  void SetFlushToDisk(bool flush) { journal_.SetFlush(flush); }
  bool FlushToDisk() const { return journal_.Flush(); }
  // Where the file keeps its commit mark: 8 bytes that nothing else writes, which every commit
  // sets to a new random value after writing its journal and before it changes any other
  // byte of the file. A file that still carries the mark a connection saw when it last
  // looked for a journal left behind has not been touched by any commit since, finished or
  // not, so RecoverHotJournal need not look for one again. 0 (the default): no mark, and
  // every RecoverHotJournal looks.
  void SetCommitMarkOffset(uint32_t offset) { commit_mark_offset_ = offset; }
  // The weak key. Raises 8581 while the file is open.
  void SetXORKeyBuf(const void* key, uint32_t length);
  // The strong key; may be set while open. A key longer than 56 bytes keys the cipher with
  // its first 56. Raises 8581 for an empty key.
  void SetBlowKeyBuf(const void* key, uint32_t length);

  // Raw runs straight on the file. Raise 9217 / 9218 when not every byte moved.
  void InternalRead(void* buffer, uint32_t count, uint32_t address,
                    TMappedFile::TReadKind kind = TMappedFile::TReadKind::Data);
  void InternalWrite(const void* buffer, uint32_t count, uint32_t address);
  // Raw runs straight on the file as InternalRead reads each, those the mapping does not
  // serve together (scattered_read.h). Raises 9217 when one of them is not read whole.
  void InternalReadPieces(TPieceRead* pieces, size_t count);
  // One page straight on the file, deciphered / enciphered by flags: the page cache's I/O.
  void InternalReadPage(uint8_t* buffer, uint32_t table_number, uint8_t flags, uint32_t address);
  // The page cache's read of a strongly enciphered page (TKeptPageReadIO): its bytes as the
  // file holds them into enciphered, deciphering nothing; with compare, true when they are
  // those enciphered held already.
  bool InternalReadKeptPage(uint8_t* enciphered, bool compare, uint32_t address);
  // Deciphers the count bytes at offset of such a page into buffer (TDecipherIO); first: the
  // page's first bytes deciphered since it was read (counted in PagesDeciphered).
  void DecipherPagePart(const uint8_t* enciphered, uint8_t* buffer, uint32_t offset,
                        uint32_t count, uint32_t table_number, uint8_t flags, bool first);
  // The page cache's pages about to be read (TPagesAheadIO): asks the system to read the
  // runs AheadRuns makes of them into its cache now, all at once, without waiting, when
  // ReadsGoToTheDisk.
  void ReadPagesAhead(const uint32_t* addresses, size_t count);
  // Whether to ask for pages ahead: asking costs a system call a run even where the system
  // holds every page (a file read before), so pages are asked for only when this thread had
  // anything read from the disk since the last time this was asked, or when the system does
  // not tell (the first time too): pages the system did not hold lead the next batch to ask.
  bool ReadsGoToTheDisk();
  // Asks the system for ahead_runs_, counting them.
  void AskRunsAhead();
  // The window of the file read ahead around a page about to be read: what a list of rows
  // leads to next (an index's entries for them, the rows of other tables they join) was
  // mostly written beside them, and a read of 64 KB costs the disk little more than one of a
  // page.
  static constexpr uint32_t kAheadWindowBytes = 64 * 1024;
  // The runs of the file ReadPagesAhead asks for the pages at addresses[0..count) (ascending):
  // each page's window of window bytes (aligned to its size, a power of two), windows that
  // overlap or adjoin as one run; (offset, length) pairs in ascending order, into runs.
  static void AheadRuns(const uint32_t* addresses, size_t count, uint32_t window,
                        std::vector<std::pair<int64_t, int64_t>>& runs);
  void InternalWritePage(const uint8_t* buffer, uint32_t table_number, uint8_t flags,
                         uint32_t address);
  // count pages from address on, as they stand (plain pages), in one go.
  void InternalWritePages(const uint8_t* const* buffers, uint32_t count, uint32_t address);

  // Raw runs: through the block cache inside a transaction, else straight on the file. A
  // header block looked at again at every lock reads as TReadKind::Header, so that the file's
  // mapping serves it once it has been read often enough.
  void ReadBytes(void* buffer, uint32_t address, uint32_t count,
                 TMappedFile::TReadKind kind = TMappedFile::TReadKind::Data);
  void WriteBytes(const void* buffer, uint32_t address, uint32_t count);
  // Runs of any length and position: through the page cache when flags has bit 0 and the
  // cache is enabled or a transaction runs, else as raw runs.
  void ReadData(void* buffer, uint32_t address, uint8_t flags, uint32_t table_number,
                uint32_t count);
  void WriteData(const void* buffer, uint32_t address, uint8_t flags, uint32_t table_number,
                 uint32_t count);
  // ReadData for each piece: through the page cache together (TCacheMgr::ReadCachePieces),
  // else one by one as raw runs.
  void ReadDataPieces(TPieceRead* pieces, size_t count, uint8_t flags, uint32_t table_number);
  // The pieces' pages about to be read through the page cache, one by one later, each found
  // through the one before (a search down an index, then the records its leaves list): those
  // the cache does not hold are asked of the system together now, each page alone (pages that
  // follow each other as one run), since what such reads lead to lies anywhere in the file.
  // Advice only: nothing is read; asked when ReadsGoToTheDisk. Returns how many were not
  // held; 0 when the cache is not in use for flags or a journal is left to roll back.
  size_t AskDataAhead(const TPieceRead* pieces, size_t count, uint8_t flags,
                      uint32_t table_number);
  // The count bytes at address where the page cache holds them (TCacheMgr::CachedBytes);
  // null when the cache is not in use for flags, a journal is left to roll back, or the page
  // is not held: ReadData reads them then.
  const uint8_t* CachedData(uint32_t address, uint32_t count, uint8_t flags,
                            uint32_t table_number) {
    if (journal_left_ || !UsesPageCache(flags)) return nullptr;
    LogTableNumber(table_number);
    return page_cache_->CachedBytes(table_number, count, 0, address);
  }
  // CachedData for runs of count bytes at addresses[0..n), from the first on as far as the
  // page cache holds them (TCacheMgr::CachedRuns); returns how many were given.
  size_t CachedDataRuns(const uint32_t* addresses, size_t n, uint32_t count, uint8_t flags,
                        uint32_t table_number, const uint8_t** runs) {
    if (journal_left_ || !UsesPageCache(flags) || n == 0) return 0;
    LogTableNumber(table_number);
    return page_cache_->CachedRuns(table_number, count, 0, addresses, n, runs);
  }
  // The bytes at address inside their cached page (see TCacheMgr::ReadCacheByRef), and the
  // report that the page was changed there. REQUIRES: the page cache is in use for flags.
  uint8_t* SeekAndReadQvoFileByRef(uint32_t address, uint32_t count, uint8_t flags,
                                   uint32_t table_number);
  void SeekAndWriteQvoFileByRef(uint32_t address, uint32_t count, uint8_t flags,
                                uint32_t table_number);
  // Writes one page raw (never enciphered) and drops any cached copy of it; inside a
  // transaction through the block cache.
  void WritePageRaw(uint32_t address, const void* page);
  // Writes count bytes at the end of the file (TransactionEnd inside a transaction) and
  // returns that address. Raises 9600 when the file has reached 2 GiB.
  uint32_t SeekAndAppendQvoFile(const void* buffer, uint32_t count, uint8_t flags,
                                uint32_t table_number);
  // The file's size (TransactionEnd inside a transaction); -1 from 2 GiB on.
  int64_t FileSize() const;
  void SeekToStart() {}
  // Copies the file as its last commit left it (encrypted pages stay encrypted, a running
  // transaction's changes are not in it) to destination, replacing it: under the journal
  // lock, so no other program's commit is half in the copy, after playing back a hot
  // journal. Returns true; raises 8449 when not open, when the destination cannot be
  // created or a hot journal needs write access, 8450 when the copy is incomplete, 10249
  // when other programs' commits keep the journal lock longer than half a minute.
  bool CopyQvoFile(const std::string& destination);

  // Raises 10256 when a transaction runs.
  void StartTransaction();
  // Writes the transaction's pages and raw runs through the journal. Raises 10257 without a
  // transaction, 9218 with the cause when a write or flush failed (the file is then as it
  // was before, or, when even putting it back failed, its journal is left hot), 10249 when
  // other programs' commits keep the journal lock longer than half a minute. Always ends the
  // transaction.
  void Commit();
  void Rollback();
  // Plays back a hot journal (see above), waiting while a living program holds the journal
  // lock, and forgets the clean cached pages when it did. True when a journal was played
  // back or, not holding its whole commit, ended unplayed. Raises when the journal cannot be
  // played back (8449 for a file this program may not write, 9218 for a failed write, 8962
  // for a journal of another format). Reads call it too while this connection's own failed
  // commit has left a journal.
  bool RecoverHotJournal();
  // End of the file as seen inside the running transaction: the file's size on disk, or
  // the end of what the transaction appended beyond it; 0 outside a transaction.
  uint32_t TransactionEnd() const;

  uint32_t PageSize() const { return page_size_; }
  // Every write and flush of the file and its journal; tests set faults here.
  TFileWriter& Writer() { return writer_; }
  const std::string& JournalFileName() const { return journal_.FileName(); }
  TCacheMgr& PageCache() { return *page_cache_; }
  // Strongly enciphered pages deciphered since the file was opened, whole or as far as they
  // were read (a page read from the file counts once, at its first bytes deciphered), and
  // the bytes deciphered.
  uint64_t PagesDeciphered() const { return pages_deciphered_; }
  uint64_t BytesDeciphered() const { return bytes_deciphered_; }
  // Runs of the file asked to be read ahead since the file was opened (see ReadPagesAhead,
  // AskDataAhead).
  uint64_t RunsAskedAhead() const { return runs_asked_ahead_; }
  // The count of the bytes this thread had read from the disk that ReadPagesAhead goes by
  // (ThreadDiskBytesRead); tests set another.
  void SetDiskBytesReadCounter(int64_t (*counter)()) { disk_bytes_read_ = counter; }
  // How often what this connection saw of the file went back to an earlier state: a
  // transaction rolled back, a failed commit put back, a journal played back. What a reader
  // keeps about the file's layout holds while this stays the same.
  uint64_t Reverts() const { return reverts_; }
  TCacheBlockMgr& BlockCache() { return *block_cache_; }
  // Whether pages of these flags are read and written through the page cache now.
  bool CachesPages(uint8_t flags) const { return UsesPageCache(flags); }

  std::string ClassName() const override { return "TQvoFile"; }

 private:
  struct TBlowfishCipher;  // the strong cipher's state
  class TJournalLock;      // holds the journal lock for its lifetime

  // Opens the handle with open_flags; on success applies the share mode and readies the
  // caches. Returns the handle or -1 with errno set.
  int OpenHandle(const std::string& file_name, int open_flags);
  // Enciphers (encipher) or deciphers one page from source into destination.
  void CryptPage(bool encipher, const uint8_t* source, uint32_t length, uint32_t table_number,
                 uint8_t flags, uint8_t* destination);
  // The journaled commit of the running transaction's pages and runs; raises after putting
  // the file back.
  void WriteCommit();
  // The bytes on disk of the page at address before the running transaction, made from the
  // page cache's kept content (into scratch when they must be enciphered); null when the
  // cache kept none or enciphering would cost more than reading the page back.
  const uint8_t* OldPageImage(uint32_t address, uint8_t* scratch);
  // Enciphers the strongly enciphered ones of the commit's pages (addresses, in address
  // order) together, ahead of their writes (see enciphered_ahead_).
  void EncipherAhead(const std::vector<uint32_t>& addresses);
  // The page at address as EncipherAhead enciphered it, or null.
  const uint8_t* EncipheredAhead(uint32_t address) const;
  // Plays back a journal found while holding the journal lock; true when there was one.
  bool PlayBackJournal();
  // The commit mark (qvo_file.cpp): read from the file (false when it cannot be); whether
  // the file still carries the mark seen at this connection's last look for a journal left
  // behind (mark: the one read, marked: whether it could be); noting a look; a new random
  // mark.
  bool ReadCommitMark(uint64_t& mark);
  bool UnchangedSinceLastLook(uint64_t& mark, bool& marked);
  void NoteLook(uint64_t mark);
  uint64_t NewCommitMark();
  void EndTransaction() {
    appended_end_ = 0;
    in_transaction_ = false;
  }
  // Size of the file on disk; the mapping's known size follows it.
  int64_t DiskSize() const;
  static void LogTableNumber(uint32_t table_number);
  bool UsesPageCache(uint8_t flags) const {
    return (flags & kPageCached) != 0 && (cache_enabled_ || in_transaction_);
  }

  int handle_ = 0;                     // 0 closed, negative after a failed open
  // Serves the reads of the file's bytes; its known size follows every look at the size.
  mutable TMappedFile mapped_;
  std::vector<uint8_t> scratch_page_;  // enciphered form of one page
  std::vector<TScatteredPiece> scratch_pieces_;  // InternalReadPieces' reads by system call
  std::vector<std::pair<int64_t, int64_t>> ahead_runs_;  // ReadPagesAhead's runs
  std::vector<uint32_t> asked_pages_;                    // AskDataAhead's pages
  uint64_t runs_asked_ahead_ = 0;                         // see RunsAskedAhead
  int64_t (*disk_bytes_read_)() = ThreadDiskBytesRead;    // see SetDiskBytesReadCounter
  // The count at ReadsGoToTheDisk's last call; none yet, so the first batch asks.
  std::optional<int64_t> disk_bytes_at_last_ask_;
  std::vector<uint8_t> old_page_;      // a page's bytes before the commit, for its journal
  std::vector<uint32_t> commit_pages_;  // the pages a commit writes
  std::vector<std::pair<uint32_t, uint32_t>> commit_runs_;  // and the byte runs among them
  // During a commit: the strongly enciphered pages it writes, enciphered before the writes
  // begin, several side by side (one page's cipher feedback is a chain of blocks each waiting
  // for the one before); their addresses in address order, and their bytes in the same order.
  // Empty outside a commit.
  std::vector<uint32_t> ahead_addresses_;
  std::vector<uint8_t> enciphered_ahead_;
  std::vector<uint8_t> weak_key_;
  std::vector<uint8_t> strong_key_;
  uint32_t appended_end_ = 0;  // end of the running transaction's appends; 0 before any
  std::unique_ptr<TCacheMgr> page_cache_;        // owned
  std::unique_ptr<TCacheBlockMgr> block_cache_;  // owned
  bool write_access_ = false;
  bool exclusive_ = false;
  bool in_transaction_ = false;
  uint32_t page_size_ = 4096;
  bool cache_enabled_ = false;
  std::unique_ptr<TBlowfishCipher> blowfish_;  // owned
  std::string file_name_;
  TFileWriter writer_;                // every write and flush of the file and its journal
  TRollbackJournal journal_{writer_};
  bool writable_descriptor_ = false;  // the handle may write (and take the journal lock)
  // A journal may appear without this program knowing: false only while the file is held
  // exclusively and was checked, so that the check costs nothing then.
  bool journal_possible_ = true;
  // A failed commit of this connection could not put the file back: its journal is played
  // back before anything more is read (locks this connection still holds take no new look).
  bool journal_left_ = false;
  // The commit mark the file carried when this connection last looked for a journal left
  // behind and found none to play back (or played it back); valid only after such a look.
  uint32_t commit_mark_offset_ = 0;  // see SetCommitMarkOffset
  uint64_t seen_mark_ = 0;
  bool seen_mark_valid_ = false;
  uint64_t commit_marks_ = 0;  // marks made, a part of each
  uint64_t pages_deciphered_ = 0;  // see PagesDeciphered
  uint64_t bytes_deciphered_ = 0;  // see BytesDeciphered
  uint64_t reverts_ = 0;           // see Reverts
};
