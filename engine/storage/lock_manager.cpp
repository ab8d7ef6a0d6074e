// Lock managers: the engine's table, record and transaction locks as byte ranges of the lock
// file. They sit beside the user monitor, above the engine errors and below the disk manager,
// which owns one manager of each kind per connection. Requests never block in the system:
// each attempt either gets its bytes or fails at once, and the manager pauses and retries.
#include "engine/storage/lock_manager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/core/byte_range_lock.h"

namespace {

// Keeps a list of held byte ranges per manager and turns read, write and upgrade requests into
// attempts on those ranges. Public calls first look in the list, then go through LockWithRetries,
// which does the waiting, queueing and pausing and reaches the system only through virtual region
// and queue operations. A range is recorded after it has been locked, and its record is dropped
// before it is unlocked. The managers of a connection affect each other through the group, since a
// lock held in one makes requests in the others stop giving way to the queue.
const char kLockManagerUnit[] = "qvoLockMgrUnit";

// Pauses between attempts: the first, and the longest an unqueued request makes.
constexpr uint64_t kFirstPauseMicros = 50;
constexpr uint64_t kLongestPauseMicros = 1000;
// A queued request, first in line, looks again this often.
constexpr uint64_t kQueuedPauseMicros = 100;
// A request queues after waiting this long (or a quarter of its budget, when that is less).
constexpr uint64_t kQueueAfterMicros = 5000;

}  // namespace

// ---- TLockGroup and TLockClock ----

bool TLockGroup::AnyHeld() const {
  // An empty group yields false, so its connection counts as holding nothing and gives way to
  // queued requests.
  return std::any_of(managers_.begin(), managers_.end(),
                     [](const TBaseLockMgr* manager) { return manager->Locks().Count() > 0; });
}

TLockClock TLockClock::System() {
  TLockClock clock;
  // A steady clock cannot run backwards, so the unsigned subtraction that gives the time waited
  // cannot wrap, and setting the system time does not change a wait.
  clock.NowMicros = [] {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
  };
  clock.Pause = [](uint64_t micros) {
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
  };
  return clock;
}

// ---- TLockCollection ----

void TLockCollection::AddLock(uint32_t object_number, uint64_t address, int kind, uint32_t size) {
  items_.push_back(TLockItem{size, kind, address, object_number});
}

int TLockCollection::FindLock(uint32_t object_number, int kind) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].ObjectNumber == object_number && (kind == kLockNone || items_[i].Kind == kind))
      return static_cast<int>(i);
  return -1;
}

int TLockCollection::GetLockKind(uint32_t object_number) const {
  const int index = FindLock(object_number, kLockNone);
  return index < 0 ? kLockNone : items_[static_cast<size_t>(index)].Kind;
}

void TLockCollection::Delete(int index) {
  Assert(index >= 0 && index < Count(), "Lock list index out of range", kLockManagerUnit);
  items_.erase(items_.begin() + index);
}

// ---- TBaseLockMgr ----

TBaseLockMgr::TBaseLockMgr(int file_handle, uint32_t region_size, uint64_t base_address,
                           RandomSource& random)
    : file_handle_(file_handle),
      region_size_(region_size),
      base_address_(base_address),
      random_(random) {
  Assert(region_size != 0, "Lock region size is 0", kLockManagerUnit);
  Assert(file_handle > 0, "File handle is not set", kLockManagerUnit);
}

uint64_t TBaseLockMgr::LockAddress(uint32_t n) const {
  if (region_size_ <= 1) return base_address_ + n;
  // Widening n first keeps the product in 64 bits: object 0x80000 with regions of 0x2000 bytes
  // lies 2^32 bytes past the base, which would wrap to 0 in 32 bits.
  return base_address_ + uint64_t{n} * region_size_;
}

void TBaseLockMgr::UnlockRegion(uint64_t, uint32_t) {}
bool TBaseLockMgr::LockRegion(uint64_t, uint32_t, int) { return false; }
bool TBaseLockMgr::UpgradeRegion(uint32_t) { return false; }
bool TBaseLockMgr::JoinQueue(uint64_t) { return false; }
void TBaseLockMgr::LeaveQueue(uint64_t) {}
bool TBaseLockMgr::OthersQueued(uint64_t) { return false; }

bool TBaseLockMgr::Enqueue(uint64_t address) {
  if (queue_count_ == nullptr) return JoinQueue(address);
  std::atomic_ref<uint32_t> count(*queue_count_);
  // The count rises before the byte is taken; otherwise another request could read zero and skip a
  // byte that is already held. Dequeue goes the opposite way for the same reason.
  count.fetch_add(1);
  if (JoinQueue(address)) return true;
  count.fetch_sub(1);
  return false;
}

