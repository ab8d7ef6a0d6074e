// The reporting window driven as a user drives it, over a real organizer database: the
// template list, the record list and its sorting, selection, the sort order dialog, the area
// filter undone on close, and a report printed into a real RTF file and read back.
// The test reader comes before any Qt header: it has a local named like a Qt keyword.
#include "organizer/reports/rtf_reader_test_util.h"
#include "organizer/reports/reporting.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QItemSelectionModel>
#include <QTreeView>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "organizer/areas/calendar/appointment_records.h"
#include "organizer/areas/anniversaries/anniversary_filter.h"
#include "organizer/areas/calendar/event_filter.h"
#include "organizer/areas/expenses/expense_filter.h"
#include "organizer/areas/planner/planner_filter.h"
#include "organizer/areas/tasks/tasks_test_support.h"
#include "organizer/reports/merge_test_util.h"
#include "organizer/reports/reporting_sort.h"
#include "organizer/reports/rtf_report.h"
#include "organizer/reports/showreport_help.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/globals.h"
#include "platform/core/ini_file.h"
#include "platform/gui/screenshot_test_util.h"
#include "platform/gui/locale_forms_test_support.h"

namespace {

using calendar_test::Day;
using calendar_test::kUser;

// Drives the reporting window through its widgets against a test database and checks the list, the
// settings file and the printed documents. The fixture points the global folders into the
// database's own folder, writes small templates there, and reads the list through its model. Tests
// that meet a modal dialog first queue a callback with OnNextModal and then make the click that
// opens it, because that click does not return until the dialog closes. Messages collect in the
// fixture's messages member, where the tests look for refusals and errors.
const char kHeader[] = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard ";

// Runs act on the next modal dialog once it is shown.
template <typename Act>
void OnNextModal(Act act) {
  // A zero timer fires when an event loop next runs, here the modal dialog's own loop. It must
  // therefore be queued before the dialog opens. If no modal widget is active at that moment act
  // is not called, which is why some tests also set a flag inside it.
  QTimer::singleShot(0, [act] {
    if (QWidget* modal = QApplication::activeModalWidget()) act(modal);
  });
}

// Holds the folders, the sample appointments and the message recorder that the tests share. The
// static helpers look at the window from outside through its public widgets.
class ReportingWindowTest : public tasks_test::TasksDatabaseTest {
 protected:
  ReportingWindowTest() {
    // The trailing slashes matter: paths are built by plain joining, as in ReportsDir +
    // "Calendar/Agenda.doc". Help is off so that the report button goes straight to the report;
    // the help test switches it back on.
    Globals.ReportsDir = db.folder.File("Reports") + "/";
    Globals.DataDir = db.folder.Path() + "/";
    Globals.ShowReportingHelp = false;
  }
  // name comes without its extension. The body lands after kHeader, and the final brace closes the
  // group that kHeader opens.
  void WriteTemplate(int entity, const std::string& name, const std::string& body) {
    const std::string folder = ReportTemplateFolder(ReportingArea(entity));
    std::filesystem::create_directories(folder);
    // Binary mode keeps the bytes as given, and the temporary stream closes at the end of the
    // statement, so the file is complete before a window looks for it.
    std::ofstream(folder + name + ".rtf", std::ios::binary) << kHeader << Tags(body) << "}";
  }
  // The texts of a column as the list shows them, top to bottom.
  static std::vector<std::string> Column(const TfrmReporting& window, int column) {
    // Asks the model for its display text, so the result follows the present sort and includes
    // rows scrolled out of view.
    const QAbstractItemModel& list = *window.lvPreview->model();
    std::vector<std::string> texts;
    for (int i = 0; i < list.rowCount(); ++i)
      texts.push_back(list.index(i, column).data().toString().toStdString());
    return texts;
  }
  static int Rows(const TfrmReporting& window) { return window.lvPreview->model()->rowCount(); }
  static QString Caption(const TfrmReporting& window, int column) {
    return window.lvPreview->model()->headerData(column, Qt::Horizontal).toString();
  }
  static bool HeaderPicture(const TfrmReporting& window, int column) {
    // A column without a picture gives an invalid variant, which converts to a null icon and so to
    // false.
    return !window.lvPreview->model()->headerData(column, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().isNull();
  }
  // Selects, as a ctrl-click would, the first row whose column shows text.
  static void SelectRow(const TfrmReporting& window, const std::string& text, int column) {
    const std::vector<std::string> texts = Column(window, column);
    const auto at = std::find(texts.begin(), texts.end(), text);
    // ASSERT_NE returns from this helper alone; the calling test goes on, already marked as
    // failed.
    ASSERT_NE(at, texts.end()) << text;
    // Select without Clear adds to what is chosen, so two calls leave two rows selected. Where a
    // text occurs twice, as Dentist does, the upper row is taken.
    window.lvPreview->selectionModel()->select(
        window.lvPreview->model()->index(static_cast<int>(at - texts.begin()), 0),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // The texts of column in the selected rows, top to bottom.
  static std::vector<std::string> Selected(const TfrmReporting& window, int column) {
    std::vector<std::string> texts;
    QModelIndexList rows = window.lvPreview->selectionModel()->selectedRows(column);
    // The selection model does not promise row order. Model indexes compare by row first, so
    // sorting them gives top to bottom.
    std::sort(rows.begin(), rows.end());
    for (const QModelIndex& row : rows) texts.push_back(row.data().toString().toStdString());
    return texts;
  }
  // Three appointments: Dentist twice, Board meeting and Lunch.
  void AddAppointments() {
    // Two days for one appointment give two listed records, so the three appointments make the 4
    // rows that the tests expect. Dentist is added without a time and shows as 09:00 in the time
    // column.
    dentist = AddAppointment("Dentist", {Day(2026, 3, 2), Day(2026, 3, 9)});
    board = AddAppointment("Board meeting", {Day(2026, 3, 3)}, nullptr, kUser, EncodeTime(14, 30, 0, 0));
    lunch = AddAppointment("Lunch with Ada", {Day(2026, 3, 5)}, nullptr, kUser, EncodeTime(12, 0, 0, 0));
  }
  // Ids of the appointments, 0 until AddAppointments has run. The list works with records of
  // single days, which DetailOn finds from such an id and a day.
  int dentist = 0, board = 0, lunch = 0;
  calendar_test::TMessages messages;
};

TEST_F(ReportingWindowTest, PrintsTheChosenRowsOfAnAreaTemplateIntoAnRtfDocument) {
  AddAppointments();
  WriteTemplate(1, "Agenda", "Agenda of #LongDate#\\par #SCAN(CA)##CA:EventDate# #CA:Description#\\par #ENDSCAN#");
  WriteTemplate(1, "Short list", "#SCAN(CA)##UpperCase(CA:Description)#\\par #ENDSCAN#");
  // Belongs to another area, so the count of 2 in the combo box also shows that templates are kept
  // apart by area.
  WriteTemplate(2, "Tasks only", "x");
  const int lunch_detail = DetailOn(lunch, Day(2026, 3, 5));
  TfrmReporting window(1, lunch_detail);
  std::vector<std::string> opened;
  // The opener notes the path and returns true, so the test can check which document would be
  // opened without starting another program.
  window.Report.rtf1->SetDocumentOpener([&opened](const std::string& file) {
    opened.push_back(file);
    return true;
  });
  // A fixed clock makes #LongDate# predictable: 1 March 2026 is the Sunday in the expected text.
  window.NowValue = [] { return Day(2026, 3, 1) + EncodeTime(9, 0, 0, 0); };
  window.show();
  EXPECT_EQ(window.windowTitle(), "Kestrum Reporting");
  EXPECT_EQ(window.cmbReports->count(), 2);
  EXPECT_EQ(window.cmbReports->currentText(), "Agenda");
  EXPECT_EQ(Caption(window, 0), "EventDate");
  EXPECT_EQ(Rows(window), 4);
  // The record of the print action is chosen.
  EXPECT_EQ(Selected(window, 3), std::vector<std::string>{"Lunch with Ada"});

  // Also the board meeting: printed in the query's order.
  SelectRow(window, "Board meeting", 3);
  // Lunch was chosen first and the board meeting second, yet 3 March prints before 5 March. The
  // order of choosing must not reach the report.
  window.btnShowReport->click();
  // The streamed part is evaluated just when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
  // The document takes the template's name with .doc and lands in the area's folder.
  const std::string out = Globals.ReportsDir + "Calendar/Agenda.doc";
  EXPECT_EQ(opened, std::vector<std::string>{out});
  TRtfReading read = ReadRtf(FileText(out));
  EXPECT_EQ(read.Error, "");
  EXPECT_EQ(read.Text,
            "Agenda of Sunday, 1 March 2026\n03/03/2026 Board meeting\n05/03/2026 Lunch with Ada\n");

  // The other template, with the report sorted by description descending, all rows chosen.
  window.cmbReports->setCurrentIndex(1);
  // Queued here, run inside the click on btnSorting below.
  OnNextModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<TfrmReportingSortOrder*>(modal);
    ASSERT_NE(dialog, nullptr);
    QListWidget* fields = dialog->lstFields;
    ASSERT_EQ(fields->item(3)->text(), "Description");
    fields->setCurrentRow(3);
    // Description starts in row 3, and three clicks take it through rows 2 and 1 to 0. This relies
    // on the dialog keeping the moved row current.
    for (int i = 0; i < 3; ++i) dialog->btnSortUp->click();
    dialog->btnSortUp->click();  // stays first
    EXPECT_EQ(fields->item(0)->text(), "Description");
    fields->item(0)->setCheckState(Qt::Checked);
    dialog->chkDescending->setChecked(true);
    dialog->btnOK->click();
  });
  window.btnSorting->click();
  // Reads the settings file afresh, so it proves that OK stored the choice and not merely that the
  // dialog held it.
  EXPECT_EQ(ReportingOrderBy(TIniFile(Globals.SettingsFile), 1, {"Description"}), "Description desc");
  window.btnSelectAll->click();
  window.btnShowReport->click();
  read = ReadRtf(FileText(Globals.ReportsDir + "Calendar/Short list.doc"));
  // Descending by description puts Lunch before both Dentist rows and Board last. The capitals
  // come from UpperCase in the template.
  EXPECT_EQ(read.Text, "LUNCH WITH ADA\nDENTIST\nDENTIST\nBOARD MEETING\n");
  EXPECT_EQ(opened.size(), 2u);

  // Nothing chosen: refused.
  window.btnSelectNone->click();
  window.btnShowReport->click();
  // Comparing the whole list also shows that the two earlier reports raised no message.
  EXPECT_EQ(messages.texts, std::vector<std::string>{"Cannot show report, no records selected"});
}

TEST_F(ReportingWindowTest, EngineFailureIsShownAndTheWindowStays) {
  AddAppointments();
  // The scan is opened and not closed, which makes the engine fail while it is reading records.
  WriteTemplate(1, "Broken", "#SCAN(CA)##CA:Description#\\par ");
  // With -1 as the record, no row is chosen at the start.
  TfrmReporting window(1, -1);
  window.show();
  EXPECT_TRUE(Selected(window, 0).empty());
  window.btnSelectAll->click();
  window.btnShowReport->click();
  // An assertion, not an expectation, because the lines below index the first message.
  ASSERT_EQ(messages.texts.size(), 1u);
  // rfind with position 0 can match just at the start, so this is a test for the prefix.
  EXPECT_EQ(messages.texts[0].rfind("Error processing report.\r\n\r\n", 0), 0u) << messages.texts[0];
  EXPECT_NE(messages.texts[0].find("endscan expected"), std::string::npos) << messages.texts[0];
  EXPECT_NE(messages.texts[0].find("\r\n\r\nEnsure the report is not already open in another application"),
            std::string::npos);
  EXPECT_TRUE(window.isVisible());
  // The scan was interrupted, so the failure path has to close the query that it had opened.
  EXPECT_FALSE(M().CA.Active());
}

TEST_F(ReportingWindowTest, AnAreaWithoutTemplatesSaysSoAndShowReportIsOff) {
  AddAppointments();
  // Two passes: first the area's folder is missing, then it exists but is empty. Both must look
  // the same to the user.
  for (const bool folder_exists : {false, true}) {
    if (folder_exists) std::filesystem::create_directories(ReportTemplateFolder(ReportingArea(1)));
    TfrmReporting window(1, -1);
    window.show();
    EXPECT_TRUE(window.lblNoTemplates->isVisible());
    EXPECT_EQ(window.lblNoTemplates->text().toStdString(),
              "No report templates in " + Globals.ReportsDir + "Calendar. Make one with Vellumor.");
    EXPECT_FALSE(window.cmbReports->isVisible());
    EXPECT_FALSE(window.btnShowReport->isEnabled());
    EXPECT_FALSE(window.mnuShowReport->isEnabled());
    // The records are listed all the same.
    EXPECT_EQ(Rows(window), 4);
    if (folder_exists) TShotFolder().Shoot(window, "reporting_no_templates");
    window.btnSelectAll->click();
    // click() does nothing on a disabled button, so the handler is called directly to reach its
    // own check. No message may appear even though all rows are chosen.
    window.btnShowReportClick();
    EXPECT_TRUE(messages.texts.empty());
  }
  // A template makes the list and the button come back.
  WriteTemplate(1, "Agenda", "#SCAN(CA)##CA:Description#\\par #ENDSCAN#");
  // A fresh window is needed because the earlier ones listed the templates before this one was
  // written.
  TfrmReporting window(1, -1);
  window.show();
  EXPECT_FALSE(window.lblNoTemplates->isVisible());
  EXPECT_TRUE(window.btnShowReport->isEnabled());
}

TEST_F(ReportingWindowTest, HeaderClicksSortTheListAndTheSortIsKept) {
  AddAppointments();
  {
    // The inner block closes and destroys the window before the settings it saved are read.
    TfrmReporting window(1, -1);
    window.show();
    // RecordID sorts as numbers.
    const int id_column = window.lvPreview->model()->columnCount() - 1;
    // Stands for a header click: the handler gets the column number directly.
    window.lvPreviewColumnClick(id_column);
    std::vector<std::string> ids = Column(window, id_column);
    // Comparing with stoi tells the two orders apart: as text "10" would come before "9".
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) {
      return std::stoi(a) < std::stoi(b);
    }));
    EXPECT_TRUE(HeaderPicture(window, id_column));
    EXPECT_FALSE(HeaderPicture(window, 0));
    // The chosen rows stay chosen as the sort moves them, the current one too.
    SelectRow(window, "Lunch with Ada", 3);
    SelectRow(window, "Board meeting", 3);
    const auto current = [&window] {
      return window.lvPreview->currentIndex().siblingAtColumn(3).data().toString().toStdString();
    };
    // NoUpdate moves the current index and leaves the selection alone. The assertion below
    // confirms that the row picked this way is the board meeting, so the later checks follow a
    // known row.
    window.lvPreview->selectionModel()->setCurrentIndex(
        window.lvPreview->selectionModel()->selectedRows(0).back(), QItemSelectionModel::NoUpdate);
    ASSERT_EQ(current(), "Board meeting");
    window.lvPreviewColumnClick(3);
    EXPECT_EQ(Column(window, 3),
              (std::vector<std::string>{"Board meeting", "Dentist", "Dentist", "Lunch with Ada"}));
    EXPECT_EQ(current(), "Board meeting");
    window.lvPreviewColumnClick(3);  // again: reversed
    EXPECT_TRUE(window.Sort.Reverse);
    EXPECT_EQ(Column(window, 3),
              (std::vector<std::string>{"Lunch with Ada", "Dentist", "Dentist", "Board meeting"}));
    // Both rows are still chosen after two sorts, now listed in reversed order.
    EXPECT_EQ(Selected(window, 3), (std::vector<std::string>{"Lunch with Ada", "Board meeting"}));
    EXPECT_EQ(current(), "Board meeting");
    EXPECT_EQ(window.SelectedRecordIDs().size(), 2u);
    window.lvPreview->setColumnWidth(3, 180);
    window.btnClose->click();
  }
  const TIniFile ini(Globals.SettingsFile);
  // The defaults passed to these reads differ from the expected values, so a missing key fails the
  // test.
  EXPECT_EQ(ini.ReadInteger(UserSectionName("ReportingColumns1"), "SortColumn", -1), 3);
  EXPECT_TRUE(ini.ReadBool(UserSectionName("ReportingColumns1"), "ReverseSort", false));
  EXPECT_EQ(ini.ReadInteger(UserSectionName("ReportingColumns1"), "Column3", 0), 180);
  EXPECT_TRUE(ini.ValueExists(UserSectionName("Reporting"), "Width"));
  // This window is not shown, so the kept sort and column width must already be in force after
  // construction.
  TfrmReporting again(1, -1);
  EXPECT_EQ(Column(again, 3).front(), "Lunch with Ada");
  EXPECT_EQ(again.lvPreview->columnWidth(3), 180);
  EXPECT_TRUE(HeaderPicture(again, 3));
  EXPECT_FALSE(HeaderPicture(again, 0));
}

