// The reporting window's logic over a real organizer database: template lists, the record
// list through the areas' filters, the list's comparison, the report sort order, the filter
// row put back, the template functions, and runs that print chosen rows into RTF files.
// The test reader comes before any Qt header: it has a local named like a Qt keyword.
#include "organizer/reports/rtf_reader_test_util.h"
#include "organizer/reports/reporting_logic.h"

#include <gtest/gtest.h>

#include <QTextDocument>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "organizer/areas/calendar/appointment_records.h"
#include "organizer/areas/expenses/expense_records.h"
#include "organizer/areas/tasks/tasks_test_support.h"
#include "organizer/reports/merge_test_util.h"
#include "organizer/reports/rtf_report.h"
#include "organizer/shell/core/field_text.h"
#include "organizer/shell/core/globals.h"
#include "platform/core/exception.h"
#include "platform/core/ini_file.h"
#include "platform/gui/locale_forms.h"
#include "platform/gui/rtf_document.h"

namespace {

using calendar_test::Day;
using calendar_test::kUser;

const char kHeader[] = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard ";

class ReportingLogicTest : public tasks_test::TasksDatabaseTest {
 protected:
  ReportingLogicTest() {
    Globals.ReportsDir = db.folder.File("Reports") + "/";
    Globals.DataDir = db.folder.Path() + "/";
  }
  // Writes a template into the area's folder.
  void WriteTemplate(int entity, const std::string& name, const std::string& body) {
    const std::string folder = ReportTemplateFolder(ReportingArea(entity));
    std::filesystem::create_directories(folder);
    std::ofstream(folder + name + ".rtf", std::ios::binary) << kHeader << Tags(body) << "}";
  }
  // Every text of row, in column order.
  static std::vector<std::string> Texts(const TReportingRow& row) {
    std::vector<std::string> texts;
    for (size_t i = 0; i < row.Count(); ++i) texts.push_back(row.Text(i));
    return texts;
  }
  std::vector<std::string> Column(const std::vector<TReportingRow>& rows, size_t column) {
    std::vector<std::string> texts;
    for (const TReportingRow& row : rows) texts.push_back(row.Text(column));
    return texts;
  }
  TIniFile Ini() { return TIniFile(Globals.SettingsFile); }
  // The calendar's report query as it stands, read the full way: its columns, then each row's
  // plain texts, in its order.
  std::vector<std::vector<std::string>> ReportQueryTexts() {
    TQvoQuery& query = M().CA;
    query.Close();
    query.ParamByName("parm1").SetAsInteger(Globals.ResourceID);
    query.Open();
    std::vector<std::vector<std::string>> texts(1);
    for (int i = 0; i < query.Fields().Count(); ++i)
      texts[0].push_back(query.Fields()[i].FieldName());
    for (query.First(); !query.Eof(); query.Next()) {
      std::vector<std::string> row;
      for (int i = 0; i < query.Fields().Count(); ++i)
        row.push_back(FieldPlainText(query.Fields()[i]));
      texts.push_back(row);
    }
    query.Close();
    return texts;
  }
  // The record list in the same shape: its columns, then each row's texts.
  std::vector<std::vector<std::string>> ListTexts(int entity) {
    std::vector<std::string> columns;
    const std::vector<TReportingRow> rows = LoadReportingRows(ReportingArea(entity), columns);
    std::vector<std::vector<std::string>> texts{columns};
    for (const TReportingRow& row : rows) texts.push_back(Texts(row));
    return texts;
  }
};

TEST_F(ReportingLogicTest, TemplatesAreTheRtfFilesOfTheAreaFolderSortedWithoutExtension) {
  const std::string folder = ReportTemplateFolder(ReportingArea(2));
  EXPECT_EQ(folder, Globals.ReportsDir + "Tasks/");
  EXPECT_TRUE(ListReportTemplates(folder).empty());  // no folder yet
  std::filesystem::create_directories(folder + "nested.rtf");
  for (const char* name : {"weekly.rtf", "All tasks.rtf", "notes.txt", "Due.doc", "by day.rtf"})
    std::ofstream(folder + name) << "{\\rtf1}";
  EXPECT_EQ(ListReportTemplates(folder),
            (std::vector<std::string>{"All tasks", "by day", "weekly"}));
  // Each area has its own folder.
  const std::vector<std::string> names = {"Calendar", "Tasks", "Contacts", "Planner",
                                          "Anniversary", "Expenses"};
  const std::vector<std::string> queries = {"CA", "TA", "CO", "PL", "AN", "EX"};
  for (int entity = 1; entity <= 6; ++entity) {
    EXPECT_EQ(ReportingArea(entity).Name, names[entity - 1]);
    EXPECT_EQ(ReportingArea(entity).QueryName, queries[entity - 1]);
  }
  EXPECT_THROW(ReportingArea(7), EAssertionFailed);
}

TEST_F(ReportingLogicTest, ColumnComparisonFollowsTheCaption) {
  struct TCase {
    const char* caption;
    const char* a;
    const char* b;
    int expected;
  };
  const TCase cases[] = {
      {"RecordID", "9", "10", -1},           // numerically, 9 before 10
      {"Description", "9", "10", 1},         // as texts
      {"Description", "apple", "APPLE", 0},  // ignoring case
      {"Description", "apple", "Banana", -1},
      {"EventDate", "09/03/2026", "10/02/2026", 1},
      {"StartTime", "09:00", "14:30", -1},
      {"EventDate", "soon", "10/02/2026", 0},  // a text that is no date: equal
      {"Priority", "x", "0", -1},              // no integer: -1
      {"PercentComplete", "100", "50", 1},
      {"Amount", "2.5", "10", -1},
      {"AgeYears", "36.2", "36.1", 1},
      {"DurationDays", "3", "12", -1},  // "Duration" before "Days"
      {"id", "9", "10", 1},             // the tests are case-sensitive
      {"EventDate", "2025-11-15", "2026-03-02", -1},  // the list's plain texts
      {"StartTime", "09:00:00", "14:30:00", -1},
      {"Amount", "12.5", "4", 1},
      // Letters as the contact cards file them: an accented initial among its plain letter.
      {"Title", "\xC3\x89mile", "Tomasz", -1},          // Émile
      {"Title", "\xC5\x81ukasz", "Tomasz", -1},         // Łukasz
      {"Title", "\xC3\xA9mile", "\xC3\x89MILE", 0},    // case aside, accented letters too
      {"Title", "Eva", "\xC3\x89mile", 1},
  };
  for (const TCase& c : cases) {
    const int got = CompareReportingTexts(c.caption, c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.expected) << c.caption << " " << c.a << " " << c.b;
  }
}

TEST_F(ReportingLogicTest, TaskFilterDecidesTheRecordList) {
  const int work = AddCategory("Work");
  const int taxes = AddTask({.Description = "Taxes", .DueDate = Day(2026, 3, 20), .PercentComplete = 10, .Priority = 1});
  const int garden = AddTask({.Description = "Garden", .DueDate = Day(2026, 3, 10), .PercentComplete = 50, .Priority = 2});
  AddTask({.Description = "Roof", .DueDate = Day(2026, 4, 2), .PercentComplete = 60, .Priority = 2});
  AddTask({.Description = "Other's", .DueDate = Day(2026, 3, 10), .User = kUser + 1});
  LinkTask(taxes, work);
  LinkTask(garden, work);
  const TReportingArea area = ReportingArea(2);
  std::vector<std::string> columns;
  // No filter row: every task of the user.
  std::vector<TReportingRow> rows = LoadReportingRows(area, columns);
  EXPECT_EQ(columns.front(), "DueDate");
  EXPECT_EQ(columns.back(), "RecordID");
  EXPECT_EQ(Column(rows, 3), (std::vector<std::string>{"Roof", "Taxes", "Garden"}));
  EXPECT_EQ(rows[1].RecordID(), taxes);
  struct TCase {
    TTaskFilter filter;
    std::vector<std::string> expected;
  };
  const TCase cases[] = {
      {{.Filtered = false, .Priority = 2}, {"Roof", "Taxes", "Garden"}},
      {{.Filtered = true, .FromDate = Day(2026, 3, 1), .ToDate = Day(2026, 4, 30)},
       {"Roof", "Taxes", "Garden"}},
      {{.Filtered = true, .FromDate = Day(2026, 3, 10), .ToDate = Day(2026, 3, 20)},
       {"Taxes", "Garden"}},  // both ends included
      {{.Filtered = true, .FromDate = Day(2026, 3, 1), .ToDate = Day(2026, 4, 30), .Priority = 2},
       {"Roof", "Garden"}},
      {{.Filtered = true, .FromDate = Day(2026, 3, 1), .ToDate = Day(2026, 4, 30), .PercentType = 0, .Percent = 50},
       {"Roof", "Garden"}},
      {{.Filtered = true, .FromDate = Day(2026, 3, 1), .ToDate = Day(2026, 4, 30), .PercentType = 1, .Percent = 50},
       {"Taxes", "Garden"}},
      {{.Filtered = true, .FromDate = Day(2026, 3, 1), .ToDate = Day(2026, 4, 30), .PercentType = 2, .Percent = 60},
       {"Roof"}},
      {{.Filtered = true, .FromDate = Day(2026, 3, 1), .ToDate = Day(2026, 4, 30), .Categories = std::to_string(work)},
       {"Taxes", "Garden"}},
  };
  for (const TCase& c : cases) {
    SaveTaskFilter(c.filter);
    EXPECT_EQ(Column(LoadReportingRows(area, columns), 3), c.expected);
  }
  // The query and the category query are closed again.
  EXPECT_FALSE(M().TA.Active());
  EXPECT_FALSE(M().qryGeneric.Active());
}

TEST_F(ReportingLogicTest, ExpenseFilterDecidesTheRecordList) {
  auto add = [this](const std::string& description, TDateTime day, double amount) {
    const int id = shell_test::AddRow(
        M().tblExpenseMaster, {{"ResourceID", Variant(kUser)}, {"ExpenseDate", Variant::FromDateTime(day)},
                               {"Description", Variant(description)}, {"Vendor", Variant("")},
                               {"Amount", Variant(amount)}, {"Reference", Variant("")},
                               {"Notes", Variant("")}, {"Repeating", Variant(false)}});
    shell_test::AddRow(M().tblExpenseDetail, {{"ExpenseMasterID", Variant(id)},
                                              {"ExpenseDate", Variant::FromDateTime(day)}});
    return id;
  };
  const int fuel = add("Fuel", Day(2026, 3, 2), 40.1);
  add("Books", Day(2026, 3, 9), 12.5);
  add("Rent", Day(2026, 4, 1), 900);
  const int car = AddCategory("Car");
  shell_test::AddRow(M().tblCategoriesLookup, {{"EntityTypeID", Variant(6)}, {"ResourceID", Variant(kUser)},
                                               {"EntityID", Variant(fuel)}, {"CategoryID", Variant(car)}});
  const TReportingArea area = ReportingArea(6);
  std::vector<std::string> columns;
  EXPECT_EQ(Column(LoadReportingRows(area, columns), 0),
            (std::vector<std::string>{"Fuel", "Books", "Rent"}));
  struct TCase {
    TExpenseFilterValues filter;
    std::vector<std::string> expected;
  };
  const TCase cases[] = {
      {{.Filtered = true, .FromDate = Day(2026, 3, 2), .ToDate = Day(2026, 3, 9)}, {"Fuel", "Books"}},
      {{.Filtered = true, .FromDate = Day(2026, 1, 1), .ToDate = Day(2026, 12, 31), .AmountType = 0, .Amount = 40.1f},
       {"Fuel", "Rent"}},  // the amount as stored compares equal in single precision
      {{.Filtered = true, .FromDate = Day(2026, 1, 1), .ToDate = Day(2026, 12, 31), .AmountType = 1, .Amount = 40.1f},
       {"Fuel", "Books"}},
      {{.Filtered = true, .FromDate = Day(2026, 1, 1), .ToDate = Day(2026, 12, 31), .AmountType = 2, .Amount = 12.5f},
       {"Books"}},
      {{.Filtered = true, .FromDate = Day(2026, 1, 1), .ToDate = Day(2026, 12, 31), .Categories = std::to_string(car)},
       {"Fuel"}},
      {{.Filtered = false, .FromDate = Day(2027, 1, 1), .ToDate = Day(2027, 1, 1)}, {"Fuel", "Books", "Rent"}},
  };
  for (const TCase& c : cases) {
    SaveExpenseFilter(c.filter);
    EXPECT_EQ(Column(LoadReportingRows(area, columns), 0), c.expected);
  }
}

TEST_F(ReportingLogicTest, CalendarCategoriesAreTestedOnTheMasterOfEachOccurrence) {
  const int home = AddCategory("Home");
  const int dentist = AddAppointment("Dentist", {Day(2026, 3, 2), Day(2026, 3, 9)});
  AddAppointment("Meeting", {Day(2026, 3, 3)});
  Link(dentist, home);
  SaveEventFilter(true, std::to_string(home));
  std::vector<std::string> columns;
  const std::vector<TReportingRow> rows = LoadReportingRows(ReportingArea(1), columns);
  EXPECT_EQ(Column(rows, 3), (std::vector<std::string>{"Dentist", "Dentist"}));
  SaveEventFilter(false, std::to_string(home));
  EXPECT_EQ(LoadReportingRows(ReportingArea(1), columns).size(), 3u);
}

// The list keeps each value in a plain text that reads the same under every locale and sorts
// by it; what it shows is made from that text in the user's forms (ReportingShownText).
TEST_F(ReportingLogicTest, RecordListKeepsPlainTextsAndSortsDatesAsDates) {
  AddAppointment("Dentist", {Day(2026, 3, 4)}, nullptr, kUser, EncodeTime(14, 30, 0, 0));
  AddAppointment("Review", {Day(2025, 11, 15)});
  AddAppointment("Lunch", {Day(2026, 3, 2)}, nullptr, kUser, EncodeTime(12, 0, 0, 0));
  std::vector<std::string> columns;
  std::vector<TFieldType> types;
  const std::vector<TReportingRow> rows = LoadReportingRows(ReportingArea(1), columns, types);
  ASSERT_EQ(columns[0], "EventDate");
  ASSERT_EQ(columns[1], "StartTime");
  EXPECT_EQ(types, (std::vector<TFieldType>{ftDateTime, ftDateTime, ftInteger, ftString, ftMemo,
                                            ftBoolean, ftInteger, ftInteger}));
  EXPECT_EQ(Column(rows, 0), (std::vector<std::string>{"2025-11-15", "2026-03-02", "2026-03-04"}));
  EXPECT_EQ(Column(rows, 1), (std::vector<std::string>{"09:00:00", "12:00:00", "14:30:00"}));
  EXPECT_EQ(Column(rows, 2), (std::vector<std::string>{"60", "60", "60"}));
  // By date, not by text: 15 November 2025 comes before 2 March 2026.
  EXPECT_LT(CompareReportingTexts("EventDate", rows[0].Text(0), rows[1].Text(0)), 0);
  EXPECT_LT(CompareReportingTexts("EventDate", rows[1].Text(0), rows[2].Text(0)), 0);
  EXPECT_GT(CompareReportingTexts("StartTime", rows[2].Text(1), rows[1].Text(1)), 0);
}

// The record list keeps the texts of the dates and times it made for the rows after; every
// row still holds each field's own plain text: days repeated, times of day alone (midnight
// too), a day with a time, texts and memos, across users' rows the list leaves out.
TEST_F(ReportingLogicTest, RecordListTextsAreEachFieldsPlainTextOverRepeatedValues) {
  const TDateTime times[] = {EncodeTime(9, 0, 0, 0), EncodeTime(0, 0, 0, 0),
                             EncodeTime(23, 59, 59, 0), Day(2026, 3, 2) + EncodeTime(7, 15, 0, 0)};
  for (int i = 0; i < 12; ++i)
    AddAppointment("Visit " + std::to_string(i % 3), {Day(2026, 3, 1 + i % 4), Day(2026, 3, 9)},
                   nullptr, i % 5 == 4 ? kUser + 1 : kUser, times[i % 4]);
  std::vector<std::string> columns;
  const std::vector<TReportingRow> rows = LoadReportingRows(ReportingArea(1), columns);
  std::vector<std::vector<std::string>> expected = ReportQueryTexts();
  expected.erase(expected.begin());  // the columns
  ASSERT_EQ(rows.size(), 20u);
  ASSERT_EQ(rows.size(), expected.size());
  std::set<std::string> start_times;
  for (size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(Texts(rows[r]), expected[r]) << "row " << r;
    start_times.insert(rows[r].Text(1));
  }
  EXPECT_EQ(start_times, (std::set<std::string>{"00:00:00", "09:00:00", "23:59:59",
                                                "2026-03-02 07:15:00"}));
}

// The calendar's list reads the appointments apart from their occurrences; its rows are
// still the report query's, text for text and in its order: days and start times shared by
// several rows (the statement's order among them, with occurrences added out of their
// appointments' order), no start time, an occurrence without a day, a start with a day,
// notes over lines and in other scripts, an empty description, an appointment without
// occurrences and other users' rows.
TEST_F(ReportingLogicTest, CalendarListIsTheReportQuerysRowsInItsOrder) {
  const Variant nine = Variant::FromDateTime(EncodeTime(9, 0, 0, 0));
  const Variant midnight = Variant::FromDateTime(0);
  const Variant with_day = Variant::FromDateTime(Day(2026, 3, 2) + EncodeTime(7, 15, 0, 0));
  struct TAppointmentCase {
    int user;
    const char* description;
    const char* notes;
    Variant start;
    bool from_outlook;
  };
  const std::vector<TAppointmentCase> appointments = {
      {kUser, "Standup", "", nine, false},
      {kUser, "Review", "Agenda:\nfigures\nplans", nine, true},
      {kUser + 1, "Someone else's", "", nine, false},
      {kUser, "", "Zürich · 東京 · Ελλάδα", midnight, false},
      {kUser, "No start", "", Variant::Null(), false},
      {kUser, "Early", "", with_day, false},
      {kUser, "Never held", "", nine, false},
      {kUser, "Late nine", "", nine, false},
  };
  std::vector<int> ids;
  for (const TAppointmentCase& a : appointments)
    ids.push_back(shell_test::AddRow(M().tblEventMaster,
                                     {{"ResourceID", Variant(a.user)},
                                      {"EventDate", Variant::FromDateTime(Day(2026, 3, 2))},
                                      {"StartTime", a.start},
                                      {"Duration", Variant(45)},
                                      {"Description", Variant(std::string(a.description))},
                                      {"Notes", Variant(std::string(a.notes))},
                                      {"IconIndex", Variant(-1)},
                                      {"FromOutlook", Variant(a.from_outlook)},
                                      {"Repeating", Variant(false)},
                                      {"AlarmID", Variant(-1)}}));
  // Occurrences (appointment, day), in the order they are added; Null: no day.
  const std::vector<std::pair<size_t, Variant>> occurrences = {
      {7, Variant::FromDateTime(Day(2026, 3, 2))}, {1, Variant::FromDateTime(Day(2026, 3, 2))},
      {0, Variant::FromDateTime(Day(2026, 3, 2))}, {0, Variant::FromDateTime(Day(2026, 3, 3))},
      {2, Variant::FromDateTime(Day(2026, 3, 2))}, {3, Variant::FromDateTime(Day(2026, 3, 2))},
      {4, Variant::FromDateTime(Day(2026, 3, 2))}, {5, Variant::FromDateTime(Day(2026, 3, 2))},
      {1, Variant::FromDateTime(Day(2025, 12, 31))}, {0, Variant::Null()},
      {5, Variant::Null()}, {1, Variant::FromDateTime(Day(2026, 3, 2))},
      {3, Variant::FromDateTime(Day(2026, 3, 3))}, {7, Variant::FromDateTime(Day(2026, 3, 3))},
  };
  for (const auto& [appointment, day] : occurrences)
    shell_test::AddRow(M().tblEventDetail,
                       {{"EventMasterID", Variant(ids[appointment])}, {"EventDate", day}});
  const std::vector<std::vector<std::string>> expected = ReportQueryTexts();
  ASSERT_EQ(expected.size(), 1 + occurrences.size() - 1);  // the other user's row left out
  EXPECT_EQ(ListTexts(1), expected);
  // Four rows share 2 March at nine: their order among them is the statement's.
  EXPECT_EQ(std::count_if(expected.begin(), expected.end(),
                          [](const std::vector<std::string>& row) {
                            return row[0] == "2026-03-02" && row[1] == "09:00:00";
                          }),
            4);
}

// After a report run put the user's sort order into the report query, the list follows the
// query as it stands.
TEST_F(ReportingLogicTest, CalendarListFollowsTheReportQuerysChangedOrder) {
  AddAppointment("Beta", {Day(2026, 3, 2), Day(2026, 3, 9)});
  AddAppointment("alpha", {Day(2026, 3, 4)});
  AddAppointment("Gamma", {Day(2026, 3, 1)});
  SetReportOrderBy(M().CA, "Description desc");
  const std::vector<std::vector<std::string>> list = ListTexts(1);
  EXPECT_EQ(list, ReportQueryTexts());
  // By description: the two days of Beta, a week apart, are neighbours.
  ASSERT_EQ(list.size(), 5u);
  const auto beta = std::find_if(list.begin() + 1, list.end(),
                                 [](const std::vector<std::string>& row) { return row[3] == "Beta"; });
  ASSERT_NE(beta + 1, list.end());
  EXPECT_EQ((*(beta + 1))[3], "Beta");
}

TEST_F(ReportingLogicTest, SortOrderIsKeptPerUserAndAreaAndBecomesTheOrderByLine) {
  TIniFile ini = Ini();
  const std::vector<TReportingSortField> offered = ReportingSortCandidates(ReportingArea(1));
  std::vector<std::string> names;
  for (const TReportingSortField& f : offered) names.push_back(f.Name);
  EXPECT_EQ(ReportingOrderBy(ini, 1, names), "");  // no section
  // Notes, a memo, is not offered.
  EXPECT_EQ(names, (std::vector<std::string>{"EventDate", "StartTime", "Duration", "Description",
                                             "IsFromOutlook", "MasterID", "RecordID"}));
  WriteReportingSortOrder(ini, 1, {{"Description", true}, {"EventDate", false}, {"StartTime", true}}, false);
  EXPECT_TRUE(ini.SectionExists(UserSectionName("ReportingSortOrder1")));
  EXPECT_EQ(ReportingOrderBy(ini, 1, names), "Description, StartTime");
  WriteReportingSortOrder(ini, 1, {{"Description", true}, {"EventDate", false}}, true);
  std::vector<TReportingSortField> read;
  bool descending = false;
  ASSERT_TRUE(ReadReportingSortOrder(ini, 1, read, descending));
  EXPECT_TRUE(descending);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].Name, "Description");
  EXPECT_TRUE(read[0].Checked);
  EXPECT_FALSE(read[1].Checked);
  EXPECT_EQ(ReportingOrderBy(ini, 1, names), "Description desc");
  EXPECT_EQ(ReportingOrderBy(ini, 2, names), "");  // another area
  WriteReportingSortOrder(ini, 1, {{"Description", false}}, true);
  EXPECT_EQ(ReportingOrderBy(ini, 1, names), "");  // nothing checked

  // The query's last line is replaced; the user's id stays with the query.
  AddAppointment("b", {Day(2026, 3, 2)});
  AddAppointment("a", {Day(2026, 3, 3)});
  AddAppointment("c", {Day(2026, 3, 4)});
  TQvoQuery& ca = M().CA;
  ca.ParamByName("parm1").SetAsInteger(kUser);
  SetReportOrderBy(ca, "Description desc");
  EXPECT_EQ(ca.SQL()[ca.SQL().Count() - 1], "order by Description desc");
  ca.Open();
  std::vector<std::string> order;
  for (ca.First(); !ca.Eof(); ca.Next()) order.push_back(ca.FieldByName("Description").AsString());
  ca.Close();
  EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(ReportingLogicTest, SortKeysThatNameNoResultColumnNeverReachTheQuery) {
  // Settings.ini is the user's to edit: only result column names, with ASC or DESC, count.
  const std::vector<std::string> columns = {"EventDate", "StartTime", "Description", "RecordID"};
  const struct {
    const char* key;
    bool descending;
    const char* order_by;
  } cases[] = {
      {"description", false, "Description"},
      {"Description", true, "Description desc"},
      {"Description DESC", false, "Description desc"},
      {"StartTime asc", true, "StartTime"},
      {"Notes", false, ""},  // a memo: no column the order can name
      {"Description; delete from EventMaster", false, ""},
      {"Description desc, (select count(*) from KestrumUsers)", false, ""},
      {"Description sideways", false, ""},
      {"Description DESC DESC", false, ""},
      {"1", false, ""},
  };
  TIniFile ini = Ini();
  for (const auto& c : cases) {
    WriteReportingSortOrder(ini, 1, {{c.key, true}, {"EventDate", false}}, c.descending);
    EXPECT_EQ(ReportingOrderBy(ini, 1, columns), c.order_by) << c.key;
  }
  // The keys that count keep their order beside one that does not.
  WriteReportingSortOrder(ini, 1, {{"StartTime", true}, {"EventDate; drop table EventMaster", true},
                                   {"EventDate DESC", true}}, false);
  EXPECT_EQ(ReportingOrderBy(ini, 1, columns), "StartTime, EventDate desc");

  // A run with a tampered key prints in the order of the keys that count.
  AddAppointment("b", {Day(2026, 3, 2)}, nullptr, kUser, EncodeTime(10, 0, 0, 0));
  AddAppointment("a", {Day(2026, 3, 3)}, nullptr, kUser, EncodeTime(8, 0, 0, 0));
  AddAppointment("c", {Day(2026, 3, 4)}, nullptr, kUser, EncodeTime(9, 0, 0, 0));
  WriteTemplate(1, "Times", "#SCAN(CA)##CA:Description#\\par #ENDSCAN#");
  std::vector<std::string> columns_read;
  std::set<int> all;
  for (const TReportingRow& row : LoadReportingRows(ReportingArea(1), columns_read)) all.insert(row.RecordID());
  TReportingReport report(EnglishFormatSettings());
  report.Run(ReportingArea(1), "Times", all, false, Day(2026, 3, 1));
  EXPECT_EQ(ReadRtf(FileText(ReportTemplateFolder(ReportingArea(1)) + "Times.doc")).Text, "a\nc\nb\n");
  const TStringList& sql = M().CA.SQL();
  EXPECT_EQ(sql[sql.Count() - 1], "order by StartTime, EventDate desc");
  EXPECT_EQ(LoadReportingRows(ReportingArea(1), columns_read).size(), 3u);  // nothing deleted
}

