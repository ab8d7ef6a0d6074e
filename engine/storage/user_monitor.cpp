// User monitor: each connection's slot and presence byte in the lock file beside the
// database, and the lock file's life from the first opener to the last closer. It sits with
// the lock managers just above the engine errors; the disk manager owns one per connection.
//
// On this system a file can be unlinked while others still have it open, so two connections
// could end up registered in two different lock files (one deleted, one new) and stop seeing
// each other's locks. Creating, opening and deleting the lock file therefore all happen under
// the parent lock; after registering, the monitor checks, again under the parent lock, that
// the file it holds is still the one at the path (if not, it starts over), and the last closer
// deletes the file at the path only when it is the one that closer counted.
#include "engine/storage/user_monitor.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/byte_range_lock.h"
#include "platform/core/positioned_io.h"
#include "platform/core/string_list.h"
#include "platform/core/tick.h"

namespace {

const char kUserMonitorUnit[] = "qvoLockMgrUnit";
constexpr int64_t kSlotSize = 4096;
constexpr int64_t kMaxLockFileSize = 0x400000;
constexpr uint64_t kMonitorLockByte = 0;
constexpr uint64_t kParentLockByte = 8192;
constexpr int kOpenAttempts = 50;  // starts over when the lock file was replaced meanwhile

bool PathExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

}  // namespace

TDBUserMonitor::TDBUserMonitor(int parent_handle, std::string lock_file_name)
    : lock_file_name_(std::move(lock_file_name)),
      slot_buffer_(kSlotSize + 1, 0),
      parent_handle_(parent_handle) {}

TDBUserMonitor::~TDBUserMonitor() {
  try {
    Close();
  } catch (...) {
    Abandon();
  }
}

void TDBUserMonitor::SetLockRetries(int retries, uint32_t interval_ms) {
  lock_retries_ = retries;
  lock_retry_interval_ = interval_ms;
}

// ---- locks ----

void TDBUserMonitor::LockWithRetries(int fd, uint64_t offset, const char* context) {
  Assert(fd > 0, "File handle is not set", kUserMonitorUnit);
  if (TryLockBytes(fd, offset, 1)) return;
  for (int i = 0; i < lock_retries_; ++i) {
    SleepMilliseconds(lock_retry_interval_);
    if (TryLockBytes(fd, offset, 1)) return;
  }
  RaiseEngineError(10249, context, lock_failure_message_, this);
}

void TDBUserMonitor::InternalSetLock() {
  LockWithRetries(handle_, kMonitorLockByte, "TDBUserMonitor.InternalSetLock");
}

void TDBUserMonitor::ReleaseMonitorLock() {
  Assert(handle_ > 0, "File handle is not set", kUserMonitorUnit);
  UnlockBytes(handle_, kMonitorLockByte, 1);
}

void TDBUserMonitor::InternalSetParentLock() {
  if (parent_handle_ <= 0) return;
  LockWithRetries(parent_handle_, kParentLockByte, "TDBUserMonitor.InternalSetParentLock");
}

void TDBUserMonitor::ReleaseParentLock() {
  if (parent_handle_ > 0) UnlockBytes(parent_handle_, kParentLockByte, 1);
}

// ---- open ----

void TDBUserMonitor::Open(const std::string& user_name, const std::string& computer_name) {
  if (IsOpen()) Close();
  TStringList names;
  names.Add(computer_name);
  names.Add(user_name);
  entry_ = names.CommaText();
  for (int attempt = 1;; ++attempt) {
    presence_byte_ = 0;
    OpenLockFile();
    try {
      Register();
    } catch (...) {
      Abandon();
      throw;
    }
    bool same_file = false;
    try {
      same_file = StillAtPath();
    } catch (...) {
      Abandon();
      throw;
    }
    if (same_file) {
      MapSharedPage();
      return;
    }
    // The last user of that file deleted it meanwhile: register in the current one.
    Abandon();
    if (attempt >= kOpenAttempts)
      RaiseEngineError(10249, "TDBUserMonitor.Open", lock_failure_message_, this);
  }
}

void TDBUserMonitor::OpenLockFile() {
  InternalSetParentLock();
  int fd = -1;
  try {
    if (!PathExists(lock_file_name_)) CreateLockFile();
    fd = open(lock_file_name_.c_str(), O_RDWR | O_CLOEXEC);
  } catch (...) {
    ReleaseParentLock();
    throw;
  }
  ReleaseParentLock();
  Assert(fd > 0, "The lock file could not be opened", kUserMonitorUnit);
  handle_ = fd;
  if (LockFileSize() >= kMaxLockFileSize) {
    Abandon();
    RaiseEngineError(9486, "TDBUserMonitor.Open", "The lock file has grown too large", this);
  }
}

