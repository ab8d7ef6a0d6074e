#include "engine/storage/disk_mgr.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "engine/storage/binary_le.h"
#include "engine/storage/crc32.h"
#include "engine/storage/disk_test_support.h"
#include "engine/storage/storage_test_util.h"
#include "platform/core/mapped_file.h"

namespace {

constexpr uint32_t kPage = 4096;

void PatchFile(const std::string& path, uint32_t offset, const std::vector<uint8_t>& bytes) {
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(offset);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> FilePage(const std::string& path, uint32_t address) {
  const std::vector<uint8_t> bytes = FileBytes(path);
  if (bytes.size() < address + kPage) return {};
  return std::vector<uint8_t>(bytes.begin() + address, bytes.begin() + address + kPage);
}

std::vector<uint8_t> Filled(uint8_t value) { return std::vector<uint8_t>(kPage, value); }

class DiskMgrTest : public ::testing::Test {
 protected:
  void SetUp() override { path_ = folder_.File("Book.qvo"); }

  std::unique_ptr<TDiskMgr> MakeDisk(const std::string& path) {
    auto disk = std::make_unique<TDiskMgr>();
    disk->SetFileName(path);
    disk->SetPageSize(kPage);
    disk->SetLockRetryInterval(5);
    return disk;
  }
  std::unique_ptr<TDiskMgr> CreateAndOpen() {
    auto disk = MakeDisk(path_);
    disk->CreateNewFile(true);
    disk->Open();
    return disk;
  }

  TTempFolder folder_;
  std::string path_;
};

TEST_F(DiskMgrTest, NewFileHasHeaderMapAndZeroPages) {
  auto disk = MakeDisk(path_);
  disk->CreateNewFile(false);
  EXPECT_FALSE(disk->IsOpen());
  const std::vector<uint8_t> bytes = FileBytes(path_);
  ASSERT_EQ(bytes.size(), 24576u);
  EXPECT_EQ(GetLE32(&bytes[1024 + 16]), 20480u);  // first map page with free entries
  EXPECT_EQ(GetLE32(&bytes[1024 + 20]), 20480u);  // first map page
  EXPECT_EQ(GetLE32(&bytes[1024 + 24]), 1u);      // map page count
  for (uint32_t i = 0; i < 5 * kPage; ++i) {
    const bool header_item = i >= 1024 + 16 && i < 1024 + 28;
    if (!header_item) {
      ASSERT_EQ(bytes[i], 0) << "offset " << i;
    }
  }
  const uint8_t* map = &bytes[20480];
  EXPECT_EQ(GetLE32(map), 0u);      // index of the map page
  EXPECT_EQ(GetLE32(map + 4), 0u);  // no next map page
  EXPECT_EQ(GetLE16(map + 8), 0u);  // empty free chain
  const uint16_t expected[6] = {1, 1, 1, 1, 1, 2};
  for (int page = 0; page < 6; ++page) EXPECT_EQ(GetLE16(map + 20 + 2 * page), expected[page]);
  for (uint32_t i = 20 + 12; i < kPage; ++i) ASSERT_EQ(map[i], 0) << "map offset " << i;
}

TEST_F(DiskMgrTest, CreateRefusesExistingFileAndBadPageSize) {
  auto disk = MakeDisk(path_);
  disk->CreateNewFile(false);
  EXPECT_EQ(ErrorCodeOf([&] { disk->CreateNewFile(false); }), 11043);
  disk->SetPageSize(64);
  EXPECT_EQ(ErrorCodeOf([&] { disk->CreateNewFile(true); }), 8581);
  disk->SetPageSize(0);
  EXPECT_EQ(ErrorCodeOf([&] { disk->Open(); }), 8581);
  auto missing = MakeDisk(folder_.File("none.qvo"));
  EXPECT_EQ(ErrorCodeOf([&] { missing->Open(); }), 11010);
}

TEST(BestPageRequestSize, WastesLeastInTenRequests) {
  struct Case {
    uint32_t block, expected;
  } cases[] = {{256, 4096}, {4096, 4096}, {1000, 4096}, {3000, 12288}, {5000, 45056}, {0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(GetBestPageRequestSize(c.block, kPage), c.expected) << c.block;
}

TEST(LockFileName, BesideTheDatabaseFile) {
  EXPECT_EQ(LockFileNameFor("/db/Book.qvo"), "/db/Book.lck");
  EXPECT_EQ(LockFileNameFor("/db/Book.QVO"), "/db/Book.lck");
  EXPECT_EQ(LockFileNameFor("/db/Book.dat"), "/db/Book_dat.lck");
  EXPECT_EQ(LockFileNameFor("/db/Book"), "/db/Book.lck");
}

TEST(LockFileName, DotInFolderNameKeepsLockFileInTheDatabaseFolder) {
  EXPECT_EQ(LockFileNameFor("/home/u/.data/Book.dat"), "/home/u/.data/Book_dat.lck");
}

TEST_F(DiskMgrTest, OpenRegistersInLockFileAndReadsHeader) {
  auto disk = CreateAndOpen();
  EXPECT_TRUE(disk->Shared());
  EXPECT_TRUE(std::filesystem::exists(folder_.File("Book.lck")));
  EXPECT_EQ(disk->GlobalHdr()->FirstMapPage(), 20480u);
  EXPECT_EQ(disk->GlobalHdr()->MapPageCount(), 1u);
  EXPECT_EQ(ErrorCodeOf([&] { disk->ReadHeader(); }), 10248);
  disk->Close();
  EXPECT_FALSE(std::filesystem::exists(folder_.File("Book.lck")));
}

TEST_F(DiskMgrTest, ReadOnlyFileTakesNoLocks) {
  MakeDisk(path_)->CreateNewFile(true);
  chmod(path_.c_str(), 0444);
  auto disk = MakeDisk(path_);
  disk->SetOpenMode(kOpenReadOnly | kOpenShared);
  disk->Open();
  EXPECT_FALSE(disk->Shared());
  EXPECT_FALSE(std::filesystem::exists(folder_.File("Book.lck")));
  EXPECT_EQ(disk->LockTable(5, kLockWrite), kLockWrite);
  EXPECT_EQ(disk->LockTable(6, kLockRead), kLockRead);
  EXPECT_EQ(disk->LockRecord(24576, 5), kLockNone);
}

TEST_F(DiskMgrTest, SecurityHeaderChecksCrcAndMasterKey) {
  auto disk = CreateAndOpen();
  disk->SetNow([] { return 45000.5; });
  disk->SetMasterKey("secret");
  uint8_t header[kSecurityHeaderSize];
  disk->WriteSecurityHeader(header);
  disk->Close();
  const std::vector<uint8_t> bytes = FileBytes(path_);
  const uint8_t* stored = &bytes[768];
  EXPECT_EQ(GetLE32(stored), 40u);
  double moment;
  std::memcpy(&moment, stored + 4, 8);
  EXPECT_EQ(moment, 45000.5);
  EXPECT_EQ(GetLE16(stored + 12), 1);
  EXPECT_EQ(GetLE16(stored + 14), 1);
  std::vector<uint8_t> copy(stored, stored + 40);
  PutLE32(copy.data() + 36, 0);
  EXPECT_EQ(GetLE32(stored + 36), Crc32(copy.data(), 40));

  disk->Open();
  disk->ReadSecurityHeader(header);
  disk->SetMasterKey("other");
  EXPECT_EQ(ErrorTextOf([&] { disk->ReadSecurityHeader(header); }), "The MasterKey is incorrect");
  disk->Close();
  PatchFile(path_, 768 + 6, {0x77});
  disk->SetMasterKey("secret");
  disk->Open();
  EXPECT_EQ(ErrorTextOf([&] { disk->ReadSecurityHeader(header); }),
            "The Security Header CRC is incorrect");
}

TEST_F(DiskMgrTest, CopiesOfTheFile) {
  auto disk = CreateAndOpen();
  const std::string copy = folder_.File("Copy.qvo");
  disk->CopyDatabaseFile(copy);
  EXPECT_EQ(FileBytes(copy), FileBytes(path_));
  EXPECT_FALSE(CopyFileTo(path_, copy, false));
  EXPECT_TRUE(CopyFileTo(path_, copy, true));
  EXPECT_FALSE(CopyFileTo(folder_.File("none.qvo"), folder_.File("x.qvo"), true));
}

TEST_F(DiskMgrTest, FreeingPagesBeyondTheMapRaises) {
  auto disk = CreateAndOpen();
  EXPECT_EQ(ErrorCodeOf([&] { disk->FreePages(2038 * kPage, 1); }), 8581);
  EXPECT_FALSE(disk->HeaderLocked());
}

TEST_F(DiskMgrTest, EmptyMasterKeyStandsForDefaultKey) {
  auto disk = MakeDisk(path_);
  disk->SetMasterKey("");
  EXPECT_EQ(disk->MasterKey(), TQvoKeySettings().DefaultStrongKey);
}

TEST_F(DiskMgrTest, AllocatedPagesAreRecordedAndFreedPagesReused) {
  auto disk = CreateAndOpen();
  const std::vector<uint8_t> data = Filled(0xAB);
  const uint32_t first = disk->AllocatePages(7, 1, data.data(), 1, kUsageRecords);
  EXPECT_EQ(first, 24576u);
  EXPECT_EQ(disk->AllocatePages(7, 1, data.data(), 1, kUsageBlobs), 28672u);
  disk->LockHeaderForRead();
  EXPECT_EQ(disk->MapPageMgr()->MapEntry(first), 7 * 16 + 9);
  EXPECT_EQ(disk->MapPageMgr()->MapEntry(28672), 7 * 16 + 10);
  disk->UnlockHeader();
  disk->FreePages(first, 1);
  std::vector<uint8_t> page(kPage);
  disk->ReadPages(first, 1, page.data(), 0, 0);
  EXPECT_EQ(page, Filled(0));
  EXPECT_EQ(disk->AllocatePages(3, 1, data.data(), 1, kUsageIndex), first);
  disk->ReadPages(first, 1, page.data(), 1, 3);
  EXPECT_EQ(page, data);
}

// A block read past the page cache again and again (a table's header, read at every lock)
// comes from the file's mapping once reads have come back to it often enough with reads
// elsewhere in the file between; the reads elsewhere, a stream on through another region,
// earn their region nothing.
TEST_F(DiskMgrTest, BlockReadPastThePageCacheAgainBetweenOtherReadsComesFromTheMapping) {
  auto disk = CreateAndOpen();
  // 4 MB of pages: the first in the file's first region of 2 MB, the last in the next.
  const std::vector<uint8_t> data = Filled(0x5C);
  std::vector<uint8_t> pages(1024 * kPage);
  for (uint32_t i = 0; i < 1024; ++i) std::memcpy(pages.data() + i * kPage, data.data(), kPage);
  const uint32_t first = disk->AllocatePages(7, 1, pages.data(), 1024, kUsageRecords);
  ASSERT_EQ(first, 24576u);
  const size_t resident = TMappedFile::ProcessResidentBytes();
  std::vector<uint8_t> block(256);
  uint32_t elsewhere = first + 600 * kPage;
  for (int i = 0; i <= TMappedFile::kReturnsToAdmit; ++i) {
    EXPECT_EQ(TMappedFile::ProcessResidentBytes(), resident) << "read " << i;
    disk->ReadBytes(first, static_cast<uint32_t>(block.size()), block.data(), 0, 0);
    ASSERT_EQ(block, std::vector<uint8_t>(block.size(), 0x5C));
    for (int j = 0; j < 3; ++j, elsewhere += kPage)
      disk->ReadBytes(elsewhere, static_cast<uint32_t>(block.size()), block.data(), 0, 0);
  }
  EXPECT_GT(TMappedFile::ProcessResidentBytes(), resident) << "the block's region admitted";
}

TEST_F(DiskMgrTest, TableNumberPastTheMapRangeRaises) {
  auto disk = CreateAndOpen();
  const std::vector<uint8_t> data = Filled(1);
  EXPECT_EQ(ErrorCodeOf([&] { disk->AllocatePages(2048, 1, data.data(), 1, kUsageRecords); }),
            8581);
  EXPECT_EQ(disk->AllocatePages(2047, 1, data.data(), 1, kUsageRecords), 24576u);
  EXPECT_FALSE(disk->HeaderLocked());
}

TEST_F(DiskMgrTest, ReleaseTablePagesFreesByTableAndUsage) {
  auto disk = CreateAndOpen();
  const std::vector<uint8_t> data = Filled(9);
  const uint32_t a = disk->AllocatePages(4, 1, data.data(), 1, kUsageRecords);
  const uint32_t b = disk->AllocatePages(4, 1, data.data(), 1, kUsageBlobs);
  const uint32_t c = disk->AllocatePages(5, 1, data.data(), 1, kUsageRecords);
  disk->ReleaseTablePages(4, kUsageBlobs, true);
  std::vector<uint32_t> blocks;
  disk->ListAllocatedFixedBlocks(kPage, 4, blocks, kUsageRecords);
  EXPECT_EQ(blocks, std::vector<uint32_t>{a});
  disk->ReleaseTablePages(4, 0, false);
  disk->ListAllocatedFixedBlocks(kPage, 4, blocks, kUsageRecords);
  EXPECT_TRUE(blocks.empty());
  disk->ListAllocatedFixedBlocks(kPage, 5, blocks, kUsageRecords);
  EXPECT_EQ(blocks, std::vector<uint32_t>{c});
  // Pages a and b are free and adjacent again.
  ASSERT_EQ(b, a + kPage);
  const std::vector<uint8_t> two(2 * kPage, 7);
  EXPECT_EQ(disk->AllocatePages(6, 1, two.data(), 2, kUsageRecords), a);
}

TEST_F(DiskMgrTest, FixedBlocksListedPerRequest) {
  auto disk = CreateAndOpen();
  // Blocks of 3000 bytes come in requests of three pages: four slots each.
  std::vector<uint8_t> request(3 * kPage, 0);
  const uint32_t first = disk->AllocatePages(9, 1, request.data(), 3, kUsageRecords);
  std::vector<uint32_t> blocks;
  disk->ListAllocatedFixedBlocks(3000, 9, blocks, kUsageRecords);
  EXPECT_EQ(blocks, (std::vector<uint32_t>{first, first + 3000, first + 6000, first + 9000}));
}

// ---- the allocation map ----

class MapTest : public DiskMgrTest {
 protected:
  void SetUp() override {
    DiskMgrTest::SetUp();
    disk_ = CreateAndOpen();
    // Pages 6 to 15 in use by table 1.
    const std::vector<uint8_t> pages(10 * kPage, 0);
    disk_->AllocatePages(1, 0, pages.data(), 10, kUsageRecords);
    disk_->LockHeaderForWrite();
    map_ = disk_->MapPageMgr();
  }
  void TearDown() override {
    if (disk_->IsOpen()) disk_->UnlockHeader();
  }
  uint32_t Page(uint32_t n) const { return n * kPage; }

  std::unique_ptr<TDiskMgr> disk_;
  TMapPageMgr* map_ = nullptr;
};

TEST_F(MapTest, FreeChainKeptInAscendingOrderAndRunsTakenWhole) {
  map_->SetMapEntriesForRun(kMapEntryFree, Page(10), 2);
  map_->SetMapEntriesForRun(kMapEntryFree, Page(7), 1);
  EXPECT_EQ(map_->FindEmptyPages(3), -1);
  EXPECT_EQ(map_->MapEntry(Page(7)), kMapEntryFree | (20 + 2 * 10));
  EXPECT_EQ(map_->MapEntry(Page(10)), kMapEntryFree | (20 + 2 * 11));
  EXPECT_EQ(map_->MapEntry(Page(11)), kMapEntryFree);
  EXPECT_EQ(map_->FindEmptyPages(2), int64_t{Page(10)});
  EXPECT_EQ(map_->FindEmptyPages(1), int64_t{Page(7)});
  EXPECT_EQ(map_->FindEmptyPages(1), -1);
}

TEST_F(MapTest, NoFreeMapPageMeansNoSearch) {
  disk_->GlobalHdr()->SetFirstFreeMapPage(0);
  map_->SetMapEntriesForRun(kMapEntryFree, Page(7), 1);  // sets it again
  EXPECT_NE(disk_->GlobalHdr()->FirstFreeMapPage(), 0u);
  disk_->GlobalHdr()->SetFirstFreeMapPage(0);
  EXPECT_EQ(map_->FindEmptyPages(1), -1);
}

TEST_F(MapTest, FirstPageOfSecondMapRangeAddsMapPage) {
  const uint32_t entries = map_->EntriesPerPage();
  ASSERT_EQ(entries, 2038u);
  // Grow the file to page 2038 so that the next page lies in the second map page's range.
  std::vector<uint8_t> rest((entries - 16) * kPage, 0);
  disk_->AllocatePages(1, 0, rest.data(), entries - 16, kUsageRecords);
  EXPECT_EQ(disk_->GlobalHdr()->MapPageCount(), 1u);
  const std::vector<uint8_t> one(kPage, 0);
  EXPECT_EQ(disk_->AllocatePages(2, 0, one.data(), 1, kUsageRecords), Page(entries));
  EXPECT_EQ(disk_->GlobalHdr()->MapPageCount(), 2u);
  EXPECT_EQ(map_->MapEntry(Page(entries)), 2 * 16 + 9);
  EXPECT_EQ(map_->MapEntry(Page(entries + 1)), kUsageMapPage);  // the new map page
}

// The addresses of the map pages a connection has walked are kept: a map page that a rolled
// back transaction added is not taken for the one added in its place later (the page where
// it stood now holds data that starts like that map page), and map pages another connection
// adds are found from the last one known.
TEST_F(DiskMgrTest, KeptMapPageAddressesFollowRollbackAndOtherConnections) {
  const auto Page = [](uint32_t n) { return n * kPage; };
  auto disk = CreateAndOpen();
  const uint32_t entries = disk->MapPageMgr()->EntriesPerPage();
  const std::vector<uint8_t> fill((entries - 6) * kPage, 0);
  disk->AllocatePages(1, 0, fill.data(), entries - 6, kUsageRecords);  // the first range full
  std::vector<uint8_t> looks_like_map(2 * kPage, 0x5A);
  PutLE32(looks_like_map.data() + kPage, 1);  // the index a second map page carries
  disk->StartTransaction();
  ASSERT_EQ(disk->AllocatePages(2, 0, looks_like_map.data(), 1, kUsageRecords), Page(entries));
  disk->Rollback();
  ASSERT_EQ(disk->AllocatePages(3, 0, looks_like_map.data(), 2, kUsageRecords), Page(entries));
  auto expect_entries = [&](TDiskMgr& reader, const std::vector<std::pair<uint32_t, uint16_t>>& want) {
    reader.LockHeaderForRead();
    for (const auto& [page, entry] : want)
      EXPECT_EQ(reader.MapPageMgr()->MapEntry(Page(page)), entry) << "page " << page;
    reader.UnlockHeader();
  };
  expect_entries(*disk, {{entries, 3 * 16 + 9}, {entries + 1, 3 * 16 + 9}, {entries + 2, kUsageMapPage}});
  EXPECT_EQ(FilePage(path_, Page(entries + 1)),
            std::vector<uint8_t>(looks_like_map.begin() + kPage, looks_like_map.end()));

  // Another connection fills the second range and adds the third map page.
  auto other = MakeDisk(path_);
  other->Open();
  const std::vector<uint8_t> rest((entries - 3) * kPage, 0);
  other->AllocatePages(4, 0, rest.data(), entries - 3, kUsageRecords);
  const std::vector<uint8_t> one = Filled(7);
  ASSERT_EQ(other->AllocatePages(4, 0, one.data(), 1, kUsageRecords), Page(2 * entries));
  ASSERT_EQ(disk->AllocatePages(5, 0, one.data(), 1, kUsageBlobs), Page(2 * entries + 2));
  other.reset();
  disk.reset();
  auto reader = MakeDisk(path_);
  reader->Open();
  expect_entries(*reader, {{entries + 2, kUsageMapPage},
                           {2 * entries, 4 * 16 + 9},
                           {2 * entries + 1, kUsageMapPage},
                           {2 * entries + 2, 5 * 16 + 10}});
  EXPECT_EQ(reader->GlobalHdr()->MapPageCount(), 3u);
}

TEST_F(MapTest, RunCrossingMapRangesSplits) {
  const uint32_t entries = map_->EntriesPerPage();
  std::vector<uint8_t> rest((entries - 18) * kPage, 0);
  disk_->AllocatePages(1, 0, rest.data(), entries - 18, kUsageRecords);  // up to entries - 3
  std::vector<uint8_t> five(5 * kPage, 0);
  const uint32_t start = disk_->AllocatePages(3, 0, five.data(), 5, kUsageBlobs);
  EXPECT_EQ(start, Page(entries - 2));
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(map_->MapEntry(start + i * kPage), 3 * 16 + 10) << i;
  EXPECT_EQ(map_->MapEntry(Page(entries + 3)), kUsageMapPage);
}

TEST_F(MapTest, SettingSameValueLeavesHeaderClean) {
  disk_->GlobalHdr()->SetDirty(false);
  disk_->GlobalHdr()->SetItem(disk_->GlobalHdr()->MapPageCount(), kHdrMapPageCount);
  EXPECT_FALSE(disk_->GlobalHdr()->Dirty());
  EXPECT_EQ(ErrorCodeOf([&] { disk_->GlobalHdr()->GlobalInterfaceGetHdrItem(128); }), 8581);
  EXPECT_EQ(ErrorCodeOf([&] { disk_->GlobalHdr()->GlobalInterfaceGetHdrItem(0); }), 8581);
}

TEST_F(MapTest, CorruptFreeChainRaisesInsteadOfLooping) {
  map_->SetMapEntriesForRun(kMapEntryFree, Page(7), 2);
  disk_->UnlockHeader();
  struct Case {
    const char* what;
    uint32_t offset;  // in the map page
    uint16_t value;
  } cases[] = {
      {"cycle", 20 + 2 * 8, kMapEntryFree | (20 + 2 * 7)},
      {"head inside the page header", 8, 10},
      {"link past the page", 20 + 2 * 8, kMapEntryFree | 0x7FFF},
      {"odd link", 20 + 2 * 7, kMapEntryFree | 23},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> before = FileBytes(path_);
    std::vector<uint8_t> bytes(2);
    PutLE16(bytes.data(), c.value);
    PatchFile(path_, 20480 + c.offset, bytes);
    EXPECT_EQ(ErrorCodeOf([&] { disk_->FreePages(Page(12), 1); }), 8581) << c.what;
    EXPECT_FALSE(disk_->HeaderLocked()) << c.what;
    PatchFile(path_, 0, before);
  }
  disk_->LockHeaderForWrite();
}

// The free pages of the first map range as its chain links them in the file, from its head.
std::vector<uint32_t> ChainedFreePages(const std::string& path) {
  const std::vector<uint8_t> map = FilePage(path, 5 * kPage);
  std::vector<uint32_t> pages;
  for (uint32_t link = GetLE16(map.data() + 8); link != 0 && pages.size() <= 2038;
       link = GetLE16(map.data() + link) & 0x7FFF)
    pages.push_back((link - 20) / 2);
  return pages;
}

// Runs freed over pages in use, pages already free and both, with runs taken in between,
// against a model: the chain is always every free page once, in ascending order.
TEST_F(MapTest, FreeChainStaysEveryFreePageInOrder) {
  const uint64_t seed = 20261216;
  SCOPED_TRACE("seed " + std::to_string(seed));
  RandomSource random(seed);
  const std::vector<uint8_t> pages(40 * kPage, 0);
  disk_->AllocatePages(1, 0, pages.data(), 40, kUsageRecords);  // pages 6 to 55 in use
  std::set<uint32_t> free_pages;
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const uint32_t count = 1 + random.Below(6);
    if (random.Below(3) != 0 || free_pages.size() < count) {
      const uint32_t first = 6 + random.Below(50 - count + 1);
      disk_->FreePages(Page(first), count);
      for (uint32_t p = first; p < first + count; ++p) free_pages.insert(p);
    } else {
      const uint32_t got = disk_->AllocatePages(2, 0, pages.data(), count, kUsageBlobs) / kPage;
      for (uint32_t p = got; p < got + count; ++p) free_pages.erase(p);
    }
    // Each free page links to the next one up, the last to none.
    for (auto it = free_pages.begin(); it != free_pages.end(); ++it) {
      const auto next = std::next(it);
      ASSERT_EQ(map_->MapEntry(Page(*it)),
                kMapEntryFree | (next == free_pages.end() ? 0 : 20 + 2 * *next))
          << "page " << *it;
    }
    if (step % 50 == 49) {  // and the head is the lowest, in the file
      disk_->UnlockHeader();
      ASSERT_EQ(ChainedFreePages(path_),
                std::vector<uint32_t>(free_pages.begin(), free_pages.end()));
      disk_->LockHeaderForWrite();
    }
  }
}

// A chain found out of order (written so by hand here) comes out in order, whole, from the
// next run freed into it, and a run is then taken from the lowest pages again.
TEST_F(MapTest, FreeChainOutOfOrderIsPutInOrderByTheNextFree) {
  map_->SetMapEntriesForRun(kMapEntryFree, Page(7), 1);
  map_->SetMapEntriesForRun(kMapEntryFree, Page(12), 2);
  disk_->UnlockHeader();
  ASSERT_EQ(ChainedFreePages(path_), (std::vector<uint32_t>{7, 12, 13}));
  const auto link = [](uint32_t next) {
    std::vector<uint8_t> bytes(2);
    PutLE16(bytes.data(), static_cast<uint16_t>(kMapEntryFree | (next ? 20 + 2 * next : 0)));
    return bytes;
  };
  std::vector<uint8_t> head(2);
  PutLE16(head.data(), 20 + 2 * 13);
  PatchFile(path_, 5 * kPage + 8, head);                // 13, 7, 12
  PatchFile(path_, 5 * kPage + 20 + 2 * 13, link(7));
  PatchFile(path_, 5 * kPage + 20 + 2 * 7, link(12));
  PatchFile(path_, 5 * kPage + 20 + 2 * 12, link(0));
  ASSERT_EQ(ChainedFreePages(path_), (std::vector<uint32_t>{13, 7, 12}));
  disk_->FreePages(Page(9), 2);
  EXPECT_EQ(ChainedFreePages(path_), (std::vector<uint32_t>{7, 9, 10, 12, 13}));
  disk_->FreePages(Page(12), 1);  // already free: chained once
  EXPECT_EQ(ChainedFreePages(path_), (std::vector<uint32_t>{7, 9, 10, 12, 13}));
  const std::vector<uint8_t> two(2 * kPage, 0);
  EXPECT_EQ(disk_->AllocatePages(2, 0, two.data(), 2, kUsageBlobs), Page(9));
  EXPECT_EQ(ChainedFreePages(path_), (std::vector<uint32_t>{7, 12, 13}));
  disk_->LockHeaderForWrite();
}

// Random allocations, frees and table releases against a model of the map: a run is taken
// from the lowest free pages that are adjacent, else appended; every entry matches.
TEST_F(DiskMgrTest, AllocationMapFollowsModel) {
  const uint64_t seed = 20261214;
  SCOPED_TRACE("seed " + std::to_string(seed));
  RandomSource random(seed);
  auto disk = CreateAndOpen();
  std::vector<uint16_t> model(6, 1);  // per page: 0x8000 free, else the owner value
  model[5] = kUsageMapPage;
  std::vector<std::pair<uint32_t, uint32_t>> runs;  // live allocations: first page, count
  const std::vector<uint8_t> data(4 * kPage, 0x5C);
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const uint32_t action = random.Below(10);
    if (action < 6 || runs.empty()) {
      const uint32_t count = 1 + random.Below(4);
      const uint32_t table = 1 + random.Below(3);
      const uint16_t usage = random.Below(2) ? kUsageRecords : kUsageBlobs;
      uint32_t expected = static_cast<uint32_t>(model.size());
      for (uint32_t first = 0, length = 0; first + length < model.size();) {
        length = model[first + length] == kMapEntryFree ? length + 1 : 0;
        if (length == 0) ++first;
        if (length == count) {
          expected = first;
          break;
        }
      }
      const uint32_t got = disk->AllocatePages(table, 1, data.data(), count, usage) / kPage;
      ASSERT_EQ(got, expected);
      if (got + count > model.size()) model.resize(got + count, 0);
      for (uint32_t i = 0; i < count; ++i) model[got + i] = static_cast<uint16_t>(table * 16 + usage);
      runs.emplace_back(got, count);
    } else if (action < 9) {
      const size_t which = random.Below(static_cast<uint32_t>(runs.size()));
      const auto [first, count] = runs[which];
      runs.erase(runs.begin() + static_cast<ptrdiff_t>(which));
      disk->FreePages(first * kPage, count);
      for (uint32_t i = 0; i < count; ++i) model[first + i] = kMapEntryFree;
    } else {
      const uint32_t table = 1 + random.Below(3);
      disk->ReleaseTablePages(table, 0, false);
      for (uint16_t& value : model)
        if (value != kMapEntryFree && value >> 4 == table) value = kMapEntryFree;
      runs.erase(std::remove_if(runs.begin(), runs.end(),
                                [&](const auto& run) { return model[run.first] == kMapEntryFree; }),
                 runs.end());
    }
    disk->LockHeaderForRead();
    for (uint32_t page = 0; page < model.size(); ++page) {
      const uint16_t entry = disk->MapPageMgr()->MapEntry(page * kPage);
      ASSERT_EQ(model[page] == kMapEntryFree ? (entry & kMapEntryFree) : entry, model[page])
          << "page " << page;
    }
    disk->UnlockHeader();
  }
}

// ---- transactions ----

TEST_F(DiskMgrTest, FreedPageReusedInTransactionSurvivesCommitAndReopen) {
  for (uint8_t flags : {uint8_t{1}, uint8_t{0}}) {
    auto disk = CreateAndOpen();
    const std::vector<uint8_t> old_data = Filled(0x11), new_data = Filled(0x22);
    const uint32_t page = disk->AllocatePages(4, flags, old_data.data(), 1, kUsageRecords);
    disk->StartTransaction();
    disk->FreePages(page, 1);
    EXPECT_EQ(disk->AllocatePages(4, flags, new_data.data(), 1, kUsageRecords), page);
    disk->Commit();
    std::vector<uint8_t> read(kPage);
    disk->ReadPages(page, 1, read.data(), flags, 4);
    EXPECT_EQ(read, new_data) << int{flags};
    disk->Close();
    EXPECT_EQ(FilePage(path_, page), new_data) << int{flags};
  }
}

TEST_F(DiskMgrTest, PageFreedInTransactionIsZeroAfterCommitOnly) {
  auto disk = CreateAndOpen();
  const std::vector<uint8_t> data = Filled(0x5A);
  const uint32_t page = disk->AllocatePages(4, 1, data.data(), 1, kUsageRecords);
  disk->StartTransaction();
  disk->FreePages(page, 1);
  disk->Rollback();
  EXPECT_EQ(FilePage(path_, page), data);
  disk->StartTransaction();
  disk->FreePages(page, 1);
  disk->Commit();
  std::vector<uint8_t> read(kPage);
  disk->ReadPages(page, 1, read.data(), 1, 4);
  EXPECT_EQ(read, Filled(0));
}

TEST_F(DiskMgrTest, RawBlocksOfNewPageWrittenInsideTransaction) {
  auto disk = CreateAndOpen();
  disk->StartTransaction();
  const std::vector<uint8_t> zero = Filled(0);
  const uint32_t page = disk->AllocatePages(0, 0, zero.data(), 1, kUsageHeader);
  const std::vector<uint8_t> block(256, 0x33);
  disk->WriteBytes(page + 256, 256, block.data(), 0, 0);
  std::vector<uint8_t> read(256);
  disk->ReadBytes(page + 256, 256, read.data(), 0, 0);
  EXPECT_EQ(read, block);
  disk->Commit();
  const std::vector<uint8_t> bytes = FileBytes(path_);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + page + 256, bytes.begin() + page + 512), block);
  EXPECT_EQ(bytes[page], 0);
}

