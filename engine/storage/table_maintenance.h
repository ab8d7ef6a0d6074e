// Building a table's stored definition from field and index definitions: the checks on
// table, field and index names and counts, the record layout, the key fields of every index
// and the hidden record-number index of a table without indexes. Datasets call these before
// a table is created or restructured; the database uses the restructure form for its own
// system tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/table_def.h"
#include "platform/db/field_defs.h"
#include "platform/db/index_defs.h"

class TRestructureFieldDefs;
class TRestructureIndexDefs;
class TRestructureIndexDef;

// Bounds the definitions must keep.
inline constexpr int kMaxTableNameLength = 40;
inline constexpr int kMaxFieldNameLength = 40;
inline constexpr int kMaxTableFields = 255;
inline constexpr int kMaxTableIndexes = 32;
inline constexpr int kMaxStringFieldSize = 256;  // data area of a string (declared size + 1)
// Name of the index a table without index definitions gets.
inline constexpr const char* kLogicalRecNoIndexName = "_LogicalRecNo";

// Options of a restructure; all false means none.
struct TRestructureOptions {
  bool SetAutoIncValue = false;
  int32_t AutoIncValue = 0;
  bool SetBlobSize = false;
  int32_t BlobSize = 0;  // 64..65536
  bool SetSortOrder = false;
  TSortOrder SortOrder = soANSI;
};

// What the table itself contributes to its new definition (the dataset's properties).
struct TTableDefSettings {
  bool Memory = false;
  std::string TableName;
  TSortOrder SortOrder = soANSI;
  int DefaultBlobSize = 512;
  std::string CreatedBy;
  TEncryptionLevel EncryptionLevel = encNone;
};

// The trimmed, non-empty names of a list separated by separator (";" in index field lists,
// "," in rights).
std::vector<std::string> SplitNameList(const std::string& list, char separator);

// Raises 10041 "Name is reserved" ("<kind>: <name>") for the empty name and for ALL in any
// letter case. kind is "Table" or "Field".
void ValidateObjectName(const std::string& name, const std::string& kind);

// Resets def and builds it from field_defs and index_defs. Raises, before def is usable:
// 10039 for a table name outside 1..40 characters, 10041 for a reserved table or field
// name, 9492 for no or more than 255 fields, 10000 for a type a record cannot hold, 9606 for
// a string size outside 1..255, 10038 for a field name over 40 characters, 9604 for more
// than 32 indexes, and the index errors of AddIndexDefToTableDef.
void SetTableDef(TTableDef& def, const TTableDefSettings& settings, const TFieldDefs& field_defs,
                 const TIndexDefs& index_defs);

// The same from restructure definitions, which have validated their names and sizes
// themselves: no reserved-name or string-size checks.
void SetTableDefFromRSDefs(TTableDef& def, const TTableDefSettings& settings,
                           const TRestructureFieldDefs& field_defs,
                           const TRestructureIndexDefs& index_defs);

// Appends one index with its key fields to def. REQUIRES: def's fields are laid out.
// 10116 for a key field the table lacks, 10117 for a blob key field, 9602 for a key over
// 500 bytes. An index that is neither unique nor primary ends its key with the hidden
// record-number field so that every key is unique.
void AddIndexDefToTableDef(TTableDef& def, bool hidden, const TIndexDef& index_def);
