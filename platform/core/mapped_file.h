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
// A page of the mapping touched for the first time that the system's cache of the file does
// not hold is read alone: the mapping is marked as read at random, since the system would
// otherwise read as much as the device's read-ahead around every such page (megabytes for a
// few kilobytes wanted, on a file whose reads lie scattered). Reads known ahead are asked for
// together instead (WillRead): the system then reads them side by side, not one after the
// other, and a later read or touch of them waits at most for what is still on its way.
//
// Pages of the mapping that reads touch count in the process's resident memory. The system
// maps in at least the page touched and at most the 2 MB region around it (a large folio of
// its page cache), so the mapping admits whole regions, up to a budget; reads of any other
// region use pread. A region is admitted when reads have come back to it often enough
// (kReturnsToAdmit points): a read that comes back to a page of the region read twice
// before, away from every forward stream of reads through it, is worth one point; such a read
// of a region that was last read more than kLongAgo reads before is worth two. A page of the
// mapping touched for the first time costs a fault, which costs more than a pread of the
// page (on some virtual machines many times more, where the system sets up every page's entry
// of the mapping through the host), so the pages of a region must have been read again and
// again before it is admitted: reads that meet each page once or twice (a range's rows
// scattered over a table, read once after opening it) use pread. A re-read of the
// page read last in the region is worth nothing, unless it is a header's (TReadKind::Header)
// coming back after reads elsewhere in the file: a header looked at again at every lock is
// the piece a scattered workload reads most often. A walk through the file reads each region in
// a burst of forward streams (records, memos and index pages, however interleaved with each
// other and with reads elsewhere), so it leaves the mapping alone; scattered reads that keep
// meeting the same pages (lookups, ranges and sorted reads over the same rows again and
// again) come back.
// Letting mapped pages go and faulting them in again costs more than pread, so admitted
// regions stay until the file is closed. The mapping never holds more than its budget,
// whatever the file's size, nor the mappings of all files together more than the process's.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class TMappedFile {
 public:
  // Address space reserved by default: the largest database file.
  static constexpr size_t kDefaultReserve = size_t{1} << 31;
  // The most of the mapping that reads may make resident, by default. Scattered reads of a
  // large file (date ranges, sorted reads through an index) save system calls about in step
  // with the share of the file admitted, but past about 128 MB the time they save is small
  // beside the rest of their cost; the pages admitted stay resident (the system's page cache
  // of the file, but counted in this process's memory) until the file is closed.
  static constexpr size_t kDefaultResidentBudget = size_t{128} << 20;
  // The most that the mappings of all attached files together may make resident, by default:
  // two files at their own budget.
  static constexpr size_t kDefaultProcessResidentBudget = 2 * kDefaultResidentBudget;
  // Points for returns of reads to a region after which it is admitted.
  static constexpr int kReturnsToAdmit = 8;
  // Reads of the file (elsewhere) after which a read of a region counts as coming back.
  static constexpr uint32_t kLongAgo = 64;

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

  // What a read is to the admission of regions.
  enum class TReadKind {
    Data,    // the file's content: records, pages, runs of pages
    Header,  // a small piece the owner reads again and again by design, whatever it read in
             // between (a header looked at again at every lock)
  };

  // Reads up to count bytes at offset of the attached file (mapped or not); returns how many
  // were read: fewer only at the end of the file or on an error (errno).
  size_t ReadAt(void* buffer, size_t count, int64_t offset, TReadKind kind = TReadKind::Data);
  // The part of ReadAt that the mapping serves: copies the count bytes at offset out of the
  // mapping and returns true when ReadAt would (noting the read as ReadAt does); false, with
  // the buffer's content undefined, when ReadAt would read them with pread.
  bool ReadMapped(void* buffer, size_t count, int64_t offset, TReadKind kind = TReadKind::Data);

  // Asks the system to read [offset, offset + count) of the file into its cache now, without
  // waiting for it: a hint, which changes nothing of what any read gives. False when the
  // system refused it (the reads then simply read the bytes when they come).
  bool WillRead(int64_t offset, size_t count) const;

  // Whether a read of [offset, offset + count) now would be a copy out of the mapping (its
  // regions admitted, within the known size); notes nothing.
  bool Serves(int64_t offset, size_t count) const;

  // The file's size as just looked at: reads below it are served from the mapping.
  void SetKnownSize(int64_t size);
  // The file is at least end bytes long (this program has just written up to there).
  void NoteWrittenEnd(int64_t end);
  int64_t KnownSize() const { return known_size_.load(std::memory_order_relaxed); }

  // The most of the mapping that reads may make resident, in whole regions of 2 MB; regions
  // admitted before stay. REQUIRES: set before reading, or by the only thread reading.
  void SetResidentBudget(size_t bytes) { budget_regions_ = bytes / kRegionBytes; }

  // The most that the mappings of all attached files together may make resident, in whole
  // regions of 2 MB; regions admitted before stay.
  static void SetProcessResidentBudget(size_t bytes) {
    process_budget_regions_.store(bytes / kRegionBytes, std::memory_order_relaxed);
  }
  // What the mappings of all attached files have admitted.
  static size_t ProcessResidentBytes() {
    return process_regions_.load(std::memory_order_relaxed) * kRegionBytes;
  }

  // Statistics since attaching: reads copied from the mapping, and faults met in a copy.
  uint64_t MappedReads() const { return mapped_reads_.load(std::memory_order_relaxed); }
  uint64_t BusErrors() const { return bus_errors_.load(std::memory_order_relaxed); }

 private:
  // The most the system maps in on one fault: a region of this size, at this alignment.
  static constexpr size_t kRegionBytes = size_t{2} << 20;
  // Pages of the system, the unit in which reads within a region are followed.
  static constexpr size_t kPageBytes = 4096;
  static constexpr size_t kPagesPerRegion = kRegionBytes / kPageBytes;
  // A read goes on with a forward stream through a region when it starts at most kStreamBack
  // pages before the page where the stream went last, or at most kStreamAhead pages after.
  static constexpr uint32_t kStreamBack = 8;
  static constexpr uint32_t kStreamAhead = 32;
  // Forward streams followed per region, the one read last first.
  static constexpr int kStreams = 4;

  // What the mapping knows of a region's reads, packed in one word (TRegionReads::Pack):
  // whether it was read, the page it was read at last, its return points and the last page of
  // each stream through it; kAdmitted when admitted.
  struct TRegionReads;
  static constexpr uint64_t kAdmitted = ~uint64_t{0};

  // Whether the regions of [offset, offset + count) are admitted to the mapping; notes them
  // as read, and admits those that reads come back to while the budget lasts.
  bool Admitted(int64_t offset, size_t count, TReadKind kind);
  // Counts a read of pages [first, last] of region (up to two); true when one of them had
  // been read twice before.
  bool NotePagesRead(size_t region, uint32_t first, uint32_t last);
  // Notes the read of pages [first, last] of region; true when the region is admitted.
  bool NoteRead(size_t region, uint32_t first, uint32_t last, uint32_t tick, TReadKind kind);

  int fd_ = -1;              // not owned
  uint8_t* base_ = nullptr;  // the mapping, reserve_ bytes; null when unmapped
  size_t reserve_ = 0;
  std::atomic<int64_t> known_size_{0};  // at most reserve_
  size_t budget_regions_ = kDefaultResidentBudget / kRegionBytes;
  // Per region of the mapping: its reads (TRegionReads), and the tick of its last read.
  std::unique_ptr<std::atomic<uint64_t>[]> regions_;
  std::unique_ptr<std::atomic<uint32_t>[]> region_ticks_;
  // Per region not admitted, two bits for each of its pages: read once, read twice.
  static constexpr size_t kPageWordsPerRegion = kPagesPerRegion / 64;
  std::unique_ptr<std::atomic<uint64_t>[]> pages_read_;
  std::atomic<uint32_t> reads_{0};  // the clock of reads: one tick per read
  std::atomic<size_t> admitted_regions_{0};
  // Regions admitted by all attached mappings, and the most they may be.
  static inline std::atomic<size_t> process_regions_{0};
  static inline std::atomic<size_t> process_budget_regions_{kDefaultProcessResidentBudget /
                                                            kRegionBytes};
  std::atomic<uint64_t> mapped_reads_{0};
  std::atomic<uint64_t> bus_errors_{0};
};
