// Tests of the record layout: the type sizes, the one layout rule, the field map and copies.
#include "engine/storage/record_layout.h"

#include <gtest/gtest.h>

#include "engine/storage/disk_test_support.h"
#include "engine/storage/engine_errors.h"
#include "platform/core/exception.h"

namespace {

// Builds small field lists and compares offsets, sizes and map results with values worked out by
// hand. The helper gives each new field its list position as FieldIndex, so a list built with it
// maps one to one unless a test overrides the index. It sets a string's size only after the type,
// since SetDataType resets it, and adds one to the declared size. Failures are checked as engine
// error codes for types and as assertion exceptions for the map.
TInternalFieldItem* AddField(TInternalFields& fields, const std::string& name, int type,
                             int declared_size = 0) {
  TInternalFieldItem* item = fields.Add();
  item->FieldName = name;
  item->SetDataType(type);
  if (type == ftString) {
    item->FieldSize = declared_size + 1;
    item->IsVariable = true;
  }
  item->FieldIndex = fields.Count() - 1;
  item->FieldNo = fields.Count() - 1;
  return item;
}

TEST(RecordLayout, IntegerStringDateTimeLaysOutAsWorkedExample) {
  TInternalFields fields;
  TInternalFieldItem* number = AddField(fields, "Number", ftInteger);
  TInternalFieldItem* name = AddField(fields, "Name", ftString, 40);
  TInternalFieldItem* when = AddField(fields, "When", ftDateTime);
  fields.SetDefaultOffsets();

  // Three flags fill 14 to 16, so data starts at 17. The integer ends at 21, where the 2-byte
  // marker goes; the string runs from 23 for 41 bytes to 64, and 8 more bytes make 72.
  EXPECT_EQ(number->NullFlagOffset, 14);
  EXPECT_EQ(name->NullFlagOffset, 15);
  EXPECT_EQ(when->NullFlagOffset, 16);
  EXPECT_EQ(number->DataOffset, 17);
  EXPECT_EQ(number->FieldSize, 4);
  EXPECT_EQ(number->SizeMarkerOffset, 0);
  EXPECT_EQ(name->SizeMarkerOffset, 21);
  EXPECT_EQ(name->DataOffset, 23);
  EXPECT_EQ(name->FieldSize, 41);
  EXPECT_EQ(name->GetMaxDataLength(), 40);
  EXPECT_EQ(when->DataOffset, 64);
  EXPECT_EQ(when->FieldSize, 8);
  EXPECT_EQ(fields.RecordSize(), 72);
}

TEST(RecordLayout, TableWithoutFieldsIsHeaderOnly) {
  TInternalFields fields;
  fields.SetDefaultOffsets();
  EXPECT_EQ(fields.RecordSize(), 14);
}

TEST(RecordLayout, TypeSizesAndAcceptedTypes) {
  struct Row {
    int type;
    int data_size;
    bool accepted;
  };
  // Size and acceptance are separate columns because they can differ: ftBCD and ftLargeint have a
  // size of 8 yet are refused as field types.
  const Row rows[] = {
      {ftString, 0, true},    {ftSmallint, 2, true}, {ftInteger, 4, true},
      {ftWord, 2, true},      {ftBoolean, 1, true},  {ftFloat, 8, true},
      {ftCurrency, 8, true},  {ftBCD, 8, false},     {ftDate, 8, true},
      {ftTime, 8, true},      {ftDateTime, 8, true}, {ftBytes, 0, false},
      {ftAutoInc, 4, true},   {ftBlob, 8, true},     {ftMemo, 8, true},
      {ftGraphic, 8, true},   {ftFmtMemo, 8, true},  {ftWideString, 0, false},
      {ftLargeint, 8, false}, {ftUnknown, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(FieldTypeName(row.type));
    EXPECT_EQ(DataTypeSize(row.type), row.data_size);
    // A new item for each row, so no type or size carries over from the row before.
    TInternalFieldItem item;
    if (row.accepted) {
      item.SetDataType(row.type);
      EXPECT_EQ(item.DataType(), row.type);
      EXPECT_EQ(item.FieldSize, row.data_size);
    } else {
      EXPECT_EQ(ErrorCodeOf([&] { item.SetDataType(row.type); }), 10000);
    }
  }
}

TEST(RecordLayout, FieldMapFollowsFieldIndexAndFindsBlobsAndAutoInc) {
  TInternalFields fields;
  // Overrides the helper's index so that list order A, B, C differs from logical order B, C, A.
  AddField(fields, "A", ftAutoInc)->FieldIndex = 2;
  AddField(fields, "B", ftMemo)->FieldIndex = 0;
  AddField(fields, "C", ftInteger)->FieldIndex = 1;
  fields.BuildFieldMap();
  EXPECT_TRUE(fields.UsesBlobs());
  // The logical index 2 is expected, although the field stands first in the list.
  EXPECT_EQ(fields.AutoIncFieldIndex(), 2);
  EXPECT_EQ(fields.GetField(0)->FieldName, "B");
  EXPECT_EQ(fields.GetField(1)->FieldName, "C");
  EXPECT_EQ(fields.GetField(2)->FieldName, "A");
  EXPECT_THROW(fields.GetField(3), EAssertionFailed);
  EXPECT_EQ(fields.FindField("c")->FieldName, "C");
  EXPECT_EQ(fields.FindField("D"), nullptr);

  // C already has index 1, so the duplicate assertion fires when the loop reaches C.
  fields.GetItem(0)->FieldIndex = 1;  // two fields now claim index 1
  EXPECT_THROW(fields.BuildFieldMap(), EAssertionFailed);
  // With three fields the highest valid index is 2, so this trips the range check instead.
  fields.GetItem(0)->FieldIndex = 3;
  EXPECT_THROW(fields.BuildFieldMap(), EAssertionFailed);
}

TEST(RecordLayout, AssignCopiesItemsButNotTheLayout) {
  TSearchFields source;
  TSearchFieldItem* item = source.Add();
  item->FieldName = "Name";
  item->SetDataType(ftString);
  item->FieldSize = 21;
  item->IndexCovered = true;
  source.SetDefaultOffsets();
  // This and the next line set non-default values, so the expectations on the copy can tell a
  // reset from a value carried over.
  source.SetAutoIncFieldIndex(0);
  source.SetUsesBlobs(true);

  TSearchFields copy;
  copy.Assign(source);
  ASSERT_EQ(copy.Count(), 1);
  EXPECT_EQ(copy.GetItem(0)->FieldSize, 21);
  // Identities are random, so equality shows that the copy took over the source's value.
  EXPECT_EQ(copy.GetItem(0)->FieldGeneratorID, item->FieldGeneratorID);
  EXPECT_TRUE(copy.GetItem(0)->IndexCovered);
  EXPECT_EQ(copy.RecordSize(), 0);
  EXPECT_FALSE(copy.UsesBlobs());
  EXPECT_EQ(copy.AutoIncFieldIndex(), -1);

  TInternalFieldItem blank, target;
  target.SetDataType(ftInteger);
  // The source's type is ftUnknown, which SetDataType would refuse with error 10000; Assign has a
  // separate branch that stores it directly.
  target.Assign(blank);
  EXPECT_EQ(target.DataType(), ftUnknown);
}

}  // namespace
