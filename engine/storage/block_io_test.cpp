#include "engine/storage/block_io.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/storage/binary_le.h"
#include "engine/storage/disk_mgr.h"
#include "engine/storage/disk_test_support.h"
#include "engine/storage/storage_test_util.h"
#include "platform/core/random.h"

namespace {

constexpr uint32_t kPage = 4096;

class DiskBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.File("Book.qvo");
    disk_ = OpenDisk();
  }
  std::unique_ptr<TDiskMgr> OpenDisk(bool create = true) {
    auto disk = std::make_unique<TDiskMgr>();
    disk->SetFileName(path_);
    disk->SetPageSize(kPage);
    disk->SetLockRetryInterval(1);
    disk->SetLockRetryMaximum(2000);
    if (create) disk->CreateNewFile(true);
    disk->Open();
    return disk;
  }
  // The user tables' header blocks: global, raw, 256 bytes.
  static void SetUpHeaderInterface(TDiskIOInterface& io, TDiskMgr& disk) {
    io.SetDiskMgr(&disk);
    io.SetBlockSize(256);
    io.SetUsage(kUsageHeader);
    io.SetHeaderItem(kHdrUserHdrFirstEmpty);
    io.SetFlags(0);
    io.Open();
  }
  uint32_t HeaderItem(uint32_t offset) {
    disk_->LockHeaderForRead();
    const uint32_t value = disk_->GlobalHdr()->GlobalInterfaceGetHdrItem(offset);
    disk_->UnlockHeader();
    return value;
  }
  // The 16 blocks of the first page a header interface hands out, each holding data.
  static std::vector<uint32_t> FillFirstPage(TDiskIOInterface& io,
                                             const std::vector<uint8_t>& data) {
    std::vector<uint32_t> blocks;
    for (int i = 0; i < 16; ++i) blocks.push_back(io.AllocateNewAddress(256, data.data()));
    return blocks;
  }
  std::vector<uint8_t> Block(uint32_t address, uint32_t length = 256) {
    std::vector<uint8_t> bytes(length);
    disk_->ReadBytes(address, length, bytes.data(), 0, 0);
    return bytes;
  }

  TTempFolder folder_;
  std::string path_;
  std::unique_ptr<TDiskMgr> disk_;
};

TEST_F(DiskBlockTest, FirstBlockTakesPageAndLeavesFifteenSpare) {
  TDiskIOInterface io;
  SetUpHeaderInterface(io, *disk_);
  const std::vector<uint8_t> data(256, 0x44);
  const uint32_t first = io.AllocateNewAddress(256, data.data());
  EXPECT_EQ(first, 6 * kPage);
  EXPECT_EQ(HeaderItem(kHdrUserHdrFirstEmpty), first + 256);
  const std::vector<uint8_t> run = Block(first + 256);
  EXPECT_EQ(GetLE32(&run[8]), 0u);
  EXPECT_EQ(GetLE32(&run[12]), 15u);
  EXPECT_EQ(Block(first), data);
  // The next block comes from the spare run, which shrinks by one.
  EXPECT_EQ(io.AllocateNewAddress(256, data.data()), first + 256);
  EXPECT_EQ(GetLE32(&Block(first + 512)[12]), 14u);
  EXPECT_FALSE(disk_->HeaderLocked());
}

TEST_F(DiskBlockTest, ReleasedRunServesLaterAllocationsInOrder) {
  TDiskIOInterface io;
  SetUpHeaderInterface(io, *disk_);
  const std::vector<uint8_t> data(256, 1);
  const std::vector<uint32_t> blocks = FillFirstPage(io, data);
  EXPECT_EQ(HeaderItem(kHdrUserHdrFirstEmpty), 0u);
  const uint32_t a = blocks[4];
  io.ReleaseBlock(a, 3 * 256);
  const std::vector<uint8_t> head = Block(a);
  EXPECT_EQ(GetLE32(&head[0]), 0u);
  EXPECT_EQ(GetLE32(&head[8]), 0u);  // the old first empty
  EXPECT_EQ(GetLE32(&head[12]), 3u);
  EXPECT_EQ(Block(a + 256), std::vector<uint8_t>(256, 0));
  EXPECT_EQ(Block(a + 512), std::vector<uint8_t>(256, 0));
  EXPECT_EQ(HeaderItem(kHdrUserHdrFirstEmpty), a);
  EXPECT_EQ(io.AllocateNewAddress(256, data.data()), a);
  EXPECT_EQ(io.AllocateNewAddress(256, data.data()), a + 256);
  EXPECT_EQ(io.AllocateNewAddress(256, data.data()), a + 512);
  EXPECT_EQ(io.AllocateNewAddress(256, data.data()), 7 * kPage);
}

