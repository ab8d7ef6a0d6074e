// Tests of the date picker.
#include "organizer/shell/windows/date_picker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QToolButton>
#include <QTest>
#include <QTimer>

#include "organizer/controls/kw_calendar.h"
#include "organizer/shell/core/show_date_picker.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

// Checks the date picker at three levels: the plain key-step function through a table of cases,
// the dialog through key and mouse events sent to its calendar and buttons, and the ShowDatePicker
// handler through a modal run. The fixture fixes today at 15 June 2025 and starts both the field
// and the selection on 10 March 2005, so expected dates do not depend on the clock. Dialog tests
// read the selection back from the calendar and compare the field's date to see whether a choice
// was written.
TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

TEST(DatePickerKeyStepTest, KeysMoveTheDayWithTheMonthsLengthRespected) {
  // The fraction 0.4 is a time of day. The Space row expects exactly 15 June 2025, so the step has
  // to drop it.
  const TDateTime today = D(2025, 6, 15) + 0.4;
  // The rows cover the clamping of the day (31 January plus a month is 28 February in 2025 but 29
  // in 2024) and steps across month and year ends. Page Up with Shift and Ctrl together goes back
  // a month, to 29 January 2004, because only Shift alone means a year.
  struct Case {
    TDateTime from;
    int key;
    Qt::KeyboardModifiers shift;
    TDateTime to;
  } cases[] = {
      {D(2025, 1, 31), Qt::Key_PageDown, {}, D(2025, 2, 28)},
      {D(2024, 1, 31), Qt::Key_PageDown, {}, D(2024, 2, 29)},
      {D(2025, 3, 31), Qt::Key_PageUp, {}, D(2025, 2, 28)},
      {D(2004, 2, 29), Qt::Key_PageUp, Qt::ShiftModifier, D(2003, 2, 28)},
      {D(2004, 2, 29), Qt::Key_PageDown, Qt::ShiftModifier, D(2005, 2, 28)},
      {D(2004, 2, 29), Qt::Key_PageUp, Qt::ShiftModifier | Qt::ControlModifier, D(2004, 1, 29)},
      {D(2005, 8, 17), Qt::Key_Home, {}, D(2005, 1, 1)},
      {D(2005, 8, 17), Qt::Key_End, {}, D(2005, 12, 31)},
      {D(2025, 3, 1), Qt::Key_Left, {}, D(2025, 2, 28)},
      {D(2025, 3, 1), Qt::Key_Up, {}, D(2025, 2, 22)},
      {D(2024, 12, 31), Qt::Key_Right, {}, D(2025, 1, 1)},
      {D(2025, 12, 28), Qt::Key_Down, {}, D(2026, 1, 4)},
      {D(1999, 1, 1), Qt::Key_Space, {}, D(2025, 6, 15)},
  };
  for (const Case& c : cases) {
    const std::optional<TDateTime> to = DatePickerKeyStep(c.from, c.key, c.shift, today);
    // A fatal check, because the next one dereferences the optional.
    ASSERT_TRUE(to.has_value()) << FormatDateTime("yyyy-mm-dd", c.from) << " key " << c.key;
    EXPECT_EQ(*to, c.to) << FormatDateTime("yyyy-mm-dd", c.from) << " key " << c.key << " gave "
                         << FormatDateTime("yyyy-mm-dd", *to);
  }
  EXPECT_FALSE(DatePickerKeyStep(D(2025, 1, 1), Qt::Key_A, {}, today));
  // A year after December 9999 lies beyond the last year a date can hold, so the step gives no
  // value.
  EXPECT_FALSE(DatePickerKeyStep(D(9999, 12, 1), Qt::Key_PageDown, Qt::ShiftModifier, today));
}

struct DatePickerFixture : ::testing::Test {
  // Declared before picker and so destroyed after it, which keeps the rule that the target
  // outlives the dialog.
  QDateEdit field;
  std::unique_ptr<TfrmDatePicker> picker;
  void SetUp() override {
    field.setDate(QDate(2005, 3, 10));
    picker = std::make_unique<TfrmDatePicker>(nullptr, &field, [] { return EncodeDate(2025, 6, 15); });
    // Has to be set before show(), which is when the dialog selects this day.
    picker->StartDate = EncodeDate(2005, 3, 10);
    picker->show();
  }
  TDateTime Selected() {
    TDateTime d = 0;
    // Without a selection this records a failure and the caller gets 0.
    EXPECT_TRUE(picker->calendar1->GetSelectedDate(d));
    return d;
  }
};