void TBaseLockMgr::Dequeue(uint64_t address) {
  LeaveQueue(address);
  if (queue_count_ != nullptr) std::atomic_ref<uint32_t>(*queue_count_).fetch_sub(1);
}

bool TBaseLockMgr::AnyoneElseQueued(uint64_t address) {
  // The count covers all objects that share it, so a nonzero value only means that this object's
  // byte is worth a look.
  if (queue_count_ != nullptr && std::atomic_ref<uint32_t>(*queue_count_).load() == 0)
    return false;
  return OthersQueued(address);
}

bool TBaseLockMgr::LockWithRetries(uint32_t n, uint64_t start, uint32_t spread, uint32_t size,
                                   int kind, uint64_t* locked) {
  // The callers turn this false into error 10249, just as they do for a spent budget.
  if (retry_maximum_ <= 0) return false;
  // The defaults give 10 x 200 x 1000 = 2,000,000 us, so queueing starts after 5000 us; 5 retries
  // of 1 ms give 5000 us and queueing after 1250. An interval of 0 leaves a budget of 0 and
  // exactly one attempt.
  const uint64_t budget = uint64_t{static_cast<uint32_t>(retry_maximum_)} * retry_interval_ * 1000;
  const uint64_t queue = QueueAddress(n);
  // A connection holding no lock can wait behind others without closing a circle of waits.
  // One that holds locks keeps others waiting on it: it queues at its first failed attempt.
  const bool polite = group_ ? !group_->AnyHeld() : locks_.Count() == 0;
  const uint64_t queue_after = polite ? std::min(kQueueAfterMicros, budget / 4) : 0;
  const uint64_t begin = clock_.NowMicros();
  uint64_t pause = std::min<uint64_t>(kFirstPauseMicros, std::max<uint64_t>(budget, 1));
  bool queued = false;
  for (;;) {
    const uint64_t waited = clock_.NowMicros() - begin;
    // Giving way ends at half the budget even if joining the queue keeps failing, so the request
    // still gets attempts of its own.
    const bool behind_queue = polite && !queued && waited < budget / 2 && AnyoneElseQueued(queue);
    if (!behind_queue) {
      uint64_t address = start;
      // Each attempt draws a new offset, so a reader that hit another reader's byte will probably
      // miss it next time. One byte in a region of 8192 can land at offsets 0 to 8191.
      if (spread > size) address += random_.Below(spread - size + 1);
      if (LockRegion(address, size, kind)) {
        if (queued) Dequeue(queue);
        *locked = address;
        return true;
      }
    }
    // The test comes after the attempt, and the pause below is cut to the time left, so a last
    // attempt is made when the budget runs out.
    if (waited >= budget) break;
    if (!queued && waited >= queue_after) queued = Enqueue(queue);
    clock_.Pause(std::min(queued ? kQueuedPauseMicros : pause, budget - waited));
    // Unqueued pauses run 50, 100, 200, 400, 800 and then 1000 us, or stop growing at a shorter
    // retry interval.
    pause = std::min({pause * 2, kLongestPauseMicros, uint64_t{retry_interval_} * 1000});
  }
  if (queued) Dequeue(queue);
  return false;
}

bool TBaseLockMgr::SetReadLock(uint32_t n, uint32_t size) {
  if (locks_.FindLock(n, kLockNone) >= 0) return true;
  if (file_handle_ <= 0) RaiseEngineError(8449, "TQvoFile.ReadLockQvoFile", "", this);
  if (size == 0) size = 1;
  Assert(size <= region_size_, "Lock Request size is out of range", kLockManagerUnit);
  uint64_t address = 0;
  if (!LockWithRetries(n, LockAddress(n), region_size_, size, kLockRead, &address))
    RaiseEngineError(10249, "TBaseLockMgr.SetReadLock", read_lock_message_, this);
  locks_.AddLock(n, address, kLockRead, size);
  return true;
}

int TBaseLockMgr::SetWriteLock(uint32_t n, uint32_t size) {
  if (file_handle_ <= 0)
    RaiseEngineError(8450, "TQvoFile.SetWriteLock", "File handle is invalid", this);
  Assert(size <= region_size_, "Lock size is greater than lock region", kLockManagerUnit);
  // After an upgrade the oldest record is still the read lock, so this looks for a write record by
  // kind rather than asking GetLockKind.
  if (locks_.FindLock(n, kLockWrite) >= 0) return kLockWrite;
  if (locks_.FindLock(n, kLockRead) >= 0) {
    UpgradeReadLockToWriteLock(n, size);
    return kLockWrite;
  }
  if (size == 0) size = region_size_;
  uint64_t address = 0;
  if (!LockWithRetries(n, LockAddress(n), size, size, kLockWrite, &address))
    RaiseEngineError(10249, "TBaseLockMgr.SetWriteLock", write_lock_message_, this);
  locks_.AddLock(n, address, kLockWrite, size);
  return kLockWrite;
}

