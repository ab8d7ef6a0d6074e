// Names of the field types: the display names used in error texts and the identifiers used
// in component text.
#include "platform/db/field_type.h"

namespace {

// Indexed by TFieldType ordinal, so the order must follow the enumeration, with an entry for each
// value up to kLastFieldType.
const char* const kNames[] = {"Unknown",  "String",     "SmallInt",   "Integer",  "Word",
                              "Boolean",  "Float",      "Currency",   "BCD",      "Date",
                              "Time",     "DateTime",   "Bytes",      "VarBytes", "AutoInc",
                              "Blob",     "Memo",       "Graphic",    "FmtMemo",  "ParadoxOle",
                              "DBaseOle", "TypedBinary", "Cursor",    "FixedChar", "WideString",
                              "Largeint"};

}  // namespace

std::string FieldTypeName(int type) {
  if (type < 0 || type > kLastFieldType) return kNames[0];
  return kNames[type];
}

const std::vector<std::string>& FieldTypeIdents() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::vector<std::string> idents = [] {
    std::vector<std::string> list;
    for (int i = 0; i <= kLastFieldType; ++i) list.push_back(std::string("ft") + kNames[i]);
    // The prefix alone would give "ftSmallInt", which is not how the enumerator is spelled.
    list[ftSmallint] = "ftSmallint";
    list[ftDBaseOle] = "ftDBaseOle";
    return list;
  }();
  return idents;
}

// Relies on the blob ordinals being contiguous, 15 to 18; ftParadoxOle (19) is already outside.
bool IsBlobFieldType(TFieldType type) { return type >= ftBlob && type <= ftFmtMemo; }
