// TDiskMgr: the engine's handle on one database file.
//
// File layout (page size 4096, page n at n x 4096):
//   0      254 bytes  system header of the database component, raw
//   768     40 bytes  security header (below), raw; zero while the database has no master key
//   1024   128 bytes  global header (global_header.h), raw
//   4088     8 bytes  commit mark (TQvoFile::SetCommitMarkOffset), raw
//   4096  8192 bytes  table-id map of the system tables (table_header.h)
//   12288 8192 bytes  table-id map of the user tables
//   20480 4096 bytes  first allocation map page (map_page_mgr.h)
//   24576 on          pages handed out on demand
// Security header (little-endian): 0 length 40, 4 creation moment (date-time double), 12 and
// 14 the 16-bit value 1, 16 SHA-1 digest of the master key, 36 CRC-32 of the 40 bytes with
// this field zero.
//
// The disk manager creates and opens the file, hands out and frees pages while keeping the
// global header and the allocation map in step, and, when several processes share the file
// (the file is writable), owns the user monitor and the table, record and transaction lock
// managers of the lock file beside it. The global header is guarded by the lock of table 0.
//
// Inside a transaction every lock taken is kept to its end, the header lock included: once a
// transaction has read the global header and the map under that lock, no other program
// changes them before the commit, and pages it appends go where the file ends at that moment
// (qvo_file.h), never where it ended when the transaction began.
//
// Every change of an open file is atomic: outside a transaction the disk manager runs one of
// its own (an implicit transaction) from the first write on. It ends, and its pages reach the
// file through the page file's journal, when its caller asks (EndTableChange), when the last
// write lock of a table or of the header taken outside a transaction is given back, or at the
// end of a write made without any write lock. Until then the locks given back meanwhile stay
// held, so that nobody reads what has not reached the file yet. When such a commit fails, its
// changes are undone and OnChangesLost tells the caller to forget what it knew of them.
//
// Whenever a lock of the file is newly taken, a journal that a program left behind when it
// died in a commit is played back first (qvo_file.h), so nothing is ever read from a file
// that a commit changed in part.
//
// Inside a transaction raw runs (headers, map pages, raw blocks) wait in the page file's block
// cache, which takes runs of any position and size. A page freed inside a transaction is
// zeroed only at commit, and not at all when it was handed out again, so its new content is
// what the commit leaves on disk; a page written raw in the transaction is not handed out for
// cached data before the commit, since the commit writes the page cache before the raw runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/storage/engine_errors.h"
#include "engine/storage/global_header.h"
#include "engine/storage/lock_manager.h"
#include "engine/storage/map_page_mgr.h"
#include "engine/storage/qvo_file.h"
#include "engine/storage/user_monitor.h"
#include "platform/core/date_time.h"
#include "platform/core/random.h"

// Open modes: read-only or read-write, plus exclusive or shared.
inline constexpr uint32_t kOpenReadOnly = 0;
inline constexpr uint32_t kOpenReadWrite = 2;
inline constexpr uint32_t kOpenExclusive = 0x10;
inline constexpr uint32_t kOpenShared = 0x40;

inline constexpr uint32_t kSecurityHeaderOffset = 768;
inline constexpr uint32_t kSecurityHeaderSize = 40;
inline constexpr uint32_t kCommitMarkOffset = 4088;

// Bytes to ask for at once for blocks of block_size in pages of page_size: the multiple of
// the page size below ten times the first one that wastes least. 0 when block_size is 0.
uint32_t GetBestPageRequestSize(uint32_t block_size, uint32_t page_size);
// Copies source to destination, refusing an existing destination unless overwrite; true on
// success.
bool CopyFileTo(const std::string& source, const std::string& destination, bool overwrite);
// The lock file beside a database file: "Book.qvo" gives "Book.lck", "Book.dat" gives
// "Book_dat.lck" (the name's first dot becomes "_").
std::string LockFileNameFor(const std::string& file_name);

class TDiskMgr : public TErrorSender {
 public:
  // random draws the transaction lock's retry interval and the read-lock offsets; it must
  // outlive the manager.
  explicit TDiskMgr(RandomSource& random = DefaultRandom());
  // Closes (errors swallowed).
  ~TDiskMgr() override;
  TDiskMgr(const TDiskMgr&) = delete;
  TDiskMgr& operator=(const TDiskMgr&) = delete;