// A kept sort column the list does not have (a list of another shape saved it) sorts the list
// by its first column, ascending or descending as kept.
TEST_F(ReportingWindowTest, AKeptSortColumnTheListDoesNotHaveSortsByTheFirst) {
  AddAppointments();
  AddAppointment("Review", {Day(2025, 11, 15)});
  for (const bool reverse : {false, true}) {
    SCOPED_TRACE(reverse ? "descending" : "ascending");
    {
      // The block ends the writer's life before the window opens the same settings file.
      TIniFile ini(Globals.SettingsFile);
      // Column 99 is past the end of the list. The window must fall back to column 0 while still
      // honouring the kept direction.
      ini.WriteInteger(UserSectionName("ReportingColumns1"), "SortColumn", 99);
      ini.WriteBool(UserSectionName("ReportingColumns1"), "ReverseSort", reverse);
    }
    TfrmReporting window(1, -1);
    EXPECT_EQ(window.Sort.Column, 0);
    // The dates tell real date order from text order: as text, 02/03/2026 would come before
    // 15/11/2025.
    std::vector<std::string> dates = {"15/11/2025", "02/03/2026", "03/03/2026", "05/03/2026",
                                      "09/03/2026"};
    if (reverse) std::reverse(dates.begin(), dates.end());
    EXPECT_EQ(Column(window, 0), dates);
    EXPECT_TRUE(HeaderPicture(window, 0));
  }
}