void TBaseLockMgr::UpgradeReadLockToWriteLock(uint32_t n, uint32_t) {
  if (!UpgradeRegion(n))
    RaiseEngineError(10249, "TBaseLockMgr.UpgradeReadLockToWriteLock", write_lock_message_, this);
}

void TBaseLockMgr::Release(uint32_t n) {
  // Walking backwards keeps the indexes still to be visited valid when a record is deleted. The
  // item is copied because Delete destroys the original.
  for (int i = locks_.Count() - 1; i >= 0; --i) {
    const TLockItem item = locks_.Items(i);
    if (item.ObjectNumber != n) continue;
    locks_.Delete(i);
    UnlockRegion(item.Address, item.Size);
  }
}

void TBaseLockMgr::ReleaseAll() {
  // Forget the records first, so that a failing unlock cannot leave stale entries behind.
  TLockCollection held = locks_;
  locks_.Clear();
  for (int i = held.Count() - 1; i >= 0; --i)
    UnlockRegion(held.Items(i).Address, held.Items(i).Size);
}

void TBaseLockMgr::RelockAllForWrite() {
  // Works on a copy because SetWriteLock appends records to the list during an upgrade. Locks
  // taken on 7, 2, 5, 0 are widened as 0, 2, 5, 7; further records of an object already upgraded
  // return at once.
  std::vector<TLockItem> held;
  for (int i = 0; i < locks_.Count(); ++i) held.push_back(locks_.Items(i));
  std::stable_sort(held.begin(), held.end(), [](const TLockItem& a, const TLockItem& b) {
    return a.ObjectNumber < b.ObjectNumber;
  });
  for (const TLockItem& item : held) SetWriteLock(item.ObjectNumber, item.Size);
}

// ---- TWinLockMgr ----

TWinLockMgr::~TWinLockMgr() {
  try {
    // This must run here and not in the base destructor, where the virtual UnlockRegion would
    // already be the empty base version. An exception leaving a destructor would end the program.
    ReleaseAll();
  } catch (...) {
    // The system drops the description's locks when the lock file closes.
  }
}

void TWinLockMgr::UnlockRegion(uint64_t address, uint32_t size) {
  if (file_handle_ <= 0)
    RaiseEngineError(8450, "TQvoFile.UnlockQvoFile", "File handle is invalid", this);
  UnlockBytes(file_handle_, address, size);
}

bool TWinLockMgr::LockRegion(uint64_t address, uint32_t size, int) {
  // Readers and writers both hold their bytes exclusively: readers spread over the region.
  return TryLockBytes(file_handle_, address, size, TByteLockKind::Exclusive);
}

// Locks what lies before and after the read range, which stays held throughout. With a region of
// 0x2000 and the read byte at offset 0x10, that is 0x10 bytes below and 0x1FEF above. Each part
// has its own wait budget, so an upgrade can take two. Two readers upgrading the same object block
// each other until one gives up.
bool TWinLockMgr::UpgradeRegion(uint32_t n) {
  const int index = locks_.FindLock(n, kLockRead);
  Assert(index >= 0, "No existing read lock can not be found", kLockManagerUnit);
  const TLockItem read = locks_.Items(index);
  const uint64_t start = LockAddress(n);
  const uint64_t end = start + region_size_;
  uint64_t locked = 0;
  bool below_taken = false;
  if (read.Address > start) {
    const auto below = static_cast<uint32_t>(read.Address - start);
    if (!LockWithRetries(n, start, below, below, kLockWrite, &locked)) return false;
    locks_.AddLock(n, start, kLockWrite, below);
    below_taken = true;
  }
  const uint64_t above_start = read.Address + read.Size;
  // A read lock that fills its region, as in regions of one byte, needs neither part, so the
  // upgrade succeeds without adding a record.
  if (above_start < end) {
    const auto above = static_cast<uint32_t>(end - above_start);
    if (!LockWithRetries(n, above_start, above, above, kLockWrite, &locked)) {
      if (below_taken) {
        // The last record is the part below, since LockWithRetries does not touch the list.
        // Undoing it leaves just the read lock, as before the call.
        locks_.Delete(locks_.Count() - 1);
        UnlockRegion(start, static_cast<uint32_t>(read.Address - start));
      }
      return false;
    }
    locks_.AddLock(n, above_start, kLockWrite, above);
  }
  return true;
}

bool TWinLockMgr::JoinQueue(uint64_t address) {
  // Shared, so that several waiting connections can hold the same queue byte at once.
  return TryLockBytes(file_handle_, address, 1, TByteLockKind::Shared);
}

void TWinLockMgr::LeaveQueue(uint64_t address) { UnlockBytes(file_handle_, address, 1); }

bool TWinLockMgr::OthersQueued(uint64_t address) {
  return OthersLockBytes(file_handle_, address, 1);
}