// Releases one after another, of single blocks and of runs, leave each released block zero
// but for the run's link and count in its first block.
TEST_F(DiskBlockTest, ReleasesOneAfterAnotherLeaveOnlyTheRunFields) {
  TDiskIOInterface io;
  SetUpHeaderInterface(io, *disk_);
  const std::vector<uint32_t> blocks = FillFirstPage(io, std::vector<uint8_t>(256, 0x5A));
  struct Release {
    int first;  // index of the first block released
    int count;  // blocks released
  } releases[] = {{1, 1}, {4, 3}, {9, 1}, {11, 2}, {14, 1}};
  uint32_t first_empty = 0;
  for (const Release& r : releases) {
    SCOPED_TRACE("release at block " + std::to_string(r.first));
    const uint32_t a = blocks[static_cast<size_t>(r.first)];
    io.ReleaseBlock(a, static_cast<uint32_t>(r.count) * 256);
    std::vector<uint8_t> head(256, 0);
    PutLE32(&head[8], first_empty);
    PutLE32(&head[12], static_cast<uint32_t>(r.count));
    EXPECT_EQ(Block(a), head);
    for (int i = 1; i < r.count; ++i)
      EXPECT_EQ(Block(a + static_cast<uint32_t>(i) * 256), std::vector<uint8_t>(256, 0));
    EXPECT_EQ(HeaderItem(kHdrUserHdrFirstEmpty), a);
    first_empty = a;
  }
}

TEST_F(DiskBlockTest, WholePageReleaseGoesBackToTheMap) {
  TDiskIOInterface io;
  io.SetDiskMgr(disk_.get());
  io.SetBlockSize(kPage);
  io.SetUsage(kUsageIndex);
  io.SetTableNumber(3);
  io.SetHeaderItem(kHdrIndexFirstEmpty);
  io.SetFlags(1);
  io.Open();
  const std::vector<uint8_t> node(kPage, 0x61);
  const uint32_t a = io.AllocateNewAddress(kPage, node.data());
  std::vector<uint32_t> list;
  io.ListBlocks(list);
  EXPECT_EQ(list, std::vector<uint32_t>{a});
  io.ReleaseBlock(a, kPage);
  EXPECT_EQ(HeaderItem(kHdrIndexFirstEmpty), 0u);
  disk_->LockHeaderForRead();
  EXPECT_NE(disk_->MapPageMgr()->MapEntry(a) & kMapEntryFree, 0);
  disk_->UnlockHeader();
  io.ListBlocks(list);
  EXPECT_TRUE(list.empty());
}

TEST_F(DiskBlockTest, NonGlobalInterfaceNeedsItsFirstEmpty) {
  TDiskIOInterface io;
  io.SetDiskMgr(disk_.get());
  io.SetBlockSize(100);
  io.SetUsage(kUsageRecords);
  io.SetTableNumber(2);
  io.SetFlags(1);
  io.Open();
  EXPECT_EQ(io.MapValue(), 2 * 16 + 9);
  const std::vector<uint8_t> record(100, 9);
  EXPECT_EQ(ErrorCodeOf([&] { io.AllocateNewAddress(100, record.data()); }), 8581);
  io.SetFirstEmpty(0);
  io.SetFirstEmptyValid(true);
  const uint32_t a = io.AllocateNewAddress(100, record.data());
  EXPECT_EQ(io.FirstEmpty(), a + 100);
  EXPECT_EQ(ErrorCodeOf([&] { io.AllocateNewAddress(101, record.data()); }), 8581);
  std::vector<uint8_t> read(100);
  io.ReadBlock(a, 100, read.data());
  EXPECT_EQ(read, record);
  io.Empty(true);
  EXPECT_FALSE(io.FirstEmptyValid());
}

TEST_F(DiskBlockTest, OpenChecksSettings) {
  TDiskIOInterface io;
  EXPECT_EQ(ErrorCodeOf([&] { io.Open(); }), 8581);
  io.SetDiskMgr(disk_.get());
  EXPECT_EQ(ErrorCodeOf([&] { io.Open(); }), 8581);
  io.SetUsage(kUsageBlobs);
  EXPECT_EQ(ErrorCodeOf([&] { io.Open(); }), 8581);
  TBaseIOInterface base;
  EXPECT_EQ(ErrorCodeOf([&] { base.AllocateNewAddress(1, "x"); }), 10065);
  EXPECT_EQ(ErrorCodeOf([&] { base.WriteBlock(1, 1, "x"); }), 10065);
  EXPECT_EQ(ErrorCodeOf([&] { base.Empty(true); }), 10065);
  EXPECT_EQ(base.NextBlock(0), 0u);
}

TEST_F(DiskBlockTest, CorruptFreeRunRaisesInsteadOfHandingOutForeignBlocks) {
  TDiskIOInterface io;
  SetUpHeaderInterface(io, *disk_);
  const std::vector<uint8_t> data(256, 1);
  const uint32_t a = io.AllocateNewAddress(256, data.data());
  struct Case {
    const char* what;
    uint32_t next, count;
  } cases[] = {{"count past the request", 0, 400},
               {"count zero", 0, 0},
               {"next past the file", 0x7FFF0000, 2}};
  for (const Case& c : cases) {
    std::vector<uint8_t> run(256, 0);
    PutLE32(&run[8], c.next);
    PutLE32(&run[12], c.count);
    disk_->WriteBytes(a + 256, 256, run.data(), 0, 0);
    EXPECT_EQ(ErrorCodeOf([&] { io.AllocateNewAddress(256, data.data()); }), kErrCorruptFile)
        << c.what;
    EXPECT_FALSE(disk_->HeaderLocked()) << c.what;
  }
}

