// The pass-1 record stream: layout, merging of text records, writers and readers.
#include "organizer/reports/record_stream.h"

#include "platform/core/exception.h"

namespace {

// Kind, template position and size, four bytes each. With the four-byte link at its end, a record
// without payload takes 16 bytes.
constexpr int32_t kHeaderSize = 12;
// Two string indexes and the block number.
constexpr int32_t kBlockPayload = 4 + 4 + 2;
// The row content, then the print flag, the condition flag and the block number.
constexpr int32_t kCallHeaderPayload = TVqRecordStream::kRowContentSize + 4 + 4 + 2;

}  // namespace

TMemoryStream& TVqRecordStream::Rows() const {
  // Reads and writes of the stream go through here, so using it before CreateRowStream or after
  // FreeRowStream ends in this check.
  Assert(row_stream_ != nullptr, "The record stream does not exist", "record_stream");
  return *row_stream_;
}

// Low byte first on any machine: 0x01020304 is stored as 04 03 02 01, the order GetInt32 expects.
void TVqRecordStream::PutInt32(int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                            static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  Rows().WriteBuffer(bytes, 4);
}

void TVqRecordStream::PutInt16(uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  Rows().WriteBuffer(bytes, 2);
}

void TVqRecordStream::PutByte(uint8_t value) { Rows().WriteBuffer(&value, 1); }

int32_t TVqRecordStream::GetInt32() {
  uint8_t b[4];
  Rows().ReadBuffer(b, 4);
  // Widened to uint32_t before shifting, since a byte promoted to int and shifted by 24 could
  // reach the sign bit.
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                              static_cast<uint32_t>(b[2]) << 16 |
                              static_cast<uint32_t>(b[3]) << 24);
}

