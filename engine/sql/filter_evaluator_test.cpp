/*
 * Checks the filter evaluator against small in-memory tables with known contents. A randomized
 * property test evaluates each generated filter twice, without indexes and with a random subset of
 * them, and requires equal record lists. The fixture tests then use 60 rows whose values follow
 * from the row number, so row counts and addresses can be worked out by hand, and they also check
 * how much the indexes answered and how many records were read. Where NULL or case rules decide
 * the result, an evaluator without indexes serves as the reference.
 */
#include "engine/sql/filter_evaluator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sql/filter_test_util.h"
#include "engine/storage/db_logger.h"
#include "platform/core/format.h"
#include "platform/core/random.h"

namespace {

// n: integer, s: string(8), f: float.
const std::vector<TestField>& Fields() {
  // The order matters: AddIndex names a field by its position here and AddRow takes its values in
  // the same order, so moving an entry changes what every index and row below means.
  static const std::vector<TestField> fields = {
      {"n", ftInteger, 4}, {"s", ftString, 9}, {"f", ftFloat, 8}};
  return fields;
}

// Shorthand for a NULL field value in the row data.
const Variant N = Variant::Null();

// ---------------------------------------------------------------------------------------
// Property: the same rows with and without indexes

const char* const kTexts[] = {"a", "b", "A", "B", "ab", "aB", "Ab", "abc", "b_", "ba", "abz",
                              "c", "ac", "a*"};

// Builds random filter texts by recursive descent. Condition nests AND, OR and NOT until its depth
// runs out or it picks a comparison, and Atom writes a single comparison on one of the fields of
// Fields(). Compound parts are put in parentheses, so operator precedence never decides how a
// generated text is read.
class FilterGenerator {
 public:
  explicit FilterGenerator(RandomSource& random) : random_(random) {}

  std::string Condition(int depth) {
    // Picks 0 to 9 give a plain comparison, so at depth 0 only those can come up and the recursion
    // ends. Above that, 10 of 14 picks still stop early, and AND is twice as likely as OR.
    const uint32_t pick = random_.Below(depth > 0 ? 14 : 10);
    switch (pick) {
      case 10:
      case 11:
        return "(" + Condition(depth - 1) + " AND " + Condition(depth - 1) + ")";
      case 12:
        return "(" + Condition(depth - 1) + " OR " + Condition(depth - 1) + ")";
      case 13:
        return "NOT (" + Condition(depth - 1) + ")";
      default:
        return Atom();
    }
  }

 private:
  // Gives -1 to 10 while the rows hold n from 0 to 9, so bounds also fall below and above every
  // key. The cast comes before the subtraction because 0 - 1 in uint32_t would wrap to 4294967295.
  std::string Number() { return std::to_string(static_cast<int>(random_.Below(12)) - 1); }
  std::string Text() { return "'" + std::string(kTexts[random_.Below(std::size(kTexts))]) + "'"; }
  std::string Op() {
    static const char* const ops[] = {"=", "<>", "<", "<=", ">", ">="};
    return ops[random_.Below(6)];
  }

  // Number() and Text() draw independently, so BETWEEN can get reversed bounds and IN lists can
  // repeat a value.
  std::string Atom() {
    switch (random_.Below(15)) {
      case 14: {
        // A lower and an upper bound of one field, in either order.
        static const char* const lower[] = {">", ">="};
        static const char* const upper[] = {"<", "<="};
        // The two bounds are unrelated, so crossing pairs such as n > 7 AND n < 2, which no row
        // meets, are generated too.
        const std::string low = "n " + std::string(lower[random_.Below(2)]) + " " + Number();
        const std::string high = "n " + std::string(upper[random_.Below(2)]) + " " + Number();
        return "(" + (random_.Below(2) ? low + " AND " + high : high + " AND " + low) + ")";
      }
      case 0:
      case 1:
        return "n " + Op() + " " + Number();
      case 2:
        return "n BETWEEN " + Number() + " AND " + Number();
      case 3:
        return "n NOT BETWEEN " + Number() + " AND " + Number();
      case 4:
        return "n IN (" + Number() + ", " + Number() + ", " + Number() + ")";
      case 5:
        return "n NOT IN (" + Number() + ", " + Number() + ")";
      case 6:
      case 7:
        return "s " + Op() + " " + Text();
      case 8: {
        static const char* const patterns[] = {"'a%'", "'ab%'", "'a_'", "'%b'", "'A%'",
                                               "'b_%'", "'ab'"};
        return std::string("s ") + (random_.Below(4) == 0 ? "NOT " : "") + "LIKE " +
               patterns[random_.Below(std::size(patterns))];
      }
      case 9:
        return "s IN (" + Text() + ", " + Text() + ")";
      case 10:
        return std::string(random_.Below(2) ? "n" : "s") + " IS " +
               (random_.Below(2) ? "NOT " : "") + "NULL";
      case 11:
        // The rows hold f in steps of 0.5, so a value such as 3.5 can match exactly.
        return "f " + Op() + " " + Number() + ".5";
      case 12:
        // A fraction against an integer field: equality can never hold, yet the order comparisons
        // still split the rows, as n < 2.5 passes 0, 1 and 2.
        return "n " + Op() + " " + Number() + ".5";
      default:
        return "s = " + Text();
    }
  }

