/*
 * Tests the manager that hands out table IDs and the headers it opens, over a database file and
 * over blocks in memory. AddTable writes a header block and a map entry; OpenTable finds the
 * header's address through that map, and setters change the open header until a close writes it.
 * The disk tests also read or overwrite raw bytes, which ties them to the stored layout. The
 * memory tests run on an interface that counts calls, so they can show when cached blocks are
 * dropped and when a close writes. User and system tables have separate maps and separate ID
 * ranges.
 */
#include "engine/storage/table_header.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "engine/storage/binary_le.h"
#include "engine/storage/block_io.h"
#include "engine/storage/disk_mgr.h"
#include "engine/storage/disk_test_support.h"
#include "engine/storage/storage_test_util.h"
#include "platform/core/exception.h"

namespace {

// Fixed places in the file are written as multiples of this, so 3 * kPage is byte 12288.
constexpr uint32_t kPage = 4096;

// A memory interface that counts cache drops and block writes.
class TCountingIO : public TMemoryIOInterface {
 public:
  // Counts the request without passing it on, so the tests measure how often a drop is asked for.
  void InvalidateCache(uint32_t) override { ++invalidations; }
  // The write still reaches the base class, because later opens in the same test read the block
  // back.
  void WriteBlock(uint32_t address, uint32_t length, const void* data) override {
    ++writes;
    TMemoryIOInterface::WriteBlock(address, length, data);
  }
  int invalidations = 0;
  int writes = 0;
};

// A memory table manager: its map in a block of its own interface, base 1.
struct MemoryTables {
  // The map block has to exist before Open, since the manager is given its address. Zero bytes
  // make an empty map: ID 0 marks the end of the entries.
  MemoryTables() {
    const std::vector<uint8_t> zero(kTableMapSize, 0);
    mgr.SetMapAddress(io.AllocateNewAddress(kTableMapSize, zero.data()));
    mgr.SetTableIDBase(1);
    mgr.Open(&io);
  }
  // Declared before mgr, so it is destroyed after the manager that was opened on it.
  TCountingIO io;
  TTableHeaderMgr mgr;
};

// The two maps of a database file with their header-block interfaces.
class DiskTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.File("Book.qvo");
    auto disk = MakeDisk();
    disk->CreateNewFile(true);
    Connect();
  }
  std::unique_ptr<TDiskMgr> MakeDisk() {
    auto disk = std::make_unique<TDiskMgr>();
    disk->SetFileName(path_);
    disk->SetLockRetryInterval(1);
    disk->SetLockRetryMaximum(2000);
    return disk;
  }
  struct Connection {
    // First member, so it is destroyed last; the interfaces and managers below reach the file
    // through it.
    std::unique_ptr<TDiskMgr> disk;
    TDiskIOInterface user_io, system_io;
    TTableHeaderMgr user, system;
  };
  std::unique_ptr<Connection> OpenConnection() {
    auto c = std::make_unique<Connection>();
    c->disk = MakeDisk();
    c->disk->Open();
    // The two interfaces differ only in the header item given to them, so user and system header
    // blocks each start from an item of their own.
    for (auto [io, item] : {std::pair{&c->user_io, kHdrUserHdrFirstEmpty},
                            std::pair{&c->system_io, kHdrSystemHdrFirstEmpty}}) {
      io->SetDiskMgr(c->disk.get());
      io->SetBlockSize(256);
      io->SetUsage(kUsageHeader);
      io->SetHeaderItem(item);
      io->Open();
    }
    // The user map is at page 3 with IDs from 1, the system map at page 1 with IDs from 1024. The
    // raw reads in the first test depend on both places.
    c->user.SetMapAddress(3 * kPage);
    c->user.SetTableIDBase(1);
    c->user.Open(&c->user_io);
    c->system.SetMapAddress(1 * kPage);
    c->system.SetTableIDBase(1024);
    c->system.Open(&c->system_io);
    return c;
  }
  void Connect() { c_ = OpenConnection(); }

  TTempFolder folder_;
  std::string path_;
  std::unique_ptr<Connection> c_;
};