// Raw blocks of a size that is no multiple of 128 lie side by side on one raw page; a
// transaction writes them out of order, rewrites a run spanning two of them and reads them
// back. Commit leaves exactly those bytes on disk, rollback none of them.
TEST_F(DiskMgrTest, RawBlocksOfOddSizeSideBySideInTransactionReadBackAndCommit) {
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    auto disk = CreateAndOpen();
    const std::vector<uint8_t> zero = Filled(0);
    const uint32_t page = disk->AllocatePages(0, 0, zero.data(), 1, kUsageHeader);
    std::vector<uint8_t> expected = Filled(0);
    auto write = [&](uint32_t offset, uint32_t length, uint8_t value) {
      const std::vector<uint8_t> bytes(length, value);
      disk->WriteBytes(page + offset, length, bytes.data(), 0, 0);
      std::fill_n(expected.begin() + offset, length, value);
    };
    disk->StartTransaction();
    constexpr uint32_t kBlock = 100;
    for (const uint32_t slot : {3u, 0u, 2u, 1u, 4u})
      write(slot * kBlock, kBlock, static_cast<uint8_t>(0x40 + slot));
    write(150, 120, 0x5E);  // from the middle of block 1 into block 2
    write(kPage - 30, 30, 0x7F);
    std::vector<uint8_t> read(kPage);
    disk->ReadBytes(page, kPage, read.data(), 0, 0);
    EXPECT_EQ(read, expected);
    read.assign(kBlock, 0);
    disk->ReadBytes(page + 2 * kBlock, kBlock, read.data(), 0, 0);
    EXPECT_EQ(read, std::vector<uint8_t>(expected.begin() + 2 * kBlock,
                                         expected.begin() + 3 * kBlock));
    if (commit)
      disk->Commit();
    else
      disk->Rollback();
    disk->Close();
    EXPECT_EQ(FilePage(path_, page), commit ? expected : zero);
  }
}