TEST_F(ReportingWindowTest, ListShowsDatesInTheShortDateFormAndSortsThemAsDates) {
  AddAppointments();
  const int review = AddAppointment("Review", {Day(2025, 11, 15)});
  // The review is preselected by its record, and the selection is checked again after two sorts
  // have moved it.
  TfrmReporting window(1, DetailOn(review, Day(2025, 11, 15)));
  window.show();
  ASSERT_EQ(Caption(window, 0), "EventDate");
  EXPECT_EQ(Column(window, 0),
            (std::vector<std::string>{"15/11/2025", "02/03/2026", "03/03/2026", "05/03/2026", "09/03/2026"}));
  // These times follow the date order: review, Dentist, board, lunch, Dentist.
  EXPECT_EQ(Column(window, 1),
            (std::vector<std::string>{"09:00", "09:00", "14:30", "12:00", "09:00"}));
  // A boolean is ticked, not written.
  ASSERT_EQ(Caption(window, 5), "IsFromOutlook");
  // The cells hold no text; the value is carried by the check state that the next line reads.
  EXPECT_EQ(Column(window, 5), std::vector<std::string>(5, ""));
  EXPECT_EQ(window.lvPreview->model()->index(0, 5).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  // The date column sorts by date, the other way round on a second click.
  window.lvPreviewColumnClick(0);
  // One click reverses the dates, which shows that the list was already sorted ascending by this
  // column.
  EXPECT_EQ(Column(window, 0),
            (std::vector<std::string>{"09/03/2026", "05/03/2026", "03/03/2026", "02/03/2026", "15/11/2025"}));
  window.lvPreviewColumnClick(1);
  // Moving to another column starts ascending again, although the date column was reversed.
  EXPECT_EQ(Column(window, 1),
            (std::vector<std::string>{"09:00", "09:00", "09:00", "12:00", "14:30"}));
  // The preselected record is found by its id, whatever the texts.
  EXPECT_EQ(Selected(window, 3), std::vector<std::string>{"Review"});
}

// Under the user's locale the list shows that locale's forms, the year in four digits, and
// still sorts the dates as dates.
TEST_F(ReportingWindowTest, ListShowsTheUsersFormsAndSortsTheirDatesAsDates) {
  AddAppointments();
  // 20.12.1980 is the oldest date but the last as text, so a sort on the shown text would fail
  // here.
  AddAppointment("Review", {Day(1980, 12, 20)});
  // Created before the window, so the list is built under the German forms, and undone when the
  // test ends.
  TScopedLocaleForms german("de_DE.UTF-8");
  TfrmReporting window(1, -1);
  window.show();
  EXPECT_EQ(Column(window, 0),
            (std::vector<std::string>{"20.12.1980", "02.03.2026", "03.03.2026", "05.03.2026", "09.03.2026"}));
  window.lvPreviewColumnClick(0);
  EXPECT_EQ(Column(window, 0),
            (std::vector<std::string>{"09.03.2026", "05.03.2026", "03.03.2026", "02.03.2026", "20.12.1980"}));
}

TEST_F(ReportingWindowTest, FilterSetFromTheWindowIsUndoneWhenItCloses) {
  AddAppointments();
  const int work = AddCategory("Work");
  // Just the board meeting carries the category, so it is the one row that the filter should
  // leave.
  Link(board, work);
  {
    TfrmReporting window(1, -1);
    window.show();
    EXPECT_EQ(Rows(window), 4);
    OnNextModal([&window, work](QWidget* modal) {
      auto* filter = dynamic_cast<TfrmEventFilter*>(modal);
      ASSERT_NE(filter, nullptr);
      EXPECT_TRUE(filter->FromReporting);
      EXPECT_EQ(filter->ReportingWindow, &window);
      filter->chkDisplayAllEvents->click();
      filter->hide();
      (void)work;
      SaveEventFilter(true, std::to_string(work));  // as the category chooser would tick it
      filter->accept();
    });
    // Set before filtering, so that the check below shows the width surviving the reload.
    window.lvPreview->setColumnWidth(3, 170);
    window.btnFilter->click();
    EXPECT_EQ(Column(window, 3), std::vector<std::string>{"Board meeting"});
    EXPECT_EQ(window.lvPreview->columnWidth(3), 170);  // the columns keep their widths
    // Closing is what undoes the filter, so it happens before the filter row is looked for.
    window.close();
  }
  // The user had no filter row: none is left.
  std::string categories;
  EXPECT_FALSE(GetEventFilter(categories));
  // Counts the table's rows directly, so a leftover row that GetEventFilter might pass over still
  // fails the test.
  EXPECT_EQ(RowCount(M().tblEventFilter), 0);
}

TEST_F(ReportingWindowTest, ExpensesOpenTheirFilterOverTheWindow) {
  TfrmReporting window(6, -1);
  window.show();
  EXPECT_TRUE(window.btnFilter->isEnabled());
  EXPECT_EQ(Caption(window, 0), "Description");
  // Without this flag the test would pass even if no dialog came up, since the callback would then
  // simply not run.
  bool opened = false;
  OnNextModal([&window, &opened](QWidget* modal) {
    auto* filter = dynamic_cast<TfrmExpenseFilter*>(modal);
    ASSERT_NE(filter, nullptr);
    opened = true;
    EXPECT_EQ(filter->ReportingWindow, &window);
    filter->reject();
  });
  window.btnFilter->click();
  EXPECT_TRUE(opened);
  // The anniversary and planner windows are not shown; their filter buttons must work all the
  // same, each passing its own window to the dialog.
  TfrmReporting anniversaries(5, -1);
  OnNextModal([&anniversaries](QWidget* modal) {
    auto* filter = dynamic_cast<TfrmAnniversaryFilter*>(modal);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->ReportingWindow, &anniversaries);
    filter->reject();
  });
  anniversaries.btnFilter->click();
  TfrmReporting planner(4, -1);
  EXPECT_TRUE(planner.btnFilter->isEnabled());
  OnNextModal([&planner](QWidget* modal) {
    auto* filter = dynamic_cast<TfrmPlannerFilter*>(modal);
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(filter->FromReporting);
    EXPECT_EQ(filter->ReportingWindow, &planner);
    filter->reject();
  });
  planner.btnFilter->click();
}

