// The field-type enumeration of the dataset layer. The ordinals are stored in database files
// and must never change; the engine accepts fifteen of them (ftString to ftFmtMemo without
// ftBCD, ftBytes and ftVarBytes), the others exist for sizing and for names in messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum TFieldType : uint8_t {
  ftUnknown = 0,
  ftString = 1,
  ftSmallint = 2,
  ftInteger = 3,
  ftWord = 4,
  ftBoolean = 5,
  ftFloat = 6,
  ftCurrency = 7,
  ftBCD = 8,
  ftDate = 9,
  ftTime = 10,
  ftDateTime = 11,
  ftBytes = 12,
  ftVarBytes = 13,
  ftAutoInc = 14,
  ftBlob = 15,
  ftMemo = 16,
  ftGraphic = 17,
  ftFmtMemo = 18,
  ftParadoxOle = 19,
  ftDBaseOle = 20,
  ftTypedBinary = 21,
  ftCursor = 22,
  ftFixedChar = 23,
  ftWideString = 24,
  ftLargeint = 25,
};

// Highest ordinal this layer knows.
constexpr int kLastFieldType = ftLargeint;

// The type's display name as used in error texts ("String", "SmallInt", ...; "Unknown" for
// ordinals past kLastFieldType).
std::string FieldTypeName(int type);

// The identifiers "ftUnknown" .. "ftLargeint", indexed by ordinal: the names under which the
// types are written in component text.
const std::vector<std::string>& FieldTypeIdents();

// True for ftBlob, ftMemo, ftGraphic and ftFmtMemo.
bool IsBlobFieldType(TFieldType type);
