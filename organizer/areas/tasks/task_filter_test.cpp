// The task filter dialog, scripted offscreen on a real organizer database: its fields without
// and with a filter row, the criteria enabled only while the filter is on, the row written on
// OK and not on Cancel, the filter button and the active list following it, Esc while the
// comparison list is open, and a picture of the dialog with real data.
#include "organizer/areas/tasks/task_filter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "organizer/areas/tasks/task.h"
#include "organizer/areas/tasks/tasks_test_support.h"
#include "organizer/controls/scrollbar_list_view.h"
#include "organizer/shell/core/edit_popup_test_support.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/image_list.h"
#include "organizer/shell/core/tasks_page.h"
#include "platform/gui/check_list_edit.h"
#include "platform/gui/drop_down_button.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using namespace tasks_test;
using gui_test::ClickIndicator;
using gui_test::OnNextModal;

// Runs the task filter dialog against a test database, partly as a form of its own and partly
// through ShowTaskFilter, where a script registered beforehand plays the user. The helpers look at
// the two things the dialog shares or switches as a group: the ticks in the shared category
// chooser and the state of the criteria. The tests then compare the fields, the stored row, the
// two task lists and the button's picture.
class TaskFilterTest : public TasksDatabaseTest {
 protected:
  // Reads the chooser in Globals, not a member of the dialog, so it tells the ticks of the dialog
  // that attached it last. Without a chooser the result is empty.
  static std::vector<std::string> CheckedNames() {
    std::vector<std::string> names;
    TCheckListEdit* chooser = Globals.CategoryEdit;
    for (int i = 0; chooser && i < chooser->Count(); ++i)
      if (chooser->Checked(i)) names.push_back(chooser->ItemText(i));
    return names;
  }
  // The same widgets EnableControls switches; a criterion added there belongs here too. The two
  // date buttons are missing because they are hidden, not disabled.
  static std::vector<QWidget*> Criteria(TfrmTaskFilter& form) {
    return {form.Panel1,     form.lblFrom,      form.lblTo,           form.lblPercent,
            form.lblPriority, form.lblCategories, form.lblPriorityNote, form.dtFrom,
            form.dtTo,        form.cmbPercent,   form.spinPercent,     form.spinPriority,
            form.txtCategories, form.btnCategories};
  }
  // The form must have been shown first: isVisible is false for a child of a hidden window,
  // whatever EnableControls did.
  static void ExpectCriteriaEnabled(TfrmTaskFilter& form, bool on) {
    for (QWidget* w : Criteria(form)) EXPECT_EQ(w->isEnabled(), on) << w->objectName().toStdString();
    EXPECT_EQ(form.imgDateFrom->isVisible(), on);
    EXPECT_EQ(form.imgDateTo->isVisible(), on);
  }
};

TEST_F(TaskFilterTest, WithoutARowEveryActiveTaskShowsAndTheCriteriaWait) {
  TfrmTaskFilter form;
  form.show();
  EXPECT_EQ(form.windowTitle(), "Task Filter");
  EXPECT_TRUE(form.chkDisplayAllTasks->isChecked());
  // The dialog proposes today and the day after, so these dates rest on the fixture's clock
  // standing on 4 March 2026.
  EXPECT_EQ(form.dtFrom->date(), QDate(2026, 3, 4));
  EXPECT_EQ(form.dtTo->date(), QDate(2026, 3, 5));
  EXPECT_EQ(form.cmbPercent->currentText(), "Greater than or equal");
  EXPECT_EQ(form.cmbPercent->count(), 3);
  EXPECT_EQ(form.spinPercent->value(), 0);
  EXPECT_EQ(form.spinPriority->value(), 0);
  EXPECT_EQ(form.lblPriorityNote->text(), "( 0 displays all priorities )");
  ExpectCriteriaEnabled(form, false);
  // A real click is needed, since the handler hangs on the clicked signal and setChecked would
  // leave the criteria disabled.
  ClickIndicator(form.chkDisplayAllTasks);
  ExpectCriteriaEnabled(form, true);
  ClickIndicator(form.chkDisplayAllTasks);
  ExpectCriteriaEnabled(form, false);
}

