#include "engine/storage/cache_mgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

#include "engine/storage/blowfish.h"
#include "platform/core/random.h"

namespace {

constexpr uint32_t kPage = 4096;

// An in-memory disk behind the caches' I/O routines, counting what reaches it.
struct TFakeDisk {
  std::vector<uint8_t> bytes;
  int page_reads = 0, page_writes = 0, run_reads = 0, run_writes = 0;
  int direct_reads = 0;  // runs the page cache read without a page
  int page_runs = 0, pages_in_runs = 0;  // reads of several pages in one go, and their pages
  int writes_before_failure = -1;     // fail the write after this many more; -1 never
  std::vector<uint32_t> read_tables;  // table number of every page read
  std::vector<uint32_t> written_addresses;
  std::vector<std::pair<uint32_t, uint32_t>> written_runs;  // (address, count) of run writes

  void Ensure(uint64_t end) {
    if (bytes.size() < end) bytes.resize(end, 0);
  }
  void CountDownToFailure() {
    if (writes_before_failure == 0) throw std::runtime_error("disk full");
    if (writes_before_failure > 0) --writes_before_failure;
  }
  void Attach(TCacheMgr& cache) {
    cache.SetReadIO([this](uint8_t* buffer, uint32_t table, uint8_t, uint32_t address, uint32_t) {
      ++page_reads;
      read_tables.push_back(table);
      Ensure(uint64_t{address} + kPage);
      std::memcpy(buffer, bytes.data() + address, kPage);
    });
    cache.SetWriteIO([this](const uint8_t* buffer, uint32_t, uint8_t, uint32_t address, uint32_t) {
      CountDownToFailure();
      ++page_writes;
      written_addresses.push_back(address);
      Ensure(uint64_t{address} + kPage);
      std::memcpy(bytes.data() + address, buffer, kPage);
    });
  }
  // Reads pages with flag 1 through the kept routine, as a strongly enciphered table's: the
  // page's bytes kept as the disk holds them, "deciphered" by copying them as they are read.
  void AttachKept(TCacheMgr& cache) {
    cache.SetKeptReadIO(
        [this](uint8_t* kept, bool compare, uint32_t table, uint8_t, uint32_t address) {
          ++page_reads;
          read_tables.push_back(table);
          Ensure(uint64_t{address} + kPage);
          const bool same = compare && std::memcmp(kept, bytes.data() + address, kPage) == 0;
          std::memcpy(kept, bytes.data() + address, kPage);
          return same;
        },
        [](const uint8_t* kept, uint8_t* buffer, uint32_t offset, uint32_t count, uint32_t,
           uint8_t, bool) { std::memcpy(buffer + offset, kept + offset, count); },
        1);
  }
  // Lets the page cache write pages that follow each other in one go, except for pages with
  // flag 2; a failure meets the run between two pages, as the file's writer does.
  std::vector<std::pair<uint32_t, uint32_t>> page_runs_written;  // (address, pages)
  void AttachPageWrites(TCacheMgr& cache) {
    cache.SetPagesWriteIO(
        [this](const uint8_t* const* buffers, uint32_t count, uint32_t address) {
          page_runs_written.emplace_back(address, count);
          for (uint32_t i = 0; i < count; ++i) {
            CountDownToFailure();
            ++page_writes;
            written_addresses.push_back(address + i * kPage);
            Ensure(uint64_t{address} + (i + 1) * kPage);
            std::memcpy(bytes.data() + address + i * kPage, buffers[i], kPage);
          }
        },
        2);
  }
  // Lets the page cache read runs straight from the disk, except for pages with flag 2.
  void AttachRuns(TCacheMgr& cache) {
    cache.SetRunReadIO([this](uint8_t* buffer, uint32_t count, uint8_t flags, uint32_t address) {
      if ((flags & 2) != 0) return false;
      ++direct_reads;
      Ensure(uint64_t{address} + count);
      std::memcpy(buffer, bytes.data() + address, count);
      return true;
    });
  }
  // Lets the page cache read several whole pages in one go, except for pages with flag 2; a
  // run ends at the end of the disk.
  void AttachPageRuns(TCacheMgr& cache) {
    cache.SetPagesReadIO(
        [this](uint8_t* const* buffers, uint32_t count, uint8_t flags, uint32_t address) {
          EXPECT_EQ(flags & 2, 0) << "a page read whole only, in a run";
          ++page_runs;
          uint32_t read = 0;
          for (; read < count && uint64_t{address} + (read + 1) * kPage <= bytes.size(); ++read)
            std::memcpy(buffers[read], bytes.data() + address + read * kPage, kPage);
          pages_in_runs += static_cast<int>(read);
          return read;
        },
        2);
  }
  // Lets the page cache read its batches' part page runs together, except for pages with
  // flag 2.
  int piece_batches = 0, pieces_read = 0;  // calls of the pieces routine, and their runs
  void AttachPieces(TCacheMgr& cache) {
    cache.SetPiecesReadIO(
        [this](TPieceRead* pieces, size_t count) {
          ++piece_batches;
          for (size_t i = 0; i < count; ++i) {
            ++pieces_read;
            Ensure(uint64_t{pieces[i].address} + pieces[i].count);
            std::memcpy(pieces[i].buffer, bytes.data() + pieces[i].address, pieces[i].count);
          }
        },
        2);
  }
  // Notes every list of pages the page cache tells it is about to read.
  std::vector<std::vector<uint32_t>> told_ahead;
  void AttachAhead(TCacheMgr& cache) {
    cache.SetPagesAheadIO([this](const uint32_t* addresses, size_t count) {
      told_ahead.emplace_back(addresses, addresses + count);
    });
  }
  // Tells the page cache that a mapping of the disk serves the pages [first, end).
  static void AttachMapping(TCacheMgr& cache, uint32_t first, uint32_t end) {
    cache.SetMappedTest([first, end](uint32_t address, uint32_t count) {
      return address >= first * kPage && uint64_t{address} + count <= uint64_t{end} * kPage;
    });
  }
  void Attach(TCacheBlockMgr& cache) {
    cache.SetReadIO([this](uint8_t* buffer, uint32_t count, uint32_t address) {
      ++run_reads;
      Ensure(uint64_t{address} + count);
      std::memcpy(buffer, bytes.data() + address, count);
    });
    cache.SetWriteIO([this](const uint8_t* buffer, uint32_t count, uint32_t address) {
      CountDownToFailure();
      ++run_writes;
      written_addresses.push_back(address);
      written_runs.emplace_back(address, count);
      Ensure(uint64_t{address} + count);
      std::memcpy(bytes.data() + address, buffer, count);
    });
  }
  // Page n filled with a recognisable byte.
  void FillPages(int count) {
    Ensure(uint64_t{kPage} * count);
    for (int n = 0; n < count; ++n) std::memset(bytes.data() + n * kPage, n + 1, kPage);
  }
};

// How a page cache reads what it misses: whole pages only; short runs straight from the
// disk; and also the pages after one in an address-order walk, in one go.
enum class TReadMode { Whole, Short, ShortAndWalkRuns };
constexpr TReadMode kReadModes[] = {TReadMode::Whole, TReadMode::Short,
                                    TReadMode::ShortAndWalkRuns};
const char* ReadModeName(TReadMode mode) {
  return mode == TReadMode::Whole   ? "whole pages only"
         : mode == TReadMode::Short ? "short reads from the disk"
                                    : "short reads and walk runs";
}

// A disk of filled pages and a page cache over it, reading as mode says.
struct TCachedDisk {
  TFakeDisk disk;
  TCacheMgr cache;
  TCachedDisk(int pages, uint32_t capacity, TReadMode mode) {
    disk.FillPages(pages);
    disk.Attach(cache);
    if (mode != TReadMode::Whole) disk.AttachRuns(cache);
    if (mode == TReadMode::ShortAndWalkRuns) disk.AttachPageRuns(cache);
    cache.Open(capacity, kPage);
  }
};

// A disk whose bytes differ from byte to byte, and a page cache over it that reads short
// runs and runs of pages; Read checks the bytes it reads.
struct TRunsDisk {
  TFakeDisk disk;
  TCacheMgr cache;
  TRunsDisk(uint32_t pages, uint32_t capacity) {
    disk.FillPages(static_cast<int>(pages));
    for (size_t i = 0; i < disk.bytes.size(); ++i) disk.bytes[i] ^= static_cast<uint8_t>(i * 7);
    disk.Attach(cache);
    disk.AttachRuns(cache);
    disk.AttachPageRuns(cache);
    cache.Open(capacity, kPage);
  }
  bool Read(uint32_t address, uint32_t count, uint8_t flags = 1) {
    std::vector<uint8_t> out(count);
    cache.ReadCache(out.data(), 1, count, 0, address, flags);
    return std::equal(out.begin(), out.end(), disk.bytes.begin() + address);
  }
  // Reads the page in part twice: the cache then holds it, not used again since.
  bool Hold(uint32_t page, uint8_t flags = 1) {
    return Read(page * kPage + 500, 95, flags) && Read(page * kPage + 600, 95, flags);
  }
};

uint8_t ReadByteOf(TCacheMgr& cache, uint32_t address, uint32_t table = 1) {
  uint8_t b = 0;
  cache.ReadCache(&b, table, 1, 0, address, 1);
  return b;
}

class CacheMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_.FillPages(200);
    disk_.Attach(cache_);
    cache_.Open(50, kPage);
  }
  uint8_t ReadByte(uint32_t address, uint32_t table = 1) {
    return ReadByteOf(cache_, address, table);
  }
  void WritePage(uint32_t page, uint8_t value, uint32_t table = 1) {
    std::vector<uint8_t> data(kPage, value);
    cache_.WriteCache(data.data(), table, kPage, 0, page * kPage, 1);
  }

  TFakeDisk disk_;
  TCacheMgr cache_;
};

TEST_F(CacheMgrTest, ReadAcrossAPageBoundaryTouchesTwoPages) {
  disk_.bytes[4095] = 0xAA;
  disk_.bytes[4096] = 0xBB;
  uint8_t out[10] = {};
  cache_.ReadCache(out, 1, 10, 0, 4090, 1);
  EXPECT_EQ(disk_.page_reads, 2);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[5], 0xAA);
  EXPECT_EQ(out[6], 0xBB);
  EXPECT_EQ(out[9], 2);
  cache_.ReadCache(out, 1, 10, 0, 4090, 1);
  EXPECT_EQ(disk_.page_reads, 2) << "second read is served from the cache";
  EXPECT_EQ(cache_.Hits(), 2u);
}

TEST_F(CacheMgrTest, FullCacheReplacesTheLeastRecentlyUsedPage) {
  for (uint32_t n = 0; n < 50; ++n) ReadByte(n * kPage);
  ReadByte(0);  // page 0 is now the most recent; page 1 the least
  ReadByte(50 * kPage);
  EXPECT_EQ(cache_.Count(), 50);
  disk_.page_reads = 0;
  ReadByte(0);
  EXPECT_EQ(disk_.page_reads, 0);
  ReadByte(1 * kPage);
  EXPECT_EQ(disk_.page_reads, 1) << "page 1 was replaced";
  EXPECT_EQ(cache_.Count(), 50);
}

TEST_F(CacheMgrTest, CacheGrowsInsideATransactionAndShrinksAfterIt) {
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    disk_.page_writes = 0;
    cache_.StartTransaction();
    for (uint32_t n = 0; n < 51; ++n) WritePage(n, 0x70);
    EXPECT_EQ(cache_.Count(), 51);
    EXPECT_EQ(disk_.page_writes, 0);
    if (commit) {
      cache_.Commit();
      EXPECT_EQ(disk_.page_writes, 51);
    } else {
      cache_.Rollback();
    }
    EXPECT_FALSE(cache_.InTransaction());
    EXPECT_EQ(cache_.Count(), 50);
    for (int i = 0; i < cache_.Count(); ++i) EXPECT_NE(cache_.Page(i)->State(), TCacheState::Dirty);
  }
}

TEST_F(CacheMgrTest, TransactionGrowsOnlyForItsChangedPages) {
  cache_.StartTransaction();
  for (uint32_t n = 0; n < 50; ++n) WritePage(n, 0x70);
  // Every page holds a change: the cache grows for a page read.
  EXPECT_EQ(ReadByte(60 * kPage), 61);
  EXPECT_EQ(cache_.Count(), 51);
  // A page forgotten is taken before anything else.
  cache_.InvalidatePage(3 * kPage, 0);
  EXPECT_EQ(ReadByte(61 * kPage), 62);
  EXPECT_EQ(cache_.Count(), 51);
  // The cache is full: pages only read replace each other, least recently used first.
  EXPECT_EQ(ReadByte(60 * kPage), 61);
  EXPECT_EQ(ReadByte(62 * kPage), 63);
  EXPECT_EQ(cache_.Count(), 51);
  disk_.page_reads = 0;
  EXPECT_EQ(ReadByte(60 * kPage), 61);
  EXPECT_EQ(disk_.page_reads, 0) << "page 60 was used after page 61";
  EXPECT_EQ(ReadByte(61 * kPage), 62);
  EXPECT_EQ(disk_.page_reads, 1) << "page 61 was replaced";
  // ... and a page written in the transaction is never replaced.
  for (uint32_t n = 100; n < 120; ++n) ReadByte(n * kPage);
  EXPECT_EQ(cache_.Count(), 51);
  for (uint32_t n = 0; n < 50; ++n)
    if (n != 3) EXPECT_EQ(ReadByte(n * kPage), 0x70);
  EXPECT_EQ(ReadByte(3 * kPage), 4) << "the forgotten change is gone";
  WritePage(200, 0x71);
  EXPECT_EQ(cache_.Count(), 51) << "a read page made room for a written one";
  cache_.Rollback();
  EXPECT_EQ(cache_.Count(), 50);
}

TEST_F(CacheMgrTest, CapacityFollowsItsSetting) {
  for (uint32_t n = 0; n < 50; ++n) ReadByte(n * kPage);
  cache_.SetCapacity(80);
  EXPECT_EQ(cache_.Count(), 50) << "pages are added as they are needed";
  for (uint32_t n = 50; n < 100; ++n) ReadByte(n * kPage);
  EXPECT_EQ(cache_.Count(), 80);
  disk_.page_reads = 0;
  for (uint32_t n = 20; n < 100; ++n) ReadByte(n * kPage);
  EXPECT_EQ(disk_.page_reads, 0) << "the 80 pages used last are cached";
  cache_.SetCapacity(60);
  EXPECT_EQ(cache_.Count(), 60);
  for (uint32_t n = 40; n < 100; ++n) ReadByte(n * kPage);
  EXPECT_EQ(disk_.page_reads, 0) << "the least recently used pages went first";
  cache_.StartTransaction();
  for (uint32_t n = 100; n < 170; ++n) WritePage(n, 0x55);
  cache_.SetCapacity(50);
  EXPECT_EQ(cache_.Count(), 70) << "the transaction's changes stay until it ends";
  cache_.Commit();
  EXPECT_EQ(cache_.Count(), 50);
  EXPECT_EQ(ReadByte(169 * kPage), 0x55);
}