TEST_F(DiskBlockTest, BlocksAllocatedInTransactionKeptByCommit) {
  TDiskIOInterface io;
  SetUpHeaderInterface(io, *disk_);
  disk_->StartTransaction();
  std::vector<uint32_t> blocks;
  for (uint8_t i = 0; i < 20; ++i) {
    const std::vector<uint8_t> data(256, i);
    blocks.push_back(io.AllocateNewAddress(256, data.data()));
  }
  io.ReleaseBlock(blocks[3], 256);
  disk_->Commit();
  disk_->Close();
  disk_ = OpenDisk(false);
  for (uint8_t i = 0; i < 20; ++i) {
    if (i != 3) {
      EXPECT_EQ(Block(blocks[i]), std::vector<uint8_t>(256, i)) << int{i};
    }
  }
  EXPECT_EQ(HeaderItem(kHdrUserHdrFirstEmpty), blocks[3]);
}

TEST_F(DiskBlockTest, TwoProcessesAllocatingBlocksNeverGetTheSameAddress) {
  constexpr int kRounds = 60;
  auto body = [this](int tag, TChildChannel& channel) {
    auto disk = OpenDisk(false);
    TDiskIOInterface io;
    SetUpHeaderInterface(io, *disk);
    if (!ReadyAndWaitForStart(channel)) return 2;
    std::ofstream out(folder_.File("blocks" + std::to_string(tag)));
    const std::vector<uint8_t> data(256, static_cast<uint8_t>(tag));
    for (int i = 0; i < kRounds; ++i) out << io.AllocateNewAddress(256, data.data()) << '\n';
    return 0;
  };
  disk_->Close();
  ASSERT_EQ(RunTogether(body, {1, 2}), (std::vector<int>{0, 0}));
  disk_ = OpenDisk(false);
  std::set<uint32_t> seen;
  for (int tag : {1, 2}) {
    std::ifstream in(folder_.File("blocks" + std::to_string(tag)));
    uint32_t address;
    int count = 0;
    while (in >> address) {
      EXPECT_TRUE(seen.insert(address).second) << "block " << address << " handed out twice";
      // Each block still holds what its owner wrote.
      EXPECT_EQ(Block(address), std::vector<uint8_t>(256, static_cast<uint8_t>(tag)));
      ++count;
    }
    EXPECT_EQ(count, kRounds);
  }
}

// ---- memory blocks ----

TEST(MemoryIOInterface, HandlesInAllocationOrder) {
  TMemoryIOInterface io;
  EXPECT_EQ(io.NextBlock(0), 0u);
  const uint32_t a = io.AllocateNewAddress(8, "abcdefgh");
  const uint32_t b = io.AllocateNewAddress(4, nullptr);
  const uint32_t c = io.AllocateNewAddress(4, "wxyz");
  EXPECT_EQ(io.NextBlock(0), a);
  EXPECT_EQ(io.NextBlock(a), b);
  io.ReleaseBlock(b, 4);
  EXPECT_EQ(io.NextBlock(a), c);
  EXPECT_EQ(io.NextBlock(c), 0u);
  EXPECT_FALSE(io.ContainsBlock(b));
  std::vector<uint32_t> list;
  io.ListBlocks(list);
  EXPECT_EQ(list, (std::vector<uint32_t>{a, c}));
  char read[9] = {};
  io.ReadBlock(a, 8, read);
  EXPECT_STREQ(read, "abcdefgh");
  io.WriteBlock(b, 4, "lost");  // unknown address: ignored
  EXPECT_EQ(memcmp(io.ReadBlockByRef(c, 4), "wxyz", 4), 0);
}

TEST(MemoryIOInterface, BadReadsRaise) {
  TMemoryIOInterface io;
  const uint32_t a = io.AllocateNewAddress(8, "abcdefgh");
  char read[16];
  EXPECT_EQ(ErrorCodeOf([&] { io.ReadBlock(a + 1, 8, read); }), 8581);
  EXPECT_EQ(ErrorCodeOf([&] { io.ReadBlock(a, 16, read); }), 8581);
  EXPECT_EQ(ErrorCodeOf([&] { io.ReadBlock(a, 8, nullptr); }), 8581);
  EXPECT_EQ(ErrorCodeOf([&] { io.ReadBlock(a, 8, io.ReadBlockByRef(a, 8)); }), 8581);
  EXPECT_EQ(ErrorCodeOf([&] { io.WriteBlock(a, 9, read); }), 8581);
  EXPECT_EQ(ErrorCodeOf([&] { io.WriteBlockHeader(a, 4, nullptr); }), 8581);
}