TEST_F(ReportingWindowTest, HelpIsShownBeforeTheReportUntilTheUserTurnsItOff) {
  AddAppointments();
  WriteTemplate(1, "Agenda", "#SCAN(CA)##CA:Description#\\par #ENDSCAN#");
  Globals.ShowReportingHelp = true;
  TfrmReporting window(1, -1);
  window.Report.rtf1->SetDocumentOpener([](const std::string&) { return true; });
  window.show();
  window.btnSelectAll->click();
  bool shown = false;
  OnNextModal([&shown](QWidget* modal) {
    auto* help = dynamic_cast<TfrmShowReportHelp*>(modal);
    ASSERT_NE(help, nullptr);
    shown = true;
    EXPECT_EQ(help->windowTitle(), "Reporting");
    help->chkDontShow->setChecked(true);
    // Closing the help lets the blocked click on the report button carry on, and the document
    // checked at the end is its result.
    help->btnClose->click();
  });
  window.btnShowReport->click();
  EXPECT_TRUE(shown);
  EXPECT_FALSE(Globals.ShowReportingHelp);
  // The default is true, so false can come just from a stored value.
  EXPECT_FALSE(TIniFile(Globals.SettingsFile).ReadBool(UserSectionName("Settings"), "ShowReportingHelp", true));
  EXPECT_TRUE(std::filesystem::exists(Globals.ReportsDir + "Calendar/Agenda.doc"));
}

