// Deleting chosen occurrences: the dialog scripted offscreen (selection, refusals, the
// question with its count, Cancel) and the deletion over each detail table, planner
// occurrences with all their days.
#include "organizer/areas/recurrence/delete_repeating.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

#include "organizer/areas/recurrence/recurrence_test_support.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using namespace recurrence_test;
using shell_test::AddRow;

// Runs the delete dialog offscreen with scripted answers and checks which detail rows are left.
// Some tests fill the dialog by hand and press its buttons, one calls DeleteChosenOccurrences
// directly, and the last goes through RunDeleteRepeating with a modal script. The two helpers add
// appointment rows and read back a table's IDs, so results are compared as lists of surviving IDs.
class DeleteRepeatingTest : public RecurrenceDatabaseTest {
 protected:
  std::vector<int> IDs(TQvoTable& table) {
    std::vector<int> ids;
    TTableUse rows(table);
    for (rows->First(); !rows->Eof(); rows->Next()) ids.push_back(rows->FieldByName("ID").AsInteger());
    return ids;
  }
  // Returns the new row's ID, which the tests pass to the dialog and look for afterwards.
  int AddDetail(int master, TDateTime day) {
    return AddRow(db.module.tblEventDetail, {{"EventMasterID", Variant(master)},
                                             {"EventDate", Variant::FromDateTime(day)}});
  }
};

TEST_F(DeleteRepeatingTest, OKDeletesTheSelectedOccurrencesAfterTheQuestion) {
  std::vector<int> ids;
  for (int d = 1; d <= 5; ++d) ids.push_back(AddDetail(3, Day(2026, 3, d)));
  // Another item's occurrence on a day that is also listed: deletion goes by ID, so this row must
  // survive.
  const int other = AddDetail(4, Day(2026, 3, 2));
  TfrmDeleteRepeating dialog;
  dialog.EntityType = 1;
  // The dialog is filled by hand with the first item's five rows; the other item's row is never
  // listed.
  for (int i = 0; i < 5; ++i) dialog.AddOccurrence(Day(2026, 3, i + 1), ids[i]);
  EXPECT_EQ(dialog.lvPreview->columnCount(), 6);
  EXPECT_TRUE(dialog.lvPreview->isColumnHidden(5));
  QTreeWidgetItem* row = dialog.lvPreview->topLevelItem(0);
  EXPECT_EQ(row->text(0), "01/03/2026");
  EXPECT_EQ(row->text(1), "Sunday");
  EXPECT_EQ(row->text(2), "March");
  EXPECT_EQ(row->text(3), "01");
  EXPECT_EQ(row->text(4), "2026");
  // Row indexes start at 0, so row 4 is the fifth occurrence.
  EXPECT_EQ(TfrmDeleteRepeating::RowID(*dialog.lvPreview, 4), ids[4]);
  dialog.show();

  {
    // Catches the message in place of a real box, which would block the test. The block removes it
    // before the next step installs a handler of its own.
    TMessageLog log;  // nothing selected: refused, nothing deleted
    dialog.btnOK->click();
    EXPECT_EQ(log.texts, std::vector<std::string>{"Please select at least one record to delete"});
    EXPECT_TRUE(dialog.isVisible());
  }
  dialog.lvPreview->topLevelItem(2)->setSelected(true);
  {
    std::vector<std::string> asked;
    // Answers Cancel to the question. The previous handler is kept and put back right after the
    // click.
    const TMessageDlgHandler saved = SetMessageDlgHandler([&](const std::string& text, TMsgDlgType, int) {
      asked.push_back(text);
      return static_cast<int>(mrCancel);
    });
    dialog.btnOK->click();
    SetMessageDlgHandler(saved);
    EXPECT_EQ(asked, std::vector<std::string>{"Delete selected record?"});
    EXPECT_TRUE(dialog.isVisible());
    // All five occurrences and the other item's row are still there.
    EXPECT_EQ(IDs(db.module.tblEventDetail).size(), 6u);
  }
  dialog.btnSelectAll->click();
  EXPECT_EQ(dialog.lvPreview->selectedItems().size(), 5);
  dialog.btnSelectNone->click();
  EXPECT_TRUE(dialog.lvPreview->selectedItems().empty());
  // The 1st, 3rd and 5th of March: a selection with gaps shows that only the marked rows go, not
  // the range between them.
  for (int i : {0, 2, 4}) dialog.lvPreview->topLevelItem(i)->setSelected(true);
  TMessageLog log;
  dialog.btnOK->click();
  EXPECT_EQ(log.texts, std::vector<std::string>{"Delete 3 selected records?"});
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The unselected 2nd and 4th remain, and so does the other item's row.
  EXPECT_EQ(IDs(db.module.tblEventDetail), (std::vector<int>{ids[1], ids[3], other}));
}

