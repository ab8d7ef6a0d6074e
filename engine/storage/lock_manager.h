// Byte-range lock managers: table, record and transaction locks of one database connection,
// taken as byte ranges of the lock file beside the database (see user_monitor.h for its
// layout). Each manager owns a block of the lock space: object n occupies the region
// [base + n x region size, + region size). A reader holds one byte of the region, chosen at
// random, so that several readers fit; a writer holds the whole region. Requests are retried
// a fixed number of times with a pause between attempts and then fail with engine error 10249.
// The disk manager creates three managers per connection and decides which lock to take when.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/engine_errors.h"
#include "platform/core/random.h"

// Kinds of a held lock, as the disk manager reports them.
inline constexpr int kLockNone = 0;
inline constexpr int kLockRead = 1;
inline constexpr int kLockWrite = 4;

// One held byte range.
struct TLockItem {
  uint32_t Size = 0;          // bytes locked
  int Kind = kLockNone;       // kLockRead or kLockWrite
  uint64_t Address = 0;       // first byte in the lock file
  uint32_t ObjectNumber = 0;  // table number or record address
};

// The held ranges of one manager, in the order they were taken.
class TLockCollection {
 public:
  void AddLock(uint32_t object_number, uint64_t address, int kind, uint32_t size);
  // Index of the oldest record of object_number with this kind (any kind when kind is
  // kLockNone); -1 when none.
  int FindLock(uint32_t object_number, int kind) const;
  // Kind of the oldest record of object_number; kLockNone when none.
  int GetLockKind(uint32_t object_number) const;

  int Count() const { return static_cast<int>(items_.size()); }
  const TLockItem& Items(int index) const { return items_.at(static_cast<size_t>(index)); }
  void Delete(int index);
  void Clear() { items_.clear(); }

 private:
  std::vector<TLockItem> items_;
};

// The lock manager without an operating-system binding: its three region operations do
// nothing and report failure. TWinLockMgr supplies them.
class TBaseLockMgr : public TErrorSender {
 public:
  // REQUIRES: file_handle > 0 (the lock file's descriptor, not owned), region_size > 0.
  // random supplies the offsets of read locks; it must outlive the manager.
  TBaseLockMgr(int file_handle, uint32_t region_size, uint64_t base_address,
               RandomSource& random = DefaultRandom());
  ~TBaseLockMgr() override = default;
  TBaseLockMgr(const TBaseLockMgr&) = delete;
  TBaseLockMgr& operator=(const TBaseLockMgr&) = delete;

  // Attempts per request (10) and the pause after each failed attempt in ms (200).
  void SetRetryMaximum(int retries) { retry_maximum_ = retries; }
  void SetRetryInterval(uint32_t milliseconds) { retry_interval_ = milliseconds; }
  // Custom messages of error 10249 for failed read and write requests.
  void SetReadLockMessage(const std::string& text) { read_lock_message_ = text; }
  void SetWriteLockMessage(const std::string& text) { write_lock_message_ = text; }
  int RetryMaximum() const { return retry_maximum_; }
  uint32_t RetryInterval() const { return retry_interval_; }

  // Read-locks size bytes (0 counts as 1) at a random place in object n's region; returns at
  // once when n is held in any way. Raises 10249 when every attempt fails.
  bool SetReadLock(uint32_t n, uint32_t size);
  // Write-locks size bytes (0: the whole region) at the start of n's region, or widens a
  // held read lock to the whole region. Returns kLockWrite; raises 10249 on failure.
  int SetWriteLock(uint32_t n, uint32_t size);
  // Widens n's read lock to the whole region; raises 10249 when that fails.
  void UpgradeReadLockToWriteLock(uint32_t n, uint32_t size);
  // Releases every range held for n, newest first.
  void Release(uint32_t n);
  // Releases every range held, newest first.
  void ReleaseAll();
  // Makes every held object write-locked over its whole region (upgrading read locks).
  void RelockAllForWrite();
  // Kind of the oldest range held for n (an upgraded object reports kLockRead); 0 when none.
  int GetLockKind(uint32_t n) const { return locks_.GetLockKind(n); }
  // First byte of n's region.
  uint64_t LockAddress(uint32_t n) const;
  uint32_t RegionSize() const { return region_size_; }
  const TLockCollection& Locks() const { return locks_; }

  std::string ClassName() const override { return "TBaseLockMgr"; }

 protected:
  virtual void UnlockRegion(uint64_t address, uint32_t size);
  virtual bool LockRegion(uint64_t address, uint32_t size, int kind);
  virtual bool UpgradeRegion(uint32_t n);

  // Up to RetryMaximum attempts to lock size bytes at address (at start + a random offset
  // below spread - size + 1 when spread > size), pausing RetryInterval after each failure.
  // Returns the address locked through *locked; false when every attempt failed.
  bool LockWithRetries(uint64_t start, uint32_t spread, uint32_t size, int kind, uint64_t* locked);

  int file_handle_;                // lock file descriptor, not owned
  TLockCollection locks_;          // held ranges, oldest first
  uint32_t region_size_;           // bytes per object
  int retry_maximum_ = 10;         // attempts per request
  uint32_t retry_interval_ = 200;  // ms paused after a failed attempt
  uint64_t base_address_;          // start of object 0's region
  std::string write_lock_message_;
  std::string read_lock_message_;
  RandomSource& random_;  // not owned
};

// The lock manager on the operating system's byte-range locks (open-file-description locks
// of the lock file's descriptor; see platform/core/byte_range_lock.h). Releases everything
// it holds when destroyed.
class TWinLockMgr : public TBaseLockMgr {
 public:
  using TBaseLockMgr::TBaseLockMgr;
  ~TWinLockMgr() override;

  std::string ClassName() const override { return "TWinLockMgr"; }

 protected:
  void UnlockRegion(uint64_t address, uint32_t size) override;
  bool LockRegion(uint64_t address, uint32_t size, int kind) override;
  bool UpgradeRegion(uint32_t n) override;
};