TEST_F(DiskTablesTest, FirstUserAndSystemTableIDs) {
  EXPECT_EQ(c_->user.AddTable(2), 1u);
  EXPECT_EQ(c_->system.AddTable(0), 1024u);
  EXPECT_EQ(c_->user.AddTable(0), 2u);
  // Reads the map again before its entries are inspected by position.
  c_->user.InternalReadMap();
  EXPECT_EQ(c_->user.MapEntryID(0), 1u);
  EXPECT_EQ(c_->user.MapEntryAddress(0), 6 * kPage);
  TTableHeader* header = c_->user.OpenTable(1);
  EXPECT_EQ(header->TableID(), 1u);
  EXPECT_EQ(header->HeaderSize(), 256u);
  EXPECT_EQ(header->IndexCount(), 2u);
  EXPECT_EQ(header->UpdateCounter(), 1u);
  c_->user.CloseTable(header);
  // The map and the header block are on disk, raw.
  const std::vector<uint8_t> bytes = FileBytes(path_);
  // A map entry is eight bytes: the ID, then the header address, both little-endian. For the first
  // user table that is 1 at byte 12288 and 24576, which is page 6, at byte 12292. Offset 36 of the
  // header block holds the index count.
  EXPECT_EQ(GetLE32(&bytes[3 * kPage]), 1u);
  EXPECT_EQ(GetLE32(&bytes[3 * kPage + 4]), 6 * kPage);
  EXPECT_EQ(GetLE32(&bytes[kPage]), 1024u);
  EXPECT_EQ(GetLE32(&bytes[6 * kPage + 36]), 2u);
}

