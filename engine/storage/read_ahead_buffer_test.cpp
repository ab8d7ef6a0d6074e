/*
 * Checks the read-ahead batch through its public methods: expiry, reuse of pooled buffers, stable
 * item addresses and neighbour lookup. Ticks are plain numbers passed in, so no test waits on a
 * clock. Buffer identity is compared by pointer, which tells a reused buffer from a newly
 * allocated one. A last test covers lookup and state reset in TBlobMgr.
 */
#include "engine/storage/read_ahead_buffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/storage/blob_mgr.h"
#include "platform/core/exception.h"

namespace {

TEST(ReadAheadBuffer, BatchValidUpToAndIncludingTimeToLive) {
  TReadAheadBuffer buffer;
  buffer.Init(100, 20, 10000);
  EXPECT_FALSE(buffer.IsValid(0));  // empty
  buffer.AddItem()->RecordAddress = 1;
  buffer.SetFilledAt(5000);
  EXPECT_TRUE(buffer.IsValid(15000));
  // One tick past 5000 + 10000. The failed check also empties the batch, which the next two
  // expectations rely on.
  EXPECT_FALSE(buffer.IsValid(15001));
  EXPECT_EQ(buffer.Count(), 0);  // cleared by the failed check
  EXPECT_EQ(buffer.FilledAt(), 0u);
}

TEST(ReadAheadBuffer, PoolsReusedAfterClearAndFreedByInit) {
  TReadAheadBuffer buffer;
  // Before Init both buffer sizes are 0, so the assertion fires before anything is allocated.
  EXPECT_THROW(buffer.AddItem(), EAssertionFailed);
  buffer.Init(64, 8, 10000);
  uint8_t* first = buffer.AddItem()->RecordBuffer;
  buffer.AddItem();
  EXPECT_EQ(buffer.PoolSize(), 2);
  buffer.Clear();
  // Clear resets only the count, so the next append hands out the first pooled item again.
  EXPECT_EQ(buffer.AddItem()->RecordBuffer, first);
  EXPECT_EQ(buffer.PoolSize(), 2);
  buffer.SetRecordCount(40);
  buffer.SetRecordCountValid(true);
  buffer.Init(64, 8, 10000);
  EXPECT_EQ(buffer.PoolSize(), 0);
  EXPECT_EQ(buffer.Count(), 0);
  EXPECT_FALSE(buffer.RecordCountValid());
}

// A B-tree walk keeps the item it added last while it adds the next; a deleted item's
// buffers go back to the pool.
TEST(ReadAheadBuffer, ItemsStayPutWhileTheBatchGrowsAndDeletedItemsReturnToThePool) {
  TReadAheadBuffer buffer;
  buffer.Init(16, 4, 10000);
  std::vector<TReadAheadBufferItem*> items;
  for (uint32_t address = 1; address <= 100; ++address) {
    items.push_back(buffer.AddItem());
    items.back()->RecordAddress = address;
    items.back()->RecordBuffer[0] = static_cast<uint8_t>(address);
  }
  for (uint32_t address = 1; address <= 100; ++address) {
    EXPECT_EQ(items[address - 1]->RecordAddress, address);
    EXPECT_EQ(buffer.GetItem(static_cast<int>(address - 1)), items[address - 1]);
  }
  // Addresses start at 1 and indexes at 0, so index 10 holds address 11; after the deletion
  // address 12 moves into its place.
  uint8_t* deleted_record = items[10]->RecordBuffer;
  buffer.Delete(10);
  EXPECT_EQ(buffer.Count(), 99);
  EXPECT_EQ(buffer.GetItem(10)->RecordAddress, 12u);
  EXPECT_EQ(buffer.Last()->RecordAddress, 100u);
  // The deleted item now sits at pool position 99, just behind the 99 live ones, so this append
  // takes it without allocating.
  TReadAheadBufferItem* again = buffer.AddItem();
  EXPECT_EQ(buffer.PoolSize(), 100);
  EXPECT_EQ(again->RecordBuffer, deleted_record);
  EXPECT_EQ(again->RecordAddress, 0u);
  // The item is back in the batch, but AddItem set its address to 0, so 11 is no longer found.
  EXPECT_EQ(buffer.IndexOf(11), -1);
  buffer.Clear();
  EXPECT_EQ(buffer.Count(), 0);
  EXPECT_EQ(buffer.Last(), nullptr);
  EXPECT_EQ(buffer.PoolSize(), 100);
}

TEST(ReadAheadBuffer, NeighboursByRecordAddress) {
  TReadAheadBuffer buffer;
  buffer.Init(16, 4, 10000);
  // Deliberately unsorted: neighbours follow the order of appending, not the size of the address.
  for (uint32_t address : {300u, 100u, 200u}) buffer.AddItem()->RecordAddress = address;
  EXPECT_EQ(buffer.IndexOf(100), 1);
  EXPECT_EQ(buffer.IndexOf(999), -1);
  EXPECT_EQ(buffer.ItemAfter(300)->RecordAddress, 100u);
  EXPECT_EQ(buffer.ItemBefore(200)->RecordAddress, 100u);
  EXPECT_EQ(buffer.ItemBefore(300), nullptr);
  EXPECT_EQ(buffer.ItemAfter(200), nullptr);
  EXPECT_EQ(buffer.ItemOf(999), nullptr);
  EXPECT_EQ(buffer.Last()->RecordAddress, 200u);
  buffer.Delete(1);
  EXPECT_EQ(buffer.ItemAfter(300)->RecordAddress, 200u);
  // Two items are left, 300 and 200, so index 2 is just out of range.
  EXPECT_THROW(buffer.Delete(2), EAssertionFailed);
}

TEST(BlobMgr, FindByFieldAndRecord) {
  TBlobMgr blobs;
  TBlob* a = blobs.Add();
  a->FieldIndex = 2;
  a->RecordAddress = 500;
  TBlob* b = blobs.Add();
  b->FieldIndex = 2;
  b->RecordAddress = 600;
  b->State = kBlobStaged;
  // Address 0 is expected to give a, which is stored under 500 and was added before b.
  EXPECT_EQ(blobs.Find(0, 2), a);
  EXPECT_EQ(blobs.Find(600, 2), b);
  EXPECT_EQ(blobs.Find(700, 2), nullptr);
  EXPECT_EQ(blobs.Find(0, 3), nullptr);
  blobs.ResetStates();
  EXPECT_EQ(b->State, kBlobStored);
  EXPECT_EQ(blobs.GetItem(1), b);
}

}  // namespace