TEST_F(DiskMgrTest, RawPageFreedInTransactionServesCachedDataOnlyAfterCommit) {
  auto disk = CreateAndOpen();
  disk->StartTransaction();
  const std::vector<uint8_t> raw = Filled(0x71), cached = Filled(0x72);
  const uint32_t page = disk->AllocatePages(0, 0, raw.data(), 1, kUsageHeader);
  disk->FreePages(page, 1);
  const uint32_t other = disk->AllocatePages(8, 1, cached.data(), 1, kUsageRecords);
  EXPECT_NE(other, page);
  disk->Commit();
  disk->Close();
  EXPECT_EQ(FilePage(path_, page), Filled(0));
  EXPECT_EQ(FilePage(path_, other), cached);
  disk->Open();
  EXPECT_EQ(disk->AllocatePages(8, 1, cached.data(), 1, kUsageRecords), page);
}

TEST_F(DiskMgrTest, RollbackForgetsAllocationsAndRereadsHeader) {
  auto disk = CreateAndOpen();
  const std::vector<uint8_t> data = Filled(3);
  disk->StartTransaction();
  const uint32_t first = disk->AllocatePages(2, 1, data.data(), 1, kUsageRecords);
  disk->AllocatePages(2, 1, data.data(), 1, kUsageRecords);
  disk->Rollback();
  EXPECT_EQ(FileBytes(path_).size(), 24576u);
  EXPECT_EQ(disk->AllocatePages(2, 1, data.data(), 1, kUsageRecords), first);
  EXPECT_EQ(ErrorCodeOf([&] { disk->Commit(); }), 10257);
}