TEST_F(DiskTablesTest, DeletedIDIsReusedAndAppended) {
  for (uint32_t id = 1; id <= 5; ++id) ASSERT_EQ(c_->user.AddTable(1), id);
  // Deleting closes the gap in the map, leaving 1, 2, 4, 5. The next table gets the free number 3,
  // but its entry goes to the end, so map order is not ID order.
  c_->user.DeleteTable(3);
  EXPECT_EQ(c_->user.AddTable(1), 3u);
  c_->user.InternalReadMap();
  const uint32_t expected[] = {1, 2, 4, 5, 3, 0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(c_->user.MapEntryID(k), expected[k]) << k;
  EXPECT_EQ(ErrorCodeOf([&] { c_->user.DeleteTable(77); }), 8579);
  EXPECT_EQ(ErrorTextOf([&] { c_->user.OpenTable(77); }), "The TableID could not be found: 77");
  EXPECT_EQ(ErrorCodeOf([&] { c_->user.CloseTable(nullptr); }), 8581);
}

TEST_F(DiskTablesTest, HeaderItemsSurviveCloseAndReopen) {
  const uint32_t id = c_->user.AddTable(3);
  TTableHeader* header = c_->user.OpenTable(id);
  // A second open returns the same object and raises its count, so two closes are needed before
  // the manager's own count is back to 0.
  EXPECT_EQ(c_->user.OpenTable(id), header);
  EXPECT_EQ(header->OpenCount(), 2);
  header->SetIndexRoot(2, 0x12345);
  header->SetIndexDepth(2, 4);
  header->SetLastRecNo(77);
  header->SetRecordChainHead(0x9000);
  c_->user.CloseTable(header);
  c_->user.CloseTable(header);
  EXPECT_EQ(c_->user.OpenCount(), 0);
  // Ends the first connection before a new one is made, so the values checked below come from the
  // file.
  c_ = nullptr;
  Connect();
  header = c_->user.OpenTable(id);
  EXPECT_EQ(header->IndexRoot(2), 0x12345u);
  EXPECT_EQ(header->IndexDepth(2), 4);
  EXPECT_EQ(header->LastRecNo(), 77u);
  EXPECT_EQ(header->RecordChainHead(), 0x9000u);
  EXPECT_EQ(header->UpdateCounter(), 2u);
  // With three indexes the valid positions are 0 to 2. The next two calls test the block's end:
  // four bytes at 254 would run to 257, past the last offset 255, and a word at 256 starts beyond
  // it.
  EXPECT_EQ(ErrorCodeOf([&] { header->IndexRoot(3); }), 8581);
  EXPECT_EQ(ErrorCodeOf([&] { header->InternalGetHdrItemDWord(254); }), 8581);
  EXPECT_EQ(ErrorTextOf([&] { header->InternalSetHdrItemWord(256, 1); }),
            "Table header: The offset value is out of range");
}

TEST_F(DiskTablesTest, CorruptStoredHeaderSizeRaises) {
  const uint32_t id = c_->user.AddTable(1);
  c_->user.InternalReadMap();
  const uint32_t address = c_->user.MapEntryAddress(0);
  for (uint32_t size : {0u, 20u, 257u, 0xFFFFFFF0u}) {
    uint8_t bytes[4];
    PutLE32(bytes, size);
    // Overwrites the stored header size, at offset 8, behind the manager's back. DeleteTable must
    // refuse too, and must leave the map entry alone, or the next size in the loop would fail with
    // a different error.
    c_->disk->WriteBytes(address + 8, 4, bytes, 0, 0);
    EXPECT_EQ(ErrorCodeOf([&] { c_->user.OpenTable(id); }), 8581) << size;
    EXPECT_EQ(ErrorCodeOf([&] { c_->user.DeleteTable(id); }), 8581) << size;
  }
}

TEST_F(DiskTablesTest, TwoProcessesAddingTablesGetDifferentIDs) {
  constexpr int kTables = 15;
  auto body = [this](int tag, TChildChannel& channel) {
    // Each child opens a connection of its own and then waits, so the AddTable calls of both
    // overlap.
    auto c = OpenConnection();
    if (!ReadyAndWaitForStart(channel)) return 2;
    std::ofstream out(folder_.File("ids" + std::to_string(tag)));
    for (int i = 0; i < kTables; ++i) out << c->user.AddTable(1) << '\n';
    return 0;
  };
  // The parent lets go of the file before the children start.
  c_ = nullptr;
  ASSERT_EQ(RunTogether(body, {1, 2}), (std::vector<int>{0, 0}));
  std::set<uint32_t> ids;
  for (int tag : {1, 2}) {
    std::ifstream in(folder_.File("ids" + std::to_string(tag)));
    uint32_t id;
    while (in >> id) EXPECT_TRUE(ids.insert(id).second) << "TableID " << id << " given twice";
  }
  EXPECT_EQ(ids.size(), 2u * kTables);
  Connect();
  std::set<uint32_t> addresses;
  for (uint32_t id : ids) {
    TTableHeader* header = c_->user.OpenTable(id);
    EXPECT_EQ(header->TableID(), id);
    // Different IDs are not enough: two tables sharing a header block would overwrite each other,
    // so the addresses must differ as well.
    EXPECT_TRUE(addresses.insert(header->Address()).second);
    c_->user.CloseTable(header);
  }
}

TEST(MemoryTables, ThousandTablesFitAndOneMoreRaises9601) {
  MemoryTables tables;
  for (uint32_t id = 1; id <= 1000; ++id) ASSERT_EQ(tables.mgr.AddTable(0), id);
  EXPECT_EQ(ErrorCodeOf([&] { tables.mgr.AddTable(0); }), 9601);
  // Removing one table frees one entry and its number, so the next add succeeds and gets 500.
  tables.mgr.DeleteTable(500);
  EXPECT_EQ(tables.mgr.AddTable(0), 500u);
}

TEST(MemoryTables, HeaderSizeFollowsIndexCount) {
  MemoryTables tables;
  // 34 indexes is the most that a 256-byte header takes; one more is refused.
  const uint32_t id = tables.mgr.AddTable(34);
  EXPECT_EQ(tables.mgr.OpenTable(id)->HeaderSize(), 256u);
  try {
    tables.mgr.AddTable(35);
    FAIL() << "35 indexes accepted";
  } catch (const Exception& error) {
    EXPECT_STREQ(error.what(), "Debug check -  header size <> 256");
  }
}

TEST(MemoryTables, CountersDecideWhetherCachedBlocksAreDropped) {
  MemoryTables tables;
  const uint32_t id = tables.mgr.AddTable(1);
  // Cleared after AddTable, so drops made while creating the table are not counted.
  tables.io.invalidations = 0;
  TTableHeader* header = tables.mgr.OpenTable(id);
  EXPECT_EQ(tables.io.invalidations, 1);  // first read: counter was 0
  header->ReadHeader();
  EXPECT_EQ(tables.io.invalidations, 1);  // unchanged counter keeps the cache
  // Another writer raises the counter in the block.
  TTableHeader other(&tables.mgr, 256);
  other.SetAddress(header->Address());
  // Accounts for the step from 1 to 3: this new header has no counter yet and drops at its first
  // read, then the first header finds the raised counter and drops again.
  other.ReadHeader();
  other.WriteHeader();
  header->ReadHeader();
  EXPECT_EQ(tables.io.invalidations, 3);
  // A counter forgotten (its transaction rolled back) drops the cache on the next read even
  // when the file shows the same value, and only on that one.
  tables.mgr.ForgetUpdateCounters();
  header->ReadHeader();
  EXPECT_EQ(tables.io.invalidations, 4);
  header->ReadHeader();
  EXPECT_EQ(tables.io.invalidations, 4);
}

// A header closed and opened again (a query run once more) keeps the table's cached blocks
// while the counter in the file is the one it was closed with; a counter raised meanwhile,
// a rolled-back transaction or a deleted table drops them at the next open.
TEST(MemoryTables, HeaderOpenedAgainKeepsCachedBlocksUntilTheCounterMoves) {
  MemoryTables tables;
  const uint32_t id = tables.mgr.AddTable(1);
  // Tells whether the open alone caused a drop, and closes the header again so that each call
  // starts from a closed table.
  auto reopen_drops = [&] {
    const int before = tables.io.invalidations;
    TTableHeader* header = tables.mgr.OpenTable(id);
    const bool dropped = tables.io.invalidations != before;
    tables.mgr.CloseTable(header);
    return dropped;
  };
  EXPECT_TRUE(reopen_drops()) << "nothing known of the table yet";
  EXPECT_FALSE(reopen_drops());
  EXPECT_FALSE(reopen_drops());
  // A header written by this connection is closed with its new counter.
  TTableHeader* header = tables.mgr.OpenTable(id);
  header->SetLastRecNo(7);
  tables.mgr.CloseTable(header);
  EXPECT_FALSE(reopen_drops()) << "own write";
  // Another writer raises the counter while the table is closed here.
  TTableHeader other(&tables.mgr, 256);
  // The header is closed here, so its address comes from the map, where the only table is entry 0.
  other.SetAddress(tables.mgr.MapEntryAddress(0));
  other.ReadHeader();
  other.WriteHeader();
  EXPECT_TRUE(reopen_drops()) << "counter raised meanwhile";
  EXPECT_FALSE(reopen_drops());
  // Undone changes: the counter closed with may never have reached the file.
  tables.mgr.ForgetUpdateCounters();
  EXPECT_TRUE(reopen_drops()) << "after a rollback";
  EXPECT_FALSE(reopen_drops());
  // A table made under a deleted one's number starts from nothing known.
  tables.mgr.DeleteTable(id);
  ASSERT_EQ(tables.mgr.AddTable(1), id);
  EXPECT_TRUE(reopen_drops()) << "a new table under the same number";
  EXPECT_FALSE(reopen_drops());
  // Closing every header forgets the counters too (the connection ends).
  tables.mgr.OpenTable(id);
  tables.mgr.CloseAll();
  EXPECT_TRUE(reopen_drops()) << "after closing all";
}

TEST(MemoryTables, SettingSameValueKeepsHeaderCleanAndCloseWritesNothing) {
  MemoryTables tables;
  const uint32_t id = tables.mgr.AddTable(1);
  TTableHeader* header = tables.mgr.OpenTable(id);
  // Writing back the value just read must not mark the header as changed, or every close would
  // cost a block write.
  header->SetLastAutoIncValue(header->LastAutoIncValue());
  header->SetIndexDepth(0, header->IndexDepth(0));
  EXPECT_FALSE(header->Dirty());
  tables.io.writes = 0;
  tables.mgr.CloseTable(header);
  EXPECT_EQ(tables.io.writes, 0);
  header = tables.mgr.OpenTable(id);
  header->SetLastAutoIncValue(5);
  EXPECT_TRUE(header->Dirty());
  tables.mgr.CloseAll();
  EXPECT_EQ(tables.io.writes, 1);
  EXPECT_EQ(tables.mgr.OpenTable(id)->LastAutoIncValue(), 5u);
}

TEST(MemoryTables, ResizeKeepsOrDiscardsContents) {
  MemoryTables tables;
  TTableHeader* header = tables.mgr.OpenTable(tables.mgr.AddTable(1));
  header->SetLastRecNo(9);
  // The flag decides what happens to the contents: false carries them into the new size, true
  // starts from zeros.
  header->ResizeHeader(512, false);
  EXPECT_EQ(header->HeaderSize(), 512u);
  EXPECT_EQ(header->LastRecNo(), 9u);
  header->ResizeHeader(256, true);
  EXPECT_EQ(header->HeaderSize(), 256u);
  EXPECT_EQ(header->LastRecNo(), 0u);
}

}  // namespace