TEST_F(ReportingLogicTest, FilterRowIsPutBackAsTheWindowFoundIt) {
  // No row at opening: the row made meanwhile goes.
  TReportingFilterSnapshot none;
  none.Take(M().tblTaskFilter);
  EXPECT_FALSE(none.Existed());
  SaveTaskFilter({.Filtered = true, .Priority = 3});
  none.Restore(M().tblTaskFilter);
  TTaskFilter read;
  EXPECT_FALSE(ReadTaskFilter(read));
  // A row at opening gets every value back.
  SaveTaskFilter({.Filtered = false, .FromDate = Day(2026, 1, 1), .ToDate = Day(2026, 1, 31),
                  .PercentType = 1, .Percent = 40, .Priority = 4, .Categories = "3"});
  TReportingFilterSnapshot some;
  some.Take(M().tblTaskFilter);
  SaveTaskFilter({.Filtered = true, .FromDate = Day(2027, 1, 1), .ToDate = Day(2027, 1, 1), .Priority = 1});
  some.Restore(M().tblTaskFilter);
  ASSERT_TRUE(ReadTaskFilter(read));
  EXPECT_FALSE(read.Filtered);
  EXPECT_EQ(read.FromDate, Day(2026, 1, 1));
  EXPECT_EQ(read.Percent, 40);
  EXPECT_EQ(read.Priority, 4);
  EXPECT_EQ(read.Categories, "3");
}

