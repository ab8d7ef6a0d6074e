// Groups of field types that the expression parser's type rules and the evaluator ask about.
#pragma once

#include "platform/db/field_type.h"

// ftSmallint, ftInteger, ftWord, ftFloat, ftCurrency, ftBCD, ftAutoInc, ftLargeint.
inline bool IsNumericFieldType(TFieldType type) {
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
      return true;
    default:
      return false;
  }
}

// Whole-number types: ftSmallint, ftInteger, ftWord, ftAutoInc, ftLargeint.
inline bool IsIntegerFieldType(TFieldType type) {
  return type == ftSmallint || type == ftInteger || type == ftWord || type == ftAutoInc ||
         type == ftLargeint;
}

// ftDate, ftTime, ftDateTime.
inline bool IsDateTimeFieldType(TFieldType type) {
  return type == ftDate || type == ftTime || type == ftDateTime;
}

// ftString, ftFixedChar.
inline bool IsTextFieldType(TFieldType type) { return type == ftString || type == ftFixedChar; }
