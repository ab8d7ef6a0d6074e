// Tests of the record manager: records in and out of memory and disk blocks, the copy buffer
// and the staged blobs.
#include "engine/storage/record_mgr.h"

#include <gtest/gtest.h>

#include "engine/storage/block_io.h"
#include "engine/storage/btree_test_support.h"
#include "engine/storage/disk_test_support.h"
#include "engine/storage/engine_errors.h"
#include "engine/storage/storage_test_util.h"

namespace {

// (Number Integer, Notes Memo, Name String(10), Picture Graphic).
void DefineFields(TRecordMgr& manager) {
  const int types[] = {ftInteger, ftMemo, ftString, ftGraphic};
  for (int i = 0; i < 4; ++i) {
    TInternalFieldItem* field = manager.Fields().Add();
    field->SetDataType(types[i]);
    // One more than the ten characters of the field.
    if (types[i] == ftString) field->FieldSize = 11;
    // List position and FieldIndex differ for every field, so a mix-up of the two shows: the memo
    // at position 1 gets 2, the graphic at position 3 gets 0.
    field->FieldIndex = 3 - i;  // logical order reversed
  }
  // The offsets must be laid out before the record size is read from the field list.
  manager.Fields().SetDefaultOffsets();
  manager.SetRecordSize(manager.Fields().RecordSize());
}

// Apart from byte 0, records with different fills differ in every byte, so a comparison catches a
// partial copy.
std::vector<uint8_t> Record(int size, uint8_t fill) {
  std::vector<uint8_t> record(static_cast<size_t>(size), fill);
  record[0] = 1;
  return record;
}

TEST(RecordMgr, OpenNeedsARecordSizeAndStagesOneBlobPerBlobField) {
  TMemoryIOInterface io;
  TRecordMgr manager;
  // Open raises on record size 0 before it allocates the copy buffer, so the manager is still
  // closed and DefineFields may set the size.
  EXPECT_EQ(ErrorCodeOf([&] { manager.Open(&io); }), 8576);
  DefineFields(manager);
  // The sum is 51; the two eights are the blob references, an address and a length of four bytes
  // each.
  EXPECT_EQ(manager.RecordSize(), 14 + 4 + 4 + 8 + 2 + 11 + 8);
  manager.Open(&io);
  EXPECT_THROW(manager.SetRecordSize(10), EAssertionFailed);
  ASSERT_EQ(manager.Blobs().Count(), 2);
  // Blobs follow the list order, memo before graphic, while FieldIndex carries the reversed
  // numbers: 3 - 1 = 2 and 3 - 3 = 0.
  EXPECT_EQ(manager.Blobs().GetItem(0)->FieldIndex, 2);  // the memo
  EXPECT_EQ(manager.Blobs().GetItem(1)->FieldIndex, 0);  // the graphic
  EXPECT_EQ(manager.Blobs().GetItem(0)->State, kBlobStored);
  EXPECT_TRUE(manager.Fields().UsesBlobs());
  EXPECT_EQ(manager.Fields().RecordSize(), manager.RecordSize());
  manager.Close();
  EXPECT_EQ(manager.Fields().Count(), 0);
  EXPECT_EQ(manager.Blobs().Count(), 0);
  manager.SetRecordSize(10);  // allowed again once closed
}

TEST(RecordMgr, RecordsRoundTripAndTheCopyBufferFollowsTheKeepFlag) {
  TMemoryIOInterface io;
  io.SetBlockSize(4096);
  TRecordMgr manager;
  DefineFields(manager);
  manager.Open(&io);
  const int size = manager.RecordSize();

  const std::vector<uint8_t> first = Record(size, 0x11), second = Record(size, 0x22);
  const uint32_t a = manager.AddRecord(first.data());
  const uint32_t b = manager.AddRecord(second.data());
  std::vector<uint8_t> copy(static_cast<size_t>(size));
  manager.CopyBuffer(copy.data());
  EXPECT_EQ(copy, second);

  // Staged by hand so that a reset to kBlobStored can be seen: the read without keep must leave
  // it, the read with keep must undo it.
  manager.Blobs().GetItem(0)->State = kBlobStaged;
  std::vector<uint8_t> read(static_cast<size_t>(size));
  manager.ReadRecord(a, read.data(), false);
  EXPECT_EQ(read, first);
  manager.CopyBuffer(copy.data());
  EXPECT_EQ(copy, second) << "no keep: copy untouched";
  EXPECT_EQ(manager.Blobs().GetItem(0)->State, kBlobStaged) << "no keep: blobs untouched";

  manager.ReadRecord(a, read.data(), true);
  manager.CopyBuffer(copy.data());
  EXPECT_EQ(copy, first);
  EXPECT_EQ(manager.Blobs().GetItem(0)->State, kBlobStored);

  const std::vector<uint8_t> changed = Record(size, 0x33);
  manager.WriteRecord(b, changed.data());
  manager.ReadRecord(b, read.data(), false);
  EXPECT_EQ(read, changed);
  // The pointer is valid only until the next block operation, so its bytes are compared before
  // DeleteRecord runs.
  const uint8_t* in_place = manager.ReadRecordRef(b);
  ASSERT_NE(in_place, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(in_place, in_place + size), changed);

  // Two adds made two blocks and WriteRecord reused the one at b; the delete then leaves one.
  EXPECT_EQ(io.BlockCount(), 2);
  // The second blob is staged this time, so the reset is seen to reach beyond the first.
  manager.Blobs().GetItem(1)->State = kBlobStaged;
  manager.DeleteRecord(a);
  EXPECT_EQ(io.BlockCount(), 1);
  EXPECT_EQ(manager.Blobs().GetItem(1)->State, kBlobStored);
}

TEST(RecordMgr, RecordsSurviveReopeningTheFile) {
  TTempFolder folder;
  const std::string file = folder.File("records.qvo");
  std::vector<uint8_t> record;
  uint32_t address = 0;
  {
    // The store is declared before the manager, which borrows its interface and so is destroyed
    // first. The scope ends both before the file is opened again.
    TDiskBlockStore store(file, true);
    TRecordMgr manager;
    DefineFields(manager);
    manager.Open(&store.IO());
    record = Record(manager.RecordSize(), 0x5A);
    address = manager.AddRecord(record.data());
  }
  TDiskBlockStore store(file, false);
  TRecordMgr manager;
  // The new manager starts without fields, so the same layout is defined again to give the same
  // record size.
  DefineFields(manager);
  manager.Open(&store.IO());
  std::vector<uint8_t> read(record.size());
  manager.ReadRecord(address, read.data(), true);
  EXPECT_EQ(read, record);
}

}  // namespace
