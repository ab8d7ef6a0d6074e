/*
 * Runs one filter text twice over the same in-memory table, once with the field places visible to
 * the filter manager and once with them hidden, and expects the same records in the same order.
 * Source is the switch between the two runs and also counts the values fetched through a Variant,
 * so a count of zero shows that the record bytes alone decided the filter. InPlace builds the
 * rows, and its Passing method sets a filter and returns the surviving record pointers. The random
 * test compares the two runs, and the others check how many values are read and what an imageless
 * provider gives.
 */
#include "engine/sql/in_place_condition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/sql/dataset_filter_source.h"
#include "engine/sql/filter_mgr.h"
#include "engine/storage/dataset_test_support.h"
#include "engine/storage/tabledefs_test_support.h"
#include "platform/core/format.h"
#include "platform/core/random.h"

namespace {

// The dataset as a filter source that counts the field values read through a Variant, and
// that can hide where its fields lie, so every record goes through the evaluator alone.
class Source : public TDataSetFilterSource {
 public:
  Source(TQvoDataSet& dataset, bool places) : TDataSetFilterSource(dataset), places_(places) {}
  bool FilterFieldPlace(int i, TFieldPlace& place) const override {
    return places_ && TDataSetFilterSource::FilterFieldPlace(i, place);
  }
  void FilterFieldValue(const uint8_t* buffer, int i, Variant& value) override {
    ++values_read;
    TDataSetFilterSource::FilterFieldValue(buffer, i, value);
  }
  // Offers no index, so two runs of one text differ only in whether the field places are visible.
  TIndexManager* FilterIndexes() override { return nullptr; }
  int values_read = 0;

 private:
  bool places_;
};

// A memory table with a field of every kind of number, date and time; its rows have some
// fields NULL, extreme integers and a NaN among the floats.
class InPlace : public ::testing::Test {
 protected:
  InPlace() {
    using namespace tabledefs_test;
    db.SetDataBaseName("MEMORY");
    db.Open();
    TTableDef def;
    def.SetTableName("Kinds");
    def.SetMemory(true);
    def.SetVersion(kEngineVersion);
    AddField(def, "ID", ftAutoInc);
    AddField(def, "Name", ftString, 6);
    AddField(def, "Small", ftSmallint);
    AddField(def, "Whole", ftInteger);
    AddField(def, "Word", ftWord);
    AddField(def, "Flag", ftBoolean);
    AddField(def, "Ratio", ftFloat);
    AddField(def, "Cash", ftCurrency);
    AddField(def, "Due", ftDate);
    AddField(def, "Clock", ftTime);
    AddField(def, "Stamp", ftDateTime);
    LayOut(def);
    AddIndex(def, {"PK", {"ID"}, true, true});
    db.MemoryTableMgr()->CreateTableDef("Kinds", def);
    ds.SetDataBase(&db);
    ds.SetTableName("Kinds");
    ds.SetMemory(true);
    ds.DataSetOpen();
    ds.InternalSetIndexName("PK");
    // The seed is fixed, because the tests compare counts against bounds that depend on the rows
    // drawn.
    RandomSource random(4711);
    auto maybe_null = [&](Variant value) {
      return random.Below(6) == 0 ? Variant::Null() : value;
    };
    // The smallest int is written as a difference because the literal 2147483648 does not fit an
    // int.
    static const int ints[] = {-2147483647 - 1, -3, -1, 0, 1, 2, 3, 7, 2147483647};
    for (int i = 0; i < 120; ++i) {
      ds.NewRecord();
      ds.Set("Name", maybe_null(Variant(std::string(i % 2 ? "a" : "b"))));
      ds.Set("Small", maybe_null(Variant(static_cast<int>(random.Below(9)) - 4)));
      ds.Set("Whole", maybe_null(Variant(ints[random.Below(9)])));
      // Gives 0, 16000, 32000, 48000 or 64000. The last two lie above 32767, so reading the field
      // as a signed 16-bit number would turn 48000 into -17536 and change the result.
      ds.Set("Word", maybe_null(Variant(static_cast<int>(random.Below(5)) * 16000)));
      ds.Set("Flag", maybe_null(Variant(random.Below(2) == 1)));
      // Quarters from -1 to 1.75 are exact in a double, so constants such as -0.75 and 0.5 can
      // compare equal to them.
      ds.Set("Ratio", maybe_null(Variant(i == 7 ? std::nan("") : random.Below(12) / 4.0 - 1)));
      ds.Set("Cash", maybe_null(Variant::FromCurrency(random.Below(6) / 2.0)));
      ds.Set("Due", maybe_null(Variant::FromDateTime(45000 + random.Below(5))));
      ds.Set("Clock", maybe_null(Variant::FromDateTime(random.Below(4) / 4.0)));
      ds.Set("Stamp", maybe_null(Variant::FromDateTime(45000 + random.Below(8) / 4.0)));
      ds.AddRecord(true);
    }
  }

