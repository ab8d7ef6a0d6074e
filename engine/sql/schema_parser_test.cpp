#include "engine/sql/schema_parser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/field_list_access.h"
#include "engine/sql/parse_test_util.h"
#include "platform/core/exception.h"
#include "platform/core/string_list.h"

namespace {

struct Parsed {
  std::unique_ptr<TQvoPreParser> pre;
  std::unique_ptr<TQvoSchemaManipulationParser> parser;
  bool ok = false;
};

Parsed ParseSchema(const std::string& sql) {
  Parsed result;
  result.pre = ParseStatement(sql);
  result.parser = std::make_unique<TQvoSchemaManipulationParser>();
  result.ok = result.parser->Parse(0, result.pre->Stack(0));
  return result;
}

// A field list holding the names (types do not matter to the checks).
struct FieldsNamed {
  TInternalFields fields;
  explicit FieldsNamed(const std::vector<std::string>& names) {
    for (const std::string& name : names) AddFieldTo(fields).FieldName = name;
  }
  operator const TInternalFields&() const { return fields; }
};

TEST(SchemaParserTest, CreateTableWithPrimaryKey) {
  Parsed p = ParseSchema(
      "CREATE TABLE T (ID AUTOINC, Name VARCHAR(40) NOT NULL, Amount MONEY, "
      "Price DECIMAL(10,2), PRIMARY KEY (ID))");
  ASSERT_TRUE(p.ok) << p.parser->GetErrorText();
  const TQvoSchemaManipulationParser& s = *p.parser;
  EXPECT_EQ(s.Kind(), sskCreateTable);
  EXPECT_EQ(s.TableName(), "T");
  ASSERT_EQ(s.AddedFields().size(), 4u);
  EXPECT_EQ(s.AddedFields()[0].DataType, ftAutoInc);
  EXPECT_EQ(s.AddedFields()[1].FieldName, "Name");
  EXPECT_EQ(s.AddedFields()[1].DataType, ftString);
  EXPECT_EQ(s.AddedFields()[1].FieldSize, 40);
  EXPECT_TRUE(s.AddedFields()[1].Required);
  EXPECT_FALSE(s.AddedFields()[2].Required);
  EXPECT_EQ(s.AddedFields()[2].DataType, ftCurrency);
  EXPECT_EQ(s.AddedFields()[3].FieldSize, 10);
  EXPECT_EQ(s.AddedFields()[3].NumDecimalPlaces, 2);
  EXPECT_EQ(s.IndexOptions(), ixPrimary);
  EXPECT_EQ(s.IndexFieldsText(), "ID");
  EXPECT_FALSE(s.Temporary());
}

TEST(SchemaParserTest, IndexStatements) {
  Parsed unique = ParseSchema("CREATE UNIQUE DESC INDEX ByName ON T (Name, City)");
  ASSERT_TRUE(unique.ok) << unique.parser->GetErrorText();
  EXPECT_EQ(unique.parser->Kind(), sskCreateIndex);
  EXPECT_EQ(unique.parser->IndexName(), "ByName");
  EXPECT_EQ(unique.parser->TableName(), "T");
  EXPECT_EQ(unique.parser->IndexOptions(), ixUnique | ixDescending);
  EXPECT_EQ(unique.parser->IndexFieldsText(), "Name;City");

  Parsed temp = ParseSchema("CREATE INDEX ByName ON TEMPORARY T ()");
  ASSERT_TRUE(temp.ok) << temp.parser->GetErrorText();
  EXPECT_TRUE(temp.parser->Temporary());
  EXPECT_TRUE(temp.parser->IndexColumns().empty());

  Parsed primary = ParseSchema("DROP INDEX T primary");
  ASSERT_TRUE(primary.ok);
  EXPECT_EQ(primary.parser->Kind(), sskDropIndex);
  EXPECT_EQ(primary.parser->IndexName(), "");
  EXPECT_EQ(primary.parser->IndexOptions(), ixPrimary);

  Parsed drop = ParseSchema("DROP TABLE TEMPORARY Scratch;");
  ASSERT_TRUE(drop.ok);
  EXPECT_EQ(drop.parser->Kind(), sskDropTable);
  EXPECT_EQ(drop.parser->TableName(), "Scratch");
  EXPECT_TRUE(drop.parser->Temporary());
}

TEST(SchemaParserTest, AlterTableActions) {
  Parsed p = ParseSchema(
      "ALTER TABLE T ADD Notes BLOB(0,1), DROP Old, ALTER COLUMN A TO B, ALTER C TYPE INTEGER "
      "NOT NULL");
  ASSERT_TRUE(p.ok) << p.parser->GetErrorText();
  const TQvoSchemaManipulationParser& s = *p.parser;
  EXPECT_EQ(s.Kind(), sskAlterTable);
  ASSERT_EQ(s.AddedFields().size(), 1u);
  EXPECT_EQ(s.AddedFields()[0].DataType, ftMemo);
  ASSERT_EQ(s.DroppedFields().size(), 1u);
  EXPECT_EQ(s.DroppedFields()[0].FieldName, "Old");
  ASSERT_EQ(s.AlteredFields().size(), 2u);
  EXPECT_EQ(s.AlteredFields()[0].FieldGeneratorID, 4);
  EXPECT_EQ(s.AlteredFields()[0].FieldName, "B");
  EXPECT_EQ(s.AlteredFields()[0].AuxText, "A");
  EXPECT_EQ(s.AlteredFields()[1].FieldGeneratorID, 5);
  EXPECT_EQ(s.AlteredFields()[1].FieldName, "C");
  EXPECT_EQ(s.AlteredFields()[1].DataType, ftInteger);
  EXPECT_TRUE(s.AlteredFields()[1].Required);
}

struct ErrorCase {
  const char* sql;
  const char* error;  // GetErrorText
};

TEST(SchemaParserTest, SyntaxErrorsNameTheirToken) {
  const std::vector<ErrorCase> cases = {
      {"CREATE TABLE T (A INT) X",
       "Update statement incorrectly terminated Line 1, Character 23. Token 'X'"},
      {"CREATE TABLE T A INT)", "Missing Left Parenthesis Line 1, Character 15. Token 'A'"},
      {"CREATE TABLE T (, A INT)",
       "Column specification is missing Line 1, Character 17. Token ','"},
      {"CREATE TABLE T (A INT", "Missing Right Parenthesis Line 1, Character 22. Token ''"},
      {"CREATE TABLE T (A WHATEVER)", "Unknown Datatype Line 1, Character 18. Token 'WHATEVER'"},
      {"CREATE TABLE T (A CHAR()", 
       "Data type length/precision not specified Line 1, Character 24. Token ')'"},
      {"CREATE VIEW V", "Create statment is invalid Line 1, Character 7. Token 'VIEW'"},
      {"CREATE INDEX X T (A)", "Missing ON token Line 1, Character 15. Token 'T'"},
      {"CREATE INDEX", "Invalid token Line 1, Character 13. Token ''"},
      {"CREATE INDEX X ON T (A,, B)",
       "Column specification is missing Line 1, Character 24. Token ','"},
      {"ALTER T ADD A INT", "Alter table statment is invalid Line 1, Character 6. Token 'T'"},
      {"ALTER TABLE T ADD A INT,, DROP B",
       "Column specification is missing Line 1, Character 25. Token ','"},
      {"ALTER TABLE T RENAME A", "Invalid token Line 1, Character 14. Token 'RENAME'"},
      {"ALTER TABLE T ALTER A AS B", "Invalid token Line 1, Character 22. Token 'AS'"},
      {"DROP VIEW V", "Drop statment is invalid Line 1, Character 5. Token 'VIEW'"},
  };
  for (const ErrorCase& c : cases) {
    Parsed p = ParseSchema(c.sql);
    EXPECT_FALSE(p.ok) << c.sql;
    EXPECT_EQ(p.parser->GetErrorText(), c.error) << c.sql;
  }
}

TEST(SchemaParserTest, ValidationAgainstTheTable) {
  const FieldsNamed fields({"ID", "Name", "A", "C"});
  TIndexDefs indexes;
  indexes.Add("", "ID", ixPrimary);
  indexes.Add("ByName", "Name");

  const std::vector<ErrorCase> cases = {
      {"ALTER TABLE T ADD Name CHAR(10)",
       "Field already exists : Name Line 1, Character 18. Token 'Name'"},
      {"ALTER TABLE T ADD Notes CHAR(10), DROP Missing",
       "Field not found : Missing Line 1, Character 39. Token 'Missing'"},
      {"ALTER TABLE T ALTER A TO Name",
       "Field already exists : Name Line 1, Character 25. Token 'Name'"},
      // The message names the new name even though the old one is missing.
      {"ALTER TABLE T ALTER X TO Y", "Field not found : Y Line 1, Character 25. Token 'Y'"},
      {"ALTER TABLE T ALTER X TYPE INT", "Field not found : X Line 1, Character 20. Token 'X'"},
      {"CREATE INDEX ByCity ON T ()", "No index columns specified"},
      {"CREATE INDEX ByCity ON T (Name, City)",
       "Field not found : City Line 1, Character 32. Token 'City'"},
      {"CREATE INDEX byname ON T (Name)", "Index already exists"},
      {"DROP INDEX T Missing", "Index not found"},
      {"ALTER TABLE T ADD Notes MEMO", nullptr},
      {"ALTER TABLE T ADD B INT, DROP A, ALTER C TO D", ""},
      {"CREATE INDEX ByA ON T (A)", ""},
      {"DROP INDEX T PRIMARY", ""},
      {"DROP INDEX T BYNAME", ""},
      {"CREATE TABLE T (Name INT)", ""},
  };
  for (const ErrorCase& c : cases) {
    Parsed p = ParseSchema(c.sql);
    if (c.error == nullptr) {  // a syntax error; not validated
      EXPECT_FALSE(p.ok) << c.sql;
      continue;
    }
    ASSERT_TRUE(p.ok) << c.sql << ": " << p.parser->GetErrorText();
    EXPECT_EQ(p.parser->ValidateTableChanges(fields, &indexes), *c.error == '\0') << c.sql;
    EXPECT_EQ(p.parser->GetErrorText(), c.error) << c.sql;
  }
}

TEST(SchemaParserTest, IndexValidationNeedsIndexDefinitions) {
  Parsed p = ParseSchema("DROP INDEX T X");
  ASSERT_TRUE(p.ok);
  EXPECT_THROW(p.parser->ValidateTableChanges(FieldsNamed({"A"}), nullptr), EAssertionFailed);
}

TEST(SchemaParserTest, UnnamedIndexIsPrimaryOnlyWithTheOption) {
  Parsed p = ParseSchema("DROP INDEX T PRIMARY");
  ASSERT_TRUE(p.ok);
  TIndexDefs indexes;
  indexes.Add("", "ID", ixUnique);
  EXPECT_FALSE(p.parser->ValidateTableChanges(FieldsNamed({"ID"}), &indexes));
  EXPECT_EQ(p.parser->GetErrorText(), "Index not found");
}

// Restructure definitions as plain lists, standing in for the storage side's.
struct FakeFieldDef {
  std::string name, source;
  TFieldType type;
  int size, precision;
  bool required;
};

class FakeFieldDefs : public TSchemaFieldDefsTarget {
 public:
  std::vector<FakeFieldDef> defs;
  int Find(const std::string& name) const override {
    for (size_t i = 0; i < defs.size(); ++i)
      if (defs[i].name == name) return static_cast<int>(i);
    return -1;
  }
  void Delete(int index) override { defs.erase(defs.begin() + index); }
  void Add(const std::string& name, TFieldType type, int size, int precision,
           bool required) override {
    defs.push_back({name, "", type, size, precision, required});
  }
  void SetName(int index, const std::string& name) override { defs[index].name = name; }
  void SetSourceName(int index, const std::string& source) override { defs[index].source = source; }
  void SetType(int index, TFieldType type, int size, int precision, bool required) override {
    defs[index].type = type;
    defs[index].size = size;
    defs[index].precision = precision;
    defs[index].required = required;
  }
};

class FakeIndexDefs : public TSchemaIndexDefsTarget {
 public:
  TIndexDefs defs;
  int Find(const std::string& name) const override { return defs.IndexOf(name); }
  void Delete(int index) override { defs.Delete(index); }
  void AddIndexDef(const std::string& name, const std::string& fields,
                   TIndexOptions options) override {
    defs.Add(name, fields, options);
  }
  void RenameField(const std::string& old_name, const std::string& new_name) override {
    for (int i = 0; i < defs.Count(); ++i) {
      std::string fields = defs[i].Fields();
      for (size_t at = fields.find(old_name); at != std::string::npos;
           at = fields.find(old_name, at + new_name.size()))
        fields.replace(at, old_name.size(), new_name);
      defs[i].SetFields(fields);
    }
  }
};

TEST(SchemaParserTest, AlterTableChangesTheRestructureDefinitions) {
  Parsed p = ParseSchema("ALTER TABLE T DROP Old, ADD Notes CHAR(30) NOT NULL, ALTER A TO B, "
                         "ALTER C TYPE DECIMAL(8,3), ALTER Gone TYPE INT");
  ASSERT_TRUE(p.ok) << p.parser->GetErrorText();
  FakeFieldDefs fields;
  for (const char* name : {"ID", "Old", "A", "C"})
    fields.defs.push_back({name, name, ftInteger, 0, 0, false});
  p.parser->ApplyFieldChanges(fields);
  ASSERT_EQ(fields.defs.size(), 4u);
  EXPECT_EQ(fields.defs[0].name, "ID");
  EXPECT_EQ(fields.defs[1].name, "B");
  EXPECT_EQ(fields.defs[1].source, "A");
  EXPECT_EQ(fields.defs[2].name, "C");
  EXPECT_EQ(fields.defs[2].type, ftFloat);
  EXPECT_EQ(fields.defs[2].size, 8);
  EXPECT_EQ(fields.defs[2].precision, 3);
  EXPECT_EQ(fields.defs[3].name, "Notes");
  EXPECT_EQ(fields.defs[3].source, "");
  EXPECT_EQ(fields.defs[3].size, 30);
  EXPECT_TRUE(fields.defs[3].required);

  FakeIndexDefs indexes;
  indexes.defs.Add("ByA", "ID;A");
  p.parser->ApplyIndexChanges(indexes);
  EXPECT_EQ(indexes.defs[0].Fields(), "ID;B");
}

TEST(SchemaParserTest, IndexStatementsChangeTheIndexDefinitions) {
  FakeIndexDefs indexes;
  indexes.defs.Add("", "ID", ixPrimary);
  Parsed create = ParseSchema("CREATE UNIQUE INDEX ByName ON T (Last, First)");
  ASSERT_TRUE(create.ok);
  create.parser->ApplyIndexChanges(indexes);
  ASSERT_EQ(indexes.defs.Count(), 2);
  EXPECT_EQ(indexes.defs[1].Name(), "ByName");
  EXPECT_EQ(indexes.defs[1].Fields(), "Last;First");
  EXPECT_EQ(indexes.defs[1].Options(), ixUnique);

  Parsed drop = ParseSchema("DROP INDEX T PRIMARY");
  ASSERT_TRUE(drop.ok);
  drop.parser->ApplyIndexChanges(indexes);
  ASSERT_EQ(indexes.defs.Count(), 1);
  EXPECT_EQ(indexes.defs[0].Name(), "ByName");
}

}  // namespace