// Reads in address order take a shortcut past the last block found; against a model of
// live blocks, mixed sequential and random reads, writes and releases must still reach
// exactly the live blocks.
TEST(MemoryIOInterface, LastFoundShortcutNeverReachesReleasedOrWrongBlocks) {
  const uint64_t seed = 20261214;
  SCOPED_TRACE("seed " + std::to_string(seed));
  RandomSource random(seed);
  TMemoryIOInterface io;
  std::map<uint32_t, uint32_t> model;  // live handle -> the value its block holds
  for (uint32_t i = 0; i < 64; ++i) model[io.AllocateNewAddress(4, &i)] = i;
  std::vector<uint32_t> handles;
  for (const auto& entry : model) handles.push_back(entry.first);
  for (int step = 0; step < 4000; ++step) {
    // Mostly the block after the last one touched, as a scan reads them.
    const uint32_t address = step % 3 == 0 ? handles[random.Below(handles.size())] + 1
                                           : handles[random.Below(handles.size())];
    const auto live = model.find(address);
    uint32_t value = 0;
    switch (random.Below(4)) {
      case 0:
        if (live == model.end()) {
          EXPECT_EQ(ErrorCodeOf([&] { io.ReadBlock(address, 4, &value); }), 8581);
        } else {
          io.ReadBlock(address, 4, &value);
          EXPECT_EQ(value, live->second);
        }
        break;
      case 1:
        value = static_cast<uint32_t>(step);
        io.WriteBlock(address, 4, &value);  // an unknown address is ignored
        if (live != model.end()) live->second = value;
        break;
      case 2:
        io.ReleaseBlock(address, 4);
        if (live != model.end()) model.erase(live);
        break;
      default:
        for (const auto& [handle, expected] : model) {
          io.ReadBlock(handle, 4, &value);
          ASSERT_EQ(value, expected) << "block " << handle;
        }
    }
    EXPECT_EQ(io.ContainsBlock(address), model.count(address) != 0);
  }
  EXPECT_EQ(io.BlockCount(), static_cast<int>(model.size()));
}

// Blocks of mixed sizes, from a few bytes to larger than a chunk, allocated, filled, released
// and allocated again: against a model, every live block keeps exactly its own bytes (room
// reused after a release never overlaps a live block), a new block holds its data or zeros,
// and references stay valid while other blocks come and go.
TEST(MemoryIOInterface, ReusedRoomNeverOverlapsLiveBlocks) {
  const uint64_t seed = 1412;
  SCOPED_TRACE("seed " + std::to_string(seed));
  RandomSource random(seed);
  TMemoryIOInterface io;
  static const uint32_t sizes[] = {0, 1, 7, 8, 52, 4096, 20000, 70000};
  std::map<uint32_t, std::vector<uint8_t>> model;  // live handle -> its bytes
  std::map<uint32_t, const uint8_t*> places;       // live handle -> its reference
  auto check_all = [&] {
    for (const auto& [handle, bytes] : model) {
      std::vector<uint8_t> read(bytes.size());
      if (!bytes.empty()) io.ReadBlock(handle, static_cast<uint32_t>(bytes.size()), read.data());
      ASSERT_EQ(read, bytes) << "block " << handle;
      ASSERT_EQ(io.ReadBlockByRef(handle, static_cast<uint32_t>(bytes.size())), places[handle]);
    }
  };
  for (int step = 0; step < 3000; ++step) {
    const uint32_t action = random.Below(10);
    if (action < 5 || model.empty()) {
      const uint32_t size = sizes[random.Below(8)];
      std::vector<uint8_t> bytes(size, 0);
      const bool given = random.Below(2) == 0;
      if (given)
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(random.Below(256));
      const uint32_t handle = io.AllocateNewAddress(size, given ? bytes.data() : nullptr);
      ASSERT_EQ(model.count(handle), 0u);
      places[handle] = io.ReadBlockByRef(handle, size);
      model[handle] = bytes;
    } else {
      auto it = model.begin();
      std::advance(it, random.Below(static_cast<uint32_t>(model.size())));
      if (action < 8) {
        if (it->second.empty()) continue;
        for (uint8_t& b : it->second) b = static_cast<uint8_t>(random.Below(256));
        io.WriteBlock(it->first, static_cast<uint32_t>(it->second.size()), it->second.data());
      } else {
        io.ReleaseBlock(it->first, static_cast<uint32_t>(it->second.size()));
        EXPECT_FALSE(io.ContainsBlock(it->first));
        places.erase(it->first);
        model.erase(it);
      }
    }
    if (step % 100 == 0) check_all();
  }
  check_all();
  EXPECT_EQ(io.BlockCount(), static_cast<int>(model.size()));
  std::vector<uint32_t> list;
  io.ListBlocks(list);
  std::vector<uint32_t> live;
  for (const auto& entry : model) live.push_back(entry.first);
  EXPECT_EQ(list, live);
}

// ---- blob chains ----

class BlobTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kBlock = 64;
  void SetUp() override {
    blob_.SetIOInterface(&io_);
    blob_.SetBlockSize(kBlock);
    blob_.Open();
  }
  static TMemoryStream Value(uint32_t length) {
    TMemoryStream stream;
    for (uint32_t i = 0; i < length; ++i) {
      const uint8_t byte = static_cast<uint8_t>(i * 7 + 3);
      stream.WriteBuffer(&byte, 1);
    }
    return stream;
  }
  std::vector<uint8_t> Read(uint32_t address) {
    TMemoryStream out;
    const uint32_t total = blob_.ReadBlob(address, out);
    EXPECT_EQ(total, out.Size());
    // Read into text, the same bytes follow what it held.
    std::string text = "held";
    EXPECT_EQ(blob_.ReadBlob(address, text), total);
    EXPECT_EQ(text, "held" + std::string(out.Bytes().begin(), out.Bytes().end()));
    return out.Bytes();
  }

  TMemoryIOInterface io_;
  TBlobInterface blob_;
};

TEST_F(BlobTest, ValuesJustUnderAndOverOneBlock) {
  struct Case {
    uint32_t length;
    int blocks;
  } cases[] = {{kBlock - 8, 1}, {kBlock - 7, 2}, {1, 1}, {3 * (kBlock - 8), 3}, {0, 0}};
  for (const Case& c : cases) {
    TMemoryIOInterface io;
    blob_.SetIOInterface(&io);
    TMemoryStream value = Value(c.length);
    const uint32_t first = blob_.WriteBlob(value);
    EXPECT_EQ(io.BlockCount(), c.blocks) << c.length;
    EXPECT_EQ(Read(first), value.Bytes()) << c.length;
    if (c.length == kBlock - 7) {
      uint8_t block[kBlock];
      io.ReadBlock(first, kBlock, block);
      EXPECT_EQ(GetLE32(block + 4), kBlock - 8);
      io.ReadBlock(GetLE32(block), kBlock, block);
      EXPECT_EQ(GetLE32(block + 4), 1u);
      EXPECT_EQ(GetLE32(block), 0u);
    }
  }
  blob_.SetIOInterface(&io_);
}

TEST_F(BlobTest, ShrinkingKeepsFirstBlockAndFreesTheRest) {
  TMemoryStream big = Value(3 * (kBlock - 8));
  const uint32_t first = blob_.WriteBlob(big);
  ASSERT_EQ(io_.BlockCount(), 3);
  TMemoryStream small = Value(10);
  EXPECT_EQ(blob_.UpdateBlob(first, 3 * (kBlock - 8), small), first);
  EXPECT_EQ(io_.BlockCount(), 1);
  EXPECT_EQ(Read(first), small.Bytes());
}

TEST_F(BlobTest, GrowingLinksANewTail) {
  TMemoryStream small = Value(10);
  const uint32_t first = blob_.WriteBlob(small);
  TMemoryStream big = Value(4 * (kBlock - 8) + 5);
  EXPECT_EQ(blob_.UpdateBlob(first, 10, big), first);
  EXPECT_EQ(io_.BlockCount(), 5);
  EXPECT_EQ(Read(first), big.Bytes());
  blob_.FreeBlob(first);
  EXPECT_EQ(io_.BlockCount(), 0);
}

TEST_F(BlobTest, CorruptLengthOrCycleRaises) {
  TMemoryStream value = Value(3 * (kBlock - 8));
  const uint32_t first = blob_.WriteBlob(value);
  uint8_t block[kBlock];
  io_.ReadBlock(first, kBlock, block);
  const uint32_t second = GetLE32(block);

  io_.ReadBlock(second, kBlock, block);
  const std::vector<uint8_t> saved(block, block + kBlock);
  PutLE32(block, first);  // back to the start
  io_.WriteBlock(second, kBlock, block);
  TMemoryStream out;
  EXPECT_EQ(ErrorCodeOf([&] { blob_.ReadBlob(first, out); }), kErrCorruptBlob);
  // Read for its length, the circle ends as soon as it passes the length.
  const uint32_t length = 3 * (kBlock - 8);
  TMemoryStream bounded;
  EXPECT_GT(blob_.ReadBlob(first, bounded, length), length);
  EXPECT_LE(bounded.Size(), length);
  std::string text;
  EXPECT_EQ(ErrorCodeOf([&] { blob_.ReadBlob(first, text); }), kErrCorruptBlob);
  std::string bounded_text;
  EXPECT_GT(blob_.ReadBlob(first, bounded_text, length), length);
  EXPECT_LE(bounded_text.size(), length);
  EXPECT_EQ(ErrorCodeOf([&] { blob_.FreeBlob(first); }), kErrCorruptBlob);
  TMemoryStream again = Value(5 * (kBlock - 8));
  EXPECT_EQ(ErrorCodeOf([&] { blob_.UpdateBlob(first, 0, again); }), kErrCorruptBlob);

  std::copy(saved.begin(), saved.end(), block);
  PutLE32(block + 4, kBlock);  // more data than a block holds
  io_.WriteBlock(second, kBlock, block);
  EXPECT_EQ(ErrorCodeOf([&] { blob_.ReadBlob(first, out); }), kErrCorruptBlob);

  // A circle of a block without bytes never brings a bounded read to its length; it ends.
  uint8_t empty[kBlock] = {};
  const uint32_t circle = io_.AllocateNewAddress(kBlock, empty);
  PutLE32(empty, circle);
  io_.WriteBlock(circle, kBlock, empty);
  TMemoryStream none;
  EXPECT_GT(blob_.ReadBlob(circle, none, 5), 5u);
  std::string none_text;
  EXPECT_GT(blob_.ReadBlob(circle, none_text, 5), 5u);
}

