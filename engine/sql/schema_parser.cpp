// Schema statements: the clause parser for CREATE / ALTER / DROP of tables and indexes. It sits
// on the parser base and the data type parser, reads the whole statement from the statement's
// single token stack and records the requested change; checking it against an open table and
// turning it into restructure definitions happen through the small target interfaces that the
// storage side implements, so this unit depends on nothing above the token stream.
#include "engine/sql/schema_parser.h"

#include "engine/sql/column_names.h"
#include "engine/sql/data_type_parser.h"
#include "engine/sql/parser_handoff.h"
#include "platform/core/exception.h"
#include "platform/core/string_list.h"

namespace {

// SetError given nullptr records the message without a position, so an item whose token has
// neither kind nor text is turned into nullptr here.
const TParserToken* TokenOrNull(const TParserToken& token) {
  return token.Kind == stUnknown && token.Text.empty() ? nullptr : &token;
}

// Position of the definition that the list's own lookup (exact name) finds, -1 when none.
template <typename Defs>
int PositionOf(const Defs& defs, const std::string& name) {
  const auto* found = defs.Find(name);
  // Delete takes a position while Find gives a pointer, so the pointer is matched by address. When
  // the lookup failed the loop does not run at all.
  for (int i = 0; found && i < defs.Count(); ++i)
    if (defs.GetItem(i) == found) return i;
  return -1;
}

}  // namespace

TQvoSchemaManipulationParser::TQvoSchemaManipulationParser() {
  SetTerminators(TSQLTokenTypes{0, stEnd});
}

bool TQvoSchemaManipulationParser::Parse(uint8_t options, TParserStack* stack) {
  added_.clear();
  dropped_.clear();
  altered_.clear();
  index_columns_.clear();
  // Set again only once the statement has a supported form. CREATE VIEW V ends with sskNone, for
  // which validation adds no check and both Apply methods do nothing.
  kind_ = sskNone;
  index_options_ = 0;
  temporary_ = false;
  table_name_.clear();
  index_name_.clear();
  TBaseParser::Parse(options, stack);

  switch (CurrentKind()) {
    case ustCreate:
      ParseCreate();
      break;
    case ustAlter:
      ParseAlter();
      break;
    case ustDrop:
      ParseDrop();
      break;
    default:
      break;
  }
  // The branches stop after the part they understand, so a token still waiting here does not
  // belong to the statement, like X in CREATE TABLE T (A INT) X. An error recorded earlier is more
  // precise and is left alone.
  if (!HasError() && !AtStatementEnd(*this))
    SetError(CurrentToken(), "Update statement incorrectly terminated");
  return !HasError();
}

// Does not look at the token's kind, so a keyword can serve as a name too. The token has to be
// copied before NextToken moves on.
bool TQvoSchemaManipulationParser::TakeName(std::string& name, TParserToken* token) {
  if (AtStatementEnd(*this)) {
    SetError(CurrentToken(), "Invalid token");
    return false;
  }
  name = CurrentText();
  if (token) *token = *CurrentToken();
  NextToken();
  return true;
}

void TQvoSchemaManipulationParser::ParseTableName() {
  if (CurrentKind() == ustTemporary) {
    temporary_ = true;
    NextToken();
  }
  TakeName(table_name_);
}

void TQvoSchemaManipulationParser::ParseCreate() {
  NextToken();
  if (CurrentKind() == ustTable) {
    ParseCreateTable();
    return;
  }
  // The order is fixed: UNIQUE, then the direction, then INDEX. An ascending direction sets no
  // bit, because ascending is simply the absence of ixDescending.
  if (CurrentKind() == ustUnique) {
    index_options_ |= ixUnique;
    NextToken();
  }
  if (CurrentKind() == stAscending || CurrentKind() == stDescending) {
    if (CurrentKind() == stDescending) index_options_ |= ixDescending;
    NextToken();
  }
  if (CurrentKind() != ustIndex) {
    SetError(CurrentToken(), "Create statment is invalid");
    return;
  }
  ParseCreateIndex();
}

