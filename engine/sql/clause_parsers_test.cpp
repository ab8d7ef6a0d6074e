/*
 * Checks the ORDER BY, GROUP BY and data type parsers on short SQL texts, mostly through tables of
 * cases. Each text is first split by ParseStatement; the parser under test then reads either one
 * clause's section or the whole stack 0, and the test compares the parsed values, the error text
 * and often the token where reading stopped. That last token matters because parsers take turns on
 * one stack, so stopping one token early or late would mislead the next parser. Bad text is
 * expected to give a false result and a recorded message, not an exception.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/data_type_parser.h"
#include "engine/sql/group_by_parser.h"
#include "engine/sql/order_by_parser.h"
#include "engine/sql/parse_test_util.h"
#include "engine/sql/pre_parser.h"

// Lets googletest print readable items when a comparison fails. It stands outside the unnamed
// namespace because argument-dependent lookup searches the namespace of TOrderByItem, which is the
// global one.
std::ostream& operator<<(std::ostream& out, const TOrderByItem& item) {
  return out << "{" << item.Name << " #" << item.ColumnNumber << (item.Descending ? " desc}" : "}");
}

namespace {

struct OrderByCase {
  const char* sql;
  std::vector<TOrderByItem> items;
};

TEST(OrderByParserTest, ItemsOfTypicalLists) {
  // Items are written as descending flag, column number, name. A whole number fills ColumnNumber
  // and leaves the name empty, as "2 DESC" gives {true, 2, ""}; otherwise the number is 0 and the
  // name holds the text without brackets or quotes, or a whole call such as UPPER(Name).
  const std::vector<OrderByCase> cases = {
      {"SELECT * FROM t ORDER BY CompleteDate desc, Priority, Description",
       {{true, 0, "CompleteDate"}, {false, 0, "Priority"}, {false, 0, "Description"}}},
      {"SELECT * FROM t ORDER BY 2 DESC, 1", {{true, 2, ""}, {false, 1, ""}}},
      {"SELECT * FROM m, d ORDER BY d.EventDate ASC", {{false, 0, "d.EventDate"}}},
      {"SELECT * FROM t ORDER BY [Start Time] descending", {{true, 0, "Start Time"}}},
      {"SELECT * FROM t ORDER BY 'x'", {{false, 0, "x"}}},
      {"SELECT * FROM t ORDER BY UPPER(Name) DESC;", {{true, 0, "UPPER(Name)"}}},
      {"SELECT * FROM t", {}},
  };
  for (const OrderByCase& c : cases) {
    auto pre = ParseStatement(c.sql);
    TQvoOrderByParser parser;
    // The leftover item must vanish in every case, even for the statement without ORDER BY, so
    // ParseItems has to replace the list and not append to it.
    TOrderByItems items = {{true, 9, "stale"}};
    EXPECT_TRUE(parser.ParseItems(items, pre->GetSection(stOrderBy, nullptr))) << c.sql;
    EXPECT_EQ(items, c.items) << c.sql;
  }
  TQvoOrderByParser parser;
  TOrderByItems items = {{true, 9, "stale"}};
  // A null stack counts as an absent clause: success and an empty list.
  EXPECT_TRUE(parser.ParseItems(items, nullptr));
  EXPECT_TRUE(items.empty());
}

TEST(OrderByParserTest, FractionalColumnNumberIsReportedNotRaised) {
  auto pre = ParseStatement("SELECT * FROM t ORDER BY 1.5");
  TQvoOrderByParser parser;
  TOrderByItems items;
  EXPECT_FALSE(parser.ParseItems(items, pre->GetSection(stOrderBy, nullptr)));
  // Columns count from 0 here: exactly 25 characters stand before 1.5.
  EXPECT_EQ(parser.GetErrorText(),
            "'1.5' is not a valid integer value Line 1, Character 25. Token '1.5'");
}

TEST(OrderByParserTest, InANestedSelectTheClosingParenthesisEndsTheList) {
  // Only an unmatched ")" ends the list. The one closing UPPER(Name) belongs to the column text,
  // and the DESC after it is still read.
  const std::vector<OrderByCase> cases = {
      {"SELECT x FROM t ORDER BY a DESC, b) AND y = 1", {{true, 0, "a"}, {false, 0, "b"}}},
      {"SELECT x FROM t ORDER BY 2) ORDER BY 1", {{false, 2, ""}}},
      {"SELECT x FROM t ORDER BY d.EventDate) ORDER BY 1", {{false, 0, "d.EventDate"}}},
      {"SELECT x FROM t ORDER BY UPPER(Name) DESC) ORDER BY 1", {{true, 0, "UPPER(Name)"}}},
  };
  for (const OrderByCase& c : cases) {
    auto pre = ParseStatement(c.sql);
    TQvoOrderByParser parser;
    parser.SetParenTerminates(true);
    TOrderByItems items;
    EXPECT_TRUE(parser.ParseItems(items, pre->GetSection(stOrderBy, nullptr))) << c.sql;
    EXPECT_EQ(items, c.items) << c.sql;
    // The parenthesis stays current instead of being skipped, so an enclosing parser can take it
    // over and close its own sub-query.
    EXPECT_EQ(parser.CurrentKind(), stRParen) << c.sql;
  }
  // Without the flag the parenthesis is part of the column text, as at the statement's end.
  auto pre = ParseStatement("SELECT x FROM t ORDER BY a) b");
  TQvoOrderByParser plain;
  TOrderByItems items;
  EXPECT_TRUE(plain.ParseItems(items, pre->GetSection(stOrderBy, nullptr)));
  EXPECT_EQ(items, (TOrderByItems{{false, 0, "a) b"}}));
}

struct GroupByCase {
  const char* sql;
  bool ok;
  std::vector<std::pair<std::string, std::string>> items;  // table, name
  const char* error;
};

TEST(GroupByParserTest, FieldsOnlyAndTheTwoMessages) {
  // Unlike ORDER BY, the clause takes neither column numbers nor function calls: "1" and COUNT(b)
  // are both invalid descriptors, while an empty place between two commas has the other message.
  const std::vector<GroupByCase> cases = {
      {"SELECT a FROM t GROUP BY a, t.b HAVING x", true, {{"", "a"}, {"t", "b"}}, ""},
      {"SELECT a FROM t GROUP BY [My Field] ORDER BY a", true, {{"", "My Field"}}, ""},
      {"SELECT a FROM t GROUP BY a,,b",
       false,
       {{"", "a"}},
       "missing column name descriptor Line 1, Character 28. Token ','"},
      {"SELECT a FROM t GROUP BY 1",
       false,
       {},
       "invalid column name descriptor Line 1, Character 25. Token '1'"},
      {"SELECT a FROM t GROUP BY a, COUNT(b)",
       false,
       {{"", "a"}},
       "invalid column name descriptor Line 1, Character 28. Token 'COUNT'"},
      {"SELECT a FROM t", true, {}, ""},
  };
  for (const GroupByCase& c : cases) {
    auto pre = ParseStatement(c.sql);
    TQvoGroupByParser parser;
    // Starts with one default item, so the cases expecting an empty list also show that old
    // content is dropped.
    TGroupByItems items(1);
    EXPECT_EQ(parser.ParseItems(items, pre->GetSection(stGroupBy, nullptr)), c.ok) << c.sql;
    std::vector<std::pair<std::string, std::string>> got;
    for (const TGroupByItem& item : items) {
      got.emplace_back(item.Table, item.Name);
      // Parsing only splits the text into table and name; no column is looked up yet, so the index
      // keeps its -1.
      EXPECT_EQ(item.ColumnIndex, -1);
    }
    // Compared for failing cases too: items read before the error stay in the list, so "a,,b"
    // still yields a.
    EXPECT_EQ(got, c.items) << c.sql;
    EXPECT_EQ(parser.GetErrorText(), c.error) << c.sql;
  }
}

TEST(GroupByParserTest, ParseFillsTheParsersOwnListUntilReset) {
  auto pre = ParseStatement("SELECT a FROM t GROUP BY d.a, b");
  TQvoGroupByParser parser;
  EXPECT_TRUE(parser.Parse(0x01, pre->GetSection(stGroupBy, nullptr)));
  ASSERT_EQ(parser.Items().size(), 2u);
  // The initializer has the name first and the table second, the reverse of the pairs in
  // GroupByCase.
  EXPECT_EQ(parser.Items()[0], (TGroupByItem{"a", "d", -1}));
  parser.Reset();
  EXPECT_TRUE(parser.Items().empty());
  EXPECT_EQ(parser.CurrentToken(), nullptr);
}

struct TypeCase {
  const char* text;  // the type as written after CAST(x AS
  bool allow_not_null;
  TFieldType type;
  int size;
  int scale;
  bool not_null;
  const char* error;  // message without the position suffix, "" when none
  const char* next;   // text of the token the parser stops at
};

TEST(DataTypeParserTest, TypesSizesScalesAndMessages) {
  // CHAR and VARCHAR without a length get size 1, and a bad length such as 1.5 or -1 leaves size
  // -1. For BLOB the second number picks the field type: 1 gives ftMemo, 3 ftFmtMemo, 5 ftGraphic,
  // while 2 or none stays ftBlob. A refused type word leaves scale at -1 and remains the current
  // token.
  const std::vector<TypeCase> cases = {
      {"VARCHAR", false, ftString, 1, 0, false, "", ""},
      {"VARCHAR(40)", false, ftString, 40, 0, false, "", ""},
      {"char (10) x", false, ftString, 10, 0, false, "", "x"},
      {"DECIMAL(10,2)", false, ftFloat, 10, 2, false, "", ""},
      {"NUMERIC 8", false, ftFloat, 8, 0, false, "", ""},
      {"INTEGER", false, ftInteger, 0, 0, false, "", ""},
      // No length for INTEGER: the parser stops at "(" and its caller judges it.
      {"INT(4)", false, ftInteger, 0, 0, false, "", "("},
      {"SMALLINT", false, ftSmallint, 0, 0, false, "", ""},
      {"DATE", false, ftDate, 0, 0, false, "", ""},
      {"TIME(3)", false, ftTime, 3, 0, false, "", ""},
      {"TIMESTAMP", false, ftDateTime, 0, 0, false, "", ""},
      {"DATETIME", false, ftDateTime, 0, 0, false, "", ""},
      {"BOOLEAN", false, ftBoolean, 0, 0, false, "", ""},
      {"MONEY", false, ftCurrency, 0, 0, false, "", ""},
      {"BLOB", false, ftBlob, 0, 0, false, "", ""},
      {"BLOB(0,1)", false, ftMemo, 0, 1, false, "", ""},
      {"BLOB(0,3)", false, ftFmtMemo, 0, 3, false, "", ""},
      {"BLOB(0,5)", false, ftGraphic, 0, 5, false, "", ""},
      {"BLOB(0,2)", false, ftBlob, 0, 2, false, "", ""},
      {"VARCHAR(20) NOT NULL", true, ftString, 20, 0, true, "", ""},
      {"INTEGER NOT 5", true, ftInteger, 0, 0, false, "Invalid token", "5"},
      {"CHAR(", false, ftString, 1, 0, false, "Data type length/precision not specified", ""},
      {"CHAR()", false, ftString, 1, 0, false, "Data type length/precision not specified", ")"},
      {"CHAR(1.5)", false, ftString, -1, 0, false, "Data type length/precision not specified", ")"},
      {"CHAR(-1)", false, ftString, -1, 0, false, "Data type length/precision not specified", ")"},
      {"DECIMAL(10,x)", false, ftFloat, 10, 0, false, "Data type scale invalid", "x"},
      {"DECIMAL(10,2.5)", false, ftFloat, 10, 0, false, "Data type scale invalid", "2.5"},
      {"VARCHAR(10", false, ftString, 10, 0, false, "Missing Right Parenthesis", ""},
      {"REAL", false, ftUnknown, 0, -1, false, "Unknown Datatype", "REAL"},
      {"DEC(10,2)", false, ftUnknown, 0, -1, false, "Unknown Datatype", "DEC"},
      {"DOUBLE PRECISION", false, ftUnknown, 0, -1, false, "Unknown Datatype", "DOUBLE"},
      {"AUTOINC", false, ftAutoInc, 0, -1, false, "Data type is invalid", "AUTOINC"},
  };
  for (const TypeCase& c : cases) {
    // The data type parser reads a stack that holds only the type (and what follows it).
    auto pre = ParseStatement(c.text);
    TQvoDataTypeParser parser;
    // ParseType takes no stack, so Parse has to attach one and fetch the first token beforehand.
    parser.Parse(0x01, pre->Stack(0));
    parser.SetAllowNotNull(c.allow_not_null);
    const bool ok = parser.ParseType();
    const std::string error = parser.HasError() ? parser.GetErrorText() : "";
    EXPECT_EQ(ok, std::string(c.error).empty()) << c.text << ": " << error;
    // A prefix test, since the position text follows the message. An empty expected message
    // matches anything, so for the good cases the check on ok above is the one that counts.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << ": " << error;
    EXPECT_EQ(parser.DataType(), c.type) << c.text;
    EXPECT_EQ(parser.Size(), c.size) << c.text;
    EXPECT_EQ(parser.Scale(), c.scale) << c.text;
    EXPECT_EQ(parser.NotNull(), c.not_null) << c.text;
    // After a complete type the parser stands on the token behind it, such as x after "char (10)";
    // the end token has empty text.
    EXPECT_EQ(parser.CurrentText(), c.next) << c.text;
  }
}

TEST(DataTypeParserTest, MessagesCarryThePositionOfTheOffendingToken) {
  auto pre = ParseStatement("SELECT CAST(x AS CHAR(");
  TParserStack* stack = pre->Stack(0);
  // The caller reads up to the type word and hands it over.
  TBaseParser caller;
  caller.Parse(0x01, stack);
  while (caller.CurrentKind() != ustChar) caller.NextToken();
  TQvoDataTypeParser types;
  // Must come before Parse, which pops a token only when none is current. Without it the type
  // parser would start at "(" and never see CHAR.
  types.TakeToken(caller);
  types.Parse(0x01, stack);
  EXPECT_FALSE(types.ParseType());
  EXPECT_EQ(types.GetErrorText(),
            "Data type length/precision not specified Line 1, Character 23. Token ''");
  // The caller still points at CHAR until it takes the token back; from then on it continues where
  // the type parser stopped.
  caller.TakeToken(types);
  EXPECT_EQ(caller.CurrentKind(), stEnd);
}

TEST(DataTypeParserTest, InvalidKindsAreReplaceableAfterParse) {
  auto pre = ParseStatement("AUTOINC DATE");
  TQvoDataTypeParser parser;
  parser.Parse(0x01, pre->Stack(0));
  // Replaces the refused kinds instead of adding to them: AUTOINC, refused by default in the table
  // above, now passes and DATE fails.
  parser.SetInvalidTypes({ustDate});
  EXPECT_TRUE(parser.ParseType());
  EXPECT_EQ(parser.DataType(), ftAutoInc);
  // The second call continues on the same stack, as the first one left DATE as the current token.
  EXPECT_FALSE(parser.ParseType());
  EXPECT_EQ(parser.GetErrorText(), "Data type is invalid Line 1, Character 8. Token 'DATE'");
}

TEST(DataTypeParserTest, LengthAndScaleKinds) {
  for (int t = ftUnknown; t <= ftFmtMemo; ++t) {
    const TFieldType type = static_cast<TFieldType>(t);
    // The >= tests rest on the enum's order: each kind from ftBlob up to ftFmtMemo must have both
    // length and scale. ftTime has a length but no scale.
    const bool length = type == ftString || type == ftFloat || type == ftTime || type >= ftBlob;
    const bool scale = type == ftFloat || type >= ftBlob;
    EXPECT_EQ(TQvoDataTypeParser::HasLength(type), length) << t;
    EXPECT_EQ(TQvoDataTypeParser::HasScale(type), scale) << t;
  }
}

}  // namespace
