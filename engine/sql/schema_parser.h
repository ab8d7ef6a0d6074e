// TQvoSchemaManipulationParser reads CREATE TABLE, ALTER TABLE, CREATE INDEX, DROP TABLE and
// DROP INDEX. It only records what the statement asks for; the query side opens the table,
// checks the request with ValidateTableChanges and turns it into restructure definitions with
// ApplyFieldChanges and ApplyIndexChanges. The parser keeps its first error, never raises.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sql/base_parser.h"
#include "engine/storage/record_layout.h"
#include "engine/storage/restructure_defs.h"
#include "platform/db/field_type.h"
#include "platform/db/index_defs.h"

// One column a schema statement names: a new column, a dropped one (name only) or an
// altered one.
struct TSchemaFieldItem {
  std::string FieldName;          // the column; for a rename the new name
  TFieldType DataType = ftUnknown;
  int FieldSize = 0;              // as written: characters for strings, precision otherwise
  int NumDecimalPlaces = 0;       // the scale, when one was written
  bool Required = false;          // NOT NULL
  int FieldGeneratorID = 0;       // altered columns: 4 rename, 5 type change
  std::string AuxText;            // rename: the old name
  TParserToken Token;             // where errors about the column are reported
};
using TSchemaFields = std::vector<TSchemaFieldItem>;

// One name of an index column list with the token it was read from.
struct TSchemaIndexColumn {
  std::string Name;
  TParserToken Token;
};

// Statement kinds of a schema statement.
enum TSchemaStatementKind : uint8_t {
  sskNone = 0,
  sskCreateTable = 1,
  sskAlterTable = 2,
  sskCreateIndex = 3,
  sskDropTable = 4,
  sskDropIndex = 5,
};

class TQvoSchemaManipulationParser : public TBaseParser {
 public:
  TQvoSchemaManipulationParser();

  // Clears the field and column lists, kind, options and temporary flag, then reads one
  // schema statement. True when no error was recorded.
  bool Parse(uint8_t options, TParserStack* stack) override;

  // Checks the request against the table: ALTER TABLE against its fields, CREATE INDEX and
  // DROP INDEX against its fields and index definitions, CREATE TABLE for a column name given
  // twice. True when the checks passed and no error is recorded. DROP TABLE passes.
  // REQUIRES: index_defs for CREATE INDEX and DROP INDEX (else EAssertionFailed "IndexDefs =
  // nil in ValidateTableChanges").
  bool ValidateTableChanges(const TInternalFields& fields, const TIndexDefs* index_defs);
  // ALTER TABLE only: deletes the dropped columns, adds the new ones and applies renames (the
  // renamed definition takes the old name as its source) and type changes; an altered column
  // without a definition (found by exact name) is skipped.
  void ApplyFieldChanges(TRestructureFieldDefs& defs) const;
  // DROP INDEX deletes the index (found by exact name; "" finds the unnamed primary index),
  // CREATE INDEX adds it, ALTER TABLE carries renames into the index field lists.
  void ApplyIndexChanges(TRestructureIndexDefs& defs) const;
  // The index columns joined with ";".
  std::string IndexFieldsText() const;

  TSchemaStatementKind Kind() const { return kind_; }
  const std::string& TableName() const { return table_name_; }
  const std::string& IndexName() const { return index_name_; }
  TIndexOptions IndexOptions() const { return index_options_; }
  bool Temporary() const { return temporary_; }
  const TSchemaFields& AddedFields() const { return added_; }
  const TSchemaFields& DroppedFields() const { return dropped_; }
  const TSchemaFields& AlteredFields() const { return altered_; }
  const std::vector<TSchemaIndexColumn>& IndexColumns() const { return index_columns_; }

 private:
  void ParseCreate();
  void ParseCreateTable();
  void ParseCreateIndex();
  void ParseAlter();
  void ParseDrop();
  // TEMPORARY (optional) and the table name.
  void ParseTableName();
  // The text of the current token as a name, taken; "Invalid token" at the end of the text.
  bool TakeName(std::string& name, TParserToken* token = nullptr);
  // Reads a column type at the current token into item (NOT NULL allowed, AUTOINC too).
  bool ParseColumnType(TSchemaFieldItem& item);
  // "(" name { "," name } ")" into the index columns.
  void ParseIndexColumns();
  // The position of the index named like the statement's index in defs, searched from the
  // last; -1 when none.
  int FindIndex(const TIndexDefs& defs) const;

  TSchemaFields added_;    // CREATE TABLE columns and ALTER TABLE ... ADD
  TSchemaFields dropped_;  // ALTER TABLE ... DROP
  TSchemaFields altered_;  // ALTER TABLE ... ALTER (rename or type change)
  std::vector<TSchemaIndexColumn> index_columns_;
  TIndexOptions index_options_ = 0;  // ixPrimary, ixUnique, ixDescending
  TSchemaStatementKind kind_ = sskNone;
  std::string table_name_;
  std::string index_name_;
  bool temporary_ = false;  // TEMPORARY was written before the table name
};