TEST_F(TaskFilterTest, TheUsersRowFillsTheFields) {
  AddCategory("Home");
  const int work = AddCategory("Work");
  // PercentType 1 is the second entry of the comparison list, "Less than or equal". Only Work is
  // named in the row, so Home must stay unticked.
  SaveTaskFilter({.Filtered = true, .FromDate = Day(2026, 3, 1), .ToDate = Day(2026, 3, 31),
                  .PercentType = 1, .Percent = 30, .Priority = 7, .Categories = std::to_string(work)});
  TfrmTaskFilter form;
  form.show();
  EXPECT_FALSE(form.chkDisplayAllTasks->isChecked());
  EXPECT_EQ(form.dtFrom->date(), QDate(2026, 3, 1));
  EXPECT_EQ(form.dtTo->date(), QDate(2026, 3, 31));
  EXPECT_EQ(form.cmbPercent->currentText(), "Less than or equal");
  EXPECT_EQ(form.spinPercent->value(), 30);
  EXPECT_EQ(form.spinPriority->value(), 7);
  EXPECT_EQ(CheckedNames(), std::vector<std::string>{"Work"});
  EXPECT_EQ(form.txtCategories->text(), "Work");
  ExpectCriteriaEnabled(form, true);
}

TEST_F(TaskFilterTest, OKStoresTheCriteriaAndTheListAndButtonFollow) {
  const int work = AddCategory("Work");
  // Garden differs from Taxes only in its due date, so only the date range of 11 to 12 March can
  // drop it. Attic (10 %) and Ink (priority 2) miss the later criteria of 40 % and priority 7, and
  // they carry no category either.
  const int garden = AddTask({"Garden", Day(2026, 3, 1), Day(2026, 3, 10), 40, 7});
  const int taxes = AddTask({"Taxes", Day(2026, 3, 1), Day(2026, 3, 12), 40, 7});
  AddTask({"Attic", Day(2026, 3, 1), Day(2026, 3, 12), 10, 7});
  AddTask({"Ink", Day(2026, 3, 1), Day(2026, 3, 12), 40, 2});
  // The completion date puts this task in the completed list, which must keep it under every
  // filter.
  AddTask({"Fence", Day(2026, 3, 1), Day(2026, 3, 12), 100, 7, Day(2026, 3, 2)});
  LinkTask(taxes, work);
  LinkTask(garden, work);
  QWidget window;
  auto* active = new TScrollbarListView(&window);
  auto* complete = new TScrollbarListView(&window);
  auto* button = new QToolButton(&window);
  // ShowTaskFilter and LoadTasks reach the widgets only through TasksPage, so local widgets can
  // stand in for the main window's page.
  TasksPage = {active, complete, button};
  LoadTasks();
  // Five tasks less the completed one.
  ASSERT_EQ(active->topLevelItemCount(), 4);

  // Cancel keeps everything as it was.
  OnNextModal<TfrmTaskFilter>([](TfrmTaskFilter& form) {
    // The script is registered before ShowTaskFilter, because exec does not return until the
    // dialog closes. Changing the box first shows that Cancel drops a real change.
    ClickIndicator(form.chkDisplayAllTasks);
    form.btnCancel->click();
  });
  ShowTaskFilter();
  // No row at all, not merely an unchanged one: opening the dialog must not create it.
  EXPECT_EQ(RowCount(M().tblTaskFilter), 0);
  EXPECT_EQ(active->topLevelItemCount(), 4);

  OnNextModal<TfrmTaskFilter>([](TfrmTaskFilter& form) {
    // Opens ticked, as there is still no row; the click turns the filter on and enables the
    // criteria set next.
    ClickIndicator(form.chkDisplayAllTasks);
    form.dtFrom->setDate(QDate(2026, 3, 11));
    form.dtTo->setDate(QDate(2026, 3, 12));
    // Index 2 is "Equal", so only tasks at exactly 40 % pass.
    form.cmbPercent->setCurrentIndex(2);
    form.spinPercent->setValue(40);
    form.spinPriority->setValue(7);
    TCheckListEdit* chooser = Globals.CategoryEdit;
    ASSERT_NE(chooser, nullptr);
    // Work is the only category in this database, so it is item 0.
    chooser->SetChecked(0, true);
    form.btnOK->click();
  });
  ShowTaskFilter();
  TTaskFilter stored;
  ASSERT_TRUE(ReadTaskFilter(stored));
  EXPECT_TRUE(stored.Filtered);
  EXPECT_EQ(stored.FromDate, Day(2026, 3, 11));
  EXPECT_EQ(stored.ToDate, Day(2026, 3, 12));
  EXPECT_EQ(stored.PercentType, 2);
  EXPECT_EQ(stored.Percent, 40);
  EXPECT_EQ(stored.Priority, 7);
  EXPECT_EQ(stored.Categories, std::to_string(work));
  // Of the four active tasks only Taxes is due on 11 or 12 March, stands at 40 %, has priority 7
  // and carries Work.
  ASSERT_EQ(active->topLevelItemCount(), 1);
  EXPECT_EQ(active->topLevelItem(0)->text(1), "Taxes");
  EXPECT_EQ(complete->topLevelItemCount(), 1);  // never filtered
  EXPECT_EQ(button->icon().cacheKey() != 0, true);
  // Icons have no comparison of their own, so both are drawn at 16 by 16 and compared as images.
  const QImage on = button->icon().pixmap(16, 16).toImage();
  EXPECT_EQ(on, ImageList1().Icon(TImageIndex::FilterActive).pixmap(16, 16).toImage());

  // Display all again: every active task, the empty funnel.
  OnNextModal<TfrmTaskFilter>([](TfrmTaskFilter& form) {
    // This time the dialog opens unticked, from the row stored above, so the same click ticks the
    // box.
    ClickIndicator(form.chkDisplayAllTasks);
    form.btnOK->click();
  });
  ShowTaskFilter();
  EXPECT_EQ(active->topLevelItemCount(), 4);
  EXPECT_EQ(button->icon().pixmap(16, 16).toImage(),
            ImageList1().Icon(TImageIndex::FilterInactive).pixmap(16, 16).toImage());
  // The widgets die with this test; the global page must not keep pointers to them.
  TasksPage = TTasksPage();
}