TEST_F(ReportingWindowTest, PrintActionOpensTheWindowForItsArea) {
  AddTask({.Description = "Taxes", .DueDate = Day(2026, 3, 20), .Priority = 1});
  InstallReportingWindow();
  ASSERT_TRUE(CommandTargets.ShowReporting);
  // Starts at -1 so that a window that did not open cannot pass for an empty list.
  int rows = -1;
  QString caption;
  OnNextModal([&rows, &caption](QWidget* modal) {
    auto* window = dynamic_cast<TfrmReporting*>(modal);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ReportingWindow(), window);
    // Copied out here because the window is gone once ShowReporting returns.
    rows = Rows(*window);
    caption = Caption(*window, 0);
    window->btnClose->click();
  });
  CommandTargets.ShowReporting(2, -1);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(caption, "DueDate");
  // The pointer is valid just while the window is open and must be cleared afterwards.
  EXPECT_EQ(ReportingWindow(), nullptr);
  // CommandTargets is global, so the hook is removed for the tests that follow.
  CommandTargets.ShowReporting = nullptr;
}

TEST_F(ReportingWindowTest, PictureOfTheReportingWindowWithRealData) {
  AddAppointments();
  // The two escapes are the UTF-8 bytes of an accented e, so the picture also covers text outside
  // ASCII.
  AddAppointment("Caf\xC3\xA9 with the team", {Day(2026, 3, 6)}, nullptr, kUser, EncodeTime(16, 0, 0, 0));
  WriteTemplate(1, "Agenda", "x");
  WriteTemplate(1, "Monthly overview", "x");
  TfrmReporting window(1, DetailOn(board, Day(2026, 3, 3)));
  window.show();
  window.lvPreviewColumnClick(0);
  window.lvPreview->setColumnWidth(3, 170);
  TShotFolder shots;
  // The picture's width must match the window's, and the window must have its expected opening
  // size.
  const QImage picture = shots.Shoot(window, "reporting_window");
  EXPECT_EQ(picture.width(), window.width());
  EXPECT_EQ(window.size(), QSize(761, 502));
  EXPECT_EQ(Selected(window, 0).size(), 1u);

  TfrmReportingSortOrder sort(1, &window);
  sort.show();
  shots.Shoot(sort, "reporting_sort_order");
  EXPECT_EQ(sort.lstFields->count(), 7);  // Notes is a memo
  TfrmShowReportHelp help(&window);
  help.show();
  shots.Shoot(help, "reporting_help");
}

}  // namespace
