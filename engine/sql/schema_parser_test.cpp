/*
 * Checks the schema statement parser in three stages: what a statement leaves in the parser, how
 * ValidateTableChanges judges it against a table, and what the Apply methods do to restructure
 * definitions. Statements go as text through ParseSchema, which runs the pre-parser and then the
 * schema parser on the stack it yields; the later stages work on that same parser object with
 * field and index lists built in memory. Refusals are compared by their full error text, which
 * pins the message and, where there is one, the position and token.
 */
#include "engine/sql/schema_parser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/parse_test_util.h"
#include "platform/core/exception.h"
#include "platform/core/string_list.h"

namespace {

// The schema parser reads from the stack that pre hands out, so the two are kept together. Since
// pre is declared first, it is destroyed last.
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
    for (const std::string& name : names) fields.Add()->FieldName = name;
  }
  // Lets a FieldsNamed be written directly as the argument of ValidateTableChanges; such a
  // temporary lives until the call has returned.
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
  // ASSERT rather than EXPECT, because the indexed reads below would run past the end of a shorter
  // list.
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
  // The key is not counted as a column: it goes into the index options and index columns, while
  // AddedFields stays at four.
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

  // Parsing accepts the empty column list; ValidateTableChanges is what refuses it, with "No index
  // columns specified".
  Parsed temp = ParseSchema("CREATE INDEX ByName ON TEMPORARY T ()");
  ASSERT_TRUE(temp.ok) << temp.parser->GetErrorText();
  EXPECT_TRUE(temp.parser->Temporary());
  EXPECT_TRUE(temp.parser->IndexColumns().empty());

  // Written in lower case to show that PRIMARY is matched without regard to case. The name comes
  // back empty and the option carries the meaning.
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
  // One statement covers all four actions, with the optional word COLUMN present in the first
  // ALTER and absent in the second.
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