TEST_F(CacheMgrTest, WritesReachTheDiskOnlyAtCommit) {
  cache_.StartTransaction();
  const uint8_t data[3] = {9, 8, 7};
  cache_.WriteCache(data, 1, 3, 0, 4094, 1);  // spans pages 0 and 1
  EXPECT_EQ(disk_.page_writes, 0);
  EXPECT_EQ(disk_.bytes[4094], 1);
  EXPECT_EQ(ReadByte(4096), 7);
  cache_.Commit();
  EXPECT_EQ(disk_.page_writes, 2);
  EXPECT_EQ(disk_.bytes[4094], 9);
  EXPECT_EQ(disk_.bytes[4096], 7);
  EXPECT_EQ(disk_.bytes[4097], 2) << "the rest of the page was read before the partial write";
}

// Changed pages that follow each other go to the disk in one write, in address order; a page
// written with a refused flag (enciphered) goes alone and ends the run; a failure in the
// middle of a run leaves the pages before it written and forgets the transaction.
TEST_F(CacheMgrTest, CommitWritesPagesThatFollowEachOtherInOneGo) {
  disk_.AttachPageWrites(cache_);
  cache_.StartTransaction();
  for (uint32_t page : {7u, 4u, 3u, 5u, 9u, 10u, 12u})
    WritePage(page, static_cast<uint8_t>(0x80 + page));
  const std::vector<uint8_t> enciphered(kPage, 0x8B);
  cache_.WriteCache(enciphered.data(), 1, kPage, 0, 11 * kPage, 2);
  cache_.Commit();
  using TRun = std::pair<uint32_t, uint32_t>;
  EXPECT_EQ(disk_.page_runs_written, (std::vector<TRun>{{3 * kPage, 3}, {9 * kPage, 2}}));
  EXPECT_EQ(disk_.written_addresses,
            (std::vector<uint32_t>{3 * kPage, 4 * kPage, 5 * kPage, 7 * kPage, 9 * kPage,
                                   10 * kPage, 11 * kPage, 12 * kPage}));
  for (uint32_t page : {3u, 4u, 5u, 7u, 9u, 10u, 11u, 12u}) {
    EXPECT_EQ(disk_.bytes[page * kPage], 0x80 + page) << page;
    EXPECT_EQ(disk_.bytes[page * kPage + kPage - 1], 0x80 + page) << page;
  }
  EXPECT_EQ(disk_.bytes[6 * kPage], 7) << "a page between runs is left alone";

  cache_.StartTransaction();
  for (uint32_t page : {20u, 21u, 22u, 23u}) WritePage(page, 0x55);
  disk_.writes_before_failure = 2;
  EXPECT_THROW(cache_.Commit(), std::runtime_error);
  disk_.writes_before_failure = -1;
  EXPECT_FALSE(cache_.InTransaction());
  EXPECT_EQ(disk_.bytes[21 * kPage], 0x55);
  EXPECT_EQ(disk_.bytes[22 * kPage], 23) << "the run stops at the failed page";
  EXPECT_EQ(ReadByte(23 * kPage), 24) << "nothing of the failed transaction stays cached";
}

TEST_F(CacheMgrTest, RollbackRestoresTheDiskContent) {
  cache_.StartTransaction();
  WritePage(3, 0xEE);
  EXPECT_EQ(ReadByte(3 * kPage + 10), 0xEE);
  cache_.Rollback();
  EXPECT_EQ(ReadByte(3 * kPage + 10), 4);
  EXPECT_EQ(disk_.page_writes, 0);
}

TEST_F(CacheMgrTest, WholePageWriteOutsideATransactionWritesThroughWithoutReading) {
  WritePage(7, 0x33);
  EXPECT_EQ(disk_.page_reads, 0);
  EXPECT_EQ(disk_.page_writes, 1);
  EXPECT_EQ(disk_.bytes[7 * kPage + 100], 0x33);
  EXPECT_EQ(ReadByte(7 * kPage), 0x33);
  EXPECT_EQ(disk_.page_reads, 0);
}

TEST_F(CacheMgrTest, PageCachedForAnotherTableIsReadAgain) {
  ReadByte(5 * kPage, 3);
  ReadByte(5 * kPage, 4);
  ASSERT_EQ(disk_.read_tables.size(), 2u);
  EXPECT_EQ(disk_.read_tables[1], 4u);
  EXPECT_EQ(cache_.Page(0)->TableNumber(), 4u);
}

TEST_F(CacheMgrTest, InvalidatingATableRereadsCleanPagesButKeepsTheTransactionsChanges) {
  ReadByte(10 * kPage, 5);
  cache_.StartTransaction();
  WritePage(11, 0x55, 5);
  cache_.InvalidateTable(5);
  disk_.page_reads = 0;
  EXPECT_EQ(ReadByte(11 * kPage, 5), 0x55);
  EXPECT_EQ(disk_.page_reads, 0);
  EXPECT_EQ(ReadByte(10 * kPage, 5), 11);
  EXPECT_EQ(disk_.page_reads, 1);
  cache_.Commit();
  EXPECT_EQ(disk_.bytes[11 * kPage], 0x55);
}

TEST_F(CacheMgrTest, InvalidatedPageLeavesTheHash) {
  ReadByte(2 * kPage);
  cache_.InvalidatePage(2 * kPage + 17, 0);
  disk_.bytes[2 * kPage] = 0x42;
  EXPECT_EQ(ReadByte(2 * kPage), 0x42);
}

// A failed commit must not leave the cache in transaction mode, where later writes would
// stay in memory only.
TEST_F(CacheMgrTest, FailedCommitEndsTheTransactionAndForgetsItsPages) {
  cache_.StartTransaction();
  WritePage(1, 0x11);
  WritePage(2, 0x22);
  disk_.writes_before_failure = 1;
  EXPECT_THROW(cache_.Commit(), std::runtime_error);
  EXPECT_FALSE(cache_.InTransaction());
  disk_.writes_before_failure = -1;
  disk_.bytes[1 * kPage] = 2;  // as the file would put it back
  EXPECT_EQ(ReadByte(1 * kPage), 2);
  EXPECT_EQ(ReadByte(2 * kPage), 3);
  WritePage(4, 0x44);
  EXPECT_EQ(disk_.bytes[4 * kPage], 0x44) << "written through again";
}

TEST_F(CacheMgrTest, FailedWriteThroughForgetsThePage) {
  ReadByte(6 * kPage);
  disk_.writes_before_failure = 0;
  const uint8_t b = 0x99;
  EXPECT_THROW(cache_.WriteCache(&b, 1, 1, 0, 6 * kPage, 1), std::runtime_error);
  disk_.writes_before_failure = -1;
  EXPECT_EQ(ReadByte(6 * kPage), 7) << "the cache does not claim what never reached the disk";
}

// The commit's journal takes a changed page's old bytes from the cache when it held them
// before the change: only a page read (or written) before its first change in the
// transaction has them, and they are those from before, however often it changed since.
TEST_F(CacheMgrTest, ChangedPageKeepsItsContentFromBeforeTheTransaction) {
  uint32_t table = 0;
  uint8_t flags = 0;
  auto old_byte = [&](uint32_t page) -> int {
    const uint8_t* old = cache_.OldContent(page * kPage, 0, table, flags);
    return old ? old[100] : -1;
  };
  ReadByte(3 * kPage, 7);
  WritePage(5, 0x55);  // written through: cached with what the disk now holds
  cache_.StartTransaction();
  EXPECT_EQ(old_byte(3), -1) << "not changed";
  const uint8_t b = 0x33;
  cache_.WriteCache(&b, 7, 1, 0, 3 * kPage + 100, 3);
  cache_.WriteCache(&b, 7, 1, 0, 3 * kPage + 101, 3);
  WritePage(5, 0x66);
  WritePage(5, 0x77);
  WritePage(9, 0x99);                        // never read: written whole, unread
  cache_.WriteCache(&b, 1, 1, 0, 11 * kPage, 1);  // read for the change itself
  EXPECT_EQ(old_byte(3), 4);
  EXPECT_EQ(table, 7u);
  EXPECT_EQ(flags, 1) << "the flags the page was read with";
  EXPECT_EQ(old_byte(5), 0x55);
  EXPECT_EQ(old_byte(9), -1);
  EXPECT_EQ(old_byte(11), 12);
  cache_.Commit();
  EXPECT_EQ(old_byte(3), -1);
  EXPECT_EQ(old_byte(5), -1);

  cache_.StartTransaction();
  WritePage(5, 0x88);
  EXPECT_EQ(old_byte(5), 0x77) << "the last commit's content";
  cache_.Rollback();
  EXPECT_EQ(old_byte(5), -1);
  EXPECT_EQ(ReadByte(5 * kPage + 100), 0x77);
  cache_.StartTransaction();
  WritePage(5, 0x89);
  EXPECT_EQ(old_byte(5), 0x77) << "the rolled back change is forgotten";
  cache_.Commit();
}

TEST_F(CacheMgrTest, ByRefChangesInPlace) {
  uint8_t* bytes = cache_.ReadCacheByRef(1, 1, 8, 0, 3 * kPage + 8);
  bytes[0] = 0x5A;
  cache_.WriteCacheByRef(1, kPage, 0, 3 * kPage + 8, 1);
  EXPECT_EQ(disk_.bytes[3 * kPage + 8], 0x5A);
  EXPECT_THROW(cache_.ReadCacheByRef(1, 1, 16, 0, 4090), EAssertionFailed);
  EXPECT_THROW(cache_.WriteCacheByRef(1, 100, 0, 3 * kPage, 1), EAssertionFailed);
  EXPECT_THROW(cache_.WriteCacheByRef(1, kPage, 0, 90 * kPage, 1), EAssertionFailed);
}

