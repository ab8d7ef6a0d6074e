// TMappedFile: positioned reads of an open file served from a read-only shared mapping of
// it, so that a read is a memory copy instead of a system call. Reads that the mapping
// cannot serve go to pread, with the same results as ReadFullyAt (positioned_io.h).
//
// The mapping reserves address space for the largest file it serves and is never moved
// while attached, so a reading thread never loses it under its copy. The file's size is
// known from the owner (SetKnownSize after a look at the file, NoteWrittenEnd after its own
// writes): a read that lies within the known size is copied from the mapping; one that
// reaches beyond it looks at the file's size first and, when the file has grown (this or
// another program appended), is copied from the mapping too, else read with pread, which
// reports the short read at the end.
//
// A file may shrink under the mapping (a journal played back, another program truncating
// it). Touching a mapped page that lies wholly beyond the new end raises SIGBUS: a handler,
// installed once and chained to the one installed before, turns such a fault inside a copy
// of this thread into a return from the copy; the read is then done again with pread, which
// sees the file as it now is, and the known size is brought down to the new size. The rest
// of the last page beyond a new end reads as zeros (the system's rule for mappings) until
// the owner's next look at the size: the owner looks at the size wherever it must see
// another program's truncation.
//
// Pages of the mapping that reads touch count in the process's resident memory. The system
// maps in at least the page touched and at most the 2 MB region around it (a large folio of
// its page cache), so the mapping admits whole regions, up to a budget; reads of any other
// region use pread. A region is admitted when reads have come back to it kReturnsToAdmit
// times, from another region or from further on in it: a walk through the file, which reads
// on forward (in a stream or two), gains nothing from the mapping and leaves it alone. Letting
// mapped pages go and faulting them in again costs more than pread, so admitted regions stay until
// the file is closed. The mapping never holds more than the budget, whatever the file's size.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class TMappedFile {
 public:
  // Address space reserved by default: the largest database file.
  static constexpr size_t kDefaultReserve = size_t{1} << 31;
  // The most of the mapping that reads may make resident, by default.
  static constexpr size_t kDefaultResidentBudget = size_t{20} << 20;
  // Returns of reads to a region after which it is admitted.
  static constexpr int kReturnsToAdmit = 8;

  TMappedFile() = default;
  ~TMappedFile() { Detach(); }
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  // Maps fd (open for reading) over reserve bytes from its start; known_size is the file's
  // size now. False when the file cannot be mapped: reads then all use pread. The
  // descriptor stays the caller's and must stay open while attached.
  bool Attach(int fd, int64_t known_size, size_t reserve = kDefaultReserve);
  // Unmaps. REQUIRES: no read runs.
  void Detach();
  bool Mapped() const { return base_ != nullptr; }

  // Reads up to count bytes at offset of the attached file (mapped or not); returns how many
  // were read: fewer only at the end of the file or on an error (errno).
  size_t ReadAt(void* buffer, size_t count, int64_t offset);

  // The file's size as just looked at: reads below it are served from the mapping.
  void SetKnownSize(int64_t size);
  // The file is at least end bytes long (this program has just written up to there).
  void NoteWrittenEnd(int64_t end);
  int64_t KnownSize() const { return known_size_.load(std::memory_order_relaxed); }

  // The most of the mapping that reads may make resident, in whole regions of 2 MB; regions
  // admitted before stay. REQUIRES: set before reading, or by the only thread reading.
  void SetResidentBudget(size_t bytes) { budget_regions_ = bytes / kRegionBytes; }

  // Statistics since attaching: reads copied from the mapping, and faults met in a copy.
  uint64_t MappedReads() const { return mapped_reads_.load(std::memory_order_relaxed); }
  uint64_t BusErrors() const { return bus_errors_.load(std::memory_order_relaxed); }

 private:
  // The most the system maps in on one fault: a region of this size, at this alignment.
  static constexpr size_t kRegionBytes = size_t{2} << 20;
  // A read that starts at most this far before the end of the read before it walks on.
  static constexpr int64_t kWalkBack = 32 * 1024;

  // Whether the regions of [offset, offset + count) are admitted to the mapping; notes them
  // as read, and admits those that reads come back to while the budget lasts.
  bool Admitted(int64_t offset, size_t count);
  // States of a region: unread, read and returned to (state - kReadOnce) times since,
  // admitted.
  enum : uint8_t { kUnread = 0, kReadOnce = 1, kAdmitted = 255 };

  int fd_ = -1;              // not owned
  uint8_t* base_ = nullptr;  // the mapping, reserve_ bytes; null when unmapped
  size_t reserve_ = 0;
  std::atomic<int64_t> known_size_{0};  // at most reserve_
  size_t budget_regions_ = kDefaultResidentBudget / kRegionBytes;
  // Per region of the mapping: its state.
  std::unique_ptr<std::atomic<uint8_t>[]> regions_;
  std::atomic<int64_t> last_end_{0};  // where the last read ended
  std::atomic<size_t> admitted_regions_{0};
  std::atomic<uint64_t> mapped_reads_{0};
  std::atomic<uint64_t> bus_errors_{0};
};