uint16_t TVqRecordStream::GetInt16() {
  uint8_t b[2];
  Rows().ReadBuffer(b, 2);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint8_t TVqRecordStream::GetByte() {
  uint8_t b = 0;
  Rows().ReadBuffer(&b, 1);
  return b;
}

// ---- stream management

void TVqRecordStream::CreateRowStream() {
  row_stream_ = std::make_unique<TMemoryStream>();
  row_strings_.clear();
  last_link_ = 0;
  // Any kind but rkText makes the first WriteText write a record of its own instead of seeking
  // back before the start of the stream.
  last_kind_ = rkStartMarker;
}

void TVqRecordStream::FreeRowStream() {
  row_stream_.reset();
  row_strings_.clear();
  last_link_ = 0;
  last_kind_ = rkStartMarker;
}

// The strings are kept, because the records hold only indexes into row_strings_.
void TVqRecordStream::RewindRowStream() {
  Rows().SetPosition(0);
  last_kind_ = rkStartMarker;
  prev_pos_ = 0;
  last_link_ = 0;
}

// Equal texts are not shared: each call adds an entry and returns its place. Entries must
// therefore not be removed or reordered while records refer to them.
int32_t TVqRecordStream::AddString(const std::string& text) {
  row_strings_.push_back(text);
  return static_cast<int32_t>(row_strings_.size() - 1);
}

std::string TVqRecordStream::GetString(int32_t index) const {
  // A bad index reads as an empty string, which callers cannot tell from a stored empty one.
  if (index < 0 || static_cast<size_t>(index) >= row_strings_.size()) return std::string();
  return row_strings_[static_cast<size_t>(index)];
}

// Opens a record at the current template_pos_. The stored size also counts the link that
// WriteStart adds, so a 10-byte block payload is stored as 14. payload_size must match the bytes
// put afterwards, or SkipRecord would land inside a record.
void TVqRecordStream::WriteHeader(int32_t kind, int32_t payload_size) {
  PutInt32(kind);
  PutInt32(template_pos_);
  PutInt32(payload_size + 4);
  last_kind_ = kind;
}

// Closes a record: stores the end of the record before it, then remembers its own end. Two empty
// records at the start of a new stream end at 16 and 32 and store the links 0 and 16.
void TVqRecordStream::WriteStart() {
  PutInt32(last_link_);
  last_link_ = static_cast<int32_t>(Rows().Position());
}

// Leaves the stream at the payload, so the reader matching last_kind_ or SkipRecord has to come
// next. The former template position moves to prev_pos_.
void TVqRecordStream::ReadHeader() {
  last_kind_ = GetInt32();
  prev_pos_ = template_pos_;
  template_pos_ = GetInt32();
  payload_size_ = GetInt32();
}

// After this last_link_ holds the link stored in the record, not the record's end as after
// WriteStart.
void TVqRecordStream::ReadStart() { last_link_ = GetInt32(); }

// Valid only directly after ReadHeader. payload_size_ includes the link, so the seek ends at the
// next record; last_link_ keeps its value.
void TVqRecordStream::SkipRecord() { Rows().Seek(payload_size_, TSeekOrigin::soCurrent); }

void TVqRecordStream::WriteEmptyRecord(int32_t kind) {
  WriteHeader(kind, 0);
  WriteStart();
}

void TVqRecordStream::WriteStartMarker() { WriteEmptyRecord(rkStartMarker); }
void TVqRecordStream::WriteEndMarker() { WriteEmptyRecord(rkEndMarker); }

// ---- records without payload

void TVqRecordStream::WriteText() {
  // Only an unbroken run of text is merged; after a record of another kind a new one begins.
  if (last_kind_ != rkText) {
    WriteEmptyRecord(rkText);
    return;
  }
  // Still the same stretch of text: move the last record's end position on.
  TMemoryStream& rows = Rows();
  // The text record is 16 bytes long, so 12 back from its end is offset 4, the template position.
  // Writing that moves to offset 8, and the next seek passes size and link to reach the end again.
  // The stream must stand at the end of that record on entry.
  rows.Seek(-kHeaderSize, TSeekOrigin::soCurrent);
  PutInt32(template_pos_);
  rows.Seek(8, TSeekOrigin::soCurrent);
}

void TVqRecordStream::ReadText() { ReadEmptyRecord(); }
void TVqRecordStream::WriteVerbatim() { WriteEmptyRecord(rkVerbatim); }
void TVqRecordStream::ReadVerbatim() { ReadEmptyRecord(); }
void TVqRecordStream::WriteRowStart() { WriteEmptyRecord(rkRowStart); }
void TVqRecordStream::ReadRowStart() { ReadEmptyRecord(); }
void TVqRecordStream::WriteRowEnd() { WriteEmptyRecord(rkRowEnd); }
void TVqRecordStream::ReadRowEnd() { ReadEmptyRecord(); }
void TVqRecordStream::WriteCallEnd() { WriteEmptyRecord(rkCallEnd); }
void TVqRecordStream::ReadCallEnd() { ReadEmptyRecord(); }

// ---- markup and blocks

void TVqRecordStream::WriteMarkup(const std::string& markup) {
  // The payload is just the string's index, so the length of the markup does not change the
  // record's size.
  WriteHeader(rkMarkup, 4);
  PutInt32(AddString(markup));
  WriteStart();
}

std::string TVqRecordStream::ReadMarkup() {
  std::string markup = GetString(GetInt32());
  ReadStart();
  return markup;
}

// Common part of the block writers. It leaves the record open so that WriteBranch can add its else
// flag before the link; the size for rkBranch, 14 instead of 10, already counts that flag.
void TVqRecordStream::WriteBlock(int32_t kind, const std::string& markup,
                                 const std::string& line_markup, uint16_t block) {
  WriteHeader(kind, kind == rkBranch ? kBlockPayload + 4 : kBlockPayload);
  PutInt32(AddString(markup));
  PutInt32(AddString(line_markup));
  PutInt16(block);
}

void TVqRecordStream::ReadBlock(TVqBlockRow& row) {
  row.Markup = GetString(GetInt32());
  row.LineMarkup = GetString(GetInt32());
  row.Number = GetInt16();
  // Cleared so that a row filled before does not keep an old flag; ReadBranch sets it afterwards
  // from the stream.
  row.Else = false;
}

void TVqRecordStream::WriteScan(const std::string& markup, const std::string& line_markup,
                                uint16_t block) {
  WriteBlock(rkScan, markup, line_markup, block);
  WriteStart();
}

void TVqRecordStream::ReadScan(TVqBlockRow& row) {
  ReadBlock(row);
  ReadStart();
}

void TVqRecordStream::WriteScanWhile(const std::string& markup, const std::string& line_markup,
                                     uint16_t block) {
  WriteBlock(rkScanWhile, markup, line_markup, block);
  WriteStart();
}

void TVqRecordStream::ReadScanWhile(TVqBlockRow& row) {
  ReadBlock(row);
  ReadStart();
}

void TVqRecordStream::WriteBranch(const std::string& markup, const std::string& line_markup,
                                  uint16_t block, bool is_else) {
  WriteBlock(rkBranch, markup, line_markup, block);
  PutInt32(is_else ? 1 : 0);
  WriteStart();
}

void TVqRecordStream::ReadBranch(TVqBlockRow& row) {
  ReadBlock(row);
  row.Else = GetInt32() != 0;
  ReadStart();
}

void TVqRecordStream::WriteScanEntry(const std::string& markup, const std::string& line_markup,
                                     uint16_t block) {
  WriteBlock(rkScanEntry, markup, line_markup, block);
  WriteStart();
}

void TVqRecordStream::ReadScanEntry(TVqBlockRow& row) {
  ReadBlock(row);
  ReadStart();
}

void TVqRecordStream::WriteScanFooter(const std::string& markup, const std::string& line_markup,
                                      uint16_t block) {
  WriteBlock(rkScanFooter, markup, line_markup, block);
  WriteStart();
}

void TVqRecordStream::ReadScanFooter(TVqBlockRow& row) {
  ReadBlock(row);
  ReadStart();
}

void TVqRecordStream::WriteEndScan(const std::string& markup, const std::string& line_markup,
                                   uint16_t block) {
  WriteBlock(rkEndScan, markup, line_markup, block);
  WriteStart();
}

void TVqRecordStream::ReadEndScan(TVqBlockRow& row) {
  ReadBlock(row);
  ReadStart();
}

void TVqRecordStream::WriteBranchEnd(const std::string& markup, const std::string& line_markup,
                                     uint16_t block) {
  WriteBlock(rkBranchEnd, markup, line_markup, block);
  WriteStart();
}

void TVqRecordStream::ReadBranchEnd(TVqBlockRow& row) {
  ReadBlock(row);
  ReadStart();
}

void TVqRecordStream::WriteNextRecord(uint16_t block) {
  // Two bytes of payload make a record of 18 bytes in all: 12 + 2 + 4.
  WriteHeader(rkNextRecord, 2);
  PutInt16(block);
  WriteStart();
}

uint16_t TVqRecordStream::ReadNextRecord() {
  const uint16_t block = GetInt16();
  ReadStart();
  return block;
}

void TVqRecordStream::WriteReserved(uint16_t number) {
  WriteHeader(rkReserved, 2);
  PutInt16(number);
  WriteStart();
}

uint16_t TVqRecordStream::ReadReserved() {
  const uint16_t number = GetInt16();
  ReadStart();
  return number;
}

// ---- values and calls

void TVqRecordStream::WriteContent(const TVqRowContent& content) {
  // The fields take 38 bytes: four string indexes (16), three format numbers (12), IsValue (1),
  // FieldIndex (4), FieldMissing (1) and Resolved (4). kRowContentSize has to equal this sum, and
  // ReadContent has to read in the same order.
  PutInt32(AddString(content.SourceTag));
  PutInt32(AddString(content.Alias));
  PutInt32(AddString(content.ValueText));
  PutInt32(AddString(content.Markup));
  PutInt32(content.Format.FormatId);
  PutInt32(content.Format.Width);
  PutInt32(content.Format.Digits);
  PutByte(content.IsValue);
  PutInt32(content.FieldIndex);
  PutByte(content.FieldMissing);
  PutInt32(content.Resolved ? 1 : 0);
}

void TVqRecordStream::ReadContent(TVqRowContent& content) {
  content.SourceTag = GetString(GetInt32());
  content.Alias = GetString(GetInt32());
  content.ValueText = GetString(GetInt32());
  content.Markup = GetString(GetInt32());
  content.Format.FormatId = GetInt32();
  content.Format.Width = GetInt32();
  content.Format.Digits = GetInt32();
  content.IsValue = GetByte();
  content.FieldIndex = GetInt32();
  content.FieldMissing = GetByte();
  content.Resolved = GetInt32() != 0;
}

void TVqRecordStream::WriteRowContent(int32_t kind, const TVqRowContent& content) {
  WriteHeader(kind, kRowContentSize);
  WriteContent(content);
  WriteStart();
}

// Updates the field lookup of a record already written; the stream must stand at its header. The
// values are overwritten in place, so the record keeps its length and its strings.
void TVqRecordStream::PatchRowContent(int32_t field_index, uint8_t field_missing, bool resolved) {
  ReadHeader();
  // The offset has to pass the string indexes, the format and IsValue: 16 + 12 + 1 = 29 bytes into
  // the payload.
  Rows().Seek(kRowPatchOffset, TSeekOrigin::soCurrent);
  PutInt32(field_index);
  PutByte(field_missing);
  PutInt32(resolved ? 1 : 0);
  // Resolved is the last content field, so the link comes next and the stream ends at the
  // following record. This holds for records of WriteRowContent; in a call header the print flag
  // would follow.
  ReadStart();
}

void TVqRecordStream::ReadRowContent(TVqRowContent& content) {
  ReadContent(content);
  ReadStart();
}

void TVqRecordStream::WriteCallHeader(const TVqRowContent& content, bool print, uint16_t block,
                                      bool is_condition) {
  WriteHeader(rkCallHeader, kCallHeaderPayload);
  WriteContent(content);
  // Both flags take four bytes each, and the condition flag comes before the block number although
  // the parameters are in another order.
  PutInt32(print ? 1 : 0);
  PutInt32(is_condition ? 1 : 0);
  PutInt16(block);
  WriteStart();
}

void TVqRecordStream::ReadCallHeader(TVqRowContent& content, bool& print, bool& is_condition,
                                     uint16_t& block) {
  ReadContent(content);
  print = GetInt32() != 0;
  is_condition = GetInt32() != 0;
  block = GetInt16();
  ReadStart();
}

// Stores only how many arguments there are, not the arguments themselves.
void TVqRecordStream::WriteCall(int32_t function_id, int32_t arg_count) {
  WriteHeader(rkCall, 8);
  PutInt32(function_id);
  PutInt32(arg_count);
  WriteStart();
}

void TVqRecordStream::ReadCall(int32_t& function_id, int32_t& arg_count) {
  function_id = GetInt32();
  arg_count = GetInt32();
  ReadStart();
}