// Bytes read where the cache holds them cost no read; where it does not, nothing is read or
// counted (the caller reads them the ordinary way).
TEST_F(CacheMgrTest, CachedBytesServeOnlyHeldPagesOfTheTable) {
  ReadByte(4 * kPage);     // held for table 1
  ReadByte(6 * kPage, 2);  // held for table 2
  WritePage(8, 0x77);      // written through, held
  ReadByte(9 * kPage);
  cache_.InvalidatePage(9 * kPage, 0);
  struct TCase {
    const char* what;
    uint32_t address, count, table;
    int expected;  // the first byte, or -1 for none
  };
  const TCase cases[] = {
      {"a run inside a held page", 4 * kPage + 100, 16, 1, 5},
      {"the whole held page", 4 * kPage, kPage, 1, 5},
      {"a written page", 8 * kPage + 1, 8, 1, 0x77},
      {"a run leaving its page", 4 * kPage + kPage - 8, 16, 1, -1},
      {"a page never read", 5 * kPage, 8, 1, -1},
      {"a page held for another table", 6 * kPage, 8, 1, -1},
      {"a forgotten page", 9 * kPage, 8, 1, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t hits = cache_.Hits(), misses = cache_.Misses();
    const int reads = disk_.page_reads;
    const uint8_t* bytes = cache_.CachedBytes(c.table, c.count, 0, c.address);
    EXPECT_EQ(disk_.page_reads, reads);
    EXPECT_EQ(cache_.Misses(), misses);
    if (c.expected < 0) {
      EXPECT_EQ(bytes, nullptr);
      EXPECT_EQ(cache_.Hits(), hits);
    } else {
      ASSERT_NE(bytes, nullptr);
      EXPECT_EQ(bytes[0], c.expected);
      EXPECT_EQ(cache_.Hits(), hits + 1);
    }
  }
}

// A page used through CachedBytes counts as used: the page the cache drops first is another.
TEST_F(CacheMgrTest, CachedBytesKeepThePageAsRecentlyUsed) {
  for (uint32_t page = 0; page < 50; ++page) ReadByte(page * kPage);
  ASSERT_NE(cache_.CachedBytes(1, 4, 0, 0), nullptr);
  ReadByte(60 * kPage);  // the cache is full: the least recently used page goes
  EXPECT_NE(cache_.CachedBytes(1, 4, 0, 0), nullptr);
  EXPECT_EQ(cache_.CachedBytes(1, 4, 0, kPage), nullptr);
}

// A page looked for and missed is found as soon as it comes into the cache, whichever way it
// comes; a page of the same address for another owner does not answer for it.
// CachedRuns over a list of runs gives what CachedBytes gives for each in turn, up to the
// first run it does not give, and leaves the cache as those calls would: the same hits, and
// the same page dropped first afterwards.
TEST(CacheMgrRunsTest, RunsAreServedAsCachedBytesOneByOneWould) {
  struct TCase {
    const char* what;
    std::vector<uint32_t> addresses;
    size_t given;
  };
  const TCase cases[] = {
      {"runs in one page", {2 * kPage, 2 * kPage + 40, 2 * kPage + 80}, 3},
      {"runs over pages after each other",
       {2 * kPage + 4000, 3 * kPage, 3 * kPage + 4056, 4 * kPage + 10}, 4},
      {"back to a page used before", {5 * kPage, 2 * kPage + 8, 5 * kPage + 16}, 3},
      {"up to a page never read", {2 * kPage, 3 * kPage + 8, 20 * kPage, 2 * kPage + 40}, 2},
      {"up to a page of another table", {4 * kPage, 6 * kPage + 8, 4 * kPage + 80}, 1},
      {"up to a run leaving its page", {3 * kPage, 3 * kPage + kPage - 20, 4 * kPage}, 1},
      {"the first not held", {20 * kPage, 2 * kPage}, 0},
      {"no runs", {}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Two caches in the same state: pages 2 to 5 held for table 1 (2 the least recently
    // used), page 6 for table 2, the cache full.
    TCachedDisk one(80, 10, TReadMode::Whole), runs(80, 10, TReadMode::Whole);
    for (TCachedDisk* d : {&one, &runs}) {
      for (size_t i = 0; i < d->disk.bytes.size(); ++i)
        d->disk.bytes[i] ^= static_cast<uint8_t>(i * 7);
      for (uint32_t page = 2; page <= 5; ++page) ReadByteOf(d->cache, page * kPage);
      ReadByteOf(d->cache, 6 * kPage, 2);
      for (uint32_t page = 40; page < 45; ++page) ReadByteOf(d->cache, page * kPage);
    }
    size_t expected = 0;
    while (expected < c.addresses.size() &&
           one.cache.CachedBytes(1, 24, 0, c.addresses[expected]) != nullptr)
      ++expected;
    std::vector<const uint8_t*> given(c.addresses.size() + 1, nullptr);
    const int reads = runs.disk.page_reads;
    ASSERT_EQ(runs.cache.CachedRuns(1, 24, 0, c.addresses.data(), c.addresses.size(),
                                    given.data()),
              c.given);
    ASSERT_EQ(expected, c.given);
    EXPECT_EQ(runs.disk.page_reads, reads) << "nothing is read";
    for (size_t i = 0; i < c.given; ++i)
      EXPECT_TRUE(std::equal(given[i], given[i] + 24, runs.disk.bytes.begin() + c.addresses[i]))
          << "run " << i;
    EXPECT_EQ(runs.cache.Hits(), one.cache.Hits());
    // New pages push the least recently used out of both caches alike.
    for (uint32_t page = 50; page < 56; ++page) {
      ReadByteOf(one.cache, page * kPage);
      ReadByteOf(runs.cache, page * kPage);
    }
    for (uint32_t held : {2u, 3u, 4u, 5u, 6u, 40u, 41u, 42u, 43u, 44u}) {
      const uint32_t table = held == 6 ? 2 : 1;
      EXPECT_EQ(runs.cache.CachedBytes(table, 1, 0, held * kPage) != nullptr,
                one.cache.CachedBytes(table, 1, 0, held * kPage) != nullptr)
          << "page " << held;
    }
  }
}

TEST(CacheMgrMissTest, MissedPageIsFoundOnceItComesIn) {
  struct TCase {
    const char* what;
    std::function<void(TCacheMgr&)> bring_in;  // brings page 5 of owner 0 in (or not)
    bool found;
  };
  const uint32_t at = 5 * kPage;
  auto read_walk = [](TCacheMgr& cache) {
    // An address-order walk over pages 2, 3 and 4 reads on past them in one go.
    for (uint32_t page = 2; page <= 4; ++page)
      for (uint32_t row = 0; row < 3; ++row) {
        uint8_t out[95];
        cache.ReadCache(out, 1, 95, 0, page * kPage + row * 95, 1);
      }
  };
  const std::vector<TCase> cases = {
      {"a short read straight from the disk", [&](TCacheMgr& c) { ReadByteOf(c, at); }, false},
      {"a second short read, which reads the page whole",
       [&](TCacheMgr& c) {
         ReadByteOf(c, at);
         ReadByteOf(c, at + 1);
       },
       true},
      {"a write of a byte",
       [&](TCacheMgr& c) {
         const uint8_t b = 9;
         c.WriteCache(&b, 1, 1, 0, at, 1);
       },
       true},
      {"a write of the whole page",
       [&](TCacheMgr& c) {
         std::vector<uint8_t> page(kPage, 9);
         c.WriteCache(page.data(), 1, kPage, 0, at, 1);
       },
       true},
      {"a read by reference", [&](TCacheMgr& c) { c.ReadCacheByRef(1, 1, 8, 0, at); }, true},
      {"a walk's run read past the page", read_walk, true},
      {"the page of another owner", [&](TCacheMgr& c) { c.ReadCacheByRef(1, 1, 8, 1, at); },
       false},
      {"another page", [&](TCacheMgr& c) { ReadByteOf(c, at + kPage); }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TCachedDisk cached(20, 16, TReadMode::ShortAndWalkRuns);
    TCacheMgr& cache = cached.cache;
    ASSERT_EQ(cache.CachedBytes(1, 8, 0, at), nullptr);
    c.bring_in(cache);
    const uint8_t* bytes = cache.CachedBytes(1, 8, 0, at);
    EXPECT_EQ(bytes != nullptr, c.found);
    if (bytes != nullptr) EXPECT_EQ(bytes[1], cached.disk.bytes[at + 1]);
  }
}

TEST_F(CacheMgrTest, TransactionCallsOutOfOrderRaise10257) {
  for (auto call : {&TCacheMgr::Commit, &TCacheMgr::Rollback}) {
    try {
      (cache_.*call)();
      FAIL();
    } catch (const EQvoDatabaseError& e) {
      EXPECT_EQ(e.ErrorCode(), 10257);
    }
  }
}

TEST(CacheMgrOpenTest, MissingRoutinesRaise10065) {
  TCacheMgr cache;
  try {
    cache.Open(50, kPage);
    FAIL();
  } catch (const EQvoDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), 10065);
    EXPECT_EQ(e.CustomMessage(), "ReadIO");
  }
  TCachePage page;
  EXPECT_THROW(page.Open(), EQvoDatabaseError);
  page.SetPageSize(16);
  page.Open();
  EXPECT_THROW(page.SetPageSize(32), EQvoDatabaseError);
}

// Random reads, writes, commits and rollbacks against a plain model of the disk and of the
// running transaction's changes.
// Short reads of missing pages: read straight from the disk, or the page read whole and
// kept, as the pages read lately suggest or as a look-up's reads are; whatever the way, the
// bytes are the disk's.
TEST_F(CacheMgrTest, ShortReadsOfMissingPagesKeepOnlyPagesThatAreUsedAgain) {
  struct TRead {
    uint32_t page, offset, count;
    uint8_t flags;
    bool look_up = false;  // inside a TLookUpReadScope
  };
  struct TCase {
    const char* name;
    std::vector<TRead> reads;
    int direct_reads, page_reads;  // after all reads
    std::vector<uint32_t> cached;  // pages then held
  };
  const std::vector<TCase> cases = {
      {"pages read once each, out of order", {{7, 100, 95, 1}, {90, 0, 256, 1}, {31, 4000, 96, 1}},
       3, 0, {}},
      {"a page read again is then read whole and kept",
       {{7, 100, 95, 1}, {7, 300, 95, 1}, {7, 500, 95, 1}}, 1, 1, {7}},
      {"the pages shortly after one used again are read whole",
       {{10, 0, 95, 1}, {10, 95, 95, 1}, {10, 190, 95, 1}, {11, 0, 95, 1}, {13, 0, 95, 1},
        {18, 0, 95, 1}},
       2, 3, {10, 11, 13}},
      {"a page after one read whole but not used again is read in part",
       {{20, 0, 95, 1}, {20, 95, 95, 1}, {21, 0, 95, 1}}, 2, 1, {20}},
      {"a whole page goes through the cache", {{40, 0, kPage, 1}}, 0, 1, {40}},
      {"a page that is read whole only (flags) goes through the cache", {{41, 8, 16, 3}}, 0, 1,
       {41}},
      {"a run over two pages reads each part", {{50, 4000, 200, 1}}, 2, 0, {}},
      {"a look-up reads the page whole and keeps it", {{7, 100, 95, 1, true}}, 0, 1, {7}},
      {"after a look-up other reads are short again",
       {{7, 100, 95, 1, true}, {7, 300, 95, 1}, {30, 0, 95, 1}}, 1, 1, {7}},
      {"a look-up over two pages reads both whole", {{50, 4000, 200, 1, true}}, 0, 2, {50, 51}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TCachedDisk cached(100, 20, TReadMode::Short);
    TFakeDisk& disk = cached.disk;
    TCacheMgr& cache = cached.cache;
    for (size_t i = 0; i < disk.bytes.size(); ++i) disk.bytes[i] ^= static_cast<uint8_t>(i * 7);
    for (const TRead& read : c.reads) {
      std::vector<uint8_t> out(read.count);
      const uint32_t address = read.page * kPage + read.offset;
      TLookUpReadScope look_up(read.look_up ? &cache : nullptr);
      EXPECT_EQ(cache.LookingUp(), read.look_up);
      cache.ReadCache(out.data(), 1, read.count, 0, address, read.flags);
      ASSERT_TRUE(std::equal(out.begin(), out.end(), disk.bytes.begin() + address));
    }
    EXPECT_FALSE(cache.LookingUp()) << "the scope gives the earlier mark back";
    EXPECT_EQ(disk.direct_reads, c.direct_reads);
    EXPECT_EQ(disk.page_reads, c.page_reads);
    // What the cache holds is read without the disk.
    for (uint32_t page : c.cached) {
      const int before = disk.direct_reads + disk.page_reads;
      ReadByteOf(cache, page * kPage + 1, 1);
      EXPECT_EQ(disk.direct_reads + disk.page_reads, before) << "page " << page;
    }
  }
}

// A page the running transaction changed, or one the cache holds, is never read from the
// disk for a short read.
TEST_F(CacheMgrTest, ShortReadsTakeTheTransactionsChangesFromTheCache) {
  disk_.AttachRuns(cache_);
  cache_.StartTransaction();
  WritePage(60, 0x5A);
  EXPECT_EQ(ReadByte(60 * kPage + 10), 0x5A);
  EXPECT_EQ(disk_.direct_reads, 0);
  cache_.Rollback();
  EXPECT_EQ(ReadByte(60 * kPage + 10), 61) << "the disk's byte after the rollback";
}

// Rows read in address order: three short reads on each page in turn. Once the walk shows
// (a page read whole and used again just before), a miss reads the pages after it that the
// cache holds nothing of in one go, up to a quarter of the cache and at most 16, and keeps
// them; never inside a transaction, never for pages read whole only (flags), never past the
// disk's end, and never over a page the cache holds.
TEST_F(CacheMgrTest, AddressOrderWalkReadsTheNextPagesInOneGo) {
  struct TCase {
    const char* name;
    uint32_t disk_pages, capacity;
    uint8_t flags;
    bool in_transaction;
    std::vector<uint32_t> cached_before;  // pages read (twice) before the walk
    int direct_reads, page_reads, page_runs, pages_in_runs;
  };
  // Walks pages 10 to 41. Page 10 is read in part, then whole, then the walk shows.
  const std::vector<TCase> cases = {
      {"runs of 16 pages", 100, 64, 1, false, {}, 1, 1, 2, 32},
      {"runs of a quarter of a small cache", 100, 20, 1, false, {}, 1, 1, 7, 35},
      {"a run stops before a page the cache holds", 100, 64, 1, false, {20}, 2, 2, 3, 9 + 16 + 16},
      {"runs end at the end of the disk", 30, 64, 1, false, {}, 1, 1, 2, 16 + 3},
      {"runs inside a transaction too", 100, 64, 1, true, {}, 1, 1, 2, 32},
      {"no runs of pages read whole only", 100, 64, 3, false, {}, 0, 32, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRunsDisk runs(c.disk_pages, c.capacity);
    TFakeDisk& disk = runs.disk;
    TCacheMgr& cache = runs.cache;
    for (uint32_t page : c.cached_before) ASSERT_TRUE(runs.Hold(page, c.flags));
    if (c.in_transaction) cache.StartTransaction();
    const uint32_t last = std::min<uint32_t>(41, c.disk_pages - 1);
    for (uint32_t page = 10; page <= last; ++page)
      for (uint32_t row = 0; row < 3; ++row)
        ASSERT_TRUE(runs.Read(page * kPage + row * 95, 95, c.flags));
    EXPECT_EQ(disk.direct_reads, c.direct_reads);
    EXPECT_EQ(disk.page_reads, c.page_reads);
    EXPECT_EQ(disk.page_runs, c.page_runs);
    EXPECT_EQ(disk.pages_in_runs, c.pages_in_runs);
    if (c.in_transaction) cache.Rollback();
    EXPECT_LE(cache.Count(), static_cast<int>(c.capacity));
  }
}

// Inside a transaction the pages it changed stay in the cache, so a run may find only a few
// pages it can replace, which come round again while it takes them: a run never reads two
// of its pages into one page of the cache. Here the changes hold all but a few pages of the
// cache while rows are read page after page through the pages behind them.
TEST(CacheMgrRunsTest, RunInsideATransactionFullOfChangesReadsEachPageIntoItsOwnBuffer) {
  for (const uint32_t changed : {14u, 16u, 17u, 18u, 19u}) {
    SCOPED_TRACE(std::to_string(changed) + " pages changed in a cache of 20");
    TRunsDisk runs(100, 20);
    runs.cache.StartTransaction();
    const std::vector<uint8_t> data(kPage, 0x5A);
    for (uint32_t page = 60; page < 60 + changed; ++page)
      runs.cache.WriteCache(data.data(), 1, kPage, 0, page * kPage, 1);
    for (uint32_t page = 10; page <= 41; ++page)
      for (uint32_t row = 0; row < 3; ++row)
        ASSERT_TRUE(runs.Read(page * kPage + row * 95, 95)) << "page " << page << ", row " << row;
    for (uint32_t page = 10; page <= 41; ++page)
      ASSERT_TRUE(runs.Read(page * kPage + 300, 95)) << "page " << page << " read again";
    // The changes are still the transaction's.
    std::vector<uint8_t> out(kPage);
    for (uint32_t page = 60; page < 60 + changed; ++page) {
      runs.cache.ReadCache(out.data(), 1, kPage, 0, page * kPage, 1);
      ASSERT_EQ(out, data) << "changed page " << page;
    }
    runs.cache.Rollback();
  }
}

// Rows read out of address order (through another index) meet pages a few pages after one
// used again: such a page is read whole, but alone.
TEST_F(CacheMgrTest, PageAFewPagesAfterOneUsedAgainIsReadWithoutItsNeighbours) {
  disk_.AttachRuns(cache_);
  disk_.AttachPageRuns(cache_);
  for (uint32_t row = 0; row < 3; ++row) ReadByte(10 * kPage + row * 95);
  ReadByte(13 * kPage);
  EXPECT_EQ(disk_.page_reads, 2);
  ReadByte(14 * kPage);  // 13 not used again yet: whole, alone
  EXPECT_EQ(disk_.page_reads, 3);
  EXPECT_EQ(disk_.page_runs, 0);
  ReadByte(14 * kPage + 1);
  ReadByte(15 * kPage);  // right after a page used again: a walk that reads on
  EXPECT_EQ(disk_.page_reads, 3);
  EXPECT_EQ(disk_.page_runs, 1);
}

// A walk's reads (TWalkReadScope): the rows' record pages lie every few pages, with blob
// and node pages between them. Once the walk shows (a page up to 16 pages before the miss
// missed lately and was used again), a miss on any of them reads on from there in one go,
// up to 16 pages, over the pages between too; a run stops before a page the cache holds and
// at the end of the disk, inside a transaction as outside. A walk's node pages, read
// a few at a time ahead of the rows between them, read on after the node read before. Other
// reads read on only from right after a page used again, and a walk's reads out of address
// order read no page they were not asked for.
TEST(CacheMgrWalkTest, WalkReadsReadOnOverThePagesBetweenTheRows) {
  struct TCase {
    const char* name;
    bool walking;
    uint32_t disk_pages;
    std::vector<uint32_t> pages;   // the walk's pages, in order of reading
    std::vector<uint32_t> cached;  // pages read (twice, in part) before the walk
    bool by_ref;                   // each page also read whole in place first, as nodes are
    bool in_transaction;
    int direct_reads, page_reads, page_runs, pages_in_runs;
    uint32_t rows_per_page = 3;  // 0: the pages are node pages read ahead of their rows
  };
  // Rows on every fourth page from page 10 on (10, 14, ... 58); the pages between are blob
  // pages, read after the rows of their stretch as a walk's read-ahead batch does.
  std::vector<uint32_t> rows, rows_then_blobs;
  for (uint32_t page = 10; page <= 58; page += 4) rows.push_back(page);
  rows_then_blobs = rows;
  for (uint32_t page = 10; page <= 58; ++page)
    if (page % 4 != 2) rows_then_blobs.push_back(page);
  const std::vector<uint32_t> backward = {90, 80, 70, 60, 50, 40, 30, 20, 10};
  const std::vector<uint32_t> far_apart = {10, 30, 50, 70, 90};
  const std::vector<TCase> cases = {
      {"rows every fourth page, walking", true, 100, rows, {}, false, false, 1, 1, 3, 48},
      {"rows every sixth page, walking", true, 100, {10, 16, 22, 28, 34, 40, 46, 52, 58}, {},
       false, false, 1, 1, 3, 48},
      {"rows and the blob pages between them, walking", true, 100, rows_then_blobs, {}, false,
       false, 1, 1, 4, 48 + 3},
      {"not walking: every row page read alone", false, 100, rows, {}, false, false, 1, 13, 0,
       0},
      {"not walking: the blob pages read on from right after a row page only", false, 100,
       rows_then_blobs, {}, false, false, 1, 13, 12, 36},
      {"walking backward reads no run", true, 100, backward, {}, false, false, 9, 9, 0, 0},
      {"walking over rows far apart reads no run", true, 100, far_apart, {}, false, false, 5, 5,
       0, 0},
      {"a run stops before a page the cache holds", true, 100, rows_then_blobs, {20}, false,
       false, 1, 2, 5, 6 + 48 + 3},
      {"runs end at the end of the disk", true, 40, {10, 14, 18, 22, 26, 30, 34, 38}, {}, false,
       false, 1, 1, 2, 16 + 10},
      {"node pages read in place read on too", true, 100, rows, {}, true, false, 0, 1, 3, 48},
      {"node pages read ahead of their rows read on after the node before", true, 100,
       {10, 26, 42}, {}, true, false, 0, 1, 2, 32, 0},
      {"not walking: node pages read ahead of their rows read alone", false, 100, {10, 26, 42},
       {}, true, false, 0, 3, 0, 0, 0},
      {"inside a transaction too", true, 100, rows, {}, false, true, 1, 1, 3, 48},
      {"not walking: pages read in place read on from right after a page used again", false,
       100, {10, 11, 12, 13, 14, 15}, {}, true, false, 0, 1, 1, 16},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRunsDisk runs(c.disk_pages, 200);
    TFakeDisk& disk = runs.disk;
    TCacheMgr& cache = runs.cache;
    for (uint32_t page : c.cached) ASSERT_TRUE(runs.Hold(page));
    const int reads_before = disk.page_reads, direct_before = disk.direct_reads;
    if (c.in_transaction) cache.StartTransaction();
    {
      TWalkReadScope walk(c.walking ? &cache : nullptr);
      EXPECT_EQ(cache.Walking(), c.walking);
      for (uint32_t page : c.pages) {
        if (c.by_ref) {
          const uint8_t* node = cache.ReadCacheByRef(1, 1, kPage, 0, page * kPage);
          ASSERT_TRUE(std::equal(node, node + kPage, disk.bytes.begin() + page * kPage));
        }
        for (uint32_t row = 0; row < c.rows_per_page; ++row)
          ASSERT_TRUE(runs.Read(page * kPage + row * 95, 95));
      }
    }
    EXPECT_FALSE(cache.Walking()) << "the scope gives the earlier mark back";
    if (c.in_transaction) cache.Rollback();
    EXPECT_EQ(disk.direct_reads - direct_before, c.direct_reads);
    EXPECT_EQ(disk.page_reads - reads_before, c.page_reads);
    EXPECT_EQ(disk.page_runs, c.page_runs);
    EXPECT_EQ(disk.pages_in_runs, c.pages_in_runs);
    EXPECT_LE(cache.Count(), 200);
  }
}

// A walk keeps to its share of the cache (kWalkKeptPages): once it holds that many pages
// that only walks have used, it reads what it misses into the least recently used of them
// instead of taking more pages, however large the cache may grow, and a full cache gives up
// a walk's pages before others. Pages other reads use, before the walk or in its course,
// stay held through it; reads that are no walk's keep their pages up to the capacity, and so
// do a walk's reads of enciphered pages (read whole only: flags 3). Every byte read is right.
TEST(CacheMgrWalkTest, WalkKeepsToItsShareOfTheCache) {
  constexpr uint32_t kKept = TCacheMgr::kWalkKeptPages;
  constexpr uint32_t kDiskPages = 3 * kKept, kFirstWalked = 20;
  const std::vector<uint32_t> held = {2, 5};  // pages read twice before the walk
  struct TCase {
    const char* name;
    bool walking;
    uint32_t capacity;
    uint32_t used_in_walk;  // a page of the walk another read uses as it goes on; 0: none
    uint32_t most_pages;    // the pages the cache may hold after the walk
    uint8_t flags = 1;
  };
  const std::vector<TCase> cases = {
      {"a walk far longer than its share", true, 4 * kDiskPages, 0, kKept + 2},
      {"a page of the walk another read uses is kept", true, 4 * kDiskPages, kFirstWalked + 50,
       kKept + 3},
      {"a cache smaller than the share gives up the walk's pages first", true, 64, 0, 64},
      {"not walking: every page kept", false, 4 * kDiskPages, 0, 4 * kDiskPages},
      {"a walk over enciphered pages: every page kept", true, 4 * kDiskPages, 0, 4 * kDiskPages,
       3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRunsDisk runs(kDiskPages, 50);
    TCacheMgr& cache = runs.cache;
    cache.SetCapacity(c.capacity);
    for (uint32_t page : held) ASSERT_TRUE(runs.Hold(page));
    bool right = true;
    for (uint32_t page = kFirstWalked; page < kDiskPages; ++page) {
      {
        TWalkReadScope walk(c.walking ? &cache : nullptr);
        for (uint32_t row = 0; row < 3; ++row)
          right = runs.Read(page * kPage + row * 95, 95, c.flags) && right;
      }
      if (c.used_in_walk != 0 && page == c.used_in_walk + 8)
        right = runs.Read(c.used_in_walk * kPage + 400, 95) && right;
    }
    EXPECT_TRUE(right);
    EXPECT_LE(cache.Count(), static_cast<int>(c.most_pages));
    if (c.walking && c.flags == 1) {
      EXPECT_GT(cache.WalkedPages(), 0u);
      EXPECT_LE(cache.WalkedPages(), kKept);
    } else {
      EXPECT_EQ(cache.WalkedPages(), 0u);
      EXPECT_GE(cache.Count(), static_cast<int>(kDiskPages - kFirstWalked));
    }
    std::vector<uint32_t> kept = held;
    if (c.used_in_walk != 0) kept.push_back(c.used_in_walk);
    for (uint32_t page : kept) {
      const int reads = runs.disk.direct_reads + runs.disk.page_reads + runs.disk.page_runs;
      EXPECT_TRUE(runs.Read(page * kPage + 1000, 95, c.flags));
      EXPECT_EQ(runs.disk.direct_reads + runs.disk.page_reads + runs.disk.page_runs, reads)
          << "page " << page << " read again";
    }
  }
}

// A miss of part of a page whose bytes the file's mapping serves reads no run of pages, where
// the recent misses show a walk: the pages are in memory already. A page read again lately
// comes into the cache whole, in the mapping or not. Pages read whole only (flags) and pages
// the cache holds keep their ways.
TEST(CacheMgrMappedTest, MissesTheMappingServesReadNoRunsAndPagesReadAgainAreKept) {
  struct TRead {
    uint32_t page, offset, count;
  };
  struct TCase {
    const char* name;
    bool walking;
    uint8_t flags;
    std::vector<TRead> reads;
    int direct_reads, page_reads, page_runs;
    std::vector<uint32_t> cached;  // pages then held
  };
  // The mapping serves pages 20 to 59.
  std::vector<TRead> walk_in_mapping, page_read_again = {{30, 0, 95}, {30, 95, 95}, {30, 190, 95}};
  std::vector<uint32_t> cached_walk;
  for (uint32_t page = 20; page < 40; ++page) {
    for (uint32_t row = 0; row < 3; ++row) walk_in_mapping.push_back({page, row * 95, 95});
    cached_walk.push_back(page);
  }
  const std::vector<TCase> cases = {
      {"a page read again in the mapping is kept", false, 1, page_read_again, 1, 1, 0, {30}},
      {"a page read again outside the mapping is kept", false, 1,
       {{70, 0, 95}, {70, 95, 95}, {70, 190, 95}}, 1, 1, 0, {70}},
      {"an address-order walk in the mapping reads no run", true, 1, walk_in_mapping, 20, 20, 0,
       cached_walk},
      {"a page read whole only (flags) in the mapping", false, 3, page_read_again, 0, 1, 0,
       {30}},
      {"a run over the mapping's end: each page by its own rule", false, 1,
       {{59, 4000, 200}, {59, 4000, 200}, {59, 4000, 200}}, 2, 2, 0, {59, 60}},
      {"a whole page goes through the cache", false, 1, {{30, 0, kPage}}, 0, 1, 0, {30}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRunsDisk runs(100, 64);
    TFakeDisk& disk = runs.disk;
    TFakeDisk::AttachMapping(runs.cache, 20, 60);
    {
      TWalkReadScope walk(c.walking ? &runs.cache : nullptr);
      for (const TRead& read : c.reads)
        ASSERT_TRUE(runs.Read(read.page * kPage + read.offset, read.count, c.flags));
    }
    EXPECT_EQ(disk.direct_reads, c.direct_reads);
    EXPECT_EQ(disk.page_reads, c.page_reads);
    EXPECT_EQ(disk.page_runs, c.page_runs);
    // The pages held are read without the disk, the others are read from it again.
    std::set<uint32_t> pages_read;
    for (const TRead& read : c.reads)
      for (uint32_t page = read.page; page * kPage < read.page * kPage + read.offset + read.count;
           ++page)
        pages_read.insert(page);
    for (uint32_t page : pages_read) {
      const int before = disk.direct_reads + disk.page_reads;
      ASSERT_TRUE(runs.Read(page * kPage + 1, 1, c.flags));
      const bool held = std::count(c.cached.begin(), c.cached.end(), page) > 0;
      EXPECT_EQ(disk.direct_reads + disk.page_reads, before + (held ? 0 : 1)) << "page " << page;
    }
  }
  // A walk's node pages read in place: in the mapping each is read alone; beyond it, the
  // node before makes the walk read on.
  for (const bool in_mapping : {true, false}) {
    SCOPED_TRACE(in_mapping ? "node pages in the mapping" : "node pages beyond it");
    TRunsDisk nodes(100, 64);
    TFakeDisk::AttachMapping(nodes.cache, 20, 60);
    TWalkReadScope walk(&nodes.cache);
    for (uint32_t page = in_mapping ? 20 : 64; page < (in_mapping ? 52u : 96u); page += 8) {
      const uint8_t* node = nodes.cache.ReadCacheByRef(1, 1, kPage, 0, page * kPage);
      ASSERT_TRUE(std::equal(node, node + kPage, nodes.disk.bytes.begin() + page * kPage));
    }
    EXPECT_EQ(nodes.disk.page_runs > 0, !in_mapping);
  }
  // What the cache holds comes first: a page held before, and the transaction's changes.
  TRunsDisk runs(100, 64);
  ASSERT_TRUE(runs.Hold(30));
  TFakeDisk::AttachMapping(runs.cache, 20, 60);
  const int direct_before = runs.disk.direct_reads;
  ASSERT_TRUE(runs.Read(30 * kPage + 700, 95));
  runs.cache.StartTransaction();
  std::vector<uint8_t> page(kPage, 0x5A);
  runs.cache.WriteCache(page.data(), 1, kPage, 0, 40 * kPage, 1);
  EXPECT_EQ(ReadByteOf(runs.cache, 40 * kPage + 10), 0x5A);
  runs.cache.Rollback();
  EXPECT_EQ(runs.disk.direct_reads, direct_before);
}

// A random model step among ops 90 to 99: starts a transaction (below 94, outside one),
// commits it (below 97) or rolls it back; committed is what the disk must hold, visible what
// reads must return.
void StepTransaction(uint32_t op, TCacheMgr& cache, std::vector<uint8_t>& committed,
                     std::vector<uint8_t>& visible) {
  if (op < 94 && !cache.InTransaction()) {
    cache.StartTransaction();
  } else if (op < 97 && cache.InTransaction()) {
    cache.Commit();
    committed = visible;
  } else if (cache.InTransaction()) {
    cache.Rollback();
    visible = committed;
  }
}

TEST(CacheMgrModelTest, MatchesAModelUnderRandomUse) {
  for (const TReadMode mode : kReadModes) {
    SCOPED_TRACE(ReadModeName(mode));
    const uint64_t seed = 20261214;
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomSource random(seed);
    TCachedDisk cached(125, 50, mode);
    TFakeDisk& disk = cached.disk;
    TCacheMgr& cache = cached.cache;
    std::vector<uint8_t> committed = disk.bytes;  // what the disk must hold
    std::vector<uint8_t> visible = committed;     // what reads must return
    for (int step = 0; step < 4000; ++step) {
      const uint32_t op = random.Below(100);
      const uint32_t address = random.Below(118 * kPage);
      const uint32_t count = 1 + random.Below(op < 10 ? 3 * kPage : 64);
      if (op < 45) {
        std::vector<uint8_t> out(count);
        cache.ReadCache(out.data(), 1, count, 0, address, 1);
        ASSERT_TRUE(std::equal(out.begin(), out.end(), visible.begin() + address)) << "step " << step;
      } else if (op < 90) {
        std::vector<uint8_t> data(count);
        for (auto& b : data) b = static_cast<uint8_t>(random.Next32());
        cache.WriteCache(data.data(), 1, count, 0, address, 1);
        std::copy(data.begin(), data.end(), visible.begin() + address);
        if (!cache.InTransaction()) committed = visible;
      } else {
        StepTransaction(op, cache, committed, visible);
      }
      if (!cache.InTransaction()) {
        ASSERT_LE(cache.Count(), 50) << "step " << step;
      }
      ASSERT_TRUE(std::equal(committed.begin(), committed.end(), disk.bytes.begin()))
          << "step " << step;
    }
    if (mode != TReadMode::Whole) EXPECT_GT(disk.direct_reads, 0);
    if (mode == TReadMode::ShortAndWalkRuns) EXPECT_GT(disk.page_runs, 0);
  }
}

// Walks in address order (marked as a walk's or not) over the pages of two tables side by
// side (some served by the file's mapping), reads by reference, writes, transactions, and
// another program's changes told by page and by table, against a model of what the disk holds: every read returns what the
// model says, and no page is ever hashed twice (a page taken for absent while the cache holds
// it would be read again, and one copy could be changed while the other is read).
TEST(CacheMgrModelTest, WalksAndForgottenPagesMatchAModelUnderRandomUse) {
  constexpr uint32_t kPages = 80, kTableSplit = 40;  // pages 0-39 table 1, 40-79 table 2
  auto table_of = [](uint32_t address) { return address / kPage < kTableSplit ? 1u : 2u; };
  for (const TReadMode mode : kReadModes) {
    SCOPED_TRACE(ReadModeName(mode));
    const uint64_t seed = 20261215;
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomSource random(seed);
    TCachedDisk cached(kPages, 24, mode);
    TFakeDisk& disk = cached.disk;
    TCacheMgr& cache = cached.cache;
    // The file's mapping serves the last pages of table 2: short misses there read alone.
    TFakeDisk::AttachMapping(cache, 60, kPages);
    for (size_t i = 0; i < disk.bytes.size(); ++i) disk.bytes[i] ^= static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> committed = disk.bytes;  // what the disk must hold
    std::vector<uint8_t> visible = committed;     // what reads must return
    // Reads count bytes at address, stopping where the other table's pages begin.
    auto read = [&](uint32_t address, uint32_t count) {
      const uint32_t split = kTableSplit * kPage;
      if (address < split && address + count > split) count = split - address;
      std::vector<uint8_t> out(count);
      cache.ReadCache(out.data(), table_of(address), count, 0, address, 1);
      return std::equal(out.begin(), out.end(), visible.begin() + address);
    };
    auto read_by_ref = [&](uint32_t address) {
      const uint32_t count = kPage - address % kPage;
      const uint8_t* bytes = cache.ReadCacheByRef(table_of(address), 1, count, 0, address);
      return std::equal(bytes, bytes + count, visible.begin() + address);
    };
    auto each_page_hashed_once = [&] {
      std::set<uint32_t> hashed;
      for (int i = 0; i < cache.Count(); ++i)
        if (cache.Page(i)->Hashed() && !hashed.insert(cache.Page(i)->Address()).second)
          return false;
      return true;
    };
    for (int step = 0; step < 3000; ++step) {
      const uint32_t op = random.Below(100);
      const uint32_t address = random.Below(kPages * kPage - 3 * kPage);
      if (op < 30) {
        // A walk: rows in address order, three on a page every first or second page, the
        // page read in place first now and then (an index node).
        TWalkReadScope walk(random.Below(2) == 0 ? &cache : nullptr);
        const uint32_t pages = 4 + random.Below(16), every = 1 + random.Below(2);
        const bool nodes = random.Below(3) == 0;
        for (uint32_t page = address / kPage, n = 0; n < pages && page < kPages;
             ++n, page += every) {
          if (nodes) {
            ASSERT_TRUE(read_by_ref(page * kPage)) << "step " << step;
          }
          for (uint32_t row = 0; row < 3; ++row)
            ASSERT_TRUE(read(page * kPage + row * 95, 95)) << "step " << step;
        }
      } else if (op < 45) {
        ASSERT_TRUE(read(address, 1 + random.Below(op < 35 ? 3 * kPage : 64))) << "step " << step;
      } else if (op < 50) {
        ASSERT_TRUE(read_by_ref(address)) << "step " << step;
      } else if (op < 80) {
        const uint32_t count = 1 + random.Below(op < 55 ? kPage : 64);
        const uint32_t at = std::min(address, (address / kPage + 1) * kPage - count);
        std::vector<uint8_t> data(count);
        for (auto& b : data) b = static_cast<uint8_t>(random.Next32());
        cache.WriteCache(data.data(), table_of(at), count, 0, at, 1);
        std::copy(data.begin(), data.end(), visible.begin() + at);
        if (!cache.InTransaction()) committed = visible;
      } else if (op < 90 && !cache.InTransaction()) {
        // Another program changes a page; this one learns of it by the page or by its
        // table's change counter.
        const auto b = static_cast<uint8_t>(random.Next32());
        disk.bytes[address] = committed[address] = visible[address] = b;
        if (op < 85)
          cache.InvalidatePage(address, 0);
        else
          cache.InvalidateTable(table_of(address));
      } else {
        StepTransaction(op, cache, committed, visible);
      }
      ASSERT_TRUE(each_page_hashed_once()) << "step " << step;
      if (!cache.InTransaction()) {
        ASSERT_LE(cache.Count(), 24) << "step " << step;
      }
      ASSERT_TRUE(std::equal(committed.begin(), committed.end(), disk.bytes.begin()))
          << "step " << step;
    }
    if (mode == TReadMode::ShortAndWalkRuns) {
      EXPECT_GT(cache.WalkRuns(), 0u);
    }
  }
}

// Two caches over twin disks take the same random work, one reading each batch of pieces
// one by one with ReadCache, the other with ReadCachePieces: the batches read the same bytes
// (a transaction's changes among them), the caches count the same hits and misses, hold the
// same pages, and their disks see the same page reads and runs, the second's part page
// runs arriving together, one call per batch, in place of the first's run reads. The second
// is told, before each batch with two or more of them, the pages it does not hold.
TEST(CacheMgrPiecesTest, BatchKeepsEveryRuleOfSingleReads) {
  // Pages enough that most misses are of pages not missed lately.
  constexpr uint32_t kPages = 1200;
  const uint64_t seed = 20261216;
  SCOPED_TRACE("seed " + std::to_string(seed));
  RandomSource random(seed);
  TRunsDisk single(kPages, 32), together(kPages, 32);
  together.disk.AttachPieces(together.cache);
  together.disk.AttachAhead(together.cache);
  int batches_told = 0;
  for (TRunsDisk* twin : {&single, &together}) TFakeDisk::AttachMapping(twin->cache, 900, kPages);
  std::vector<uint8_t> committed = single.disk.bytes;
  std::vector<uint8_t> visible = committed;
  int batches_with_runs = 0;
  for (int step = 0; step < 1500; ++step) {
    const uint32_t op = random.Below(100);
    if (op < 55) {
      // A batch of rows: mostly record-sized in scattered pages, some in a few pages read
      // again, now and then one across a page's end, a whole page or an enciphered table's.
      const uint32_t count = random.Below(40);
      const uint8_t flags = random.Below(8) == 0 ? 3 : 1;
      const bool walking = random.Below(4) == 0;
      std::vector<TPieceRead> pieces(count);
      std::vector<std::vector<uint8_t>> one(count), other(count);
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t page = random.Below(3) == 0 ? random.Below(6) : random.Below(kPages - 1);
        const uint32_t kind = random.Below(20);
        const uint32_t length = kind == 0 ? kPage : kind == 1 ? 0 : 95;
        const uint32_t offset = kind == 2 ? kPage - 40 : length == kPage ? 0 : random.Below(kPage - 95);
        one[i].assign(length, 0xEE);
        other[i].assign(length, 0xEE);
        pieces[i] = {other[i].data(), length, page * kPage + offset};
      }
      const int batches_before = together.disk.piece_batches;
      // The pages of the batch the cache holds no content of for table 1, each once.
      std::set<uint32_t> not_held;
      for (const TPieceRead& piece : pieces)
        for (uint32_t page = piece.address / kPage;
             piece.count > 0 && page <= (piece.address + piece.count - 1) / kPage; ++page)
          not_held.insert(page * kPage);
      for (int i = 0; i < together.cache.Count(); ++i) {
        const TCachePage* page = together.cache.Page(i);
        if (page->Hashed() && page->State() != TCacheState::Empty && page->TableNumber() == 1)
          not_held.erase(page->Address());
      }
      together.disk.told_ahead.clear();
      {
        TWalkReadScope walk_single(walking ? &single.cache : nullptr);
        TWalkReadScope walk_together(walking ? &together.cache : nullptr);
        for (uint32_t i = 0; i < count; ++i)
          single.cache.ReadCache(one[i].data(), 1, pieces[i].count, 0, pieces[i].address, flags);
        together.cache.ReadCachePieces(pieces.data(), pieces.size(), 1, 0, flags);
      }
      for (uint32_t i = 0; i < count; ++i) {
        ASSERT_EQ(one[i], other[i]) << "step " << step << ", piece " << i;
        ASSERT_TRUE(std::equal(one[i].begin(), one[i].end(), visible.begin() + pieces[i].address))
            << "step " << step << ", piece " << i;
      }
      const int batches = together.disk.piece_batches - batches_before;
      ASSERT_LE(batches, 1) << "step " << step;
      if (not_held.size() >= 2) {
        ASSERT_EQ(together.disk.told_ahead.size(), 1u) << "step " << step;
        ASSERT_EQ(together.disk.told_ahead[0],
                  std::vector<uint32_t>(not_held.begin(), not_held.end()))
            << "step " << step;
        ++batches_told;
      } else {
        ASSERT_TRUE(together.disk.told_ahead.empty()) << "step " << step;
      }
      batches_with_runs += batches;
    } else if (op < 85) {
      const uint32_t address = random.Below((kPages - 1) * kPage);
      const uint32_t count = 1 + random.Below(op < 60 ? kPage : 64);
      std::vector<uint8_t> data(count);
      for (auto& b : data) b = static_cast<uint8_t>(random.Next32());
      const uint8_t flags = random.Below(8) == 0 ? 3 : 1;
      for (TRunsDisk* twin : {&single, &together})
        twin->cache.WriteCache(data.data(), 1, count, 0, address, flags);
      std::copy(data.begin(), data.end(), visible.begin() + address);
      if (!single.cache.InTransaction())
        std::copy(data.begin(), data.end(), committed.begin() + address);
    } else if (!single.cache.InTransaction()) {
      for (TRunsDisk* twin : {&single, &together}) twin->cache.StartTransaction();
    } else {
      const bool commit = op < 95;
      for (TRunsDisk* twin : {&single, &together})
        commit ? twin->cache.Commit() : twin->cache.Rollback();
      if (commit)
        committed = visible;
      else
        visible = committed;
    }
    ASSERT_EQ(single.cache.Hits(), together.cache.Hits()) << "step " << step;
    ASSERT_EQ(single.cache.Misses(), together.cache.Misses()) << "step " << step;
    ASSERT_EQ(single.cache.WalkRuns(), together.cache.WalkRuns()) << "step " << step;
    ASSERT_EQ(single.disk.page_reads, together.disk.page_reads) << "step " << step;
    ASSERT_EQ(single.disk.page_runs, together.disk.page_runs) << "step " << step;
    ASSERT_EQ(single.disk.direct_reads,
              together.disk.direct_reads + together.disk.pieces_read) << "step " << step;
    ASSERT_EQ(single.cache.Count(), together.cache.Count()) << "step " << step;
    for (int i = 0; i < single.cache.Count(); ++i) {
      const TCachePage* page = single.cache.Page(i);
      const TCachePage* twin = together.cache.Page(i);
      ASSERT_EQ(page->Hashed(), twin->Hashed()) << "step " << step;
      ASSERT_EQ(page->Address(), twin->Address()) << "step " << step;
      ASSERT_EQ(page->State(), twin->State()) << "step " << step;
    }
    ASSERT_TRUE(step % 16 != 0 ||
                std::equal(committed.begin(), committed.end(), together.disk.bytes.begin()))
        << "step " << step;
  }
  EXPECT_GT(batches_with_runs, 300);
  EXPECT_GT(batches_told, 300);
  EXPECT_GT(together.disk.pieces_read, 5 * batches_with_runs) << "runs went together";
  EXPECT_GT(together.disk.direct_reads, 0) << "pieces across a page's end read on their own";
}

// Pages whose addresses differ in the high bits only are found through the same remembered
// slot: while they take each other's place in a small cache, are changed, and are changed on
// disk and forgotten, every read returns the page asked for.
TEST(CacheMgrModelTest, PagesRememberedInOneSlotAreToldApart) {
  for (const TReadMode mode : kReadModes) {
    SCOPED_TRACE(ReadModeName(mode));
    const uint64_t seed = 20261216;
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomSource random(seed);
    TCachedDisk cached(1100, 6, mode);
    TFakeDisk& disk = cached.disk;
    TCacheMgr& cache = cached.cache;
    std::vector<uint8_t> model = disk.bytes;
    for (int step = 0; step < 20000; ++step) {
      const uint32_t page = 256 * random.Below(4) + random.Below(3);
      const uint32_t address = page * kPage + random.Below(kPage);
      const uint32_t op = random.Below(10);
      if (op < 5) {
        ASSERT_EQ(ReadByteOf(cache, address), model[address]) << "step " << step;
      } else if (op < 8) {
        const auto b = static_cast<uint8_t>(random.Next32());
        cache.WriteCache(&b, 1, 1, 0, address, 1);
        model[address] = b;
      } else {
        // Another program changes the page; this one is told to forget it.
        const auto b = static_cast<uint8_t>(random.Next32());
        disk.bytes[address] = b;
        model[address] = b;
        cache.InvalidatePage(address, 0);
      }
    }
  }
}

// Random reads and writes outside a transaction against a plain least-recently-used model: a
// page is read from the disk exactly when the model no longer holds it (a whole-page write
// reads nothing).
TEST(CacheMgrModelTest, ReplacesPagesInTheOrderOfTheirLastUse) {
  const uint64_t seed = 20261215;
  SCOPED_TRACE("seed " + std::to_string(seed));
  RandomSource random(seed);
  TFakeDisk disk;
  disk.FillPages(300);
  TCacheMgr cache;
  disk.Attach(cache);
  constexpr size_t kCapacity = 40;
  cache.Open(kCapacity, kPage);
  std::vector<uint32_t> model;  // cached pages, least recently used first
  auto use = [&](uint32_t page, bool whole_write) {
    const auto it = std::find(model.begin(), model.end(), page);
    const bool cached = it != model.end();
    if (cached) model.erase(it);
    model.push_back(page);
    if (model.size() > kCapacity) model.erase(model.begin());
    return cached || whole_write;  // whether no disk read is expected
  };
  for (int step = 0; step < 20000; ++step) {
    // Mostly a working set of 60 pages, now and then any page.
    const uint32_t page = random.Below(10) < 8 ? random.Below(60) : random.Below(300);
    const int reads_before = disk.page_reads;
    if (random.Below(100) < 70) {
      const bool expect_cached = use(page, false);
      ReadByteOf(cache, page * kPage + random.Below(kPage));
      ASSERT_EQ(disk.page_reads - reads_before, expect_cached ? 0 : 1) << "step " << step;
    } else {
      const bool whole = random.Below(2) == 0;
      const bool expect_cached = use(page, whole);
      std::vector<uint8_t> data(whole ? kPage : 16, static_cast<uint8_t>(step));
      cache.WriteCache(data.data(), 1, static_cast<uint32_t>(data.size()), 0,
                       page * kPage + (whole ? 0 : 100), 1);
      ASSERT_EQ(disk.page_reads - reads_before, expect_cached ? 0 : 1) << "step " << step;
    }
    ASSERT_LE(cache.Count(), static_cast<int>(kCapacity));
  }
}

// The working size: a cache with room for more takes new memory for its first
// kWorkingPages pages and then reuses the least recently used page's buffer, unless pages
// it gave up come back while a cache of at most its capacity would still hold them, which
// grow it a page each. Strongly enciphered pages, which cost their deciphering to read
// again, take new memory up to the capacity.
TEST(CacheMgrWorkingSizeTest, GrowsOnlyForPagesReadAgainAfterTheyWereGivenUp) {
  constexpr uint32_t kWorking = TCacheMgr::kWorkingPages;
  struct TPass {
    uint32_t first, end;  // pages [first, end) read in order
  };
  struct TCase {
    const char* name;
    uint32_t capacity;
    std::vector<TPass> passes;
    int pages;                 // the cache's pages after all passes
    uint32_t working;          // its working size then
    int last_pass_reads;       // pages the last pass read from the disk
    bool kept = false;         // the pages are read through the kept routine
  };
  const std::vector<TCase> cases = {
      {"pages read once each", 2 * kWorking, {{0, 3 * kWorking}},
       static_cast<int>(kWorking), kWorking, 3 * static_cast<int>(kWorking)},
      {"a set larger than the working size read again and again", 2 * kWorking,
       {{0, kWorking + 600}, {0, kWorking + 600}, {0, kWorking + 600}},
       static_cast<int>(kWorking) + 600, kWorking + 600, 0},
      {"a set twice the working size read again and again", 4 * kWorking,
       {{0, 2 * kWorking}, {0, 2 * kWorking}, {0, 2 * kWorking}},
       2 * static_cast<int>(kWorking), 2 * kWorking, 0},
      {"a set read again in turn that not even the capacity would hold", kWorking + 300,
       {{0, kWorking + 600}, {0, kWorking + 600}, {0, kWorking + 600}},
       static_cast<int>(kWorking), kWorking, static_cast<int>(kWorking) + 600},
      {"pages read again only after many others were given up", 2 * kWorking,
       {{0, kWorking}, {kWorking, 3 * kWorking}, {0, kWorking}},
       static_cast<int>(kWorking), kWorking, static_cast<int>(kWorking)},
      {"a capacity below the working size", 100, {{0, 500}, {0, 500}}, 100, 100, 500},
      {"enciphered pages read once each", 2 * kWorking, {{0, 3 * kWorking}},
       2 * static_cast<int>(kWorking), kWorking, 3 * static_cast<int>(kWorking), true},
      {"enciphered pages read again within the capacity", 2 * kWorking,
       {{0, kWorking + 600}, {0, kWorking + 600}}, static_cast<int>(kWorking) + 600, kWorking,
       0, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TFakeDisk disk;
    disk.FillPages(static_cast<int>(3 * kWorking));
    TCacheMgr cache;
    disk.Attach(cache);
    if (c.kept) disk.AttachKept(cache);
    cache.Open(50, kPage);
    cache.SetCapacity(c.capacity);
    int reads_before = 0;
    for (const TPass& pass : c.passes) {
      reads_before = disk.page_reads;
      for (uint32_t page = pass.first; page < pass.end; ++page)
        ASSERT_EQ(ReadByteOf(cache, page * kPage + 7), static_cast<uint8_t>(page + 1))
            << "page " << page;
    }
    EXPECT_EQ(cache.Count(), c.pages);
    EXPECT_EQ(cache.WorkingPages(), c.working);
    EXPECT_EQ(disk.page_reads - reads_before, c.last_pass_reads);
  }
}

// A transaction's changed pages are kept beyond the working size; after its commit they stay
// as Clean pages (within the capacity), and later reads reuse their buffers instead of taking
// more memory.
TEST(CacheMgrWorkingSizeTest, PagesOfALargeTransactionAreReusedAfterIt) {
  constexpr uint32_t kWorking = TCacheMgr::kWorkingPages;
  TFakeDisk disk;
  disk.FillPages(static_cast<int>(3 * kWorking));
  TCacheMgr cache;
  disk.Attach(cache);
  cache.Open(50, kPage);
  cache.SetCapacity(2 * kWorking);
  cache.StartTransaction();
  std::vector<uint8_t> data(kPage);
  for (uint32_t page = 0; page < kWorking + 300; ++page) {
    std::fill(data.begin(), data.end(), static_cast<uint8_t>(page * 3));
    cache.WriteCache(data.data(), 1, 100, 0, page * kPage + 50, 1);
  }
  cache.Commit();
  EXPECT_EQ(cache.Count(), static_cast<int>(kWorking) + 300);
  for (uint32_t page = kWorking + 300; page < 3 * kWorking; ++page)
    ASSERT_EQ(ReadByteOf(cache, page * kPage + 7), static_cast<uint8_t>(page + 1));
  EXPECT_EQ(cache.Count(), static_cast<int>(kWorking) + 300) << "no page was added";
  for (uint32_t page = 0; page < 10; ++page) {
    EXPECT_EQ(ReadByteOf(cache, page * kPage + 60), static_cast<uint8_t>(page * 3));
    EXPECT_EQ(ReadByteOf(cache, page * kPage + 7), static_cast<uint8_t>(page + 1));
  }
}

// Random reads (in part, by reference, across pages), small and whole-page writes and
// transactions over a disk far larger than the cache, whose working size stays below its
// capacity most of the time, so that buffers go from page to page all the time: every read
// returns the model's bytes, and every page the cache holds shows just its own page's bytes
// (a Clean page the disk's, a Dirty page the transaction's, its kept old content the disk's
// before the transaction), never those of the page its buffer held before.
TEST(CacheMgrModelTest, ReusedBuffersShowOnlyTheirNewPagesBytes) {
  constexpr uint32_t kPages = 3 * TCacheMgr::kWorkingPages;
  const uint64_t seed = 20261216;
  SCOPED_TRACE("seed " + std::to_string(seed));
  RandomSource random(seed);
  TFakeDisk disk;
  disk.FillPages(static_cast<int>(kPages));
  for (size_t i = 0; i < disk.bytes.size(); ++i) disk.bytes[i] ^= static_cast<uint8_t>(i * 13);
  TCacheMgr cache;
  disk.Attach(cache);
  cache.Open(50, kPage);
  cache.SetCapacity(TCacheMgr::kWorkingPages + 200);
  std::vector<uint8_t> committed = disk.bytes;
  std::vector<uint8_t> visible = committed;
  std::vector<std::pair<uint32_t, uint32_t>> changed;  // (address, count) in the transaction
  auto pages_hold_their_bytes = [&] {
    for (int i = 0; i < cache.Count(); ++i) {
      const TCachePage* page = cache.Page(i);
      if (page->State() == TCacheState::Empty) continue;
      const uint32_t at = page->Address();
      const std::vector<uint8_t>& model =
          page->State() == TCacheState::Dirty ? visible : committed;
      if (!std::equal(page->Buffer(), page->Buffer() + kPage, model.begin() + at)) return false;
      uint32_t table = 0;
      uint8_t flags = 0;
      const uint8_t* old = cache.OldContent(at, 0, table, flags);
      if (old != nullptr && !std::equal(old, old + kPage, committed.begin() + at)) return false;
    }
    return true;
  };
  for (int step = 0; step < 30000; ++step) {
    const uint32_t op = random.Below(100);
    // Mostly a working set a little larger than the cache, now and then any page.
    const uint32_t span = random.Below(4) == 0 ? kPages : TCacheMgr::kWorkingPages + 400;
    const uint32_t address = random.Below((span - 2) * kPage);
    if (op < 45) {
      const uint32_t count = 1 + random.Below(op < 5 ? 2 * kPage : 64);
      std::vector<uint8_t> out(count);
      cache.ReadCache(out.data(), 1, count, 0, address, 1);
      ASSERT_TRUE(std::equal(out.begin(), out.end(), visible.begin() + address))
          << "step " << step;
    } else if (op < 55) {
      const uint32_t count = kPage - address % kPage;
      const uint8_t* bytes = cache.ReadCacheByRef(1, 1, count, 0, address);
      ASSERT_TRUE(std::equal(bytes, bytes + count, visible.begin() + address)) << "step " << step;
    } else if (op < 90) {
      const bool whole = op < 60;
      const uint32_t at = whole ? address / kPage * kPage : address;
      const uint32_t count = whole ? kPage : 1 + random.Below(64);
      std::vector<uint8_t> data(count);
      for (auto& b : data) b = static_cast<uint8_t>(random.Next32());
      cache.WriteCache(data.data(), 1, count, 0, at, 1);
      std::copy(data.begin(), data.end(), visible.begin() + at);
      if (cache.InTransaction())
        changed.emplace_back(at, count);
      else
        std::copy(data.begin(), data.end(), committed.begin() + at);
    } else if (!cache.InTransaction()) {
      cache.StartTransaction();
    } else {
      // The model's copies follow the transaction's changes only (the disk is large).
      const bool commit = op < 97;
      if (commit)
        cache.Commit();
      else
        cache.Rollback();
      for (const auto& [at, count] : changed) {
        if (commit)
          std::copy_n(visible.begin() + at, count, committed.begin() + at);
        else
          std::copy_n(committed.begin() + at, count, visible.begin() + at);
      }
      changed.clear();
    }
    if (step % 1000 == 999) {
      ASSERT_TRUE(pages_hold_their_bytes()) << "step " << step;
      ASSERT_TRUE(std::equal(committed.begin(), committed.end(), disk.bytes.begin()))
          << "step " << step;
    }
  }
  if (cache.InTransaction()) {
    ASSERT_TRUE(pages_hold_their_bytes());
    cache.Commit();
  }
  EXPECT_TRUE(std::equal(visible.begin(), visible.end(), disk.bytes.begin()));
  EXPECT_LE(cache.Count(), static_cast<int>(TCacheMgr::kWorkingPages) + 200);
}

// Transactions of random changes (small and whole-page writes, changes in place, pages of
// the transaction forgotten, clean pages replaced and tables forgotten around them): the
// pages handed to the journal are exactly those the transaction changed and still holds, in
// the order of their first change; the commit writes each of them once, in address order, and
// nothing else, page by page or in runs of pages that follow each other; a rollback or a
// failed commit writes nothing more and leaves no page of the transaction behind.
TEST(CacheMgrModelTest, CommitWritesExactlyThePagesTheTransactionChanged) {
  for (const bool runs : {false, true}) {
    const uint64_t seed = 20261215;
    SCOPED_TRACE("seed " + std::to_string(seed) + (runs ? ", pages in runs" : ", page by page"));
    RandomSource random(seed);
    TCachedDisk cached(300, 20, TReadMode::Whole);
    TFakeDisk& disk = cached.disk;
    TCacheMgr& cache = cached.cache;
    if (runs) disk.AttachPageWrites(cache);
    for (int round = 0; round < 300; ++round) {
      cache.StartTransaction();
      std::set<uint32_t> changed;           // page addresses
      std::vector<uint32_t> first_changed;  // the same, in the order of their first change
      auto change = [&](uint32_t page) {
        if (changed.insert(page).second) first_changed.push_back(page);
      };
      const int steps = 1 + static_cast<int>(random.Below(40));
      for (int step = 0; step < steps; ++step) {
        const uint32_t page = random.Below(random.Below(2) == 0 ? 30 : 300) * kPage;
        const uint32_t op = random.Below(100);
        if (op < 30) {
          ReadByteOf(cache, page + random.Below(kPage));
        } else if (op < 55) {
          const uint8_t b = static_cast<uint8_t>(round);
          cache.WriteCache(&b, 1, 1, 0, page + random.Below(kPage), 1);
          change(page);
        } else if (op < 70) {
          const std::vector<uint8_t> data(kPage, static_cast<uint8_t>(step));
          cache.WriteCache(data.data(), 1, kPage, 0, page, 1);
          change(page);
        } else if (op < 80) {
          uint8_t* bytes = cache.ReadCacheByRef(1, 1, 8, 0, page);
          bytes[3] ^= 1;
          cache.WriteCacheByRef(1, kPage, 0, page, 1);
          change(page);
        } else if (op < 90) {
          cache.InvalidatePage(page, 0);
          changed.erase(page);
          std::erase(first_changed, page);
        } else if (op < 95) {
          cache.InvalidateTable(1);
        } else {
          cache.InvalidateClean();
        }
      }
      std::vector<uint32_t> journaled;
      cache.DirtyPages(journaled);
      ASSERT_EQ(std::set<uint32_t>(journaled.begin(), journaled.end()), changed) << round;
      ASSERT_EQ(journaled.size(), changed.size()) << round;
      ASSERT_EQ(journaled, first_changed) << round;
      disk.written_addresses.clear();
      const uint32_t end = random.Below(10);
      if (end < 6) {
        cache.Commit();
        ASSERT_EQ(disk.written_addresses, std::vector<uint32_t>(changed.begin(), changed.end()))
            << round;
      } else if (end < 8) {
        cache.Rollback();
        ASSERT_TRUE(disk.written_addresses.empty()) << round;
      } else {
        disk.writes_before_failure = static_cast<int>(random.Below(3));
        try {
          cache.Commit();
        } catch (const std::runtime_error&) {
        }
        disk.writes_before_failure = -1;
        ASSERT_LE(disk.written_addresses.size(), changed.size()) << round;
      }
      ASSERT_FALSE(cache.InTransaction());
      journaled.clear();
      cache.DirtyPages(journaled);
      ASSERT_TRUE(journaled.empty()) << round;
      ASSERT_LE(cache.Count(), 20) << round;
    }
    if (runs) {
      EXPECT_GT(disk.page_runs_written.size(), 10u);
      for (const auto& [address, count] : disk.page_runs_written) {
        EXPECT_GE(count, 2u);
        EXPECT_LE(count, TCacheMgr::kCommitRunPages);
      }
    }
  }
}

// Scans in address order, many small reads from one page after another, while another
// program changes pages on disk and the cache is told to forget them (one page, or the whole
// table): every read returns what the disk holds, also right after a page was forgotten or
// its place in the cache taken for another page.
TEST(CacheMgrModelTest, SequentialReadsSeePagesChangedBehindTheCache) {
  for (const TReadMode mode : kReadModes) {
    SCOPED_TRACE(ReadModeName(mode));
    const uint64_t seed = 1214;
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomSource random(seed);
    TCachedDisk cached(40, 8, mode);
    TFakeDisk& disk = cached.disk;
    TCacheMgr& cache = cached.cache;
    uint32_t address = 0;
    for (int step = 0; step < 20000; ++step) {
      const uint32_t op = random.Below(100);
      if (op < 90) {
        const uint32_t count = 1 + random.Below(48);
        if (address + count > 40 * kPage) address = 0;
        std::vector<uint8_t> out(count);
        cache.ReadCache(out.data(), 1, count, 0, address, 1);
        ASSERT_TRUE(std::equal(out.begin(), out.end(), disk.bytes.begin() + address))
            << "step " << step << " address " << address;
        address += random.Below(3) == 0 ? count + random.Below(2 * kPage) : count;
      } else {
        const uint32_t page = random.Below(40);
        for (uint32_t i = 0; i < kPage; ++i)
          disk.bytes[page * kPage + i] = static_cast<uint8_t>(random.Next32());
        if (op < 97)
          cache.InvalidatePage(page * kPage, 0);
        else
          cache.InvalidateTable(1);
      }
    }
    if (mode != TReadMode::Whole) EXPECT_GT(disk.direct_reads, 0);
    if (mode == TReadMode::ShortAndWalkRuns) EXPECT_GT(disk.page_runs, 0);
  }
}

// A disk of pages of any size enciphered in 8-bit cipher feedback from the vector, page by
// page, behind the page cache's kept routines (flag 4), beside the plain pages it holds as
// they stand (flag 1): what the page file does for strongly enciphered pages.
struct TCipherDisk {
  uint32_t page_size;
  std::vector<uint8_t> bytes;  // as stored: the enciphered pages enciphered
  TBlowfishState state{};
  uint64_t pages_read = 0, bytes_deciphered = 0;

  TCipherDisk(uint32_t page_size, uint32_t pages) : page_size(page_size), bytes(pages * page_size) {
    const uint8_t key[] = {'k', 'e', 's', 't', 'r', 'u', 'm'};
    BlowfishInit(state, key, 8 * sizeof key);
  }
  std::vector<uint8_t> Encipher(const uint8_t* plain) {
    std::vector<uint8_t> out(page_size);
    BlowfishResetIV(state);
    BlowfishCfbEncrypt(state, plain, out.data(), page_size);
    return out;
  }
  void Store(uint32_t address, const uint8_t* plain, uint8_t flags) {
    const std::vector<uint8_t> stored =
        (flags & 4) != 0 ? Encipher(plain) : std::vector<uint8_t>(plain, plain + page_size);
    std::copy(stored.begin(), stored.end(), bytes.begin() + address);
  }
  void Attach(TCacheMgr& cache) {
    cache.SetReadIO([this](uint8_t* buffer, uint32_t, uint8_t flags, uint32_t address, uint32_t) {
      ASSERT_EQ(flags & 4, 0) << "an enciphered page read whole";
      std::memcpy(buffer, bytes.data() + address, page_size);
    });
    cache.SetKeptReadIO(
        [this](uint8_t* enciphered, bool compare, uint32_t, uint8_t, uint32_t address) {
          ++pages_read;
          const uint8_t* page = bytes.data() + address;
          if (compare && std::memcmp(enciphered, page, page_size) == 0) return true;
          std::memcpy(enciphered, page, page_size);
          return false;
        },
        [this](const uint8_t* enciphered, uint8_t* buffer, uint32_t offset, uint32_t count,
               uint32_t, uint8_t, bool) {
          BlowfishCfbDecryptRange(state, enciphered, buffer, offset, count);
          bytes_deciphered += count;
        },
        4);
    cache.SetWriteIO([this](const uint8_t* buffer, uint32_t, uint8_t flags, uint32_t address,
                            uint32_t) { Store(address, buffer, flags); });
  }
  // The plain content of the page at address, as a reader must see it.
  std::vector<uint8_t> Plain(uint32_t address, uint8_t flags) {
    std::vector<uint8_t> out(bytes.begin() + address, bytes.begin() + address + page_size);
    if ((flags & 4) != 0) {
      BlowfishResetIV(state);
      BlowfishCfbDecrypt(state, bytes.data() + address, out.data(), page_size);
    }
    return out;
  }
};

// Pages of several sizes, half of them enciphered (deciphered chunk by chunk as they are
// read), half plain, under random reads of every kind the cache has (copies, batches, cached bytes and runs, bytes by reference changed in place), writes of parts and
// whole pages in and outside transactions, rollbacks, another program's changes with the
// pages given up, and a cache trimmed to a few pages: every read returns what a plain model
// holds, the disk holds the model enciphered after every commit, and reads of a few bytes
// decipher far less than their pages.
TEST(CacheMgrDecipherTest, PagesDecipheredAsTheyAreReadMatchAPlainModel) {
  for (const uint32_t page_size : {16u, 512u, 4096u, 16384u}) {
    SCOPED_TRACE("page size " + std::to_string(page_size));
    constexpr uint32_t kPages = 16;
    RandomSource random(page_size * 7 + 1);
    TCipherDisk disk(page_size, kPages);
    auto flags_of = [](uint32_t page) -> uint8_t { return page % 2 == 0 ? 5 : 1; };
    auto table_of = [](uint32_t page) -> uint32_t { return page % 2 == 0 ? 3 : 4; };
    std::vector<uint8_t> committed(kPages * page_size);
    for (uint8_t& b : committed) b = static_cast<uint8_t>(random.Next32());
    for (uint32_t page = 0; page < kPages; ++page)
      disk.Store(page * page_size, committed.data() + page * page_size, flags_of(page));
    std::vector<uint8_t> visible = committed;
    std::vector<uint8_t> checked_disk = disk.bytes, checked_model = committed;
    TCacheMgr cache;
    disk.Attach(cache);
    cache.Open(kPages, page_size);
    // A range within one page: its first bytes, its last byte, a chunk's edge or anywhere.
    auto range_in_page = [&](uint32_t page, uint32_t& address, uint32_t& count) {
      const uint32_t kind = random.Below(4);
      const uint32_t chunk = std::max(1u, page_size / 64);
      uint32_t offset = kind == 0   ? 0
                        : kind == 1 ? page_size - 1
                        : kind == 2 ? std::min(page_size - 1, chunk * (1 + random.Below(63)) - 1)
                                    : random.Below(page_size);
      count = kind == 0 ? std::min(page_size, 1 + random.Below(9))
                        : 1 + random.Below(std::min(page_size - offset, 3 * chunk));
      if (kind == 1) count = 1;
      address = page * page_size + offset;
    };
    auto expect_range = [&](const uint8_t* got, uint32_t address, uint32_t count, int step) {
      ASSERT_TRUE(std::equal(got, got + count, visible.begin() + address))
          << "step " << step << " address " << address << " count " << count;
    };
    for (int step = 0; step < 2000; ++step) {
      const uint32_t op = random.Below(100);
      const uint32_t page = random.Below(kPages);
      const uint8_t flags = flags_of(page);
      const uint32_t table = table_of(page);
      uint32_t address = 0, count = 0;
      range_in_page(page, address, count);
      if (op < 25) {  // a copy (across pages: the next test)
        std::vector<uint8_t> out(count);
        cache.ReadCache(out.data(), table, count, 0, address, flags);
        expect_range(out.data(), address, count, step);
      } else if (op < 35) {  // a batch of pieces in pages of the same kind
        std::vector<std::vector<uint8_t>> outs(4);
        std::vector<TPieceRead> pieces;
        for (auto& out : outs) {
          const uint32_t other = (page + 2 * random.Below(3)) % kPages;
          uint32_t piece_address = 0, piece_count = 0;
          range_in_page(other, piece_address, piece_count);
          out.resize(piece_count);
          pieces.push_back({out.data(), piece_count, piece_address});
        }
        cache.ReadCachePieces(pieces.data(), pieces.size(), table, 0, flags);
        for (const TPieceRead& piece : pieces)
          expect_range(piece.buffer, piece.address, piece.count, step);
      } else if (op < 45) {  // cached bytes, and runs of records in a page
        const uint8_t* held = cache.CachedBytes(table, count, 0, address);
        if (held != nullptr) expect_range(held, address, count, step);
        const uint32_t record = std::max(1u, std::min(count, page_size / 4));
        uint32_t addresses[3];
        for (uint32_t k = 0; k < 3; ++k)
          addresses[k] = page * page_size + random.Below(page_size - record + 1);
        std::sort(addresses, addresses + 3);
        const uint8_t* runs[3];
        const size_t given = cache.CachedRuns(table, record, 0, addresses, 3, runs);
        for (size_t k = 0; k < given; ++k) expect_range(runs[k], addresses[k], record, step);
      } else if (op < 55) {  // bytes by reference, changed in place now and then
        uint8_t* bytes = cache.ReadCacheByRef(table, flags, count, 0, address);
        expect_range(bytes, address, count, step);
        if (random.Below(3) == 0) {
          for (uint32_t k = 0; k < count; ++k) bytes[k] = static_cast<uint8_t>(random.Next32());
          std::copy(bytes, bytes + count, visible.begin() + address);
          cache.WriteCacheByRef(table, page_size, 0, address, flags);
          if (!cache.InTransaction()) committed = visible;
        }
      } else if (op < 80) {  // a part of a page written, or a whole page
        if (random.Below(5) == 0) {
          address = page * page_size;
          count = page_size;
        }
        std::vector<uint8_t> data(count);
        for (uint8_t& b : data) b = static_cast<uint8_t>(random.Next32());
        cache.WriteCache(data.data(), table, count, 0, address, flags);
        std::copy(data.begin(), data.end(), visible.begin() + address);
        if (!cache.InTransaction()) committed = visible;
      } else if (op < 92) {
        StepTransaction(90 + random.Below(10), cache, committed, visible);
      } else if (op < 97) {
        if (cache.InTransaction()) continue;
        // Another program rewrote a part of the page: its table's pages are given up.
        for (uint32_t k = 0; k < count; ++k)
          committed[address + k] = static_cast<uint8_t>(random.Next32());
        disk.Store(page * page_size, committed.data() + page * page_size, flags);
        visible = committed;
        cache.InvalidateTable(table);
      } else {
        cache.SetCapacity(random.Below(2) == 0 ? 3 : kPages);
      }
      // What the disk holds: every page whose stored bytes or model changed since it was
      // last found right.
      if (!cache.InTransaction()) {
        for (uint32_t p = 0; p < kPages; ++p) {
          const size_t at = size_t{p} * page_size;
          if (std::equal(disk.bytes.begin() + at, disk.bytes.begin() + at + page_size,
                         checked_disk.begin() + at) &&
              std::equal(committed.begin() + at, committed.begin() + at + page_size,
                         checked_model.begin() + at))
            continue;
          const std::vector<uint8_t> plain = disk.Plain(p * page_size, flags_of(p));
          ASSERT_TRUE(std::equal(plain.begin(), plain.end(), committed.begin() + at))
              << "step " << step << " page " << p;
        }
        checked_disk = disk.bytes;
        checked_model = committed;
      }
    }
    EXPECT_GT(disk.bytes_deciphered, 0u);
    EXPECT_LT(disk.bytes_deciphered, disk.pages_read * page_size);
  }
}

// Reading a few bytes of enciphered pages deciphers the chunks they lie in only, each once:
// a warm read deciphers nothing, and a page read again unchanged after its table was given
// up keeps what was deciphered of it.
TEST(CacheMgrDecipherTest, ReadsDecipherOnlyTheChunksTheyTouchAndEachOnce) {
  constexpr uint32_t kPageSize = 4096, kChunk = kPageSize / 64;
  TCipherDisk disk(kPageSize, 4);
  std::vector<uint8_t> plain(4 * kPageSize);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 13 + (i >> 9));
  for (uint32_t page = 0; page < 4; ++page)
    disk.Store(page * kPageSize, plain.data() + page * kPageSize, 5);
  TCacheMgr cache;
  disk.Attach(cache);
  cache.Open(10, kPageSize);
  struct TCase {
    uint32_t address, count;
    uint64_t deciphered;  // bytes deciphered by the read, cold
  };
  const TCase cases[] = {
      {0, 8, kChunk},                             // the first bytes
      {kPageSize - 1, 1, kChunk},                 // the last byte
      {kPageSize + kChunk - 1, 2, 2 * kChunk},    // across a chunk's edge
      {kPageSize + kChunk, 10, 0},                // within a chunk deciphered already
      {2 * kPageSize - 4, 8, 2 * kChunk},         // across pages: a chunk of each
      {3 * kPageSize + 100, kPageSize - 100, kPageSize - kChunk},  // on to the page's end
  };
  for (const TCase& c : cases) {
    std::vector<uint8_t> out(c.count);
    const uint64_t before = disk.bytes_deciphered;
    cache.ReadCache(out.data(), 3, c.count, 0, c.address, 5);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), plain.begin() + c.address)) << c.address;
    EXPECT_EQ(disk.bytes_deciphered - before, c.deciphered) << c.address;
  }
  const uint64_t warm = disk.bytes_deciphered;
  for (const TCase& c : cases) {
    std::vector<uint8_t> out(c.count);
    cache.ReadCache(out.data(), 3, c.count, 0, c.address, 5);
  }
  EXPECT_EQ(disk.bytes_deciphered, warm);
  cache.InvalidateTable(3);
  for (const TCase& c : cases) {
    std::vector<uint8_t> out(c.count);
    cache.ReadCache(out.data(), 3, c.count, 0, c.address, 5);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), plain.begin() + c.address)) << c.address;
  }
  EXPECT_EQ(disk.bytes_deciphered, warm);
  // A part written deciphers the rest of its page first: the page is whole when it changes.
  cache.StartTransaction();
  const uint8_t data[3] = {1, 2, 3};
  cache.WriteCache(data, 3, sizeof data, 0, 10, 5);
  EXPECT_EQ(disk.bytes_deciphered, warm + kPageSize - 2 * kChunk);
  uint32_t table = 0;
  uint8_t flags = 0;
  const uint8_t* old = cache.OldContent(10, 0, table, flags);
  ASSERT_NE(old, nullptr);
  EXPECT_TRUE(std::equal(old, old + kPageSize, plain.begin()));
  cache.Rollback();
  std::vector<uint8_t> page(kPageSize);
  cache.ReadCache(page.data(), 3, kPageSize, 0, 0, 5);
  EXPECT_TRUE(std::equal(page.begin(), page.end(), plain.begin()));
}

