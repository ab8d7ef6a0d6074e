// The reporting window's record list as a model, without a window or a database: how its rows
// sort by a column.
#include "organizer/reports/reporting_list_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