  // Not owned. The test draws its rows, options and index choices from the same source, so one
  // added draw anywhere changes all the filters that follow.
  RandomSource& random_;
};

// An index may only change how the rows are found, never which rows pass or their order.
TEST(FilterProperty, IndexesNeverChangeWhichRowsPass) {
  const uint64_t seed = 20261214;
  RandomSource random(seed);
  FilterTable table(Fields());
  table.AddIndex(0, false, false);  // 0: n ascending
  table.AddIndex(0, false, true);   // 1: n descending
  table.AddIndex(1, false, false);  // 2: s
  table.AddIndex(1, true, false);   // 3: s case-insensitive
  table.AddIndex(1, false, true);   // 4: s descending
  table.AddIndex(1, true, true);    // 5: s case-insensitive descending
  table.AddIndex(2, false, false);  // 6: f
  for (int row = 0; row < 400; ++row) {
    // About one value in eight is NULL, so NULL keys occur in every index.
    const Variant n = random.Below(8) == 0 ? N : Variant(static_cast<int>(random.Below(10)));
    const Variant s =
        random.Below(8) == 0 ? N : Variant(std::string(kTexts[random.Below(std::size(kTexts))]));
    const Variant f = random.Below(8) == 0 ? N : Variant(random.Below(20) / 2.0);
    table.AddRow({n, s, f});
  }
  FilterGenerator generator(random);
  int indexed = 0;
  for (int round = 0; round < 600; ++round) {
    const std::string text = generator.Condition(3);
    // 0 to 3, every combination of the two lowest option bits.
    const uint8_t options = static_cast<uint8_t>(random.Below(4));
    const bool sql_rules = random.Below(2) == 1;
    // Each index is offered with a chance of one half, so the optimizer meets fields with no
    // index, with one, or with several that differ in direction or case rule.
    std::vector<int> use;
    for (int i = 0; i < table.IndexCount(); ++i)
      if (random.Below(2)) use.push_back(i);
    // Attached to the assertions of the round so that a failure shows the filter text and settings
    // needed to repeat it alone.
    const std::string where = Format("seed %llu round %d: %s (options %d, %s rules)",
                                     static_cast<unsigned long long>(seed), round, text.c_str(),
                                     options, sql_rules ? "SQL" : "filter");
    auto plain = table.Evaluator(text, options, sql_rules, {});
    ASSERT_TRUE(plain->Evaluate()) << where << ": " << plain->GetErrorText();
    auto with_index = table.Evaluator(text, options, sql_rules, use);
    ASSERT_TRUE(with_index->Evaluate()) << where;
    if (with_index->Optimizer().RootState() != osNone) ++indexed;
    // The lists are compared unsorted: outside query mode both follow the master list, so the
    // order has to agree as well.
    ASSERT_EQ(Addresses(with_index->FilteredList()), Addresses(plain->FilteredList())) << where;
  }
  // The generator must really exercise the indexes.
  EXPECT_GT(indexed, 200) << "seed " << seed;
}

// ---------------------------------------------------------------------------------------
// Index answers

class IndexedTable : public ::testing::Test {
 protected:
  // Only n and s are indexed, f is not. Row i gets address i + 1, n = i % 7 with NULL in place of
  // 6, and name i % 6. As 7 and 6 share no factor, a given pair of n and name comes up once in 42
  // rows. Over 60 rows, n values 0 to 3 occur 9 times each, 4, 5 and NULL 8 times each, and each
  // name 10 times.
  IndexedTable() : table(Fields()) {
    table.AddIndex(0, false, false);
    table.AddIndex(1, false, false);
    const char* const names[] = {"Smith", "Smyth", "smith", "Jones", "Sm", "Brown"};
    for (int i = 0; i < 60; ++i)
      table.AddRow({i % 7 == 6 ? N : Variant(i % 7), Variant(std::string(names[i % 6]))});
  }