  // Settings, valid while closed.
  void SetFileName(const std::string& name) { file_name_ = name; }
  void SetOpenMode(uint32_t mode) { open_mode_ = mode; }
  void SetPageSize(uint32_t size) { page_size_ = size; }
  // Retries of table and record locks (10) and the pause between them in ms (200).
  void SetLockRetryMaximum(int retries) { lock_retry_maximum_ = retries; }
  void SetLockRetryInterval(uint32_t milliseconds) { lock_retry_interval_ = milliseconds; }
  // The fixed weak and default strong keys (file format: keep the defaults).
  void SetKeySettings(const TQvoKeySettings& keys) { keys_ = keys; }
  // Clock of the security header's creation moment.
  void SetNow(TNowFunction now) { now_ = std::move(now); }
  // Whether commits flush the journal and the file to the disk (on by default); may change
  // while open.
  void SetFlushToDisk(bool flush) { file_->SetFlushToDisk(flush); }
  bool FlushToDisk() const { return file_->FlushToDisk(); }
  // Runs after changes made outside a transaction were undone because their commit failed
  // (never for a Rollback, whose caller knows).
  void SetOnChangesLost(std::function<void()> handler) { on_changes_lost_ = std::move(handler); }

  // Writes a new empty database file and leaves the manager closed. Raises 8581 for a page
  // size other than the page file's, 11043 when the file exists and overwrite is false,
  // 8582 when it cannot be created.
  void CreateNewFile(bool overwrite);
  // Opens the file named by the settings. Raises 8581 without a page size or for one other
  // than the page file's, 11010 when the file is missing, 8449 when it cannot be opened,
  // 10249 when the lock file cannot be had.
  void Open();
  // Writes a changed header, releases every lock, closes the monitor and the file.
  void Close();
  bool IsOpen() const { return file_->IsOpen(); }

  // Pages and runs; flags and table number as for the page file (bit 0 through the page
  // cache, 2 weak, 4 strong, 0 raw).
  void ReadPages(uint32_t address, uint32_t count, void* buffer, uint8_t flags, uint32_t table);
  void WritePages(uint32_t address, uint32_t count, const void* buffer, uint8_t flags,
                  uint32_t table);
  void ReadBytes(uint32_t address, uint32_t length, void* buffer, uint8_t flags, uint32_t table);
  // ReadBytes for each piece; through the page cache together (TQvoFile::ReadDataPieces).
  void ReadPieces(TPieceRead* pieces, size_t count, uint8_t flags, uint32_t table);
  // The pieces' pages asked of the system ahead of their reads (TQvoFile::AskDataAhead);
  // reads nothing. Returns how many the page cache did not hold.
  size_t AskPiecesAhead(const TPieceRead* pieces, size_t count, uint8_t flags, uint32_t table) {
    return (flags & kPageCached) != 0 ? file_->AskDataAhead(pieces, count, flags, table) : 0;
  }
  void WriteBytes(uint32_t address, uint32_t length, const void* buffer, uint8_t flags,
                  uint32_t table);
  // The run inside its cached page, valid until the next use of the page cache.
  // REQUIRES: flags has bit 0; the run lies within one page.
  uint8_t* ReadBytesByRef(uint32_t address, uint32_t length, uint8_t flags, uint32_t table);
  // The run inside its page when the page cache holds it (flags with bit 0), else null;
  // valid until the next use of the page cache.
  const uint8_t* CachedBytes(uint32_t address, uint32_t length, uint8_t flags, uint32_t table) {
    return (flags & kPageCached) != 0 ? file_->CachedData(address, length, flags, table)
                                      : nullptr;
  }
  // CachedBytes for the runs of length bytes at addresses[0..count), from the first on as
  // far as the page cache holds them (TCacheMgr::CachedRuns); returns how many were given.
  size_t CachedRuns(const uint32_t* addresses, size_t count, uint32_t length, uint8_t flags,
                    uint32_t table, const uint8_t** runs) {
    return (flags & kPageCached) != 0
               ? file_->CachedDataRuns(addresses, count, length, flags, table, runs)
               : 0;
  }
  // Reports the page at address as changed in place. REQUIRES: as ReadBytesByRef.
  void WriteBytesByRef(uint32_t address, uint32_t length, uint8_t flags, uint32_t table);

