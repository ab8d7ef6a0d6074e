// Reads from a shared mapping of a file, with pread where the mapping cannot serve, and the
// bus-error guard that keeps a file shrinking under the mapping from stopping the program.
#include "platform/core/mapped_file.h"

#include <fcntl.h>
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
  // No read-around at a fault (see the header); a system without the advice reads around.
  madvise(base, reserve, MADV_RANDOM);
  base_ = static_cast<uint8_t*>(base);
  reserve_ = reserve;
  const size_t regions = (reserve + kRegionBytes - 1) / kRegionBytes;
  regions_ = std::make_unique<std::atomic<uint64_t>[]>(regions);
  region_ticks_ = std::make_unique<std::atomic<uint32_t>[]>(regions);
  pages_read_ = std::make_unique<std::atomic<uint64_t>[]>(regions * 2 * kPageWordsPerRegion);
  for (size_t i = 0; i < regions * 2 * kPageWordsPerRegion; ++i) pages_read_[i] = 0;
  for (size_t i = 0; i < regions; ++i) {
    regions_[i] = 0;
    region_ticks_[i] = 0;
  }
  reads_ = 0;
  admitted_regions_ = 0;
  mapped_reads_ = 0;
  bus_errors_ = 0;
  SetKnownSize(known_size);
  return true;
}

