// Reads from a shared mapping of a file, with pread where the mapping cannot serve, and the
// bus-error guard that keeps a file shrinking under the mapping from stopping the program.
#include "platform/core/mapped_file.h"

#include <signal.h>
#include <sys/mman.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <mutex>

#include "platform/core/positioned_io.h"

namespace {

// The copy a thread is making from a mapping: where a fault inside it returns to.
struct TCopyGuard {
  const uint8_t* begin;
  const uint8_t* end;
  sigjmp_buf resume;
};

// This thread's running guarded copy, or null. Plain data, set up at thread start, so the
// signal handler may read it.
constinit thread_local TCopyGuard* t_copy = nullptr;

// The handler that was installed before ours; read by the handler only after it is set.
struct sigaction g_previous_bus_handler;

void OnBusError(int signal_number, siginfo_t* info, void* context) {
  TCopyGuard* copy = t_copy;
  const auto* at = static_cast<const uint8_t*>(info->si_addr);
  if (copy != nullptr && at >= copy->begin && at < copy->end) {
    t_copy = nullptr;
    siglongjmp(copy->resume, 1);
  }
  // Not ours: whatever was there before deals with it.
  const struct sigaction& previous = g_previous_bus_handler;
  if ((previous.sa_flags & SA_SIGINFO) != 0) {
    previous.sa_sigaction(signal_number, info, context);
  } else if (previous.sa_handler == SIG_DFL) {
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGBUS, &fallback, nullptr);
    raise(SIGBUS);  // one sent by another process; a fault meets the default on return
  } else if (previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal_number);
  }
}

void InstallBusHandler() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction ours = {};
    ours.sa_sigaction = OnBusError;
    // SA_NODEFER: the jump out of the handler leaves SIGBUS unblocked without restoring
    // the signal mask, which would cost a system call on every copy.
    ours.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&ours.sa_mask);
    sigaction(SIGBUS, &ours, &g_previous_bus_handler);
  });
}

// Copies count bytes from a mapping; false when the copy met a bus error (the file ended
// before the bytes), with what was copied undefined.
[[gnu::noinline]] bool GuardedCopy(void* buffer, const uint8_t* from, size_t count) {
  TCopyGuard copy;
  copy.begin = from;
  copy.end = from + count;
  if (sigsetjmp(copy.resume, 0) != 0) return false;
  t_copy = &copy;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(buffer, from, count);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t_copy = nullptr;
  return true;
}

}  // namespace

bool TMappedFile::Attach(int fd, int64_t known_size, size_t reserve) {
  Detach();
  fd_ = fd;
  InstallBusHandler();
  void* base = mmap(nullptr, reserve, PROT_READ, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) return false;
  base_ = static_cast<uint8_t*>(base);
  reserve_ = reserve;
  const size_t regions = (reserve + kRegionBytes - 1) / kRegionBytes;
  regions_ = std::make_unique<std::atomic<uint8_t>[]>(regions);
  for (size_t i = 0; i < regions; ++i) regions_[i] = kUnread;
  last_end_ = 0;
  admitted_regions_ = 0;
  mapped_reads_ = 0;
  bus_errors_ = 0;
  SetKnownSize(known_size);
  return true;
}

void TMappedFile::Detach() {
  if (base_ != nullptr) munmap(base_, reserve_);
  base_ = nullptr;
  regions_.reset();
  reserve_ = 0;
  known_size_ = 0;
  fd_ = -1;
}

void TMappedFile::SetKnownSize(int64_t size) {
  known_size_.store(std::clamp<int64_t>(size, 0, static_cast<int64_t>(reserve_)),
                    std::memory_order_relaxed);
}

void TMappedFile::NoteWrittenEnd(int64_t end) {
  end = std::min<int64_t>(end, static_cast<int64_t>(reserve_));
  int64_t known = known_size_.load(std::memory_order_relaxed);
  while (known < end && !known_size_.compare_exchange_weak(known, end, std::memory_order_relaxed)) {
  }
}

size_t TMappedFile::ReadAt(void* buffer, size_t count, int64_t offset) {
  if (base_ == nullptr || offset < 0) return ReadFullyAt(fd_, buffer, count, offset);
  const int64_t end = offset + static_cast<int64_t>(count);
  // Beyond what is known to be there: the file may have grown since.
  if (end > KnownSize()) SetKnownSize(FileSizeOf(fd_));
  if (end > KnownSize() || !Admitted(offset, count)) return ReadFullyAt(fd_, buffer, count, offset);
  if (!GuardedCopy(buffer, base_ + offset, count)) {
    // The file has shrunk since its size was known: pread sees its end as it is now.
    bus_errors_.fetch_add(1, std::memory_order_relaxed);
    SetKnownSize(FileSizeOf(fd_));
    return ReadFullyAt(fd_, buffer, count, offset);
  }
  mapped_reads_.fetch_add(1, std::memory_order_relaxed);
  return count;
}

bool TMappedFile::Admitted(int64_t offset, size_t count) {
  if (count == 0) return true;
  const int64_t end = offset + static_cast<int64_t>(count);
  const int64_t before = last_end_.exchange(end, std::memory_order_relaxed);
  // A read that goes on forward in the region of the read before, or a little back, walks
  // on; any other read of a region read before returns to it.
  const bool jumped_back = offset + kWalkBack < before;
  const size_t region_before = before > 0 ? static_cast<size_t>(before - 1) / kRegionBytes : 0;
  const size_t first = static_cast<size_t>(offset) / kRegionBytes;
  const size_t last = static_cast<size_t>(end - 1) / kRegionBytes;
  bool admitted = true;
  for (size_t region = first; region <= last; ++region) {
    uint8_t state = regions_[region].load(std::memory_order_relaxed);
    if (state == kAdmitted) continue;
    const bool returned = state != kUnread && (jumped_back || region != region_before);
    if (returned && state >= kReadOnce + kReturnsToAdmit - 1) {
      // Taken from the budget first, so that threads admitting at once never exceed it.
      const bool within =
          admitted_regions_.fetch_add(1, std::memory_order_relaxed) < budget_regions_;
      if (within &&
          regions_[region].compare_exchange_strong(state, kAdmitted, std::memory_order_relaxed))
        continue;
      admitted_regions_.fetch_sub(1, std::memory_order_relaxed);
      admitted = admitted && state == kAdmitted;  // another thread may have been first
      continue;
    }
    if (state == kUnread || returned)
      regions_[region].compare_exchange_strong(state, state + 1, std::memory_order_relaxed);
    admitted = false;
  }
  return admitted;
}