void TDBUserMonitor::CreateLockFile() {
  const int fd = open(lock_file_name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  Assert(fd >= 0, "Lock File could not be created", kUserMonitorUnit);
  const std::vector<char> zeros(kSlotSize, 0);
  const bool written = WriteFullyAt(fd, zeros.data(), zeros.size(), 0);
  close(fd);
  Assert(written, "Unable to complete lock file creation", kUserMonitorUnit);
}

void TDBUserMonitor::Register() {
  InternalSetLock();
  try {
    int64_t slot = FindOwnEntry();
    if (slot < 0) {
      slot = FindEmptySlot();
      if (slot >= 0)
        WriteEntryAt(slot);
      else
        slot = AppendEntry();
    }
    const uint64_t region = PresenceAddress(static_cast<uint64_t>(slot));
    for (uint64_t offset = 0; offset < kSlotSize; ++offset) {
      if (TryLockBytes(handle_, region + offset, 1)) {
        presence_byte_ = region + offset;
        break;
      }
    }
    // With every byte taken the connection runs uncounted; a closer may then clear the slot.
  } catch (...) {
    ReleaseMonitorLock();
    throw;
  }
  ReleaseMonitorLock();
}

bool TDBUserMonitor::StillAtPath() {
  InternalSetParentLock();
  const bool same = HeldFileIsAtPath();
  ReleaseParentLock();
  return same;
}

bool TDBUserMonitor::HeldFileIsAtPath() {
  struct stat held, current;
  return fstat(handle_, &held) == 0 && stat(lock_file_name_.c_str(), &current) == 0 &&
         held.st_dev == current.st_dev && held.st_ino == current.st_ino;
}

void TDBUserMonitor::MapSharedPage() {
  // A page beyond the file's end could not be read through the mapping.
  if (LockFileSize() < kSlotSize) return;
  void* page = mmap(nullptr, kSlotSize, PROT_READ | PROT_WRITE, MAP_SHARED, handle_, 0);
  if (page != MAP_FAILED) shared_page_ = page;
}

void TDBUserMonitor::Abandon() {
  if (shared_page_ != nullptr) munmap(shared_page_, kSlotSize);
  shared_page_ = nullptr;
  if (handle_ > 0) {
    if (presence_byte_ != 0) UnlockBytes(handle_, presence_byte_, 1);
    close(handle_);
  }
  handle_ = 0;
  presence_byte_ = 0;
}

// ---- slots ----

int64_t TDBUserMonitor::LockFileSize() {
  struct stat info;
  if (fstat(handle_, &info) != 0) return 0;
  return static_cast<int64_t>(info.st_size);
}

bool TDBUserMonitor::ReadSlotText(int64_t offset, std::string* text) {
  std::memset(slot_buffer_.data(), 0, slot_buffer_.size());
  if (ReadFullyAt(handle_, slot_buffer_.data(), kSlotSize, offset) == 0) return false;
  *text = std::string(slot_buffer_.data());  // up to the first zero byte
  return true;
}

int64_t TDBUserMonitor::FindOwnEntry() {
  std::string text;
  for (int64_t offset = kSlotSize; ReadSlotText(offset, &text); offset += kSlotSize)
    if (SameText(text, entry_)) return offset;
  return -1;
}

int64_t TDBUserMonitor::FindEmptySlot() {
  std::string text;
  for (int64_t offset = kSlotSize; ReadSlotText(offset, &text); offset += kSlotSize)
    if (text.empty()) return offset;
  return -1;
}

void TDBUserMonitor::FillSlotBuffer(const std::string& text) {
  std::memset(slot_buffer_.data(), 0, slot_buffer_.size());
  std::memcpy(slot_buffer_.data(), text.data(),
              std::min(text.size(), static_cast<size_t>(kSlotSize - 1)));
}

void TDBUserMonitor::WriteEntryAt(int64_t offset) {
  FillSlotBuffer(entry_);
  Assert(WriteFullyAt(handle_, slot_buffer_.data(), kSlotSize, offset), "Assertion failure", kUserMonitorUnit);
}

int64_t TDBUserMonitor::AppendEntry() {
  const int64_t size = LockFileSize();
  const int64_t offset = std::max(kSlotSize, (size + kSlotSize - 1) / kSlotSize * kSlotSize);
  // A slot that made the file reach the limit would lock every later opener out.
  if (offset + kSlotSize >= kMaxLockFileSize)
    RaiseEngineError(9486, "TDBUserMonitor.Open", "The lock file has grown too large", this);
  WriteEntryAt(offset);
  return offset;
}

void TDBUserMonitor::ClearSlot(int64_t offset) {
  FillSlotBuffer(std::string());
  Assert(WriteFullyAt(handle_, slot_buffer_.data(), kSlotSize, offset), "Assertion failure", kUserMonitorUnit);
}

void TDBUserMonitor::ClearOwnEntry() {
  const int64_t slot = FindOwnEntry();
  if (slot < 0) return;
  const uint64_t region = PresenceAddress(static_cast<uint64_t>(slot));
  if (TryLockBytes(handle_, region, kSlotSize)) {
    ClearSlot(slot);
    UnlockBytes(handle_, region, kSlotSize);
  }
}

int TDBUserMonitor::CountActiveSlots() {
  int count = 0;
  std::string text;
  for (int64_t offset = kSlotSize; ReadSlotText(offset, &text); offset += kSlotSize) {
    const uint64_t region = PresenceAddress(static_cast<uint64_t>(offset));
    if (!TryLockBytes(handle_, region, kSlotSize)) {
      ++count;
      continue;
    }
    if (!text.empty()) ClearSlot(offset);  // left behind by a connection that is gone
    UnlockBytes(handle_, region, kSlotSize);
  }
  return count;
}

// ---- close ----

void TDBUserMonitor::Close() {
  if (!IsOpen()) return;
  if (presence_byte_ != 0) {
    UnlockBytes(handle_, presence_byte_, 1);
    presence_byte_ = 0;
  }
  bool delete_file = false;
  try {
    InternalSetLock();
    try {
      ClearOwnEntry();
      if (CountActiveSlots() == 0) {
        InternalSetParentLock();
        // Between giving up the presence byte and taking the monitor lock, another closer
        // may have found this file unused and deleted it; the path may then name a newer
        // lock file that others are registered in.
        delete_file = HeldFileIsAtPath();
        if (!delete_file) ReleaseParentLock();
      }
    } catch (...) {
      ReleaseMonitorLock();
      throw;
    }
    ReleaseMonitorLock();
  } catch (...) {
    Abandon();  // the slot, if still there, is cleared by the next closer
    throw;
  }
  Abandon();
  if (delete_file) {
    unlink(lock_file_name_.c_str());
    ReleaseParentLock();
  }
}