void TMappedFile::Detach() {
  if (base_ != nullptr) munmap(base_, reserve_);
  process_regions_.fetch_sub(admitted_regions_.exchange(0, std::memory_order_relaxed),
                             std::memory_order_relaxed);
  base_ = nullptr;
  regions_.reset();
  region_ticks_.reset();
  pages_read_.reset();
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

size_t TMappedFile::ReadAt(void* buffer, size_t count, int64_t offset, TReadKind kind) {
  return ReadMapped(buffer, count, offset, kind) ? count : ReadFullyAt(fd_, buffer, count, offset);
}

bool TMappedFile::ReadMapped(void* buffer, size_t count, int64_t offset, TReadKind kind) {
  if (base_ == nullptr || offset < 0) return false;
  const int64_t end = offset + static_cast<int64_t>(count);
  // Beyond what is known to be there: the file may have grown since.
  if (end > KnownSize()) SetKnownSize(FileSizeOf(fd_));
  if (end > KnownSize() || !Admitted(offset, count, kind)) return false;
  if (!GuardedCopy(buffer, base_ + offset, count)) {
    // The file has shrunk since its size was known: pread sees its end as it is now.
    bus_errors_.fetch_add(1, std::memory_order_relaxed);
    SetKnownSize(FileSizeOf(fd_));
    return false;
  }
  mapped_reads_.fetch_add(1, std::memory_order_relaxed);
  return true;
}

bool TMappedFile::WillRead(int64_t offset, size_t count) const {
  if (fd_ < 0 || offset < 0 || count == 0) return false;
  return posix_fadvise(fd_, offset, static_cast<off_t>(count), POSIX_FADV_WILLNEED) == 0;
}

bool TMappedFile::Serves(int64_t offset, size_t count) const {
  if (base_ == nullptr || offset < 0 || count == 0 ||
      offset + static_cast<int64_t>(count) > KnownSize())
    return false;
  const auto begin = static_cast<size_t>(offset);
  for (size_t region = begin / kRegionBytes; region <= (begin + count - 1) / kRegionBytes;
       ++region)
    if (regions_[region].load(std::memory_order_relaxed) != kAdmitted) return false;
  return true;
}

struct TMappedFile::TRegionReads {
  bool read = false;
  uint32_t last = 0;      // page
  uint32_t points = 0;
  uint32_t streams[kStreams] = {};  // the last page of each, the one read last first

  static constexpr int kPageBits = 9;
  static constexpr int kPointBits = 6;
  static_assert(kPagesPerRegion == 1u << kPageBits);
  static_assert(1 + kPageBits * (1 + kStreams) + kPointBits < 64, "kAdmitted stays apart");

  static TRegionReads Unpack(uint64_t word) {
    TRegionReads reads;
    reads.read = (word & 1) != 0;
    word >>= 1;
    reads.last = Take(word, kPageBits);
    reads.points = Take(word, kPointBits);
    for (uint32_t& stream : reads.streams) stream = Take(word, kPageBits);
    return reads;
  }
  uint64_t Pack() const {
    uint64_t word = 0;
    int at = 0;
    auto put = [&](uint64_t value, int bits) {
      word |= value << at;
      at += bits;
    };
    put(read ? 1 : 0, 1);
    put(last, kPageBits);
    put(points, kPointBits);
    for (uint32_t stream : streams) put(stream, kPageBits);
    return word;
  }

 private:
  static uint32_t Take(uint64_t& word, int bits) {
    const auto value = static_cast<uint32_t>(word & ((uint64_t{1} << bits) - 1));
    word >>= bits;
    return value;
  }
};

bool TMappedFile::Admitted(int64_t offset, size_t count, TReadKind kind) {
  if (count == 0) return true;
  const uint32_t tick = reads_.fetch_add(1, std::memory_order_relaxed) + 1;
  const auto begin = static_cast<size_t>(offset);
  const size_t end = begin + count;
  bool admitted = true;
  for (size_t region = begin / kRegionBytes; region <= (end - 1) / kRegionBytes; ++region) {
    // What is admitted stays so: its reads need no notes.
    if (regions_[region].load(std::memory_order_relaxed) == kAdmitted) continue;
    const size_t start = region * kRegionBytes;
    const auto first = static_cast<uint32_t>((std::max(begin, start) - start) / kPageBytes);
    const auto last =
        static_cast<uint32_t>((std::min(end, start + kRegionBytes) - 1 - start) / kPageBytes);
    // Every region not admitted is noted.
    admitted = NoteRead(region, first, last, tick, kind) && admitted;
  }
  return admitted;
}

bool TMappedFile::NotePagesRead(size_t region, uint32_t first, uint32_t last) {
  // Two bits a page: read once, read twice.
  std::atomic<uint64_t>* once = pages_read_.get() + region * 2 * kPageWordsPerRegion;
  std::atomic<uint64_t>* twice = once + kPageWordsPerRegion;
  bool again = false;
  for (uint32_t page = first; page <= last;) {
    const uint32_t word = page / 64;
    const uint32_t to = std::min(last, word * 64 + 63);
    const uint32_t width = to - page + 1;
    const uint64_t bits = (width == 64 ? ~uint64_t{0} : ((uint64_t{1} << width) - 1)) << (page % 64);
    // Only a page not marked yet costs a write of a shared word.
    const uint64_t had_once = once[word].load(std::memory_order_relaxed);
    const uint64_t had_twice = twice[word].load(std::memory_order_relaxed);
    if ((had_twice & bits) != 0) again = true;
    if ((had_once & bits) != bits) once[word].fetch_or(bits, std::memory_order_relaxed);
    if ((had_once & ~had_twice & bits) != 0)
      twice[word].fetch_or(had_once & bits, std::memory_order_relaxed);
    page = to + 1;
  }
  return again;
}

bool TMappedFile::NoteRead(size_t region, uint32_t first, uint32_t last, uint32_t tick,
                           TReadKind kind) {
  std::atomic<uint64_t>& word = regions_[region];
  const uint32_t tick_before = region_ticks_[region].exchange(tick, std::memory_order_relaxed);
  const bool long_ago = static_cast<int32_t>(tick - tick_before) > static_cast<int32_t>(kLongAgo);
  const bool read_twice_before = NotePagesRead(region, first, last);
  uint64_t packed = word.load(std::memory_order_relaxed);
  for (;;) {
    if (packed == kAdmitted) return true;
    TRegionReads reads = TRegionReads::Unpack(packed);
    uint32_t points = 0;
    if (!reads.read) {
      reads.read = true;
      std::fill(std::begin(reads.streams), std::end(reads.streams), last);
    } else {
      // The stream this read goes on with moves to the front; else it starts one in place of
      // the stream read longest ago.
      int stream = 0;
      while (stream < kStreams && !(first + kStreamBack >= reads.streams[stream] &&
                                    first <= reads.streams[stream] + kStreamAhead))
        ++stream;
      const bool goes_on = stream < kStreams;
      const uint32_t stream_end = goes_on ? std::max(reads.streams[stream], last) : last;
      for (int i = goes_on ? stream : kStreams - 1; i > 0; --i)
        reads.streams[i] = reads.streams[i - 1];
      reads.streams[0] = stream_end;
      if (first != reads.last) {
        if (read_twice_before) points = long_ago ? 2 : goes_on ? 0 : 1;
      } else if (kind == TReadKind::Header && static_cast<int32_t>(tick - tick_before) > 1) {
        points = 1;
      }
      reads.points = std::min<uint32_t>(reads.points + points, (1u << TRegionReads::kPointBits) - 1);
    }
    reads.last = last;
    if (points > 0 && reads.points >= static_cast<uint32_t>(kReturnsToAdmit)) {
      // Taken from the budgets first, so that threads admitting at once never exceed them.
      const bool file_within =
          admitted_regions_.fetch_add(1, std::memory_order_relaxed) < budget_regions_;
      const bool within = file_within && process_regions_.fetch_add(1, std::memory_order_relaxed) <
                                             process_budget_regions_.load(std::memory_order_relaxed);
      if (within && word.compare_exchange_weak(packed, kAdmitted, std::memory_order_relaxed))
        return true;
      admitted_regions_.fetch_sub(1, std::memory_order_relaxed);
      if (file_within) process_regions_.fetch_sub(1, std::memory_order_relaxed);
      if (within) continue;  // another thread noted a read meanwhile: look again
    }
    if (word.compare_exchange_weak(packed, reads.Pack(), std::memory_order_relaxed)) return false;
  }
}
