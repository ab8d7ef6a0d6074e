// TQvoDataTypeParser reads one column data type (VARCHAR(40), DECIMAL(10,2), BLOB(0,1) ...)
// for CAST, CREATE TABLE and ALTER TABLE, optionally followed by NOT NULL. A caller usually
// lets it take the caller's current token (TakeToken), calls ParseType, and takes the parser's
// token back afterwards.
#pragma once

#include "engine/sql/base_parser.h"
#include "platform/db/field_type.h"

class TQvoDataTypeParser : public TBaseParser {
 public:
  TQvoDataTypeParser() = default;

  // Sets the refused kinds to {AUTOINC} and, when stack is given, takes its first token
  // (unless a token was taken already). Returns true when no error was recorded.
  bool Parse(uint8_t options, TParserStack* stack) override;
  void Reset() override;

  // Reads the type at the current token. Returns true when no error was recorded; the type,
  // size, scale and NOT NULL flag are then in DataType, Size, Scale and NotNull. Errors:
  // "Unknown Datatype", "Data type is invalid", "Data type length/precision not specified",
  // "Data type scale invalid", "Missing Right Parenthesis", "Invalid token".
  bool ParseType();

  // Replaces the refused type kinds (call after Parse).
  void SetInvalidTypes(const TSQLTokenTypes& kinds) { invalid_kinds_ = kinds; }
  // Accept a trailing NOT NULL.
  void SetAllowNotNull(bool value) { allow_not_null_ = value; }

  TFieldType DataType() const { return data_type_; }
  int Size() const { return size_; }
  int Scale() const { return scale_; }
  bool NotNull() const { return not_null_; }

  // Types that take a length: ftString, ftFloat, ftTime and ftBlob .. ftFmtMemo.
  static bool HasLength(TFieldType type);
  // Types that take a scale after the length: ftFloat and ftBlob .. ftFmtMemo.
  static bool HasScale(TFieldType type);

 private:
  int scale_ = -1;  // -1 before parsing
  int size_ = 0;
  TFieldType data_type_ = ftUnknown;
  TSQLTokenTypes invalid_kinds_{ustAutoInc};  // type words refused here
  bool allow_not_null_ = false;
  bool not_null_ = false;  // NOT NULL was given
};
