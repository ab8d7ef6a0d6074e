// Data type parser: a clause parser on the parser base that turns a type word with its
// optional length, scale and NOT NULL into a field type, size and scale for the schema
// statements and CAST.
#include "engine/sql/data_type_parser.h"

namespace {

// The field type a type word stands for; ftUnknown for any other token (REAL, DEC and DOUBLE
// PRECISION included: the mapper knows them, but columns cannot be declared with them).
TFieldType TypeOfToken(TSQLTokenType kind) {
  switch (kind) {
    case ustChar:
    case ustVarChar:
      return ftString;
    case ustInt:
      return ftInteger;
    case ustSmallInt:
      return ftSmallint;
    case ustDate:
      return ftDate;
    case ustTime:
      return ftTime;
    case ustTimeStamp:
      return ftDateTime;
    case ustDecimal:
    case ustNumeric:
      return ftFloat;
    case ustBoolean:
      return ftBoolean;
    case ustMoney:
      return ftCurrency;
    case ustBlob:
      return ftBlob;
    case ustAutoInc:
      return ftAutoInc;
    default:
      return ftUnknown;
  }
}

}  // namespace

bool TQvoDataTypeParser::HasLength(TFieldType type) {
  return type == ftString || type == ftFloat || type == ftTime ||
         (type >= ftBlob && type <= ftFmtMemo);
}

bool TQvoDataTypeParser::HasScale(TFieldType type) {
  return type == ftFloat || (type >= ftBlob && type <= ftFmtMemo);
}

void TQvoDataTypeParser::Reset() {
  TBaseParser::Reset();
  scale_ = -1;
  size_ = 0;
  data_type_ = ftUnknown;
  not_null_ = false;
}

bool TQvoDataTypeParser::Parse(uint8_t options, TParserStack* stack) {
  invalid_kinds_ = TSQLTokenTypes{ustAutoInc};
  if (stack != nullptr) TBaseParser::Parse(0x01, stack);
  return !HasError();
}

bool TQvoDataTypeParser::ParseType() {
  scale_ = -1;
  size_ = 0;
  not_null_ = false;
  data_type_ = TypeOfToken(CurrentKind());
  if (data_type_ == ftUnknown) {
    SetError(CurrentToken(), "Unknown Datatype");
    return false;
  }
  if (invalid_kinds_.Contains(CurrentKind())) {
    SetError(CurrentToken(), "Data type is invalid");
    return false;
  }
  size_ = data_type_ == ftString ? 1 : 0;
  scale_ = 0;
  NextToken();

  if (HasLength(data_type_)) {
    const bool paren = CurrentKind() == stLParen;
    if (paren) NextToken();
    if (CurrentKind() == stNumber) {
      if (!TextToInteger(CurrentText(), &size_) || size_ == -1) {
        size_ = -1;
        SetError(CurrentToken(), "Data type length/precision not specified");
      }
      NextToken();
      if (!HasError() && HasScale(data_type_) && CurrentKind() == stComma) {
        NextToken();
        if (CurrentKind() != stNumber || !TextToInteger(CurrentText(), &scale_)) {
          SetError(CurrentToken(), "Data type scale invalid");
        } else {
          NextToken();
          if (data_type_ == ftBlob) {
            if (scale_ == 1)
              data_type_ = ftMemo;
            else if (scale_ == 3)
              data_type_ = ftFmtMemo;
            else if (scale_ == 5)
              data_type_ = ftGraphic;
          }
        }
      }
    } else if (paren) {
      SetError(CurrentToken(), "Data type length/precision not specified");
    }
    if (paren && !HasError()) {
      if (CurrentKind() == stRParen)
        NextToken();
      else
        SetError(CurrentToken(), "Missing Right Parenthesis");
    }
  }

  if (allow_not_null_ && !HasError() && CurrentKind() == ustNot) {
    NextToken();
    if (CurrentKind() == ustNull) {
      not_null_ = true;
      NextToken();
    } else {
      SetError(CurrentToken(), "Invalid token");
    }
  }
  return !HasError();
}