TEST_F(DeleteRepeatingTest, SelectedRowsStayMarkedAndReadableWhenTheListLosesTheFocus) {
  TfrmDeleteRepeating dialog;
  dialog.EntityType = 1;
  // The IDs are plain numbers without rows behind them; OK is never clicked here, so they are
  // never looked up.
  for (int d = 1; d <= 4; ++d) dialog.AddOccurrence(Day(2026, 3, d), d);
  dialog.show();
  // In an inactive window no widget has the focus, and the focus steps below would prove nothing.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  QTreeWidget& list = *dialog.lvPreview;
  list.setFocus();
  list.topLevelItem(1)->setSelected(true);
  list.topLevelItem(2)->setSelected(true);
  dialog.btnOK->setFocus();  // as after a click on OK or a move to another window
  QApplication::processEvents();
  // The rows must really be drawn unfocused, or the picture would show the ordinary selection
  // colours.
  ASSERT_FALSE(list.hasFocus());
  TShotFolder shots;
  const QImage shot = shots.Shoot(dialog, "delete_repeating_unfocused");
  // The day column of each row: a selected row has a background of its own, which the
  // unselected rows do not have, and its text stands out from that background.
  const auto cell = [&](int row) {
    const QRect line = list.visualItemRect(list.topLevelItem(row));
    // One pixel less in width and height keeps the grid lines out of the measured cell.
    const QRect day(list.columnViewportPosition(1), line.top(), list.columnWidth(1) - 1, line.height() - 1);
    return QRect(list.viewport()->mapTo(&dialog, day.topLeft()), day.size());
  };
  // Taken close to the cell's top left corner, where the text does not reach.
  const auto background = [&](const QRect& r) { return shot.pixelColor(r.left() + 2, r.top() + 1); };
  // How far the text's pixels stand out from the cell's background, in grey levels.
  const auto textContrast = [&](const QRect& r) {
    const int back = qGray(background(r).rgb());
    // The greatest difference is enough: a single clearly drawn stroke shows that the text is not
    // lost in its background.
    int most = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) most = std::max(most, std::abs(qGray(shot.pixel(x, y)) - back));
    return most;
  };
  // Row 0 is not selected and serves as the reference for the two selected rows.
  const QColor plain = background(cell(0));
  for (int row : {1, 2}) {
    SCOPED_TRACE(row);
    const QColor marked = background(cell(row));
    // Grey level and hue are added up, so a selection colour as bright as the plain background
    // still passes by its hue.
    EXPECT_GT(std::abs(qGray(marked.rgb()) - qGray(plain.rgb())) + std::abs(marked.hue() - plain.hue()), 20)
        << marked.name().toStdString() << " on " << plain.name().toStdString();
    EXPECT_GT(textContrast(cell(row)), 100);
  }
}