  // The records that pass text, with in-place comparisons or without.
  std::vector<void*> Passing(const std::string& text, bool sql_rules, bool places,
                             int* values_read = nullptr) {
    ds.SetFilter(text);
    Source source(ds, places);
    TFilterMgr mgr;
    mgr.SetSqlNullSemantics(sql_rules);
    SetDataSetFilter(mgr, source);
    // Taken right after the filter is set, so it leaves out anything that fetching the list might
    // read.
    if (values_read) *values_read = source.values_read;
    const TPointerList& list = *mgr.GetFilteredList();
    // The pointers identify records and can be compared between runs because both runs use the
    // same ds. They are copied out because mgr ends with this call.
    std::vector<void*> passing;
    for (int i = 0; i < list.Count(); ++i) passing.push_back(list.Items(i));
    return passing;
  }

  TQvoDataBase db;
  dataset_test::TTestQvoDataSet ds;
};

TEST_F(InPlace, AnswersAsTheEvaluatorDoesUnderBothNullRules) {
  RandomSource random(1234);
  static const char* const ops[] = {"=", "<>", "<", "<=", ">", ">="};
  // The list holds both ends of the 32-bit range, a number beyond it, and fractions that a
  // whole-number field can only be ordered against, not equal.
  static const char* const numbers[] = {"0", "-1", "3", "2.5", "-0.75", "16000", "2147483647",
                                        "-2147483648", "45002", "45001.5", "0.5", "99999999999"};
  static const char* const fields[] = {"Small", "Whole", "Word", "Ratio", "Due", "Clock", "Stamp"};
  auto atom = [&]() -> std::string {
    const char* op = ops[random.Below(6)];
    const char* number = numbers[random.Below(12)];
    switch (random.Below(6)) {
      case 0:  // the constant first
        return Format("%s %s %s", number, op, fields[random.Below(7)]);
      case 1:  // not answered in place: texts, currency, booleans, arithmetic
        switch (random.Below(4)) {
          case 0: return Format("Name %s 'a'", op);
          case 1: return Format("Cash %s %s", op, number);
          case 2: return "Flag = True";
          default: return Format("Whole + 1 %s %s", op, number);
        }
      default:
        return Format("%s %s %s", fields[random.Below(7)], op, number);
    }
  };
  int complete = 0;
  int refused = 0;
  for (int round = 0; round < 400; ++round) {
    std::string text = atom();
    for (int more = static_cast<int>(random.Below(3)); more > 0; --more)
      text += " AND " + atom();
    // Under OR or NOT a failed comparison no longer rules the record out, so these shapes catch
    // comparisons wrongly taken from below them.
    if (random.Below(5) == 0) text = "(" + text + ") OR " + atom();
    if (random.Below(6) == 0) text = "NOT (" + text + ")";
    const bool sql_rules = random.Below(2) == 1;
    int values_read = 0;
    std::vector<void*> fast;
    try {
      fast = Passing(text, sql_rules, true, &values_read);
    } catch (const EQvoDatabaseError&) {
      // Not a condition the parser takes (types that do not compare): nothing to compare.
      EXPECT_THROW(Passing(text, sql_rules, false), EQvoDatabaseError) << text;
      ++refused;
      continue;
    }
    const std::vector<void*> slow = Passing(text, sql_rules, false);
    ASSERT_EQ(fast, slow) << text << (sql_rules ? " (SQL rules)" : " (filter rules)");
    if (values_read == 0) ++complete;
  }
  EXPECT_GT(complete, 60);  // whole conditions answered from the record bytes alone
  // At most 99 refusals leave at least 301 of the 400 conditions really compared.
  EXPECT_LT(refused, 100);
}

TEST_F(InPlace, ReadsNoValueWhenComparisonsAreTheWholeCondition) {
  int read = 0;
  // The middle comparison has its constant first and must be turned round to Whole < 3.
  const std::vector<void*> passing = Passing("Small >= -1 AND 3 > Whole AND Due <= 45003", true,
                                             true, &read);
  EXPECT_EQ(read, 0);
  EXPECT_FALSE(passing.empty());
  // Another conjunct is read only for the records the comparisons let through.
  Passing("Small = 2 AND Name = 'a'", true, true, &read);
  int all = 0;
  Passing("Small = 2 AND Name = 'a'", true, false, &all);
  EXPECT_GT(read, 0);
  // Small is 2 in about one row in eleven (1/9 of the draws, 5/6 of them not NULL), so few records
  // should get as far as the Name test.
  EXPECT_LT(read * 3, all);
}

TEST_F(InPlace, ProviderWithoutRecordImageGetsNoComparisons) {
  TQvoExprDataProvider provider;
  TInPlaceCondition condition;
  condition.Prepare(provider, nullptr, true);
  EXPECT_TRUE(condition.Empty());
  // An empty set of tests must not count as the whole condition, or a filter relying on it would
  // pass records untested.
  EXPECT_FALSE(condition.Complete());
}

}  // namespace