TEST_F(DatePickerFixture, EnterWritesTheDayReachedWithTheKeys) {
  EXPECT_EQ(Selected(), D(2005, 3, 10));
  EXPECT_EQ(picker->pnlTop->text(), "2005");
  // Down goes from 10 to 17 March 2005, then Shift with Page Down to 17 March 2006. The field must
  // still receive the day when the keys arrive at the calendar and not at the dialog itself.
  QTest::keyClick(picker->calendar1, Qt::Key_Down);
  QTest::keyClick(picker->calendar1, Qt::Key_PageDown, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), D(2006, 3, 17));
  EXPECT_EQ(picker->pnlTop->text(), "2006");
  QTest::keyClick(picker->calendar1, Qt::Key_Return);
  EXPECT_EQ(picker->result(), QDialog::Accepted);
  EXPECT_EQ(field.date(), QDate(2006, 3, 17));
}

TEST_F(DatePickerFixture, EscapeLeavesTheFieldUnchanged) {
  // Moves the selection to 31 December 2005 first, so that Esc has a change to discard.
  QTest::keyClick(picker->calendar1, Qt::Key_End);
  QTest::keyClick(picker->calendar1, Qt::Key_Escape);
  EXPECT_EQ(picker->result(), QDialog::Rejected);
  EXPECT_EQ(field.date(), QDate(2005, 3, 10));
}

TEST_F(DatePickerFixture, YearButtonsChangeTheShownYearNotTheSelectedDay) {
  picker->btnNextYear->click();
  picker->btnNextYear->click();
  EXPECT_EQ(picker->pnlTop->text(), "2007");
  EXPECT_EQ(picker->calendar1->Year(), 2007);
  EXPECT_EQ(Selected(), D(2005, 3, 10));
  picker->btnPrevYear->click();
  EXPECT_EQ(picker->pnlTop->text(), "2006");
}

TEST_F(DatePickerFixture, ADoubleClickOnADayWritesIt) {
  const QPoint cell = picker->calendar1->CellCentre(0, 0, 3, 2);  // a day of the shown month
  QTest::mouseClick(picker->calendar1, Qt::LeftButton, {}, cell);
  // Read before the double click, so the expected date comes from the calendar and not from a
  // fixed day for this cell.
  const TDateTime clicked = Selected();
  const QImage shot = TShotFolder().Shoot(*picker, "date_picker");
  EXPECT_TRUE(DrawnIn(shot, AreaOf(*picker, *picker->calendar1))) << "the month is painted";
  QTest::mouseDClick(picker->calendar1, Qt::LeftButton, {}, cell);
  EXPECT_EQ(picker->result(), QDialog::Accepted);
  EXPECT_EQ(field.date(), QDate(YearOf(clicked), MonthOf(clicked), DayOf(clicked)));
}

TEST_F(DatePickerFixture, TheWholeCalendarWithItsSixthRowOfDaysIsInsideTheWindow) {
  // March 2005 fills six rows: its last shows the first days of April.
  QApplication::processEvents();
  // Mapped into the dialog's coordinates, the ones picker->rect() uses.
  const QRect calendar(picker->calendar1->mapTo(picker.get(), QPoint(0, 0)), picker->calendar1->size());
  EXPECT_TRUE(picker->rect().contains(calendar))
      << calendar.bottom() << " below " << picker->rect().bottom();
}

TEST(DatePickerSeamTest, AreasReachTheDialogThroughTheSeam) {
  QDateEdit field;
  field.setDate(QDate(2004, 2, 29));
  // The handler is shared by the whole program, so the previous one is kept and put back at the
  // end.
  const TDatePickerHandler previous = SetDatePickerHandler(nullptr);
  InstallDatePicker();
  // ShowDatePicker returns only once the dialog is closed, so the keys are queued beforehand and
  // run inside the dialog's own event loop.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<TfrmDatePicker*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // A year back from 29 February 2004 is clamped to 28 February 2003. The next key is the
    // keypad's Enter, where the earlier test uses Return.
    QTest::keyClick(dialog->calendar1, Qt::Key_PageUp, Qt::ShiftModifier);
    QTest::keyClick(dialog->calendar1, Qt::Key_Enter);
  });
  ShowDatePicker(field);
  EXPECT_EQ(field.date(), QDate(2003, 2, 28));
  SetDatePickerHandler(previous);
}

}  // namespace