  // Hands out count adjacent pages for table with usage, writing data (count pages) there:
  // free pages of the map when there are such, else new pages at the end. Returns the first
  // page's address. Raises 8581 when the table number is 2048 or more.
  uint32_t AllocatePages(uint32_t table, uint8_t flags, const void* data, uint32_t count,
                         uint16_t usage);
  // Appends count pages of data at the end of the file and returns their address; the caller
  // records them in the map.
  uint32_t AppendPages(const void* data, uint32_t count, uint8_t flags, uint32_t table);
  // Marks count pages free in the map and zeroes them.
  void FreePages(uint32_t address, uint32_t count);
  // Frees every page of table with usage (any usage unless match_usage) and zeroes them.
  void ReleaseTablePages(uint32_t table, uint16_t usage, bool match_usage);
  // Addresses of every block slot of block_size in the pages of table with usage, free ones
  // included, in map order.
  void ListAllocatedFixedBlocks(uint32_t block_size, uint32_t table, std::vector<uint32_t>& list,
                                uint16_t usage);

  // The global header. ReadHeader raises 10248 without a header lock; WriteHeader takes the
  // write lock when not held and keeps it.
  void ReadHeader();
  void WriteHeader();
  // Take the lock of table 0 and read the header again when it was not locked before.
  void LockHeaderForRead();
  void LockHeaderForWrite();
  // Writes a changed header and releases the lock of table 0.
  void UnlockHeader();
  bool HeaderLocked() const { return header_locked_; }
  bool HeaderWriteLocked() const { return header_write_locked_; }

  // Locks (kind kLockRead or kLockWrite). Return the kind now held.
  int LockTable(uint32_t table, int kind);
  void UnlockTable(uint32_t table);
  int LockRecord(uint32_t record_address, uint32_t table);
  void UnlockRecord(uint32_t record_address);
  void ReleaseAllLocks();

  // An explicit transaction. StartTransaction first commits the changes made before it;
  // Commit and Rollback raise 10257 without a transaction. A failed Commit leaves the file
  // as it was before the transaction (9218 with the cause for a failed write or flush).
  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const { return explicit_transaction_; }
  // Inside an explicit transaction a number naming the locks it holds: every table lock it
  // takes stays held, and shuts other writers of that table out, until the number changes
  // (the transaction ends or its locks are given back). 0 outside an explicit transaction
  // and on a file opened without locks (read only).
  uint64_t HeldLocksSerial() const {
    return explicit_transaction_ && shared_ ? held_locks_serial_ : 0;
  }
  // Ends the change made under table's write lock before the lock is given back: commits
  // the changes made outside a transaction so far, keeping the locks held. Nothing inside a
  // transaction, or while another write lock (of another table or of the header) is held,
  // since the change is then part of a larger one. Raises like Commit; the changes are then
  // undone.
  void EndTableChange(uint32_t table);
  // Whether changes made outside a transaction have not reached the file yet.
  bool ChangesPending() const { return ImplicitTransaction(); }
  // Forgets those changes (they never reach the file) and runs OnChangesLost; the locks
  // given back meanwhile go. REQUIRES: they are all the caller's own.
  void DiscardChanges();

  // The master key keys strong page encryption; an empty key stands for the default key.
  void SetMasterKey(const std::string& key);
  const std::string& MasterKey() const { return master_key_; }
  // Reads the security header; raises 8451 when its CRC or master key digest is wrong.
  void ReadSecurityHeader(uint8_t buffer[kSecurityHeaderSize]);
  // Fills the security header for the stored master key and writes it.
  void WriteSecurityHeader(uint8_t buffer[kSecurityHeaderSize]);

  // Copies the file as it is on disk to destination.
  void CopyDatabaseFile(const std::string& destination) { file_->CopyQvoFile(destination); }

  uint32_t PageSize() const { return page_size_; }
  const std::string& FileName() const { return file_name_; }
  bool Shared() const { return shared_; }
  bool Exclusive() const { return exclusive_; }
  // Switches the open file between shared and exclusive use without reopening it; false,
  // and nothing changed, when another connection has the file open (see TQvoFile).
  bool SetExclusiveUse(bool exclusive);
  bool ReadOnly() const { return read_only_; }
  TGlobalHdr* GlobalHdr() { return global_hdr_.get(); }
  TMapPageMgr* MapPageMgr() { return map_page_mgr_.get(); }
  TQvoFile& File() { return *file_; }
  TDBUserMonitor* UserMonitor() { return user_monitor_.get(); }
  TWinLockMgr* TableLockMgr() { return table_lock_mgr_.get(); }
  TWinLockMgr* RecordLockMgr() { return record_lock_mgr_.get(); }
  TWinLockMgr* TransactionLockMgr() { return transaction_lock_mgr_.get(); }

  std::string ClassName() const override { return "TDiskMgr"; }