TEST_F(DeleteRepeatingTest, APlannerOccurrenceGoesWithAllItsDays) {
  // Two occurrences of three days each: a first day (ParentID -1) and two that point to it.
  auto add_block = [&](int master, int first_day) {
    // The first day is stored before the others because they need its ID as their parent.
    const int head = AddRow(db.module.tblPlannerDetail,
                            {{"PlannerMasterID", Variant(master)}, {"InstanceID", Variant(1)},
                             {"EventDate", Variant::FromDateTime(Day(2026, 4, first_day))},
                             {"ParentID", Variant(-1)}});
    for (int i = 1; i < 3; ++i)
      AddRow(db.module.tblPlannerDetail,
             {{"PlannerMasterID", Variant(master)}, {"InstanceID", Variant(i + 1)},
              {"EventDate", Variant::FromDateTime(Day(2026, 4, first_day + i))},
              {"ParentID", Variant(head)}});
    return head;
  };
  // Three rows, 1 to 3 April; the second occurrence takes 10 to 12 April under the same master.
  const int first = add_block(5, 1);
  const int second = add_block(5, 10);
  const std::vector<int> before = IDs(db.module.tblPlannerDetail);
  // Only the first day's ID is given, yet its two later days must go with it.
  DeleteChosenOccurrences(4, {first});
  const std::vector<int> after = IDs(db.module.tblPlannerDetail);
  // The first three rows are gone and the other occurrence's three are untouched.
  EXPECT_EQ(after, std::vector<int>(before.begin() + 3, before.end()));
  EXPECT_EQ(after.front(), second);

  // Expense occurrences by their own IDs; other kinds delete nothing.
  const int rent = AddRow(db.module.tblExpenseDetail, {{"ExpenseMasterID", Variant(2)},
                                                       {"ExpenseDate", Variant::FromDateTime(Day(2026, 4, 1))}});
  const int kept = AddRow(db.module.tblExpenseDetail, {{"ExpenseMasterID", Variant(2)},
                                                       {"ExpenseDate", Variant::FromDateTime(Day(2026, 5, 1))}});
  // Kind 2 has no detail table here, so the call returns without deleting, even though both IDs
  // exist.
  DeleteChosenOccurrences(2, {rent, kept});
  EXPECT_EQ(IDs(db.module.tblExpenseDetail).size(), 2u);
  DeleteChosenOccurrences(6, {rent});
  EXPECT_EQ(IDs(db.module.tblExpenseDetail), std::vector<int>{kept});
}

TEST_F(DeleteRepeatingTest, TheOpenerListsTheEntriesAndReportsCancel) {
  // The later date is stored first, so the list's order shows whether the query sorts by date or
  // by ID.
  const int a = AddDetail(9, Day(2026, 3, 9)), b = AddDetail(9, Day(2026, 3, 2));
  TQvoQuery& entries = db.module.qryEventEntries;
  // The query needs its master ID before RunDeleteRepeating opens it.
  entries.ParamByName("parm1").SetAsInteger(9);
  std::vector<int> listed;
  // Registered beforehand, because RunDeleteRepeating does not return until the dialog has closed.
  // The script therefore reads the list while the dialog is open.
  OnNextModal<TfrmDeleteRepeating>([&](TfrmDeleteRepeating& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Delete Repeating Expense");
    // The kind is only handed through here; it does not have to match the query, as nothing is
    // deleted.
    EXPECT_EQ(dialog.EntityType, 6);
    for (int i = 0; i < dialog.lvPreview->topLevelItemCount(); ++i)
      listed.push_back(TfrmDeleteRepeating::RowID(*dialog.lvPreview, i));
    dialog.btnSelectAll->click();
    // Escape rejects a QDialog, so even with all rows selected nothing is deleted and the opener
    // gets false.
    QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  EXPECT_FALSE(RunDeleteRepeating("Delete Repeating Expense", 6, entries, "EventDate"));
  EXPECT_EQ(listed, (std::vector<int>{b, a}));  // in date order
  // The query was closed again after the list had been filled.
  EXPECT_FALSE(entries.Active());
  EXPECT_EQ(IDs(db.module.tblEventDetail).size(), 2u);
}

}  // namespace