TEST_F(DiskMgrTest, TableLockInsideTransactionHeldUntilCommit) {
  auto disk = CreateAndOpen();
  disk->StartTransaction();
  EXPECT_EQ(disk->LockTable(5, kLockWrite), kLockRead);
  EXPECT_EQ(disk->TransactionLockMgr()->GetLockKind(5), kLockWrite);
  disk->UnlockTable(5);
  ASSERT_EQ(disk->TableLockMgr()->Locks().Count(), 1);
  EXPECT_EQ(disk->TableLockMgr()->Locks().Items(0).Size, 1u);
  // Another connection cannot take table 5 for writing meanwhile.
  auto other = MakeDisk(path_);
  other->SetLockRetryMaximum(1);
  other->Open();
  EXPECT_EQ(ErrorCodeOf([&] { other->LockTable(5, kLockWrite); }), 10249);
  disk->Commit();
  EXPECT_EQ(disk->TableLockMgr()->Locks().Count(), 0);
  EXPECT_EQ(other->LockTable(5, kLockWrite), kLockWrite);
}


// ---- changes outside a transaction ----

// What a connection changes under a write lock reaches the file when it gives back its last
// write lock, not before; locks given back meanwhile stay held until then, so that no other
// connection reads what the file does not hold yet.
TEST_F(DiskMgrTest, ChangesUnderWriteLocksReachTheFileWhenTheLastOneIsGivenBack) {
  auto disk = CreateAndOpen();
  const uint32_t page5 = disk->AllocatePages(5, 1, Filled(1).data(), 1, kUsageRecords);
  const uint32_t page6 = disk->AllocatePages(6, 1, Filled(1).data(), 1, kUsageRecords);
  EXPECT_EQ(FilePage(path_, page5), Filled(1));  // each committed at once: no lock was held
  auto other = MakeDisk(path_);
  other->SetLockRetryMaximum(1);
  other->Open();

  disk->LockTable(5, kLockWrite);
  disk->LockTable(6, kLockWrite);
  disk->WritePages(page6, 1, Filled(6).data(), 1, 6);
  disk->UnlockTable(6);
  EXPECT_EQ(FilePage(path_, page6), Filled(1));
  EXPECT_EQ(ErrorCodeOf([&] { other->LockTable(6, kLockRead); }), 10249);
  disk->WritePages(page5, 1, Filled(5).data(), 1, 5);
  disk->UnlockTable(5);
  EXPECT_EQ(FilePage(path_, page5), Filled(5));
  EXPECT_EQ(FilePage(path_, page6), Filled(6));
  EXPECT_FALSE(IsJournal(JournalFileNameFor(path_)));
  EXPECT_EQ(other->LockTable(6, kLockRead), kLockRead);
}

