// The pass-1 record stream of a report run. The first pass reads the template once and turns
// it into a compact sequence of records: stretches of template text to copy, values to print,
// block commands, function calls and the places of the document tables. The second pass
// replays the records, possibly many times over, and copies template text only by position.
//
// Layout of a record, all integers little-endian, 4 bytes unless said otherwise:
//   Kind | TemplatePos (1-based, where the first pass stood) | payload size + 4 | payload |
//   Start (the stream position at which this record begins)
// Texts live once in a string table (RowStrings) and records refer to them by index.
//
// Consecutive template-text records (-5) merge into one: the second only moves the first one's
// TemplatePos on, so plain text costs one record however long it is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "organizer/reports/function_tables.h"
#include "platform/core/stream.h"

// Record kinds.
enum TVqRowKind : int32_t {
  rkStartMarker = -9999,
  rkEndMarker = -10000,
  rkText = -5,       // copy the template from the previous record's position up to this one's
  rkVerbatim = -10,  // a field, picture or object group of the template, copied like -5
  rkRowStart = -6,   // a table row of the template starts
  rkRowEnd = -7,     // the table row ended
  rkMarkup = -16,    // markup to write unchanged
  rkScan = -3,
  rkScanWhile = -21,  // a scan with a while condition
  rkBranch = -23,     // IF branch (flag 0) or ELSE branch (flag 1) starts
  rkScanEntry = -11,
  rkScanFooter = -12,
  rkEndScan = -4,
  rkBranchEnd = -24,
  rkNextRecord = -22,
  rkReserved = -26,  // spare: the template language writes none
  rkVariable = 0,    // value rows: a report variable ...
  rkNumber = 2,      // ... number literal
  rkString = 3,      // ... string literal
  rkBoolean = 4,     // ... TRUE or FALSE
  rkDate = 5,        // ... date literal
  rkDotField = -1,   // ... field written alias.field
  rkField = -2,      // ... field written alias:field
  rkCallHeader = -13,
  rkCallEnd = -14,
  rkCall = -15,       // call of one function (id, argument count)
  rkFontTable = -17,  // places of the document tables
  rkColorTable = -18,
  rkStyleSheet = -19,
  rkInfoGroup = -20,
};

// A value row or the head of a call.
struct TVqRowContent {
  std::string SourceTag;  // the tag as it stood: "\" + tag text with its markup + "\"
  std::string Alias;      // upper-cased dataset alias of a field, else empty
  std::string ValueText;  // variable name, literal (a string without its quotes), field name
                          // or the whole call text
  std::string Markup;     // the RTF markup that stood inside the tag
  TVqFormatSpec Format;
  uint8_t IsValue = 1;       // 1 for value rows, 0 for call headers
  int32_t FieldIndex = -1;   // the field's index once resolved; the function id of a call
  uint8_t FieldMissing = 1;  // 1 until resolution finds the field
  bool Resolved = false;     // the field lookup has been done
};

// The payload of a block row (-3, -21, -23, -11, -12, -4, -24).
struct TVqBlockRow {
  std::string Markup;      // the command tag's inner markup
  std::string LineMarkup;  // the markup between a lone command and its dropped paragraph mark
  uint16_t Number = 0;     // the block's number in the run
  bool Else = false;       // -23 only: 1 for an ELSE branch
};

class TVqRecordStream {
 public:
  // Stored size of a TVqRowContent, and the offset of FieldIndex in it.
  static constexpr int32_t kRowContentSize = 38;
  static constexpr int32_t kRowPatchOffset = 29;

  TVqRecordStream() = default;
  virtual ~TVqRecordStream() = default;
  TVqRecordStream(const TVqRecordStream&) = delete;
  TVqRecordStream& operator=(const TVqRecordStream&) = delete;

  // ---- stream management
  // A new empty stream and string table; LastLink 0, LastKind -9999.
  void CreateRowStream();
  // Frees both; LastLink 0, LastKind -9999.
  void FreeRowStream();
  // Back to position 0 for replay; LastKind -9999, PrevPos 0, LastLink 0. Strings are kept.
  void RewindRowStream();
  // Appends a text to the string table and returns its index.
  int32_t AddString(const std::string& text);
  // The text at index, or empty outside the table.
  std::string GetString(int32_t index) const;

  // Writes Kind, TemplatePos and payload_size + 4; LastKind := kind.
  void WriteHeader(int32_t kind, int32_t payload_size);
  // Writes LastLink (where this record began); LastLink := the position after it.
  void WriteStart();
  // Reads a header: LastKind, PrevPos := TemplatePos, TemplatePos, PayloadSize.
  void ReadHeader();
  // Reads the trailing value into LastLink: the start of the record just read.
  void ReadStart();
  // Passes over the payload and trailer of a record whose header was read.
  void SkipRecord();
  void WriteStartMarker();
  void WriteEndMarker();