// Before a batch, ReadCachePieces tells the pages of its pieces that it holds no content of
// for the batch's table, in ascending order and each once, when there are two or more; and
// the batch reads what it would read untold.
TEST(CacheMgrAheadTest, BatchTellsThePagesItDoesNotHold) {
  struct TPiece {
    uint32_t page, offset, count;
  };
  struct TCase {
    const char* what;
    std::vector<uint32_t> held;            // pages read for table 1 before the batch
    std::vector<uint32_t> held_elsewhere;  // pages read for table 2 before the batch
    std::vector<uint32_t> changed;         // pages the running transaction changed
    std::vector<TPiece> pieces;
    std::vector<uint32_t> told;  // pages
  };
  const TCase cases[] = {
      {"every page held", {1, 2}, {}, {}, {{1, 100, 10}, {2, 5, 10}, {1, 300, 10}}, {}},
      {"one page not held, read twice", {}, {}, {}, {{3, 0, 10}, {3, 200, 10}}, {}},
      {"pages out of order and again, told in order once each",
       {5}, {}, {}, {{9, 10, 10}, {4, 10, 10}, {9, 900, 10}, {5, 10, 10}, {7, 0, 10}}, {4, 7, 9}},
      {"a piece across a page's end", {}, {}, {}, {{6, kPage - 10, 20}}, {6, 7}},
      {"a page held for another table", {}, {8}, {}, {{8, 10, 10}, {10, 10, 10}}, {8, 10}},
      {"empty pieces", {}, {}, {}, {{11, 0, 0}, {12, 0, 0}, {13, 5, 10}}, {}},
      {"a page the transaction changed", {}, {}, {15}, {{15, 0, 10}, {16, 0, 10}, {17, 0, 10}},
       {16, 17}},
      {"a whole page and the next", {}, {}, {}, {{18, 0, kPage}, {19, 0, 10}}, {18, 19}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TFakeDisk disk;
    TCacheMgr cache;
    disk.FillPages(30);
    disk.Attach(cache);
    disk.AttachAhead(cache);
    cache.Open(50, kPage);
    for (uint32_t page : c.held) ReadByteOf(cache, page * kPage, 1);
    for (uint32_t page : c.held_elsewhere) ReadByteOf(cache, page * kPage, 2);
    cache.StartTransaction();
    for (uint32_t page : c.changed) {
      const uint8_t changed = 0xC0;
      cache.WriteCache(&changed, 1, 1, 0, page * kPage + 1, 1);
    }
    ASSERT_TRUE(disk.told_ahead.empty()) << "single reads tell nothing";
    std::vector<std::vector<uint8_t>> out;
    std::vector<TPieceRead> pieces;
    for (const TPiece& piece : c.pieces) out.emplace_back(piece.count, 0xEE);
    for (size_t i = 0; i < c.pieces.size(); ++i)
      pieces.push_back({out[i].data(), c.pieces[i].count,
                        c.pieces[i].page * kPage + c.pieces[i].offset});
    std::vector<uint32_t> told;
    for (uint32_t page : c.told) told.push_back(page * kPage);
    // What the batch would tell, asked alone: the same pages, and a single one too; nothing
    // is read or counted.
    const uint64_t hits = cache.Hits(), misses = cache.Misses();
    std::vector<uint32_t> not_held;
    cache.PagesNotHeld(pieces.data(), pieces.size(), 1, 0, not_held);
    if (told.empty())
      EXPECT_LE(not_held.size(), 1u);
    else
      EXPECT_EQ(not_held, told);
    EXPECT_EQ(cache.Hits(), hits);
    EXPECT_EQ(cache.Misses(), misses);
    EXPECT_TRUE(disk.told_ahead.empty());
    cache.ReadCachePieces(pieces.data(), pieces.size(), 1, 0, 1);
    if (told.empty()) {
      EXPECT_TRUE(disk.told_ahead.empty());
    } else {
      ASSERT_EQ(disk.told_ahead.size(), 1u);
      EXPECT_EQ(disk.told_ahead[0], told);
    }
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      std::vector<uint8_t> expected(disk.bytes.begin() + pieces[i].address,
                                    disk.bytes.begin() + pieces[i].address + pieces[i].count);
      for (uint32_t page : c.changed)
        if (pieces[i].address <= page * kPage + 1 &&
            page * kPage + 1 < pieces[i].address + pieces[i].count)
          expected[page * kPage + 1 - pieces[i].address] = 0xC0;
      EXPECT_EQ(out[i], expected) << "piece " << i;
    }
    cache.Rollback();
  }
}

class CacheBlockMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_.FillPages(4);
    disk_.Attach(blocks_);
    blocks_.StartTransaction();
  }
  TFakeDisk disk_;
  TCacheBlockMgr blocks_;
};

TEST_F(CacheBlockMgrTest, RunsAreBufferedUntilCommitAndWrittenInAddressOrder) {
  const uint8_t a[16] = {1, 2, 3};
  const uint8_t b[8] = {4, 5};
  blocks_.WriteBlock(a, 0, 16, 0, 1000);
  blocks_.WriteBlock(b, 0, 8, 0, 200);
  uint8_t out[16] = {};
  blocks_.ReadBlock(out, 0, 16, 0, 1000, 0);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(disk_.run_reads, 0);
  blocks_.ReadBlock(out, 0, 4, 0, 3000, 0);
  EXPECT_EQ(disk_.run_reads, 1) << "unbuffered runs come from the file";
  EXPECT_EQ(disk_.run_writes, 0);
  blocks_.Commit();
  EXPECT_EQ(disk_.written_addresses, (std::vector<uint32_t>{200, 1000}));
  EXPECT_EQ(disk_.bytes[1002], 3);
  EXPECT_EQ(blocks_.Count(), 0);
  EXPECT_FALSE(blocks_.InTransaction());
}