  // Holds the header write lock for one change of the map or the global header: takes it
  // unless held, and on leaving gives it back (writing a changed header) only when the
  // header was not locked at all on entry, also when the change failed.
  class THeaderWriteScope {
   public:
    explicit THeaderWriteScope(TDiskMgr& disk);
    ~THeaderWriteScope() noexcept(false);
    THeaderWriteScope(const THeaderWriteScope&) = delete;
    THeaderWriteScope& operator=(const THeaderWriteScope&) = delete;

   private:
    TDiskMgr& disk_;
    bool was_locked_;
    bool was_write_locked_;
    int exceptions_;  // uncaught exceptions on entry
  };

 private:
  // Makes one public write an atomic change when no transaction runs; see the file comment.
  class TChangeScope {
   public:
    explicit TChangeScope(TDiskMgr& disk);
    ~TChangeScope() noexcept(false);
    TChangeScope(const TChangeScope&) = delete;
    TChangeScope& operator=(const TChangeScope&) = delete;

   private:
    TDiskMgr& disk_;
    int exceptions_;  // uncaught exceptions on entry; -1 when entered in an explicit transaction
  };

  void CreateHeaderObjects();
  // Raw writes and appends, noting inside a transaction the pages they touch.
  void RawWrite(uint32_t address, uint32_t length, const void* buffer);
  uint32_t RawAppend(const void* data, uint32_t length);
  // Inside a transaction: records every page the run touches in raw_pages_.
  void NoteRawPages(uint32_t address, uint32_t length);
  // Zeroes a freed page now, or at commit inside a transaction.
  void ZeroFreedPage(uint32_t address);
  // Forgets the transaction's page bookkeeping.
  void EndTransactionBookkeeping();
  // Whether the running transaction of the file is an implicit one.
  bool ImplicitTransaction() const { return file_->InTransaction() && !explicit_transaction_; }
  // Writes the running transaction of the file (explicit or implicit) to the file.
  void CommitFile();
  // Commits the implicit transaction and releases the locks it kept; on failure its
  // changes are forgotten (OnChangesLost) before the error goes on.
  void EndImplicitTransaction();
  // Whether a commit of the implicit transaction is due: no write lock is held.
  bool NoWriteLockHeld() const { return write_held_.empty(); }
  // After changes of an implicit transaction were undone: the header in memory is read
  // again and OnChangesLost runs.
  void ForgetChanges();
  // A journal left behind is played back before anything is read under a new lock.
  void RecoverJournal();

  std::unique_ptr<TQvoFile> file_;  // owned
  uint32_t page_size_ = 4096;
  uint32_t open_mode_ = kOpenReadWrite | kOpenShared;
  std::string file_name_;
  std::unique_ptr<TGlobalHdr> global_hdr_;      // owned while open
  std::unique_ptr<TMapPageMgr> map_page_mgr_;   // owned while open
  bool exclusive_ = false;
  bool read_only_ = false;
  bool header_locked_ = false;        // table 0 is locked (read or write)
  bool header_write_locked_ = false;  // table 0 is write-locked
  uint32_t lock_retry_interval_ = 200;
  int lock_retry_maximum_ = 10;
  bool shared_ = false;  // locking is in force
  TLockGroup lock_group_;  // the three lock managers below
  std::unique_ptr<TDBUserMonitor> user_monitor_;      // owned; null unless shared
  std::unique_ptr<TWinLockMgr> table_lock_mgr_;        // owned; null unless shared
  std::unique_ptr<TWinLockMgr> record_lock_mgr_;       // owned; null unless shared
  std::unique_ptr<TWinLockMgr> transaction_lock_mgr_;  // owned; null unless shared
  uint64_t held_locks_serial_ = 1;  // raised whenever the locks held may change hands
  std::string master_key_;
  TQvoKeySettings keys_;
  TNowFunction now_;
  RandomSource& random_;  // not owned
  bool in_use_lock_ = false;  // holds the 1000 bytes at 0x0FF10000 of the data file
  std::set<uint32_t> pending_zero_pages_;  // freed in the transaction, zeroed at commit
  std::set<uint32_t> raw_pages_;           // pages written raw in the transaction
  bool explicit_transaction_ = false;      // between StartTransaction and Commit or Rollback
  bool journaling_ = false;                // open: every change runs in a transaction
  std::set<uint32_t> write_held_;          // tables write-locked outside a transaction
  std::set<uint32_t> deferred_unlocks_;    // given back while the implicit transaction runs
  std::function<void()> on_changes_lost_;
};