TEST_F(DiskMgrTest, EndTableChangeCommitsUnlessTheChangeIsPartOfALargerOne) {
  auto disk = CreateAndOpen();
  const uint32_t page = disk->AllocatePages(5, 1, Filled(1).data(), 1, kUsageRecords);
  disk->LockHeaderForWrite();  // a structural change around it
  disk->LockTable(5, kLockWrite);
  disk->WritePages(page, 1, Filled(2).data(), 1, 5);
  disk->EndTableChange(5);
  EXPECT_EQ(FilePage(path_, page), Filled(1));
  disk->UnlockHeader();
  EXPECT_EQ(FilePage(path_, page), Filled(1));  // table 5 is still write-locked
  disk->EndTableChange(5);
  EXPECT_EQ(FilePage(path_, page), Filled(2));
  EXPECT_EQ(disk->TableLockMgr()->GetLockKind(5), kLockWrite);  // the lock stays
  disk->WritePages(page, 1, Filled(3).data(), 1, 5);
  EXPECT_EQ(FilePage(path_, page), Filled(2));
  disk->UnlockTable(5);
  EXPECT_EQ(FilePage(path_, page), Filled(3));
}

// A change whose commit fails is undone: the file keeps its pages, the caller learns of it
// through OnChangesLost and the error, and the locks go as they would have.
TEST_F(DiskMgrTest, ChangeWhoseCommitFailsIsUndoneAndReported) {
  auto disk = CreateAndOpen();
  const uint32_t page = disk->AllocatePages(5, 1, Filled(1).data(), 1, kUsageRecords);
  const std::vector<uint8_t> before = FileBytesButCommitMark(path_);
  int lost = 0;
  disk->SetOnChangesLost([&] { ++lost; });
  disk->LockTable(5, kLockWrite);
  disk->WritePages(page, 1, Filled(2).data(), 1, 5);
  const std::vector<uint8_t> two_pages(2 * kPage, 3);
  disk->AllocatePages(5, 1, two_pages.data(), 2, kUsageRecords);  // the file grows
  disk->File().Writer().FailAfter(5, 1);  // the second page written after the journal
  EXPECT_EQ(ErrorCodeOf([&] { disk->UnlockTable(5); }), 9218);
  disk->File().Writer().ClearFaults();
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(FileBytesButCommitMark(path_), before);
  EXPECT_EQ(disk->TableLockMgr()->GetLockKind(5), kLockNone);
  std::vector<uint8_t> read(kPage);
  disk->ReadPages(page, 1, read.data(), 1, 5);
  EXPECT_EQ(read, Filled(1));
  // The header in memory forgot the allocation: the next one takes the same pages.
  EXPECT_EQ(disk->AllocatePages(5, 1, two_pages.data(), 2, kUsageRecords), before.size());
}