TEST_F(CacheBlockMgrTest, RollbackWritesNothing) {
  const uint8_t a[4] = {7, 7, 7, 7};
  blocks_.WriteBlock(a, 0, 4, 0, 64);
  blocks_.Rollback();
  EXPECT_EQ(disk_.run_writes, 0);
  EXPECT_EQ(blocks_.Count(), 0);
}

// Reads that cover a buffered run partly, wholly or not at all take each byte from the run
// or from the file. Page 0 of the disk holds 1s; the run at 1000 holds 100..115.
TEST_F(CacheBlockMgrTest, ReadsAssembleBytesFromRunsAndTheFile) {
  uint8_t run[16];
  for (int i = 0; i < 16; ++i) run[i] = static_cast<uint8_t>(100 + i);
  blocks_.WriteBlock(run, 0, 16, 0, 1000);
  struct Case {
    uint32_t address, count;
    bool needs_file;
  };
  for (const Case c : {Case{1008, 4, false},   // starts inside the run
                       Case{1000, 8, false},   // same start, shorter
                       Case{992, 16, true},    // ends inside it
                       Case{990, 40, true},    // covers it with file bytes on both sides
                       Case{1016, 8, true}}) {  // just after it
    SCOPED_TRACE(c.address);
    std::vector<uint8_t> out(c.count), expected(c.count);
    for (uint32_t i = 0; i < c.count; ++i) {
      const uint32_t at = c.address + i;
      expected[i] = at >= 1000 && at < 1016 ? static_cast<uint8_t>(100 + at - 1000) : 1;
    }
    const int reads_before = disk_.run_reads;
    blocks_.ReadBlock(out.data(), 0, c.count, 0, c.address, 0);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(disk_.run_reads > reads_before, c.needs_file);
  }
  EXPECT_EQ(blocks_.Count(), 1);
}