// A chain copied into another table's blocks (of another size) holds the same bytes, in as
// many blocks as its length takes there; a chain holding more or fewer bytes than said, or
// blocks without bytes going round in a circle, is refused with nothing written.
TEST_F(BlobTest, CopiedChainHoldsTheSameBytesOrNothingWhenTheLengthIsWrong) {
  constexpr uint32_t kTargetBlock = 2 * kBlock;
  constexpr uint32_t kTargetData = kTargetBlock - 8;
  TMemoryIOInterface target_io;
  TBlobInterface target;
  target.SetIOInterface(&target_io);
  target.SetBlockSize(kTargetBlock);
  target.Open();
  const uint32_t lengths[] = {1, kBlock - 8, kBlock - 7, kTargetData, kTargetData + 1, 300};
  for (const uint32_t length : lengths) {
    SCOPED_TRACE("length " + std::to_string(length));
    TMemoryStream value = Value(length);
    const uint32_t first = blob_.WriteBlob(value);
    const struct {
      uint32_t said;
      bool copied;
    } cases[] = {{length, true}, {length - 1, false}, {length + 1, false}};
    for (const auto& c : cases) {
      if (c.said == 0) continue;
      SCOPED_TRACE("said " + std::to_string(c.said));
      const int blocks_before = target_io.BlockCount();
      uint32_t read = 0;
      const uint32_t copy = target.CopyBlob(blob_, first, c.said, read);
      EXPECT_EQ(c.copied, copy != 0);
      if (c.copied) {
        EXPECT_EQ(length, read);
        TMemoryStream out;
        EXPECT_EQ(length, target.ReadBlob(copy, out));
        EXPECT_EQ(value.Bytes(), out.Bytes());
        EXPECT_EQ(blocks_before + static_cast<int>((length + kTargetData - 1) / kTargetData),
                  target_io.BlockCount());
      } else {
        EXPECT_EQ(c.said < length ? c.said + 1 : length, read);
        EXPECT_EQ(blocks_before, target_io.BlockCount());
      }
    }
    // Within one interface the copy is a chain of its own.
    uint32_t read = 0;
    const uint32_t again = blob_.CopyBlob(blob_, first, length, read);
    ASSERT_NE(0u, again);
    EXPECT_NE(first, again);
    EXPECT_EQ(value.Bytes(), Read(again));
    EXPECT_EQ(value.Bytes(), Read(first));
  }
  // Blocks without bytes that lead back to themselves.
  uint8_t empty[kBlock] = {};
  const uint32_t circle = io_.AllocateNewAddress(kBlock, empty);
  PutLE32(empty, circle);
  io_.WriteBlock(circle, kBlock, empty);
  uint32_t read = 0;
  EXPECT_EQ(0u, target.CopyBlob(blob_, circle, 5, read));
  EXPECT_GT(read, 5u);
}

// A circle is told apart however far along a long chain it closes, within the first blocks
// met or among the later ones.
TEST_F(BlobTest, CycleInALongChainRaises) {
  constexpr int kBlocks = 40;
  for (int back_to : {0, 7, 15, 16, 17, 30, kBlocks - 1}) {
    TMemoryStream value = Value(kBlocks * (kBlock - 8));
    const uint32_t first = blob_.WriteBlob(value);
    std::vector<uint32_t> chain;
    uint8_t block[kBlock];
    for (uint32_t at = first; at != 0; at = GetLE32(block)) {
      chain.push_back(at);
      io_.ReadBlock(at, kBlock, block);
    }
    ASSERT_EQ(chain.size(), size_t{kBlocks});
    TMemoryStream whole;
    EXPECT_EQ(blob_.ReadBlob(first, whole), value.Size()) << "intact, back to " << back_to;
    io_.ReadBlock(chain.back(), kBlock, block);
    PutLE32(block, chain[static_cast<size_t>(back_to)]);
    io_.WriteBlock(chain.back(), kBlock, block);
    TMemoryStream out;
    EXPECT_EQ(ErrorCodeOf([&] { blob_.ReadBlob(first, out); }), kErrCorruptBlob)
        << "back to " << back_to;
    EXPECT_EQ(ErrorCodeOf([&] { blob_.FreeBlob(first); }), kErrCorruptBlob) << "back to " << back_to;
    EXPECT_EQ(io_.BlockCount(), kBlocks) << "a damaged chain is left as it is";
    PutLE32(block, 0);
    io_.WriteBlock(chain.back(), kBlock, block);
    blob_.FreeBlob(first);
    EXPECT_EQ(io_.BlockCount(), 0) << "back to " << back_to;
  }
}