  // ---- writers and readers, one pair per kind. Readers are called after ReadHeader gave
  // their kind; they read the payload and the trailer.
  virtual void WriteText();  // merges with a -5 written just before
  virtual void ReadText();
  virtual void WriteVerbatim();
  virtual void ReadVerbatim();
  virtual void WriteRowStart();
  virtual void ReadRowStart();
  virtual void WriteRowEnd();
  virtual void ReadRowEnd();
  virtual void WriteMarkup(const std::string& markup);
  virtual std::string ReadMarkup();
  virtual void WriteScan(const std::string& markup, const std::string& line_markup, uint16_t block);
  virtual void ReadScan(TVqBlockRow& row);
  virtual void WriteScanWhile(const std::string& markup, const std::string& line_markup,
                              uint16_t block);
  virtual void ReadScanWhile(TVqBlockRow& row);
  virtual void WriteBranch(const std::string& markup, const std::string& line_markup,
                           uint16_t block, bool is_else);
  virtual void ReadBranch(TVqBlockRow& row);
  virtual void WriteScanEntry(const std::string& markup, const std::string& line_markup,
                              uint16_t block);
  virtual void ReadScanEntry(TVqBlockRow& row);
  virtual void WriteScanFooter(const std::string& markup, const std::string& line_markup,
                               uint16_t block);
  virtual void ReadScanFooter(TVqBlockRow& row);
  virtual void WriteEndScan(const std::string& markup, const std::string& line_markup,
                            uint16_t block);
  virtual void ReadEndScan(TVqBlockRow& row);
  virtual void WriteBranchEnd(const std::string& markup, const std::string& line_markup,
                              uint16_t block);
  virtual void ReadBranchEnd(TVqBlockRow& row);
  virtual void WriteNextRecord(uint16_t block);
  virtual uint16_t ReadNextRecord();
  virtual void WriteReserved(uint16_t number);
  virtual uint16_t ReadReserved();
  // A value row of kind 0, 2, 3, 4, 5, -1 or -2.
  virtual void WriteRowContent(int32_t kind, const TVqRowContent& content);
  // REQUIRES: RowStream positioned at the start of a row-content record. Rewrites its
  // FieldIndex, FieldMissing and Resolved in place (9 bytes) and leaves the stream after the
  // record.
  virtual void PatchRowContent(int32_t field_index, uint8_t field_missing, bool resolved);
  virtual void ReadRowContent(TVqRowContent& content);
  virtual void WriteCallHeader(const TVqRowContent& content, bool print, uint16_t block,
                               bool is_condition);
  virtual void ReadCallHeader(TVqRowContent& content, bool& print, bool& is_condition,
                              uint16_t& block);
  virtual void WriteCallEnd();
  virtual void ReadCallEnd();
  virtual void WriteCall(int32_t function_id, int32_t arg_count);
  virtual void ReadCall(int32_t& function_id, int32_t& arg_count);

  // ---- state
  TMemoryStream* RowStream() const { return row_stream_.get(); }
  const std::vector<std::string>& RowStrings() const { return row_strings_; }
  int32_t LastKind() const { return last_kind_; }
  int32_t LastLink() const { return last_link_; }
  // The 1-based template position: where the first pass reads, or the position carried by
  // the record read last.
  int32_t TemplatePos() const { return template_pos_; }
  void SetTemplatePos(int32_t value) { template_pos_ = value; }
  // The position carried by the record read before the last one.
  int32_t PrevPos() const { return prev_pos_; }
  // The third header value of the record read last: its payload and trailer size.
  int32_t PayloadSize() const { return payload_size_; }

 protected:
  // A record of the given kind without payload.
  void WriteEmptyRecord(int32_t kind);
  void ReadEmptyRecord() { ReadStart(); }

  int32_t template_pos_ = 1;

 private:
  // Header and payload of a block row; the caller adds the branch flag (-23) and the trailer.
  void WriteBlock(int32_t kind, const std::string& markup, const std::string& line_markup,
                  uint16_t block);
  void ReadBlock(TVqBlockRow& row);
  void WriteContent(const TVqRowContent& content);
  void ReadContent(TVqRowContent& content);
  void PutInt32(int32_t value);
  void PutInt16(uint16_t value);
  void PutByte(uint8_t value);
  int32_t GetInt32();
  uint16_t GetInt16();
  uint8_t GetByte();
  TMemoryStream& Rows() const;

  std::unique_ptr<TMemoryStream> row_stream_;
  std::vector<std::string> row_strings_;  // the string table
  int32_t last_kind_ = rkStartMarker;
  int32_t last_link_ = 0;  // writing: where the last record ended; reading: its start
  int32_t prev_pos_ = 0;
  int32_t payload_size_ = 0;
};
