/*
 * Checks both ways a date reaches a picker: through an installed chooser and through the plain
 * calendar dialog. The dialog blocks its caller, so the steps that act on it are queued before
 * ShowDatePicker is called.
 */
#include "organizer/shell/core/show_date_picker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs act on the modal dialog that opens next.
void OnNextModal(std::function<void(QDialog&, QCalendarWidget&)> act) {
  // The timer fires inside the dialog's own event loop, once exec is running.
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* calendar = dialog->findChild<QCalendarWidget*>("calendar1");
    ASSERT_NE(calendar, nullptr);
    act(*dialog, *calendar);
    // A dialog left open would keep ShowDatePicker from returning.
    if (dialog->isVisible()) dialog->reject();
  });
}

TEST(ShowDatePickerTest, AnInstalledChooserServesThePicker) {
  QDateEdit picker(QDate(2024, 5, 10));
  QDateTimeEdit* seen = nullptr;
  const TDatePickerHandler previous = SetDatePickerHandler([&](QDateTimeEdit& target) {
    seen = &target;
    target.setDate(QDate(2025, 1, 2));
  });
  ShowDatePicker(picker);
  // The chooser is shared by the whole program, and this one refers to local variables of the
  // test.
  SetDatePickerHandler(previous);
  EXPECT_EQ(seen, &picker);
  EXPECT_EQ(picker.date(), QDate(2025, 1, 2));
}

TEST(ShowDatePickerTest, PlainCalendarStartsOnThePickersDateAndWritesOnlyAChosenDay) {
  QDateEdit picker(QDate(2024, 5, 10));
  OnNextModal([](QDialog& dialog, QCalendarWidget& calendar) {
    EXPECT_EQ(dialog.windowTitle(), "Select Date");
    EXPECT_EQ(calendar.selectedDate(), QDate(2024, 5, 10));
    calendar.setSelectedDate(QDate(2024, 5, 20));
    // Day 20 is already selected, so an unchanged picker shows that Escape discards it.
    QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  ShowDatePicker(picker);
  EXPECT_EQ(picker.date(), QDate(2024, 5, 10));

  OnNextModal([](QDialog&, QCalendarWidget& calendar) {
    calendar.setSelectedDate(QDate(2024, 6, 3));
    // The key press goes to the calendar's inner day view, found by Qt's internal name.
    QWidget* days = calendar.findChild<QWidget*>("qt_calendar_calendarview");
    ASSERT_NE(days, nullptr);
    QTest::keyClick(days, Qt::Key_Return);
  });
  ShowDatePicker(picker);
  EXPECT_EQ(picker.date(), QDate(2024, 6, 3));
}

}  // namespace