TEST(SchemaParserTest, SyntaxErrorsNameTheirToken) {
  // Words are reported by their start, counted from 0: VIEW in CREATE VIEW V is at 7. Commas,
  // parentheses and the end of the text come one higher: the comma in CREATE TABLE T (, A INT) has
  // index 16 and reports 17, and CREATE INDEX, 12 characters long, ends at 13 with an empty token.
  const std::vector<SqlErrorCase> cases = {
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
  for (const SqlErrorCase& c : cases) {
    Parsed p = ParseSchema(c.sql);
    EXPECT_FALSE(p.ok) << c.sql;
    EXPECT_EQ(p.parser->GetErrorText(), c.error) << c.sql;
  }
}

TEST(SchemaParserTest, ValidationAgainstTheTable) {
  const FieldsNamed fields({"ID", "Name", "A", "C"});
  TIndexDefs indexes;
  // The primary index has no name, and DROP INDEX T PRIMARY relies on that. ByName is in mixed
  // case so that byname and BYNAME below exercise the comparison.
  indexes.Add("", "ID", ixPrimary);
  indexes.Add("ByName", "Name");

  // The error has three forms: a text is the refusal expected from validation, an empty string
  // means the statement passes, and nullptr means it does not even parse, as with the type MEMO.
  const std::vector<SqlErrorCase> cases = {
      {"ALTER TABLE T ADD Name CHAR(10)",
       "Field already exists : Name Line 1, Character 18. Token 'Name'"},
      {"ALTER TABLE T ADD Notes CHAR(10), DROP Missing",
       "Field not found : Missing Line 1, Character 39. Token 'Missing'"},
      {"ALTER TABLE T ALTER A TO Name",
       "Field already exists : Name Line 1, Character 25. Token 'Name'"},
      // The message names the new name even though the old one is missing.
      {"ALTER TABLE T ALTER X TO Y", "Field not found : Y Line 1, Character 25. Token 'Y'"},
      {"ALTER TABLE T ALTER X TYPE INT", "Field not found : X Line 1, Character 20. Token 'X'"},
      // One statement giving two columns the same name would leave the table with both.
      {"ALTER TABLE T ADD B INT, ADD b CHAR(5)",
       "Field already exists : b Line 1, Character 29. Token 'b'"},
      {"ALTER TABLE T ADD B INT, ALTER A TO B",
       "Field already exists : B Line 1, Character 36. Token 'B'"},
      {"ALTER TABLE T ALTER A TO B, ALTER C TO B",
       "Field already exists : B Line 1, Character 39. Token 'B'"},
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
      {"CREATE TABLE T (Name INT, A INT, name DATE)",
       "Field already exists : name Line 1, Character 33. Token 'name'"},
  };
  for (const SqlErrorCase& c : cases) {
    Parsed p = ParseSchema(c.sql);
    // Has to come first: the checks below read through c.error, which a null pointer does not
    // allow.
    if (c.error == nullptr) {  // a syntax error; not validated
      EXPECT_FALSE(p.ok) << c.sql;
      continue;
    }
    // An error left from parsing would also make ValidateTableChanges return false, so the two
    // stages are told apart here.
    ASSERT_TRUE(p.ok) << c.sql << ": " << p.parser->GetErrorText();
    EXPECT_EQ(p.parser->ValidateTableChanges(fields, &indexes), *c.error == '\0') << c.sql;
    EXPECT_EQ(p.parser->GetErrorText(), c.error) << c.sql;
  }
}

TEST(SchemaParserTest, IndexValidationNeedsIndexDefinitions) {
  Parsed p = ParseSchema("DROP INDEX T X");
  ASSERT_TRUE(p.ok);
  // Missing index definitions are the caller's mistake and not the statement's: they raise instead
  // of ending up in the error text.
  EXPECT_THROW(p.parser->ValidateTableChanges(FieldsNamed({"A"}), nullptr), EAssertionFailed);
}

TEST(SchemaParserTest, UnnamedIndexIsPrimaryOnlyWithTheOption) {
  Parsed p = ParseSchema("DROP INDEX T PRIMARY");
  ASSERT_TRUE(p.ok);
  TIndexDefs indexes;
  // Without ixPrimary the unnamed index is no match for PRIMARY, even though both names are empty.
  indexes.Add("", "ID", ixUnique);
  EXPECT_FALSE(p.parser->ValidateTableChanges(FieldsNamed({"ID"}), &indexes));
  EXPECT_EQ(p.parser->GetErrorText(), "Index not found");
}

TEST(SchemaParserTest, AlterTableChangesTheRestructureDefinitions) {
  // ALTER Gone names a column that has no definition. ValidateTableChanges would refuse it but is
  // not called here, so ApplyFieldChanges meets the name and has to skip it.
  Parsed p = ParseSchema("ALTER TABLE T DROP Old, ADD Notes CHAR(30) NOT NULL, ALTER A TO B, "
                         "ALTER C TYPE DECIMAL(8,3), ALTER Gone TYPE INT");
  ASSERT_TRUE(p.ok) << p.parser->GetErrorText();
  TRestructureFieldDefs fields;
  for (const char* name : {"ID", "Old", "A", "C"})
    fields.AddFieldDef(name, ftInteger, 0)->SetSourceName(name);
  // From ID, Old, A, C the deletion leaves ID, A, C; Notes is appended and the other changes are
  // made in place, which gives ID, B, C, Notes.
  p.parser->ApplyFieldChanges(fields);
  ASSERT_EQ(fields.Count(), 4);
  EXPECT_EQ(fields.GetItem(0)->Name(), "ID");
  EXPECT_EQ(fields.GetItem(1)->Name(), "B");
  EXPECT_EQ(fields.GetItem(1)->SourceName(), "A");
  EXPECT_EQ(fields.GetItem(2)->Name(), "C");
  // DECIMAL(8,3) becomes ftFloat, with the 8 in Size and the scale 3 in Precision.
  EXPECT_EQ(fields.GetItem(2)->DataType(), ftFloat);
  EXPECT_EQ(fields.GetItem(2)->Size(), 8);
  EXPECT_EQ(fields.GetItem(2)->Precision(), 3);
  EXPECT_EQ(fields.GetItem(3)->Name(), "Notes");
  // The added column has no source name; the others were given theirs in the loop above.
  EXPECT_EQ(fields.GetItem(3)->SourceName(), "");
  EXPECT_EQ(fields.GetItem(3)->DataType(), ftString);
  EXPECT_EQ(fields.GetItem(3)->Size(), 30);
  EXPECT_TRUE(fields.GetItem(3)->Required());

  TRestructureIndexDefs indexes;
  // A stands second in the list, so the check shows that its entry is replaced and the ID before
  // it is kept.
  indexes.AddIndexDef("ByA", "ID;A", 0);
  p.parser->ApplyIndexChanges(indexes);
  EXPECT_EQ(indexes.GetItem(0)->Fields(), "ID;B");
}

TEST(SchemaParserTest, IndexStatementsChangeTheIndexDefinitions) {
  // Both statements work on this one list, which grows from one index to two and shrinks back to
  // ByName alone.
  TRestructureIndexDefs indexes;
  indexes.AddIndexDef("", "ID", ixPrimary);
  Parsed create = ParseSchema("CREATE UNIQUE INDEX ByName ON T (Last, First)");
  ASSERT_TRUE(create.ok);
  create.parser->ApplyIndexChanges(indexes);
  ASSERT_EQ(indexes.Count(), 2);
  EXPECT_EQ(indexes.GetItem(1)->Name(), "ByName");
  EXPECT_EQ(indexes.GetItem(1)->Fields(), "Last;First");
  EXPECT_EQ(indexes.GetItem(1)->Options(), ixUnique);

  Parsed drop = ParseSchema("DROP INDEX T PRIMARY");
  ASSERT_TRUE(drop.ok);
  // PRIMARY was parsed to an empty name, which finds the first definition; once that is deleted,
  // ByName moves to position 0.
  drop.parser->ApplyIndexChanges(indexes);
  ASSERT_EQ(indexes.Count(), 1);
  EXPECT_EQ(indexes.GetItem(0)->Name(), "ByName");
}

}  // namespace