TEST_F(ReportingLogicTest, FormatNumberTakesOneNumberConversionOnly) {
  const TFormatSettings& en = EnglishFormatSettings();
  EXPECT_EQ(FormatReportNumber("%.2f", "3.14159", en), "3.14");
  EXPECT_EQ(FormatReportNumber("Total: %8.1n EUR", "12345.67", en), "Total: 12,345.7 EUR");
  EXPECT_EQ(FormatReportNumber("%-6.0f|", "2.5", en), "3     |");
  EXPECT_EQ(FormatReportNumber("%.0f%%", "42", en), "42%");
  EXPECT_EQ(FormatReportNumber("%.2f", "n/a", en), "n/a");  // no number: the text unchanged
  for (const char* bad : {"%s", "%n%n", "%d", "no conversion", "%.2"})
    EXPECT_THROW(FormatReportNumber(bad, "1", en), EConvertError) << bad;
}

TEST_F(ReportingLogicTest, RunPrintsTheSelectedRowsInTheReportSortOrderIntoAnRtfFile) {
  const int a = AddAppointment("Alpha", {Day(2026, 3, 2)});
  AddAppointment("Beta", {Day(2026, 3, 3)});
  const int c = AddAppointment("Gamma club", {Day(2026, 3, 4)}, nullptr, kUser, EncodeTime(14, 30, 0, 0));
  std::vector<std::string> columns;
  const std::vector<TReportingRow> rows = LoadReportingRows(ReportingArea(1), columns);
  ASSERT_EQ(rows.size(), 3u);
  std::set<int> selected{rows[0].RecordID(), rows[2].RecordID()};
  (void)a;
  (void)c;
  TIniFile ini = Ini();
  WriteReportingSortOrder(ini, 1, {{"Description", true}}, true);
  WriteTemplate(1, "Agenda",
                "Printed #ShortDate#\\par "
                "#SCAN(CA)##UpperCase(CA:Description)# #FormatDateTime('yyyy-mm-dd',CA:EventDate)# "
                "#FormatNumber('%.1f',CA:Duration)# #Round('2.5')##LowerCase(CA.Description)#\\par "
                "#ENDSCAN#");
  TReportingReport report(EnglishFormatSettings());
  std::vector<std::string> opened;
  report.rtf1->SetDocumentOpener([&opened](const std::string& file) {
    opened.push_back(file);
    return true;
  });
  report.Run(ReportingArea(1), "Agenda", selected, true, Day(2026, 3, 1) + EncodeTime(8, 5, 0, 0));
  const std::string out = ReportTemplateFolder(ReportingArea(1)) + "Agenda.doc";
  EXPECT_EQ(opened, std::vector<std::string>{out});
  const TRtfReading read = ReadRtf(FileText(out));
  EXPECT_EQ(read.Error, "");
  EXPECT_EQ(read.Text,
            "Printed 01/03/2026\n"
            "GAMMA CLUB 2026-03-04 60.0 2gamma club\n"
            "ALPHA 2026-03-02 60.0 2alpha\n");
  EXPECT_FALSE(M().CA.Active());

  // Next moves the scan on: each pass prints two records.
  WriteTemplate(1, "Pairs", "#SCAN(CA)##CA:Description##Next()#+\\par #ENDSCAN#");
  report.Run(ReportingArea(1), "Pairs", {rows[0].RecordID(), rows[1].RecordID(), rows[2].RecordID()},
             false, Day(2026, 3, 1));
  EXPECT_EQ(ReadRtf(FileText(ReportTemplateFolder(ReportingArea(1)) + "Pairs.doc")).Text,
            "Gamma club+\nAlpha+\n");
  EXPECT_EQ(opened.size(), 1u);
}