TEST_F(CacheBlockMgrTest, RunOfAnotherTableNumberIsAnError) {
  const uint8_t a[16] = {};
  blocks_.WriteBlock(a, 0, 16, 0, 1000);
  uint8_t out[16];
  for (const uint32_t address : {1000u, 1008u, 990u}) {
    SCOPED_TRACE(address);
    try {
      blocks_.ReadBlock(out, 3, 16, 0, address, 0);
      FAIL();
    } catch (const EQvoDatabaseError& e) {
      EXPECT_EQ(e.ErrorCode(), 8581);
      EXPECT_EQ(e.Context(), "TCacheBlockMgr.ReadBlock");
    }
  }
  EXPECT_THROW(blocks_.WriteBlock(a, 3, 8, 0, 1016), EQvoDatabaseError);  // touches the run
  blocks_.WriteBlock(a, 3, 8, 0, 1017);  // a byte apart: a run of its own
  EXPECT_EQ(blocks_.Count(), 2);
}

// A run written over runs of other offsets and sizes replaces exactly the bytes it covers;
// commit writes each buffered byte once and nothing else.
TEST_F(CacheBlockMgrTest, OverlappingRawRunsInOneTransactionReadBackAndCommit) {
  auto filled = [](uint32_t count, uint8_t value) { return std::vector<uint8_t>(count, value); };
  blocks_.WriteBlock(filled(16, 0xA1).data(), 0, 16, 0, 1000);  // 1000..1015
  blocks_.WriteBlock(filled(8, 0xB2).data(), 0, 8, 0, 1020);    // 1020..1027
  blocks_.WriteBlock(filled(12, 0xC3).data(), 0, 12, 0, 1010);  // 1010..1021, joins both
  blocks_.WriteBlock(filled(4, 0xD4).data(), 0, 4, 0, 996);     // 996..999, touches the front
  blocks_.WriteBlock(filled(128, 0xE5).data(), 0, 128, 0, 1024);  // a 128-byte header over the tail
  EXPECT_EQ(blocks_.Count(), 1);
  std::vector<uint8_t> expected(160, 1);  // bytes 990..1149 of page 0
  auto put = [&](uint32_t from, uint32_t count, uint8_t value) {
    std::fill_n(expected.begin() + (from - 990), count, value);
  };
  put(1000, 16, 0xA1);
  put(1020, 8, 0xB2);
  put(1010, 12, 0xC3);
  put(996, 4, 0xD4);
  put(1024, 128 - 2, 0xE5);  // 1024..1149 of the 128 bytes lie in the window
  std::vector<uint8_t> out(160);
  blocks_.ReadBlock(out.data(), 0, 160, 0, 990, 0);
  EXPECT_EQ(out, expected);
  const int reads_before = disk_.run_reads;
  blocks_.ReadBlock(out.data(), 0, 12, 0, 1004, 0);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 12),
            std::vector<uint8_t>(expected.begin() + 14, expected.begin() + 26));
  EXPECT_EQ(disk_.run_reads, reads_before) << "wholly buffered bytes need no file read";
  blocks_.Commit();
  EXPECT_EQ(disk_.run_writes, 1);
  EXPECT_EQ(disk_.written_addresses, (std::vector<uint32_t>{996}));
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), disk_.bytes.begin() + 990));
  EXPECT_EQ(disk_.bytes[1151], 0xE5);
  EXPECT_EQ(disk_.bytes[1152], 1);
  EXPECT_EQ(disk_.bytes[995], 1);
}