// ---- processes ----

TEST_F(DiskMgrTest, TwoProcessesAllocatingNeverShareAnAddress) {
  MakeDisk(path_)->CreateNewFile(true);
  constexpr int kRounds = 40;
  auto body = [this](int tag, TChildChannel& channel) {
    auto disk = MakeDisk(path_);
    disk->SetLockRetryMaximum(1000);
    disk->SetLockRetryInterval(1);
    disk->Open();
    if (!ReadyAndWaitForStart(channel)) return 2;
    std::ofstream out(folder_.File("pages" + std::to_string(tag)));
    const std::vector<uint8_t> data(2 * kPage, static_cast<uint8_t>(tag));
    for (int i = 0; i < kRounds; ++i) {
      const uint32_t page =
          disk->AllocatePages(static_cast<uint32_t>(tag), 1, data.data(), 1 + i % 2, kUsageRecords);
      out << page << ' ' << (1 + i % 2) << '\n';
      if (i % 5 == 4) disk->FreePages(page, 1 + i % 2);
    }
    return 0;
  };
  ASSERT_EQ(RunTogether(body, {1, 2}), (std::vector<int>{0, 0}));
  // Every page handed out is held by one process at a time: a page appears twice only when
  // it was freed in between, which the free every fifth round allows. Check no live overlap
  // by replaying both lists against the final map.
  std::map<uint32_t, int> owner;
  for (int tag : {1, 2}) {
    std::ifstream in(folder_.File("pages" + std::to_string(tag)));
    uint32_t page, count;
    int round = 0;
    while (in >> page >> count) {
      const bool freed = round % 5 == 4;
      for (uint32_t i = 0; i < count; ++i)
        if (!freed) {
          auto [it, fresh] = owner.emplace(page + i * kPage, tag);
          EXPECT_TRUE(fresh) << "page " << page + i * kPage << " handed to " << it->second
                             << " and " << tag;
        }
      ++round;
    }
  }
  auto disk = MakeDisk(path_);
  disk->Open();
  disk->LockHeaderForRead();
  for (const auto& [page, tag] : owner) EXPECT_EQ(disk->MapPageMgr()->MapEntry(page), tag * 16 + 9);
  disk->UnlockHeader();
}

}  // namespace