// Text by characters and in the user's forms: accented names change case letter by letter,
// a note typed in the organizer (line feeds only) prints line by line, a typographic quote a
// word processor wrote into a tag ("\u8220\'93") stays part of the tag, and dates and money
// print in the forms of the report's locale, English or German. The document is read back
// as a word processor shows it, and through the program's own RTF reader.
TEST_F(ReportingLogicTest, ReportsPrintCharactersAndTheLocalesForms) {
  const TDateTime day = Day(2026, 12, 14);
  const int id = shell_test::AddRow(
      M().tblExpenseMaster,
      {{"ResourceID", Variant(kUser)}, {"ExpenseDate", Variant::FromDateTime(day)},
       {"Description", Variant("J\xC3\xBCrgen \xC3\x91\xC3\xBA\xC3\xB1" "ez & S\xC3\xB6hne")},
       {"Vendor", Variant("CAF\xC3\x89 M\xC3\x9CLLER")}, {"Amount", Variant(1250.5)},
       {"Reference", Variant("")}, {"Notes", Variant("Line one\nLine two")},
       {"Repeating", Variant(false)}});
  shell_test::AddRow(M().tblExpenseDetail,
                     {{"ExpenseMasterID", Variant(id)}, {"ExpenseDate", Variant::FromDateTime(day)}});
  WriteTemplate(6, "Letters",
                "#SCAN(EX)##UpperCase(EX:Description)# / #LowerCase(EX:Vendor)#\\par "
                "#EX:Notes#\\par "
                "#EX:ExpenseDate# #FCUR(EX:Amount)# #FormatNumber('%.1f',EX:Amount)# "
                "#Round(EX:Amount)# #EX:Amount#\\par #ENDSCAN#"
                "[#\\u8220\\'93Hello\\u8221\\'94#] after\\par "
                "#LongDate#\\par ");
  std::vector<std::string> columns;
  const std::vector<TReportingRow> rows = LoadReportingRows(ReportingArea(6), columns);
  ASSERT_EQ(rows.size(), 1u);
  const std::string names =
      "J\xC3\x9CRGEN \xC3\x91\xC3\x9A\xC3\x91" "EZ & S\xC3\x96HNE / caf\xC3\xA9 m\xC3\xBCller\n"
      "Line one\n"
      "Line two\n";
  const struct {
    const char* locale;
    std::string text;
  } cases[] = {
      {"", names + "14/12/2026 $1,250.50 1250.5 1250 1250.5\n"
                   "[Hello] after\n"
                   "Monday, 14 December 2026\n"},
      {"de_DE.UTF-8", names + "14.12.2026 1.250,50 \xE2\x82\xAC 1250,5 1250 1250,5\n"
                              "[Hello] after\n"
                              "Montag, 14. Dezember 2026\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    TReportingReport report(FormatSettingsOfLocales({c.locale, c.locale, c.locale}));
    report.Run(ReportingArea(6), "Letters", {rows[0].RecordID()}, false, day + EncodeTime(9, 0, 0, 0));
    const std::string document = FileText(ReportTemplateFolder(ReportingArea(6)) + "Letters.doc");
    const TRtfReading read = ReadRtf(document);
    EXPECT_EQ(read.Error, "");
    EXPECT_EQ(read.Text, c.text);
    QTextDocument shown;
    EXPECT_EQ(ReadRtfDocument(document, shown).Error, "");
    EXPECT_EQ(shown.toPlainText().toStdString() + "\n", c.text);
  }
}

TEST_F(ReportingLogicTest, MissingTemplateOrForeignAliasFailsWithTheEngineMessage) {
  AddAppointment("Alpha", {Day(2026, 3, 2)});
  TReportingReport report(EnglishFormatSettings());
  EXPECT_ANY_THROW(report.Run(ReportingArea(1), "", {1}, false, Day(2026, 3, 1)));
  EXPECT_NE(report.rtf1->ErrorMessage().find("Can't read"), std::string::npos)
      << report.rtf1->ErrorMessage();
  EXPECT_FALSE(M().CA.Active());
  WriteTemplate(1, "Tasks too", "#SCAN(TA)##TA:Description##ENDSCAN#");
  EXPECT_ANY_THROW(report.Run(ReportingArea(1), "Tasks too", {1}, false, Day(2026, 3, 1)));
  EXPECT_NE(report.rtf1->ErrorMessage().find("Scan Alias not found: "), std::string::npos)
      << report.rtf1->ErrorMessage();
}

}  // namespace