void TQvoSchemaManipulationParser::ParseCreateTable() {
  kind_ = sskCreateTable;
  NextToken();
  ParseTableName();
  if (HasError()) return;
  if (CurrentKind() != stLParen) {
    SetError(CurrentToken(), "Missing Left Parenthesis");
    return;
  }
  NextToken();
  while (!HasError() && !AtStatementEnd(*this) && CurrentKind() != stRParen &&
         CurrentKind() != ustPrimaryKey) {
    // A column's own comma is taken at the end of the pass, so one seen here is leading or
    // doubled.
    if (CurrentKind() == stComma) {
      SetError(CurrentToken(), kColumnSpecMissing);
      break;
    }
    TSchemaFieldItem item;
    item.FieldName = CurrentText();
    item.Token = *CurrentToken();
    NextToken();
    if (!ParseColumnType(item)) break;
    added_.push_back(item);
    if (CurrentKind() == stComma) NextToken();
  }
  if (HasError()) return;
  // PRIMARY KEY arrives as one token and closes the definition: after its column list only the
  // right parenthesis is accepted, so no column can follow the key.
  if (CurrentKind() == ustPrimaryKey) {
    index_options_ |= ixPrimary;
    NextToken();
    ParseIndexColumns();
    if (HasError()) return;
  }
  if (CurrentKind() != stRParen) {
    SetError(CurrentToken(), "Missing Right Parenthesis");
    return;
  }
  NextToken();
}

void TQvoSchemaManipulationParser::ParseCreateIndex() {
  kind_ = sskCreateIndex;
  NextToken();
  if (!TakeName(index_name_)) return;
  if (CurrentKind() != ustOn) {
    SetError(CurrentToken(), "Missing ON token");
    return;
  }
  NextToken();
  ParseTableName();
  if (!HasError()) ParseIndexColumns();
}

void TQvoSchemaManipulationParser::ParseAlter() {
  NextToken();
  if (CurrentKind() != ustTable) {
    SetError(CurrentToken(), "Alter table statment is invalid");
    return;
  }
  kind_ = sskAlterTable;
  NextToken();
  ParseTableName();
  // Each pass reads one action and files it in the list for its kind, so the order between ADD,
  // DROP and ALTER is not kept. A right parenthesis or PRIMARY KEY ends the loop and is left for
  // the end check in Parse.
  while (!HasError() && !AtStatementEnd(*this) && CurrentKind() != stRParen &&
         CurrentKind() != ustPrimaryKey) {
    const TSQLTokenType action = CurrentKind();
    if (action != ustAddWord && action != ustDrop && action != ustAlter) {
      SetError(CurrentToken(), action == stComma ? kColumnSpecMissing : "Invalid token");
      break;
    }
    NextToken();
    if (CurrentKind() == ustColumn) NextToken();
    TSchemaFieldItem item;
    if (!TakeName(item.FieldName, &item.Token)) break;
    if (action == ustAddWord) {
      if (!ParseColumnType(item)) break;
      added_.push_back(item);
    } else if (action == ustDrop) {
      dropped_.push_back(item);
    } else if (CurrentKind() == ustTo) {
      NextToken();
      // The name read first is the old one and must move to AuxText before TakeName overwrites
      // FieldName and Token. ALTER A TO B ends with AuxText A, FieldName B and the token of B, so
      // later errors point at B.
      item.AuxText = item.FieldName;
      if (!TakeName(item.FieldName, &item.Token)) break;
      item.FieldGeneratorID = 4;
      altered_.push_back(item);
    } else if (CurrentKind() == ustType) {
      NextToken();
      if (!ParseColumnType(item)) break;
      item.FieldGeneratorID = 5;
      altered_.push_back(item);
    } else {
      SetError(CurrentToken(), "Invalid token");
      break;
    }
    if (CurrentKind() == stComma) NextToken();
  }
}

