// The reporting window's record list as a model, without a window or a database: how its rows
// sort by a column.
#include "organizer/reports/reporting_list_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/locale_forms_test_support.h"

namespace {

struct TSortCase {
  const char* name;
  std::vector<std::string> texts;  // of the sorted column, one per row
  bool reverse;
  std::vector<int> order;  // the rows (by their place before) as they come after the sort
};

// Rows of two columns: the sorted one, and the row's place before the sort.
std::vector<TReportingRow> Rows(const std::vector<std::string>& texts) {
  std::vector<TReportingRow> rows;
  for (size_t i = 0; i < texts.size(); ++i) {
    TReportingRow row;
    row.Own = {texts[i], std::to_string(i)};
    rows.push_back(std::move(row));
  }
  return rows;
}

// The model's texts of column, row after row.
std::vector<std::string> ColumnOf(const TReportingListModel& model, size_t column) {
  std::vector<std::string> texts;
  for (int i = 0; i < model.rowCount(); ++i) texts.push_back(model.Row(i).Text(column));
  return texts;
}

// Runs of rows with one text (a day's occurrences share their date's text) sort as rows of
// texts all their own: by what the column's caption says the texts are, rows that compare
// equal in the order they had, and rows already in order as they were.
TEST(ReportingListModel, RowsSortByTheirColumnsValuesThoseEqualKeepingTheirOrder) {
  const std::vector<TSortCase> cases = {
      {"dates in runs of one day", {"2026-03-05", "2026-03-05", "2026-03-02", "2026-03-02",
                                    "2026-03-09", "2026-03-02"}, false, {2, 3, 5, 0, 1, 4}},
      {"the same descending", {"2026-03-05", "2026-03-05", "2026-03-02", "2026-03-02",
                               "2026-03-09", "2026-03-02"}, true, {4, 0, 1, 2, 3, 5}},
      {"dates with times, one run", {"2026-03-02 14:30", "2026-03-02 14:30", "2026-03-02 09:00"},
       false, {2, 0, 1}},
      {"already in order", {"2025-11-15", "2026-03-02", "2026-03-02", "2026-03-09"}, false,
       {0, 1, 2, 3}},
      {"in order the other way", {"2025-11-15", "2026-03-02", "2026-03-02", "2026-03-09"}, true,
       {3, 1, 2, 0}},
  };
  for (const TSortCase& c : cases) {
    SCOPED_TRACE(c.name);
    TReportingListModel model;
    model.SetRows({"EventDate", "Row"}, Rows(c.texts));
    model.SortRows(TListSort(0, c.reverse));
    std::vector<int> order;
    for (const std::string& place : ColumnOf(model, 1)) order.push_back(std::stoi(place));
    EXPECT_EQ(c.order, order);
  }
}

// Numbers in runs of one text sort as numbers, not as texts.
TEST(ReportingListModel, RunsOfOneNumberSortAsNumbers) {
  TReportingListModel model;
  model.SetRows({"RecordID", "Row"}, Rows({"10", "10", "9", "9", "100", "9"}));
  model.SortRows(TListSort(0, false));
  EXPECT_EQ((std::vector<std::string>{"9", "9", "9", "10", "10", "100"}), ColumnOf(model, 0));
}

// The list shows its plain texts in the forms the areas show them in, the user's: dates with
// four-digit years, times to the minute, money in the currency form, ages in whole years,
// booleans ticked rather than written.
TEST(ReportingListModel, ValuesShowInTheUsersForms) {
  struct TShowCase {
    TFieldType type;
    const char* caption;
    const char* text;
    const char* english;
    const char* german;
  };
  const TShowCase cases[] = {
      {ftDateTime, "EventDate", "1980-12-20", "20/12/1980", "20.12.1980"},
      {ftDateTime, "StartTime", "09:00:00", "09:00", "09:00"},
      {ftDateTime, "CompleteDate", "2026-03-02 07:15:00", "02/03/2026 07:15", "02.03.2026 07:15"},
      {ftDate, "StartDate", "2036-01-31", "31/01/2036", "31.01.2036"},
      {ftFloat, "AgeYears", "4.0027397260274", "4", "4"},
      {ftFloat, "Amount", "1250.5", "$1,250.50", "1.250,50 \xE2\x82\xAC"},
      {ftFloat, "DayNumber", "2.5", "2.5", "2,5"},
      {ftInteger, "Duration", "90", "90", "90"},
      {ftBoolean, "IsBusiness", "True", "", ""},
      {ftString, "Description", "Dentist", "Dentist", "Dentist"},
      {ftDateTime, "DueDate", "", "", ""},
  };
  for (const TShowCase& c : cases) {
    SCOPED_TRACE(c.caption);
    const TReportingShow show = ReportingShowOf(c.type, c.caption);
    EXPECT_EQ(ReportingShownText(show, c.text), c.english);
    TScopedLocaleForms german("de_DE.UTF-8");
    EXPECT_EQ(ReportingShownText(show, c.text), c.german);
  }
}

TEST(ReportingListModel, BooleansAreTickedAndNumbersAlignRight) {
  TReportingListModel model;
  std::vector<TReportingRow> rows(2);
  rows[0].Own = {"True", "12.5", "Dentist"};
  rows[1].Own = {"False", "4", "Review"};
  model.SetRows({"IsBusiness", "Amount", "Description"}, std::move(rows),
                {ftBoolean, ftFloat, ftString});
  EXPECT_EQ(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_EQ(model.data(model.index(0, 0)).toString(), QString());
  EXPECT_FALSE(model.data(model.index(0, 2), Qt::CheckStateRole).isValid());
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), QString("$12.50"));
  EXPECT_TRUE(model.data(model.index(0, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
  // The sort reads the kept texts: 4 before 12.5.
  model.SortRows(TListSort(1, false));
  EXPECT_EQ(model.Row(0).Text(2), "Review");
}

}  // namespace