// Blobs in 512-byte blocks of table 4 of a new database file, through the page cache; the
// file's page size given, or its default.
struct DiskBlobs {
  explicit DiskBlobs(uint32_t page_size = 0) {
    disk.SetFileName(folder.File("Blob.qvo"));
    if (page_size != 0) disk.SetPageSize(page_size);
    disk.CreateNewFile(true);
    disk.Open();
    io.SetDiskMgr(&disk);
    io.SetBlockSize(512);
    io.SetUsage(kUsageBlobs);
    io.SetTableNumber(4);
    io.SetFlags(5);
    io.Open();
    io.SetFirstEmptyValid(true);
    blob.SetIOInterface(&io);
    blob.SetBlockSize(512);
    blob.Open();
  }
  TTempFolder folder;
  TDiskMgr disk;
  TDiskIOInterface io;
  TBlobInterface blob;
};

// Freeing a chain on disk reads its blocks where the page cache holds them: a damaged chain
// is refused and keeps every block, an intact one goes onto the free list whole.
TEST_F(BlobTest, FreeingAChainOnCachedPages) {
  DiskBlobs disk_blobs(4096);
  TDiskIOInterface& io = disk_blobs.io;
  TBlobInterface& blob = disk_blobs.blob;

  struct Case {
    const char* damage;
    int block;  // of the chain, from 0
    int field;  // byte offset of the damaged word: 0 the link, 4 the length
  } cases[] = {{"third block back to the first", 2, 0},
               {"last block back to the second", 3, 0},
               {"second block longer than a block", 1, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    TMemoryStream value = Value(4 * 504);
    const uint32_t first = blob.WriteBlob(value);
    std::vector<uint32_t> chain;
    uint8_t block[512];
    for (uint32_t at = first; at != 0; at = GetLE32(block)) {
      chain.push_back(at);
      io.ReadBlock(at, 512, block);
    }
    ASSERT_EQ(chain.size(), 4u);
    ASSERT_TRUE(io.ReadsByRef(first, 512));
    const uint32_t damaged = chain[static_cast<size_t>(c.block)];
    io.ReadBlock(damaged, 512, block);
    const uint32_t kept = GetLE32(block + c.field);
    PutLE32(block + c.field, c.field == 0 ? chain[c.block == 2 ? 0 : 1] : 600);
    io.WriteBlock(damaged, 512, block);
    const uint32_t free_before = io.FirstEmpty();
    EXPECT_EQ(ErrorCodeOf([&] { blob.FreeBlob(first); }), kErrCorruptBlob);
    EXPECT_EQ(io.FirstEmpty(), free_before) << "nothing released";

    PutLE32(block + c.field, kept);
    io.WriteBlock(damaged, 512, block);
    TMemoryStream out;
    EXPECT_EQ(blob.ReadBlob(first, out), value.Size());
    EXPECT_EQ(out.Bytes(), value.Bytes()) << "every block kept its data";
    blob.FreeBlob(first);
    std::vector<uint32_t> freed;
    for (uint32_t at = io.FirstEmpty(); at != free_before && freed.size() < 10;) {
      freed.push_back(at);
      io.ReadBlock(at, 512, block);
      at = GetLE32(block + 8);
    }
    EXPECT_EQ(freed, std::vector<uint32_t>(chain.rbegin(), chain.rend()));
  }
}

// A chain written over in place reads each of its pages from the file once, whatever
// the page cache held before (a fresh connection holds nothing), and holds the new value.
TEST_F(BlobTest, UpdatingAChainOnDiskReadsEachOfItsPagesOnce) {
  struct Case {
    uint32_t length;
    uint32_t pages;  // of 512-byte blocks, eight to a page
  } cases[] = {{100, 1}, {3 * 504, 1}, {12 * 504, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    DiskBlobs disk_blobs(4096);
    disk_blobs.io.SetFlags(kPageCached);  // plain pages, which a run may be read from
    TMemoryStream value = Value(c.length);
    const uint32_t first = disk_blobs.blob.WriteBlob(value);
    disk_blobs.disk.Close();
    disk_blobs.disk.Open();
    disk_blobs.io.Open();
    const TCacheMgr& cache = disk_blobs.disk.File().PageCache();
    const uint64_t misses = cache.Misses();
    TMemoryStream changed;
    for (uint32_t i = 0; i < c.length; ++i) {
      const uint8_t byte = static_cast<uint8_t>(i * 11 + 1);
      changed.WriteBuffer(&byte, 1);
    }
    EXPECT_EQ(disk_blobs.blob.UpdateBlob(first, c.length, changed), first);
    EXPECT_EQ(cache.Misses() - misses, c.pages);
    TMemoryStream out;
    EXPECT_EQ(disk_blobs.blob.ReadBlob(first, out), c.length);
    EXPECT_EQ(out.Bytes(), changed.Bytes());
  }
}

// Chains whose first blocks were read ahead together read as they read alone: the same
// bytes, the same errors (a first block holding a length beyond the block, a chain shorter or
// longer than the length asked, one that runs in a circle), whether the read is bounded by a
// length or not. A batch holding a block beyond the end of the file keeps no block, and each
// chain's own read meets the fault; 0 is left out.
TEST_F(BlobTest, ChainsReadAheadReadAsTheyReadAlone) {
  DiskBlobs disk_blobs(4096);
  TDiskIOInterface& io = disk_blobs.io;
  TBlobInterface& alone = disk_blobs.blob;
  TBlobInterface ahead;
  ahead.SetIOInterface(&io);
  ahead.SetBlockSize(512);
  ahead.Open();
  struct TChain {
    uint32_t address;
    uint32_t length;  // asked
  };
  std::vector<TChain> chains;
  uint8_t block[512];
  auto damage = [&](uint32_t address, int offset, uint32_t value) {
    io.ReadBlock(address, 512, block);
    PutLE32(block + offset, value);
    io.WriteBlock(address, 512, block);
  };
  for (uint32_t length : {1u, 100u, 504u, 505u, 3 * 504u, 40u, 200u, 700u, 60u, 90u}) {
    TMemoryStream value = Value(length);
    chains.push_back({alone.WriteBlob(value), length});
  }
  damage(chains[5].address, 4, 600);                    // a length beyond the block
  chains[6].length = 201;                                // asks more than the chain holds
  chains[7].length = 600;                                // asks less
  io.ReadBlock(chains[7].address, 512, block);
  damage(GetLE32(block), 0, chains[7].address);          // second block back to the first
  chains.push_back({chains[1].address, chains[1].length});  // one chain read twice
  const uint32_t beyond = 64u << 20;

  auto outcome = [](TBlobInterface& blob, uint32_t address, uint32_t most) {
    std::string out;
    try {
      const uint32_t read = blob.ReadBlob(address, out, most);
      return "read " + std::to_string(read) + ": " + out;
    } catch (const EQvoDatabaseError& e) {
      return "error " + std::to_string(e.ErrorCode()) + " " + e.what() + ": " + out;
    }
  };
  const struct {
    bool with_beyond;
    const char* what;
  } cases[] = {{false, "batch of the chains"}, {true, "batch with a block beyond the file"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint32_t> addresses{0};
    for (const TChain& chain : chains) addresses.push_back(chain.address);
    if (c.with_beyond) addresses.push_back(beyond);
    EXPECT_EQ(ahead.ReadAhead(addresses.data(), addresses.size()), !c.with_beyond);
    EXPECT_EQ(ahead.AheadBlocks(), c.with_beyond ? 0u : chains.size());
    const uint64_t hits = ahead.AheadHits();
    for (const TChain& chain : chains) {
      for (uint32_t most : {chain.length, TBlobInterface::kNoLimit}) {
        SCOPED_TRACE(std::to_string(chain.address) + " for " + std::to_string(most));
        EXPECT_EQ(outcome(ahead, chain.address, most), outcome(alone, chain.address, most));
      }
    }
    EXPECT_EQ(ahead.AheadHits() - hits, c.with_beyond ? 0u : 2 * chains.size());
    EXPECT_EQ(outcome(alone, beyond, 10).substr(0, 6), "error ");
  }
  ahead.ForgetReadAhead();
  EXPECT_EQ(ahead.AheadBlocks(), 0u);
}

TEST_F(BlobTest, BlobChainOnDiskBlocks) {
  DiskBlobs disk_blobs;
  TDiskIOInterface& io = disk_blobs.io;
  TBlobInterface& blob = disk_blobs.blob;
  TMemoryStream value = Value(5000);
  const uint32_t first = blob.WriteBlob(value);
  TMemoryStream out;
  EXPECT_EQ(blob.ReadBlob(first, out), 5000u);
  EXPECT_EQ(out.Bytes(), value.Bytes());
  // Shrinking to one block puts the other blocks on the interface's free list.
  uint8_t block[512];
  io.ReadBlock(first, 512, block);
  const uint32_t second = GetLE32(block);
  TMemoryStream small = Value(100);
  EXPECT_EQ(blob.UpdateBlob(first, 5000, small), first);
  EXPECT_NE(io.FirstEmpty(), 0u);
  std::vector<uint32_t> freed;
  uint32_t free_blocks = 0;
  for (uint32_t at = io.FirstEmpty(); at != 0 && freed.size() < 20;) {
    freed.push_back(at);
    io.ReadBlock(at, 512, block);
    free_blocks += GetLE32(block + 12);
    at = GetLE32(block + 8);
  }
  // 5000 bytes took ten blocks of two pages: nine come back one by one, and the six never
  // used stay one run.
  EXPECT_EQ(freed.size(), 10u);
  EXPECT_EQ(free_blocks, 15u);
  EXPECT_NE(std::find(freed.begin(), freed.end(), second), freed.end());
  TMemoryStream again;
  blob.ReadBlob(first, again);
  EXPECT_EQ(again.Bytes(), small.Bytes());
}

}  // namespace