void TQvoSchemaManipulationParser::ParseDrop() {
  NextToken();
  if (CurrentKind() == ustTable) {
    kind_ = sskDropTable;
    NextToken();
    ParseTableName();
    return;
  }
  if (CurrentKind() != ustIndex) {
    SetError(CurrentToken(), "Drop statment is invalid");
    return;
  }
  kind_ = sskDropIndex;
  NextToken();
  ParseTableName();
  if (HasError() || !TakeName(index_name_)) return;
  // PRIMARY stands for the unnamed primary index, which FindIndex and ApplyIndexChanges look up by
  // an empty name.
  if (SameText(index_name_, "PRIMARY")) {
    index_name_.clear();
    index_options_ = ixPrimary;
  }
}

bool TQvoSchemaManipulationParser::ParseColumnType(TSchemaFieldItem& item) {
  TQvoDataTypeParser type_parser;
  // The type parser reads from the same stack, so the current token is lent to it and taken back
  // afterwards. That happens before ok is checked, so this parser stands where the type parser
  // stopped on failure as well.
  type_parser.TakeToken(*this);
  type_parser.Parse(0x01, Stack());
  type_parser.SetInvalidTypes(TSQLTokenTypes{});
  type_parser.SetAllowNotNull(true);
  const bool ok = type_parser.ParseType();
  TakeToken(type_parser);
  if (!ok) {
    AdoptError(type_parser);
    return false;
  }
  item.DataType = type_parser.DataType();
  item.FieldSize = type_parser.Size();
  // A negative scale means none was written and leaves NumDecimalPlaces at 0. DECIMAL(10,2) gives
  // FieldSize 10 and NumDecimalPlaces 2.
  if (type_parser.Scale() >= 0) item.NumDecimalPlaces = type_parser.Scale();
  item.Required = type_parser.NotNull();
  return true;
}

void TQvoSchemaManipulationParser::ParseIndexColumns() {
  ParseNameList(*this, [this](const TParserToken& token) {
    index_columns_.push_back({token.Text, token});
  });
}

std::string TQvoSchemaManipulationParser::IndexFieldsText() const {
  std::string text;
  for (const TSchemaIndexColumn& column : index_columns_) {
    if (!text.empty()) text += ';';
    text += column.Name;
  }
  return text;
}

int TQvoSchemaManipulationParser::FindIndex(const TIndexDefs& defs) const {
  for (int i = defs.Count() - 1; i >= 0; --i) {
    const TIndexDef& def = defs[i];
    // An empty name matches only an unnamed definition that also carries ixPrimary; an unnamed
    // unique index is passed over. Other names are compared without regard to case, so BYNAME
    // finds ByName.
    if (index_name_.empty()) {
      if (def.Name().empty() && def.HasOption(ixPrimary)) return i;
    } else if (SameText(def.Name(), index_name_)) {
      return i;
    }
  }
  return -1;
}