TEST_F(TaskFilterTest, EscCancelsUnlessTheComparisonListIsOpen) {
  OnNextModal<TfrmTaskFilter>([](TfrmTaskFilter& form) {
    ClickIndicator(form.chkDisplayAllTasks);
    form.cmbPercent->showPopup();
    // Handed straight to the form's key handler, so the test does not depend on which window would
    // receive the key while the list is open.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    form.FormKeyDown(&escape);
    EXPECT_TRUE(form.isVisible());
    form.cmbPercent->hidePopup();
    // With the list closed the same key goes the normal way and closes the dialog.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
  });
  ShowTaskFilter();
  // The box was unticked before Esc, so a row here would mean that Esc had saved.
  EXPECT_EQ(RowCount(M().tblTaskFilter), 0);
}

TEST_F(TaskFilterTest, FromTheReportingWindowItCentresOverThatWindow) {
  QWidget reporting;
  reporting.setGeometry(60, 40, 520, 420);
  reporting.show();
  TfrmTaskFilter form;
  // Both fields are set before show, so the position is already chosen for this window when the
  // form appears.
  form.FromReporting = true;
  form.ReportingWindow = &reporting;
  form.show();
  // Two pixels of slack allow for halves lost when an odd difference in size is divided.
  EXPECT_LE(std::abs(form.frameGeometry().center().x() - reporting.frameGeometry().center().x()), 2);
  EXPECT_LE(std::abs(form.frameGeometry().center().y() - reporting.frameGeometry().center().y()), 2);
}

TEST_F(TaskFilterTest, PictureOfTheTaskFilterWithRealData) {
  AddCategory("Home");
  const int work = AddCategory("Work");
  // PercentType 0 with 25 reads as at least 25 %, and every criterion has a value other than its
  // default, so the picture shows a filled form.
  SaveTaskFilter({.Filtered = true, .FromDate = Day(2026, 3, 1), .ToDate = Day(2026, 4, 30),
                  .PercentType = 0, .Percent = 25, .Priority = 3, .Categories = std::to_string(work)});
  TfrmTaskFilter form;
  form.show();
  TShotFolder shots;
  const QImage picture = shots.Shoot(form, "task_filter_dialog");
  EXPECT_GT(picture.width(), 300);
  EXPECT_EQ(form.txtCategories->text(), "Work");
  // The note stands to the right of the priority.
  EXPECT_GT(form.lblPriorityNote->geometry().left(), form.spinPriority->geometry().right());
  // Being laid out is not enough; each of these must have left something drawn in its own area of
  // the picture.
  for (const QWidget* painted : std::initializer_list<const QWidget*>{
           form.lblPriorityNote, form.cmbPercent, form.txtCategories, form.imgDateFrom})
    EXPECT_TRUE(DrawnIn(picture, AreaOf(form, *painted))) << painted->objectName().toStdString();
}

TEST_F(TaskFilterTest, CategoriesFieldOffersTheSharedEditMenu) {
  // Never shown here: the menu has to be in place once the constructor has run.
  TfrmTaskFilter form;
  EXPECT_EQ(shell_test::EditsWithSharedPopup(form, {"txtCategories"}),
            std::vector<std::string>{"txtCategories"});
}

}  // namespace
