// The pass-1 record stream: layout byte for byte, merging, patching, every writer with its
// reader, and skipping records by their size.
#include "organizer/reports/record_stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Returns a snapshot of the whole stream, wherever its position stands, so bytes taken before and
// after a change can be compared. The stream must exist: RowStream() is null once FreeRowStream
// has run.
std::vector<uint8_t> Bytes(const TVqRecordStream& stream) { return stream.RowStream()->Bytes(); }

// Appends the value lowest byte first, independent of the host's byte order. The shift works on
// the unsigned form, so negative numbers come out in two's complement: -2 becomes FE FF FF FF, and
// 42 becomes 2A 00 00 00.
void AppendInt(std::vector<uint8_t>& bytes, int32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

// Pins the stored layout by building the expected bytes by hand, without the stream's own writer.
// The payload adds up as 16 bytes of text indexes, 12 of format, 1 for IsValue, 4 for FieldIndex,
// 1 for FieldMissing and 4 for Resolved, which is 38. FieldIndex therefore sits at 16 + 12 + 1 =
// 29, the value of kRowPatchOffset. Changing a field's width or order means changing both
// constants as well.
TEST(RecordStream, RowContentRecordByteForByte) {
  TVqRecordStream stream;
  stream.CreateRowStream();
  stream.SetTemplatePos(17);
  TVqRowContent content;
  content.SourceTag = "\\CO:Name\\";
  content.Alias = "CO";
  content.ValueText = "Name";
  content.Markup = "{\\b }";
  content.Format = TVqFormatSpec{fmtFNUM, 10, 3};
  stream.WriteRowContent(rkField, content);

  std::vector<uint8_t> expected;
  AppendInt(expected, -2);                                        // kind
  AppendInt(expected, 17);                                        // template position
  AppendInt(expected, 42);                                        // payload 38 + trailer
  for (int32_t index : {0, 1, 2, 3}) AppendInt(expected, index);  // the four texts
  for (int32_t value : {3, 10, 3}) AppendInt(expected, value);    // the format spec
  expected.push_back(1);                                          // IsValue
  AppendInt(expected, -1);                                        // FieldIndex
  expected.push_back(1);                                          // FieldMissing
  // Resolved is a bool in memory but takes four bytes in the record.
  AppendInt(expected, 0);                                         // Resolved
  AppendInt(expected, 0);                                         // Start: this record begins at 0
  EXPECT_EQ(Bytes(stream), expected);
  EXPECT_EQ(stream.RowStrings(), (std::vector<std::string>{"\\CO:Name\\", "CO", "Name", "{\\b }"}));
  // 12 bytes of header, 38 of payload and 4 of trailer make 54.
  EXPECT_EQ(stream.LastLink(), 54);  // where the next record begins
  EXPECT_EQ(stream.LastKind(), rkField);
}

// Checks that a merge rewrites the position of the earlier text record in place, and that only a
// directly preceding text record is merged into.
TEST(RecordStream, TextRecordsMergeIntoTheLastOne) {
  TVqRecordStream stream;
  stream.CreateRowStream();
  stream.WriteStartMarker();
  stream.SetTemplatePos(5);
  stream.WriteText();
  const int64_t size = stream.RowStream()->Size();
  stream.SetTemplatePos(9);
  stream.WriteText();
  EXPECT_EQ(stream.RowStream()->Size(), size);
  // The merge has to go back into the stream to change the old position. It must return to the end
  // afterwards, or the next record would overwrite existing ones.
  EXPECT_EQ(stream.RowStream()->Position(), size);
  // A record of another kind in between ends the merging, so the text written at 12 needs a record
  // of its own.
  stream.WriteMarkup("m");
  stream.SetTemplatePos(12);
  stream.WriteText();
  stream.WriteEndMarker();

  stream.RewindRowStream();
  std::vector<std::pair<int32_t, int32_t>> records;  // kind, position
  // The end marker has to be read before the loop can stop, hence the test at the bottom.
  // SkipRecord leaves LastKind as ReadHeader set it, so the condition still sees the kind of the
  // record just passed.
  do {
    stream.ReadHeader();
    records.emplace_back(stream.LastKind(), stream.TemplatePos());
    stream.SkipRecord();
  } while (stream.LastKind() != rkEndMarker);
  EXPECT_EQ(records,
            (std::vector<std::pair<int32_t, int32_t>>{
                {rkStartMarker, 1}, {rkText, 9}, {rkMarkup, 9}, {rkText, 12}, {rkEndMarker, 12}}));
}

// Compares the stream before and after a patch byte by byte, so a patch that touches a
// neighbouring field or shifts the record shows up as an unexpected index.
TEST(RecordStream, PatchChangesExactlyTheResolutionBytes) {
  TVqRecordStream stream;
  stream.CreateRowStream();
  stream.WriteStartMarker();
  TVqRowContent content;
  content.ValueText = "Amount";
  stream.WriteRowContent(rkField, content);
  stream.WriteEndMarker();
  const std::vector<uint8_t> before = Bytes(stream);

  stream.RewindRowStream();
  stream.ReadHeader();
  stream.SkipRecord();
  stream.ReadHeader();
  TVqRowContent read;
  stream.ReadRowContent(read);
  // After a read, LastLink holds the start of that record, which is the position PatchRowContent
  // requires. It must be taken here, before another read replaces it.
  const int32_t record = stream.LastLink();
  const int64_t after_record = stream.RowStream()->Position();
  stream.RowStream()->SetPosition(record);
  // Each byte of this index differs from the FF bytes of the stored -1, so all four show up as
  // changed.
  stream.PatchRowContent(0x01020304, 0, true);
  EXPECT_EQ(stream.RowStream()->Position(), after_record);

  const std::vector<uint8_t> after = Bytes(stream);
  ASSERT_EQ(after.size(), before.size());
  std::vector<size_t> changed;
  for (size_t i = 0; i < after.size(); ++i)
    if (after[i] != before[i]) changed.push_back(i);
  // Skips the 12 header bytes, so the offsets below count from the payload's start.
  const size_t payload = static_cast<size_t>(record) + 12;
  // FieldIndex 4 bytes (all differ from -1), FieldMissing 1 -> 0, Resolved 0 -> 1.
  EXPECT_EQ(changed, (std::vector<size_t>{payload + 29, payload + 30, payload + 31, payload + 32,
                                          payload + 33, payload + 34}));
  // Resolved fills payload bytes 34 to 37, but going from 0 to 1 alters only its lowest byte. The
  // patch covers nine bytes, of which six differ.
  EXPECT_LE(changed.back(), payload + 37);

  stream.RowStream()->SetPosition(record);
  stream.ReadHeader();
  stream.ReadRowContent(read);
  EXPECT_EQ(read.FieldIndex, 0x01020304);
  EXPECT_EQ(read.FieldMissing, 0);
  EXPECT_TRUE(read.Resolved);
  EXPECT_EQ(read.ValueText, "Amount");
}

// Runs the block kinds that share one signature through a table of member pointers. The branch is
// handled apart because its writer takes an extra flag. Every record gets its own number and
// texts, so a reader that mixes up the two markups or reads the wrong record is noticed.
TEST(RecordStream, BlockRowsCarryTheirMarkupAndNumber) {
  using Writer = void (TVqRecordStream::*)(const std::string&, const std::string&, uint16_t);
  using Reader = void (TVqRecordStream::*)(TVqBlockRow&);
  const struct {
    int32_t kind;
    Writer write;
    Reader read;
  } blocks[] = {
      {rkScan, &TVqRecordStream::WriteScan, &TVqRecordStream::ReadScan},
      {rkScanWhile, &TVqRecordStream::WriteScanWhile, &TVqRecordStream::ReadScanWhile},
      {rkScanEntry, &TVqRecordStream::WriteScanEntry, &TVqRecordStream::ReadScanEntry},
      {rkScanFooter, &TVqRecordStream::WriteScanFooter, &TVqRecordStream::ReadScanFooter},
      {rkEndScan, &TVqRecordStream::WriteEndScan, &TVqRecordStream::ReadEndScan},
      {rkBranchEnd, &TVqRecordStream::WriteBranchEnd, &TVqRecordStream::ReadBranchEnd},
  };
  TVqRecordStream stream;
  stream.CreateRowStream();
  uint16_t number = 1;
  for (const auto& block : blocks) {
    (stream.*block.write)("m" + std::to_string(number), "l" + std::to_string(number), number);
    ++number;
  }
  // 65535 is the largest block number a uint16_t can hold, so this also shows that it comes back
  // without a sign or truncation.
  stream.WriteBranch("b", "bl", 65535, true);
  stream.RewindRowStream();
  number = 1;
  for (const auto& block : blocks) {
    stream.ReadHeader();
    EXPECT_EQ(stream.LastKind(), block.kind);
    // Two text indexes of 4 bytes, the 2-byte number and the 4-byte trailer make 14.
    EXPECT_EQ(stream.PayloadSize(), 14);
    TVqBlockRow row;
    (stream.*block.read)(row);
    EXPECT_EQ(row.Markup, "m" + std::to_string(number));
    EXPECT_EQ(row.LineMarkup, "l" + std::to_string(number));
    EXPECT_EQ(row.Number, number);
    EXPECT_FALSE(row.Else);
    ++number;
  }
  stream.ReadHeader();
  EXPECT_EQ(stream.LastKind(), rkBranch);
  // The ELSE flag adds four bytes to the 14 of the other block rows.
  EXPECT_EQ(stream.PayloadSize(), 18);
  TVqBlockRow row;
  stream.ReadBranch(row);
  EXPECT_EQ(row.Number, 65535);
  EXPECT_TRUE(row.Else);
  EXPECT_EQ(stream.RowStream()->Position(), stream.RowStream()->Size());
}

// Writes one record of each remaining kind and reads them back in the same order. A reader that
// takes too few or too many bytes leaves the stream off a record boundary, so the next expected
// kind fails.
TEST(RecordStream, OtherWritersAndTheirReaders) {
  TVqRecordStream stream;
  stream.CreateRowStream();
  stream.WriteStartMarker();
  stream.WriteVerbatim();
  stream.WriteRowStart();
  stream.WriteRowEnd();
  stream.WriteMarkup("{\\i");
  stream.WriteNextRecord(8);
  stream.WriteReserved(9);
  TVqRowContent header;
  header.ValueText = "SUM(a,b)";
  header.IsValue = 0;
  stream.WriteCallHeader(header, true, 10, false);
  stream.WriteCall(-7, 2);
  stream.WriteCallEnd();
  stream.WriteText();
  stream.WriteEndMarker();

  stream.RewindRowStream();
  const auto expect_kind = [&](int32_t kind) {
    stream.ReadHeader();
    EXPECT_EQ(stream.LastKind(), kind);
  };
  expect_kind(rkStartMarker);
  stream.SkipRecord();
  expect_kind(rkVerbatim);
  stream.ReadVerbatim();
  expect_kind(rkRowStart);
  stream.ReadRowStart();
  expect_kind(rkRowEnd);
  stream.ReadRowEnd();
  expect_kind(rkMarkup);
  EXPECT_EQ(stream.ReadMarkup(), "{\\i");
  expect_kind(rkNextRecord);
  EXPECT_EQ(stream.ReadNextRecord(), 8);
  expect_kind(rkReserved);
  EXPECT_EQ(stream.ReadReserved(), 9);
  expect_kind(rkCallHeader);
  // The 38 bytes of row content and the 4-byte trailer leave 10 bytes for the print flag, the
  // block number and the condition flag.
  EXPECT_EQ(stream.PayloadSize(), 52);
  TVqRowContent read;
  // Both flags start out as the opposite of what was written, so a reader that left them alone
  // would fail.
  bool print = false;
  bool condition = true;
  uint16_t block = 0;
  stream.ReadCallHeader(read, print, condition, block);
  EXPECT_EQ(read.ValueText, "SUM(a,b)");
  EXPECT_EQ(read.IsValue, 0);
  EXPECT_TRUE(print);
  EXPECT_FALSE(condition);
  EXPECT_EQ(block, 10);
  expect_kind(rkCall);
  int32_t id = 0;
  int32_t count = 0;
  stream.ReadCall(id, count);
  EXPECT_EQ(id, -7);
  EXPECT_EQ(count, 2);
  expect_kind(rkCallEnd);
  stream.ReadCallEnd();
  expect_kind(rkText);
  // The header has just been read, so the record began 12 bytes back.
  const int32_t text_start = static_cast<int32_t>(stream.RowStream()->Position()) - 12;
  stream.ReadText();
  EXPECT_EQ(stream.LastLink(), text_start);
  expect_kind(rkEndMarker);
  // The end marker has no payload, so reading its trailer is enough to finish the record.
  stream.ReadStart();
  EXPECT_EQ(stream.RowStream()->Position(), stream.RowStream()->Size());
}

// A reader can pass a kind it doesn't know because the header's size is enough to find the next
// record. The five bytes written by hand must match the size given to WriteHeader, and WriteStart
// must follow them.
TEST(RecordStream, UnknownKindsAreSkippedByTheirSize) {
  TVqRecordStream stream;
  stream.CreateRowStream();
  stream.WriteHeader(-77, 5);  // a kind nobody reads, with five payload bytes
  stream.RowStream()->Write("abcde", 5);
  stream.WriteStart();
  stream.SetTemplatePos(3);
  stream.WriteEndMarker();

  stream.RewindRowStream();
  stream.ReadHeader();
  EXPECT_EQ(stream.LastKind(), -77);
  // The stored size includes the trailer, so 5 becomes 9, and SkipRecord moves on by those 9
  // bytes.
  EXPECT_EQ(stream.PayloadSize(), 9);
  stream.SkipRecord();
  stream.ReadHeader();
  EXPECT_EQ(stream.LastKind(), rkEndMarker);
  EXPECT_EQ(stream.TemplatePos(), 3);
  // The first record was written before SetTemplatePos, so it carries the initial position 1.
  EXPECT_EQ(stream.PrevPos(), 1);
}

// Equal texts aren't shared: the second "a" gets index 1. An index past the end or below zero
// gives an empty text, rewinding keeps the table, and freeing empties it.
TEST(RecordStream, StringsOutsideTheTableReadEmpty) {
  TVqRecordStream stream;
  stream.CreateRowStream();
  EXPECT_EQ(stream.AddString("a"), 0);
  EXPECT_EQ(stream.AddString("a"), 1);
  EXPECT_EQ(stream.GetString(1), "a");
  EXPECT_EQ(stream.GetString(2), "");
  EXPECT_EQ(stream.GetString(-1), "");
  stream.RewindRowStream();
  EXPECT_EQ(stream.GetString(0), "a");
  stream.FreeRowStream();
  EXPECT_EQ(stream.GetString(0), "");
  EXPECT_EQ(stream.RowStream(), nullptr);
}

}  // namespace