  // The filtered addresses of text with every index.
  std::vector<TRecordAddress> Run(const std::string& text, uint8_t options = 0,
                                  bool sql_rules = false) {
    evaluator = table.Evaluator(text, options, sql_rules, table.AllIndexes());
    // Cleared just before Evaluate, so the counter holds the reads of this run alone.
    table.Provider().reads = 0;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(evaluator->Evaluate()) << evaluator->GetErrorText();
    return Addresses(evaluator->FilteredList());
  }

  FilterTable table;
  // The evaluator of the last Run, kept so that tests can inspect its optimizer and lists; the
  // next Run replaces it. It is declared after table and therefore destroyed first, as it holds
  // pointers it does not own.
  std::unique_ptr<TQvoBaseFilterEvaluator> evaluator;
};

TEST_F(IndexedTable, EqualityOnAnIndexedFieldReadsNoRecord) {
  const auto rows = Run("n = 3");
  EXPECT_EQ(evaluator->Optimizer().RootState(), osFull);
  EXPECT_EQ(table.Provider().reads, 0);
  ASSERT_EQ(rows.size(), 9u);
  // Address a belongs to row a - 1, whose n is (a - 1) % 7.
  for (TRecordAddress a : rows) EXPECT_EQ((a - 1) % 7, 3u);
}

TEST_F(IndexedTable, StatesOfTypicalFilters) {
  struct Case {
    const char* text;
    uint8_t options;
    TOptimizerState state;
  };
  // An OR with the unindexed f needs every record, while an AND can still be narrowed by n. A
  // trailing * makes = a prefix comparison unless foNoPartialCompare is set, and a LIKE pattern
  // that starts with % offers no prefix to search for.
  const Case cases[] = {
      {"s = 'Smith'", 0, osFull},
      {"s = 'Smith'", foCaseInsensitive, osNone},  // no case-insensitive index on s
      {"s = 'Sm*'", 0, osPartial},
      {"s = 'Sm*'", foNoPartialCompare, osFull},
      {"s LIKE 'Sm%'", 0, osPartial},
      {"s LIKE '%th'", 0, osNone},
      {"n <> 3", 0, osFull},
      {"n BETWEEN 2 AND 4", 0, osFull},
      {"n = 1 OR f = 2", 0, osNone},
      {"n = 1 AND f = 2", 0, osPartial},
      {"n IN (1, 2, 3)", 0, osFull},
      {"1 = 1", 0, osNone},
      {"NOT (n = 1)", 0, osNone},
      {"n = 2.5", 0, osNone},
  };
  for (const Case& c : cases) {
    Run(c.text, c.options);
    EXPECT_EQ(evaluator->Optimizer().RootState(), c.state) << c.text;
  }
}

TEST_F(IndexedTable, PartialIndexAnswerReadsOnlyItsCandidates) {
  // f is not indexed: only the nine records with n = 1 are read and evaluated.
  const auto rows = Run("n = 1 AND f IS NULL");
  EXPECT_EQ(evaluator->Optimizer().RootState(), osPartial);
  EXPECT_EQ(table.Provider().reads, 9);
  EXPECT_EQ(rows.size(), 9u);
}

TEST_F(IndexedTable, NullKeysFollowTheRuleSetUnderLessThanAndNotEqual) {
  // Rows with n NULL pass n < 3 and n <> 3 under the filter rule only.
  for (const char* text : {"n < 3", "n <= 3", "n <> 3"}) {
    const auto filter_rows = Run(text, 0, false);
    EXPECT_EQ(evaluator->Optimizer().RootState(), osFull) << text;
    const auto sql_rows = Run(text, 0, true);
    EXPECT_EQ(evaluator->Optimizer().RootState(), osFull) << text;
    // For n < 3 that is 35 rows against 27, for n <> 3 it is 51 against 43.
    EXPECT_EQ(filter_rows.size(), sql_rows.size() + 8) << text;  // eight NULL rows
    auto reference = table.Evaluator(text, 0, true, {});
    ASSERT_TRUE(reference->Evaluate());
    EXPECT_EQ(sql_rows, Addresses(reference->FilteredList())) << text;
  }
}

TEST_F(IndexedTable, LowerAndUpperBoundsOfOneFieldAreAnsweredWhole) {
  // The list includes a range of a single value (4 to 4), a crossing pair that matches nothing,
  // and an upper bound beyond the largest key.
  for (const char* text : {"n > 1 AND n < 4", "n >= 1 AND n <= 4", "n <= 4 AND n > 1",
                           "n < 4 AND n >= 1", "n >= 4 AND n <= 4", "n > 4 AND n < 2",
                           "n BETWEEN 2 AND 3", "n >= 0 AND n < 99"}) {
    for (const bool sql_rules : {false, true}) {
      SCOPED_TRACE(std::string(text) + (sql_rules ? " (SQL rules)" : " (filter rules)"));
      const auto rows = Run(text, 0, sql_rules);
      EXPECT_EQ(evaluator->Optimizer().RootState(), osFull);
      EXPECT_EQ(table.Provider().reads, 0);
      auto reference = table.Evaluator(text, 0, sql_rules, {});
      ASSERT_TRUE(reference->Evaluate());
      std::vector<TRecordAddress> expected = Addresses(reference->FilteredList());
      std::vector<TRecordAddress> sorted = rows;
      // Both sides are sorted, so only the set of rows is compared here, not its order.
      std::sort(sorted.begin(), sorted.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(sorted, expected);
    }
  }
}

TEST_F(IndexedTable, RepeatedInValuesGiveEachRowOnce) {
  const auto rows = Run("n IN (2, 2, 5, 2)");
  // 9 rows with n = 2 and 8 with n = 5.
  EXPECT_EQ(rows.size(), 17u);
  // Outside query mode the master list is loaded even if the indexes answer everything, because
  // the result is picked by walking it.
  EXPECT_EQ(evaluator->MasterList().Count(), 60);
  std::vector<TRecordAddress> sorted = rows;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_EQ(rows, sorted);  // master-list order
}

TEST_F(IndexedTable, SyntaxErrorGivesTheParserMessageWithItsPosition) {
  auto bad = table.Evaluator("n = = 3", 0, false, table.AllIndexes());
  EXPECT_FALSE(bad->Evaluate());
  // The second '=' is character 4 counted from 0, while lines count from 1.
  EXPECT_NE(bad->GetErrorText().find("Line 1, Character 4. Token '='"), std::string::npos)
      << bad->GetErrorText();
  EXPECT_EQ(bad->FilteredList().Count(), 0);
  // The syntax is valid, but the parser validates field names and the table has no x.
  auto unknown = table.Evaluator("x = 3", 0, false, {});
  EXPECT_FALSE(unknown->Evaluate());
}

TEST_F(IndexedTable, EmptyFilterPassesEveryRecord) {
  // An empty text counts as parsed, and there is no condition to reject a row.
  EXPECT_EQ(Run("").size(), 60u);
}

TEST_F(IndexedTable, ExpressionFilterAnsweredByIndexesWithoutTextKeepsOnlyMatchingRecords) {
  // An expression filter under filter rules outside query mode, with no filter text, whose
  // condition the indexes answer whole: the answer is the index result, not every record.
  auto parsed = ParseCondition("n = 4", kExprFull, &table.Tables());
  ASSERT_TRUE(parsed->ok);
  // Evaluate is not called, so there is no saved condition to join, and AssignExpr has to produce
  // the list by itself.
  auto by_expr = table.Evaluator("", 0, false, table.AllIndexes());
  by_expr->AssignExpr(parsed->parser.Expr(), true, coAND);
  EXPECT_EQ(by_expr->Optimizer().RootState(), osFull);
  const auto rows = Addresses(by_expr->FilteredList());
  EXPECT_EQ(rows.size(), 8u);
  for (TRecordAddress a : rows) EXPECT_EQ((a - 1) % 7, 4u);
}

TEST_F(IndexedTable, LikePrefixRangeStartsAtTheBarePrefix) {
  // "Sm" matches 'Sm%' but sorts below the pattern text "Sm%".
  const auto rows = Run("s LIKE 'Sm%'");
  EXPECT_EQ(evaluator->Optimizer().RootState(), osPartial);
  int bare = 0;
  // Name 4 of the six is the bare "Sm".
  for (TRecordAddress a : rows) bare += (a - 1) % 6 == 4 ? 1 : 0;
  EXPECT_EQ(bare, 10);
  EXPECT_EQ(rows.size(), 30u);  // Smith, Smyth, Sm
}

TEST_F(IndexedTable, CaseInsensitiveInListIsNotAnsweredByACaseSensitiveIndex) {
  // Field values and list items compare upper-cased, so 'Smith' and 'smith' both pass.
  const auto rows = Run("s IN ('smith')", foCaseInsensitive);
  // Ten rows each of 'Smith' and 'smith'; a lookup of the exact key in the case-sensitive index
  // would find only the latter.
  EXPECT_EQ(rows.size(), 20u);
  auto reference = table.Evaluator("s IN ('smith')", foCaseInsensitive, false, {});
  ASSERT_TRUE(reference->Evaluate());
  EXPECT_EQ(rows, Addresses(reference->FilteredList()));
}

TEST_F(IndexedTable, AssignedExpressionJoinsTheParsedText) {
  auto parsed = ParseCondition("n = 4", kExprFull, &table.Tables());
  ASSERT_TRUE(parsed->ok);
  // Joined with the text's own condition.
  auto joined = table.Evaluator("s = 'Jones'", 0, false, table.AllIndexes());
  // Must come first: parsing the text saves the condition that AssignExpr joins when replace is
  // false.
  ASSERT_TRUE(joined->Evaluate());
  const int before = DBLogger().Timings().Count();
  joined->AssignExpr(parsed->parser.Expr(), false, coAND);
  const auto rows = Addresses(joined->FilteredList());
  for (TRecordAddress a : rows) {
    EXPECT_EQ((a - 1) % 7, 4u);
    EXPECT_EQ((a - 1) % 6, 3u);
  }
  // Row 39 is the only one below 60 with 39 % 7 = 4 and 39 % 6 = 3, hence address 40.
  EXPECT_EQ(rows, std::vector<TRecordAddress>{40});
  // The timing name may already be there from an earlier test, so the count need not grow.
  EXPECT_GE(DBLogger().Timings().Count(), std::max(before, 1));
  EXPECT_GE(DBLogger().Timings().IndexOfName("BaseFilterEvaluator.AssignExpr time"), 0);
}

TEST_F(IndexedTable, AssignedExpressionJoinsAQualifiedFilterText) {
  auto parsed = ParseCondition("n = 4", kExprFull, &table.Tables());
  ASSERT_TRUE(parsed->ok);
  // The saved condition names its field with the table prefix, the joined one without; both must
  // still resolve to the same table.
  auto joined = table.Evaluator("t.s = 'Jones'", 0, false, table.AllIndexes());
  ASSERT_TRUE(joined->Evaluate()) << joined->GetErrorText();
  joined->AssignExpr(parsed->parser.Expr(), false, coAND);
  EXPECT_EQ(Addresses(joined->FilteredList()), std::vector<TRecordAddress>{40});
}

TEST_F(IndexedTable, QueryModeGivesAddressOrderWithoutMasterList) {
  auto evaluator = table.Evaluator("n = 2", 0, false, table.AllIndexes());
  evaluator->SetQueryMode(true);
  ASSERT_TRUE(evaluator->Evaluate());
  // In query mode with a full index answer the master list is not needed and stays empty.
  EXPECT_EQ(evaluator->MasterList().Count(), 0);
  const auto rows = Addresses(evaluator->FilteredList());
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
}

// An index answer comes in key order; in query mode it is given in address order, whether
// the list is short or long enough to be sorted for searching.
TEST_F(IndexedTable, QueryModeGivesAddressOrderForShortAndLongIndexAnswers) {
  // Multiplying by 5 permutes the remainders of 7, so n runs 0, 5, 3, 1, 6, 4, 2 and repeats. A
  // range over several keys then comes from the index with its addresses interleaved and has to be
  // sorted.
  for (int i = 0; i < 600; ++i) table.AddRow({Variant((i * 5) % 7), Variant(std::string("Kim"))});
  struct Case {
    const char* text;
    size_t rows;
  };
  // n = 2: 9 of the first 60 rows and 85 of the 600; n >= 1 and n <= 3: 27 + 257.
  for (const Case& c : {Case{"n = 2", 94u}, Case{"n >= 1 and n <= 3", 284u}}) {
    auto evaluator = table.Evaluator(c.text, 0, false, table.AllIndexes());
    evaluator->SetQueryMode(true);
    ASSERT_TRUE(evaluator->Evaluate()) << c.text;
    const auto rows = Addresses(evaluator->FilteredList());
    EXPECT_EQ(rows.size(), c.rows) << c.text;
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end())) << c.text;
    // In a sorted list equal addresses are neighbours, so this finds any row given twice.
    EXPECT_EQ(std::adjacent_find(rows.begin(), rows.end()), rows.end()) << c.text;
  }
}

}  // namespace