bool TQvoSchemaManipulationParser::ValidateTableChanges(const TInternalFields& fields,
                                                        const TIndexDefs* index_defs) {
  auto has_field = [&fields](const std::string& name) { return fields.FindField(name) != nullptr; };
  switch (kind_) {
    case sskCreateTable:
    case sskAlterTable: {
      // A name the statement gives to two columns (ADD q, ADD q; two columns q of a new
      // table) would leave the table with two fields of that name: the second is refused as
      // if the table had it already.
      TColumnNames given;
      for (const TSchemaFieldItem& item : added_) {
        // For CREATE TABLE just the statement's own names count, so CREATE TABLE T (Name INT)
        // passes even when fields holds a Name. ALTER TABLE looks at the table as it stands before
        // the statement: DROP A, ADD A INT is refused although A is going away.
        if ((kind_ == sskAlterTable && has_field(item.FieldName)) || given.Taken(item.FieldName))
          SetError(TokenOrNull(item.Token), "Field already exists : " + item.FieldName);
        given.Add(item.FieldName);
      }
      if (HasError() || kind_ == sskCreateTable) break;
      for (const TSchemaFieldItem& item : dropped_)
        if (!has_field(item.FieldName))
          SetError(TokenOrNull(item.Token), "Field not found : " + item.FieldName);
      if (HasError()) break;
      // The added names are still in given, so ADD B INT, ALTER A TO B is refused. Each rename
      // puts its new name there too, which catches two renames to the same name.
      for (const TSchemaFieldItem& item : altered_) {
        if (item.FieldGeneratorID == 4) {
          if (has_field(item.FieldName) || given.Taken(item.FieldName))
            SetError(TokenOrNull(item.Token), "Field already exists : " + item.FieldName);
          else if (!has_field(item.AuxText))
            SetError(TokenOrNull(item.Token), "Field not found : " + item.FieldName);
          given.Add(item.FieldName);
        } else if (!has_field(item.FieldName)) {
          SetError(TokenOrNull(item.Token), "Field not found : " + item.FieldName);
        }
      }
      break;
    }
    case sskCreateIndex:
      Assert(index_defs != nullptr, "IndexDefs = nil in ValidateTableChanges",
             "TQvoSchemaManipulationParser");
      if (index_columns_.empty()) {
        SetError(nullptr, "No index columns specified");
        break;
      }
      for (const TSchemaIndexColumn& column : index_columns_)
        if (!has_field(column.Name))
          SetError(TokenOrNull(column.Token), "Field not found : " + column.Name);
      if (!HasError() && FindIndex(*index_defs) >= 0) SetError(nullptr, "Index already exists");
      break;
    case sskDropIndex:
      Assert(index_defs != nullptr, "IndexDefs = nil in ValidateTableChanges",
             "TQvoSchemaManipulationParser");
      if (FindIndex(*index_defs) < 0) SetError(nullptr, "Index not found");
      break;
    // DROP TABLE and a statement without a kind add no check, but an error recorded while parsing
    // still makes the result false.
    default:
      break;
  }
  return !HasError();
}

void TQvoSchemaManipulationParser::ApplyFieldChanges(TRestructureFieldDefs& defs) const {
  // CREATE TABLE fills added_ too, so the kind has to be checked before the lists are used.
  if (kind_ != sskAlterTable) return;
  for (const TSchemaFieldItem& item : dropped_) {
    // Looked up afresh for each column, because a Delete shifts the positions behind it.
    const int index = PositionOf(defs, item.FieldName);
    if (index >= 0) defs.Delete(index);
  }
  for (const TSchemaFieldItem& item : added_) {
    TRestructureFieldDef* def = defs.AddFieldDef(item.FieldName, item.DataType, item.FieldSize);
    def->SetPrecision(item.NumDecimalPlaces);
    def->SetRequired(item.Required);
  }
  for (const TSchemaFieldItem& item : altered_) {
    const bool rename = item.FieldGeneratorID == 4;
    // A rename is found under its old name, a type change under its only one, for which SetName
    // below changes nothing.
    TRestructureFieldDef* def = defs.Find(rename ? item.AuxText : item.FieldName);
    if (def == nullptr) continue;
    def->SetName(item.FieldName);
    if (rename) {
      def->SetSourceName(item.AuxText);
    } else {
      // All four are overwritten whatever the column had before: a type change written without NOT
      // NULL leaves the column not required, and one without a scale sets the precision to 0.
      def->SetDataType(item.DataType);
      def->SetSize(item.FieldSize);
      def->SetPrecision(item.NumDecimalPlaces);
      def->SetRequired(item.Required);
    }
  }
}

void TQvoSchemaManipulationParser::ApplyIndexChanges(TRestructureIndexDefs& defs) const {
  switch (kind_) {
    case sskDropIndex: {
      const int index = PositionOf(defs, index_name_);
      if (index >= 0) defs.Delete(index);
      break;
    }
    case sskCreateIndex:
      defs.AddIndexDef(index_name_, IndexFieldsText(), index_options_);
      break;
    case sskAlterTable:
      // A type change keeps the column's name and needs nothing here. Renaming A to B turns the
      // index field list ID;A into ID;B; without that the index would still name the old column.
      for (const TSchemaFieldItem& item : altered_)
        if (item.FieldGeneratorID == 4) defs.RenameField(item.AuxText, item.FieldName);
      break;
    default:
      break;
  }
}
