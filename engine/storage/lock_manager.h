// Byte-range lock managers: table, record and transaction locks of one database connection,
// taken as byte ranges of the lock file beside the database (see user_monitor.h for its
// layout). Each manager owns a block of the lock space: object n occupies the region
// [base + n x region size, + region size). A reader holds one byte of the region, chosen at
// random, so that several readers fit; a writer holds the whole region. The disk manager
// creates three managers per connection and decides which lock to take when.
//
// Waiting. A request that finds its bytes taken tries again and again until its wait budget,
// retry maximum x retry interval, is spent, and then fails with engine error 10249. Between
// attempts it pauses briefly (from 50 us, doubling, at most 1 ms and never longer than the
// retry interval), so a lock that is given back is taken up at once rather than after a
// whole retry interval. So that a program that takes and gives back one lock again and
// again cannot keep the others out for their whole budget, a request that has waited 5 ms
// (or a quarter of its budget, when that is less; at once when its connection holds locks,
// which others may be waiting for) queues: it holds the object's queue byte, kQueueBase +
// the object's first lock address, shared, and looks again every 100 us. A request from a
// connection that holds no lock at all does not try for an object whose queue byte another
// connection holds until it has queued itself (at most for half its budget), so the
// requests that have waited longest get the object when it is next free. A connection
// holding locks never waits behind the queue, so queueing closes no circle of waits.
//
// Looking at a queue byte costs a system call, and nobody is queued almost always. So the
// connections of a database also count their queued requests in memory they share (the
// user monitor's, user_monitor.h): a request joins the count before it takes the queue byte
// and leaves it after giving the byte back, and a request that reads a count of none does
// not look at the byte. A program that dies queued leaves the count too high, which only
// makes the others look at the bytes again, as without a count.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/engine_errors.h"
#include "platform/core/random.h"

// Kinds of a held lock, as the disk manager reports them.
inline constexpr int kLockNone = 0;
inline constexpr int kLockRead = 1;
inline constexpr int kLockWrite = 4;

// Start of the queue bytes in the lock space, far beyond every lock region.
inline constexpr uint64_t kQueueBase = uint64_t{1} << 36;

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

class TBaseLockMgr;

// The lock managers of one connection: whether the connection holds any lock decides
// whether a request waits behind other connections' queued requests.
class TLockGroup {
 public:
  // Not owned; must outlive the group's use.
  void Add(const TBaseLockMgr* manager) { managers_.push_back(manager); }
  bool AnyHeld() const;

 private:
  std::vector<const TBaseLockMgr*> managers_;
};

// Time as the lock waits see it: a monotonic clock in microseconds and a pause. Tests
// replace both.
struct TLockClock {
  std::function<uint64_t()> NowMicros;
  std::function<void(uint64_t micros)> Pause;
  static TLockClock System();
};

// The lock manager without an operating-system binding: its region and queue operations do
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

  // Retries per request (10) and the interval between them in ms (200): together the
  // longest a request waits. No retries: a request fails without an attempt.
  void SetRetryMaximum(int retries) { retry_maximum_ = retries; }
  void SetRetryInterval(uint32_t milliseconds) { retry_interval_ = milliseconds; }
  // The managers of the connection (not owned); without a group only this manager's locks
  // count as the connection's.
  void SetGroup(const TLockGroup* group) { group_ = group; }
  void SetClock(TLockClock clock) { clock_ = std::move(clock); }
  // The count of queued requests every connection of the database shares (see the file
  // comment; not owned, it must outlive the manager's use); null: none, and every polite
  // request looks at the queue byte.
  void SetQueueCount(uint32_t* count) { queue_count_ = count; }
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
  // Makes every held object write-locked over its whole region (upgrading read locks), in
  // ascending object numbers: the order in which SQL statements take the read locks of their
  // tables, so that a commit and a statement never wait for each other in a circle.
  void RelockAllForWrite();
  // Kind of the oldest range held for n (an upgraded object reports kLockRead); 0 when none.
  int GetLockKind(uint32_t n) const { return locks_.GetLockKind(n); }
  // First byte of n's region.
  uint64_t LockAddress(uint32_t n) const;
  // n's queue byte.
  uint64_t QueueAddress(uint32_t n) const { return kQueueBase + LockAddress(n); }
  uint32_t RegionSize() const { return region_size_; }
  const TLockCollection& Locks() const { return locks_; }

  std::string ClassName() const override { return "TBaseLockMgr"; }

 protected:
  virtual void UnlockRegion(uint64_t address, uint32_t size);
  virtual bool LockRegion(uint64_t address, uint32_t size, int kind);
  virtual bool UpgradeRegion(uint32_t n);
  // The queue byte at address: join (shared), leave, and whether another connection is in.
  virtual bool JoinQueue(uint64_t address);
  virtual void LeaveQueue(uint64_t address);
  virtual bool OthersQueued(uint64_t address);

  // Attempts to lock size bytes of object n at address (at start + a random offset below
  // spread - size + 1 when spread > size) until the wait budget is spent, queueing as the
  // file comment says. Returns the address locked through *locked; false when every attempt
  // failed.
  bool LockWithRetries(uint32_t n, uint64_t start, uint32_t spread, uint32_t size, int kind,
                       uint64_t* locked);
  // Joins and leaves object n's queue (queue byte address), counted when there is a count;
  // whether a connection other than this one is queued there.
  bool Enqueue(uint64_t address);
  void Dequeue(uint64_t address);
  bool AnyoneElseQueued(uint64_t address);

  int file_handle_;                // lock file descriptor, not owned
  TLockCollection locks_;          // held ranges, oldest first
  uint32_t region_size_;           // bytes per object
  int retry_maximum_ = 10;         // attempts per request
  uint32_t retry_interval_ = 200;  // ms paused after a failed attempt
  uint64_t base_address_;          // start of object 0's region
  std::string write_lock_message_;
  std::string read_lock_message_;
  RandomSource& random_;  // not owned
  const TLockGroup* group_ = nullptr;  // not owned; null: this manager alone
  uint32_t* queue_count_ = nullptr;    // not owned, shared with other programs; null: none
  TLockClock clock_ = TLockClock::System();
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
  bool JoinQueue(uint64_t address) override;
  void LeaveQueue(uint64_t address) override;
  bool OthersQueued(uint64_t address) override;
};