TEST_F(CacheBlockMgrTest, FailedCommitEndsTheTransaction) {
  const uint8_t a[4] = {};
  blocks_.WriteBlock(a, 0, 4, 0, 0);
  blocks_.WriteBlock(a, 0, 4, 0, 8);
  disk_.writes_before_failure = 1;
  EXPECT_THROW(blocks_.Commit(), std::runtime_error);
  EXPECT_FALSE(blocks_.InTransaction());
  EXPECT_EQ(blocks_.Count(), 0);
  try {
    blocks_.Commit();
    FAIL();
  } catch (const EQvoDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), 10257);
  }
}

TEST(CacheBlockMgrOpenTest, MissingRoutinesRaise10065) {
  TCacheBlockMgr blocks;
  try {
    blocks.StartTransaction();
    FAIL();
  } catch (const EQvoDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), 10065);
    EXPECT_EQ(e.Context(), "TCacheBlockMgr.Open");
  }
  TCacheBlock block;
  EXPECT_THROW(block.Open(), EQvoDatabaseError);
}

// Random overlapping raw reads and writes inside a transaction against a plain byte array,
// then commit or rollback, checking what reaches the disk.
TEST(CacheBlockMgrModelTest, MatchesAByteArrayUnderRandomOverlappingRuns) {
  const uint64_t seed = 7734411;
  SCOPED_TRACE("seed " + std::to_string(seed));
  RandomSource random(seed);
  constexpr uint32_t kSpan = 3 * kPage;  // addresses used; runs cluster so that they overlap
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TFakeDisk disk;
    disk.FillPages(4);
    const std::vector<uint8_t> before = disk.bytes;
    std::vector<uint8_t> model = disk.bytes;  // what reads inside the transaction must see
    std::vector<bool> written(model.size());  // bytes the transaction wrote
    TCacheBlockMgr blocks;
    disk.Attach(blocks);
    blocks.StartTransaction();
    for (int step = 0; step < 300; ++step) {
      const bool small = random.Below(4) != 0;
      const uint32_t count = small ? 1 + random.Below(40) : 1 + random.Below(600);
      const uint32_t address = (random.Below(8) == 0 ? random.Below(kSpan - count)
                                                     : 900 + random.Below(400));
      if (random.Below(2) == 0) {
        std::vector<uint8_t> data(count);
        for (auto& b : data) b = static_cast<uint8_t>(random.Next32());
        blocks.WriteBlock(data.data(), 0, count, 0, address);
        std::copy(data.begin(), data.end(), model.begin() + address);
        std::fill_n(written.begin() + address, count, true);
      } else {
        std::vector<uint8_t> out(count);
        blocks.ReadBlock(out.data(), 0, count, 0, address, 0);
        ASSERT_TRUE(std::equal(out.begin(), out.end(), model.begin() + address))
            << "step " << step << " read " << count << " at " << address;
      }
      ASSERT_EQ(disk.run_writes, 0) << "step " << step;
    }
    if (round % 2 == 0) {
      blocks.Commit();
      ASSERT_EQ(disk.bytes, model);
      // Each byte the transaction wrote reaches the disk exactly once, and no other byte.
      std::vector<int> times(model.size());
      for (const auto& [address, count] : disk.written_runs)
        for (uint32_t i = 0; i < count; ++i) ++times[address + i];
      for (size_t i = 0; i < times.size(); ++i)
        ASSERT_EQ(times[i], written[i] ? 1 : 0) << "byte " << i;
    } else {
      blocks.Rollback();
      ASSERT_EQ(disk.run_writes, 0);
      ASSERT_EQ(disk.bytes, before);
    }
    ASSERT_EQ(blocks.Count(), 0);
    ASSERT_FALSE(blocks.InTransaction());
  }
}

}  // namespace
