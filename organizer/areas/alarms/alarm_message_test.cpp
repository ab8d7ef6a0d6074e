// Tests of the alarm message window and its snooze choices, and of the quick reminder.
#include "organizer/areas/alarms/alarm_message.h"

#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include "organizer/areas/alarms/alarms_test_support.h"
#include "organizer/areas/alarms/quick_reminder.h"
#include "organizer/shell/core/show_date_picker.h"
#include "platform/gui/message_catcher.h"
#include "platform/gui/qt_dates.h"

namespace {

using namespace alarms_test;

class AlarmMessageTest : public AlarmsDatabaseTest {
 protected:
  // A window for a first firing of alarm 41 or for the snooze row snooze_id.
  QPointer<TfrmAlarmMessage> Open(int snooze_id = -1) {
    // Created with new because the window deletes itself. The QPointer turns null at that moment,
    // which is how the tests see that a window is gone.
    auto* window = new TfrmAlarmMessage(snooze_id, 41, "Dentist at 10:30");
    window->show();
    return window;
  }
  // The snooze rows as (id, alarm id, time, message).
  std::vector<std::vector<std::string>> Snoozes() {
    // Times are cut to the minute, which is as fine as the tests compare them; in this format nn
    // stands for the minutes and mm for the month.
    std::vector<std::vector<std::string>> rows;
    TTableUse snoozes(Module().tblAlarmSnooze);
    for (snoozes->First(); !snoozes->Eof(); snoozes->Next())
      rows.push_back({snoozes->FieldByName("ID").AsString(), snoozes->FieldByName("AlarmID").AsString(),
                      FormatDateTime("yyyy-mm-dd hh:nn", snoozes->FieldByName("ActivationDateTime").AsDateTime()),
                      snoozes->FieldByName("Message").AsString()});
    return rows;
  }
  // Looks an item up by object name, so captions can change without touching the tests. An unknown
  // name gives null.
  QAction* Item(TfrmAlarmMessage& window, const char* name) {
    return window.popupSnooze->findChild<QAction*>(name);
  }
  // Records the texts of message boxes, so a refused input can be checked without anybody
  // answering a box.
  MessageCatcher messages;
};

TEST_F(AlarmMessageTest, TheWindowShowsTheMomentOfFiringAndStaysOnTop) {
  // Must be set before Open, as the constructor reads the clock once and never refreshes the
  // label.
  now = Day(2025, 6, 2) + Time(10, 30);
  QPointer<TfrmAlarmMessage> window = Open();
  EXPECT_EQ(window->windowTitle(), "Alarm");
  EXPECT_EQ(window->lblHeading->text(), "Kestrum Alarm");
  EXPECT_EQ(window->lblDateTime->text(), "02/06/2025 10:30");
  EXPECT_TRUE(window->memMessage->isReadOnly());
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  window->close();
  // Closing only schedules the deletion; the event loop has to run before the pointer can turn
  // null.
  QApplication::processEvents();
  EXPECT_TRUE(window.isNull()) << "the window frees itself";
}

TEST_F(AlarmMessageTest, EverySnoozeChoiceWritesItsTime) {
  // now is Monday 2 June 2025, 12:00.
  struct Case {
    const char* item;  // empty: the button face
    const char* when;
  } cases[] = {
      {"", "2025-06-02 12:10"},          {"mnuTomorrow", "2025-06-03 12:00"},
      {"mnuNextWeek", "2025-06-09 12:00"}, {"mnu5mins", "2025-06-02 12:05"},
      {"mnu15mins", "2025-06-02 12:15"}, {"mnu30mins", "2025-06-02 12:30"},
      {"mnu45mins", "2025-06-02 12:45"}, {"mnu1hour", "2025-06-02 13:00"},
      {"mnu2hours", "2025-06-02 14:00"}, {"mnu4hours", "2025-06-02 16:00"},
      {"mnu8hours", "2025-06-02 20:00"},
  };
  // Each case opens a window for a first firing, so each has to append exactly one row and close
  // its window.
  for (const Case& c : cases) {
    QPointer<TfrmAlarmMessage> window = Open();
    // Looks at the first character: an empty name clicks the face of the button, any other
    // triggers that menu item.
    if (*c.item)
      Item(*window, c.item)->trigger();
    else
      window->btnSnooze->click();
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull()) << c.item;
    const auto rows = Snoozes();
    ASSERT_EQ(rows.size(), 1u) << c.item;
    EXPECT_EQ(rows[0][1], "41");
    EXPECT_EQ(rows[0][2], c.when) << c.item;
    EXPECT_EQ(rows[0][3], "Dentist at 10:30");
    // The queue was rebuilt with the snoozed firing in it.
    ASSERT_EQ(AlarmQueue.Count, 1) << c.item;
    // The queue counts its entries from 1, so this is the only one.
    EXPECT_TRUE(AlarmQueue.IsSnooze[1]);
    // Clears the table for the next case, which again expects a single row. The queue still holds
    // the old entry until the next snooze rebuilds it.
    TTableUse snoozes(Module().tblAlarmSnooze);
    snoozes->First();
    snoozes->Delete();
  }
}

TEST_F(AlarmMessageTest, ASnoozedFiringSnoozedAgainMovesItsOwnRow) {
  // The row was due at 11:59. The expected 12:15 shows that the 15 minutes run from now, 12:00,
  // and not from the row's old time, which would give 12:14.
  const int id = AddSnooze(now - Time(0, 1), "Dentist at 10:30", 41);
  QPointer<TfrmAlarmMessage> window = Open(id);
  Item(*window, "mnu15mins")->trigger();
  // Comparing the whole list checks both that the id stayed the same and that no second row was
  // added.
  EXPECT_EQ(Snoozes(), (std::vector<std::vector<std::string>>{
                           {std::to_string(id), "41", "2025-06-02 12:15", "Dentist at 10:30"}}));
}

// Sets three ways of closing side by side: Dismiss on a stored row deletes it, Esc on a stored row
// keeps it, and Dismiss on a first firing has nothing to delete. Only the second row may remain.
TEST_F(AlarmMessageTest, DismissDeletesTheSnoozeRowAndEscKeepsIt) {
  const int first = AddSnooze(now, "one", 41);
  const int second = AddSnooze(now, "two", 41);
  QPointer<TfrmAlarmMessage> dismissed = Open(first);
  dismissed->btnDismiss->click();
  QPointer<TfrmAlarmMessage> escaped = Open(second);
  QTest::keyClick(escaped, Qt::Key_Escape);
  QPointer<TfrmAlarmMessage> fresh = Open();
  fresh->btnDismiss->click();
  QApplication::processEvents();
  EXPECT_TRUE(dismissed.isNull() && escaped.isNull() && fresh.isNull());
  EXPECT_EQ(Rows(Module().tblAlarmSnooze, {"ID"}), (std::vector<std::vector<std::string>>{{std::to_string(second)}}));
}

TEST_F(AlarmMessageTest, CustomDaysTakeADecimalNumberAndRefuseTheRest) {
  QPointer<TfrmAlarmMessage> window = Open();
  // No number, zero, a negative number and one far too large. All go through the same window,
  // since a refusal does not close it.
  for (const char* text : {"abc", "0", "-2", "99999999"}) {
    window->txtCustomDays->setText(text);
    // Calls the handler directly; the Return key further down also covers the connection from the
    // edit.
    window->mnuCustomDaysAcceptText();
    EXPECT_EQ(window->txtCustomDays->text(), "") << text;
  }
  // One message for each of the four refused texts.
  EXPECT_EQ(messages.Shown(), std::vector<std::string>(4, "Please enter a numeric value for Custom Days"));
  EXPECT_TRUE(Snoozes().empty());
  ASSERT_FALSE(window.isNull());
  EXPECT_TRUE(window->isVisible());
  window->txtCustomDays->setText("0.5");
  // Half a day is twelve hours, so from 2 June 12:00 the snooze falls on 3 June 00:00.
  QTest::keyClick(window->txtCustomDays, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(window.isNull());
  ASSERT_EQ(Snoozes().size(), 1u);
  EXPECT_EQ(Snoozes()[0][2], "2025-06-03 00:00");
}

TEST_F(AlarmMessageTest, SameTimeOnADayChosenInTheDatePicker) {
  now = Day(2025, 6, 2) + Time(16, 20);
  // The answers of two visits to the picker: today, which counts as no choice, then 20 June.
  std::vector<QDate> chosen = {QDate(2025, 6, 2), QDate(2025, 6, 20)};
  size_t next = 0;
  // Stands in for the date picker and answers at once. It also checks that each visit starts from
  // today's date.
  TDatePickerHandler previous = SetDatePickerHandler([&](QDateTimeEdit& picker) {
    EXPECT_EQ(picker.date(), QDate(2025, 6, 2));
    picker.setDate(chosen[next++]);
  });
  QPointer<TfrmAlarmMessage> window = Open();
  window->mnuSameTimeClick();  // today again: nothing
  EXPECT_FALSE(window.isNull());
  EXPECT_TRUE(Snoozes().empty());
  // The same window serves again, as the first visit left it open.
  window->mnuSameTimeClick();
  // Put back before the test ends, because the handler refers to local variables of this test.
  SetDatePickerHandler(previous);
  QApplication::processEvents();
  EXPECT_TRUE(window.isNull());
  ASSERT_EQ(Snoozes().size(), 1u);
  EXPECT_EQ(Snoozes()[0][2], "2025-06-20 16:20");
}

TEST_F(AlarmMessageTest, PictureOfTheWindowWithItsSnoozeMenuOpen) {
  now = Day(2025, 6, 2) + Time(10, 30);
  // A plain pointer is enough here: the window stays open until the last line and is not looked at
  // afterwards.
  auto* window = new TfrmAlarmMessage(-1, 41, "Dentist at 10:30\nBring the insurance card");
  window->show();
  // Lets the layout settle and the window paint before a picture is taken.
  QApplication::processEvents();
  const TShotFolder shots;
  const QImage alone = shots.Shoot(*window, "alarm_message");
  // More than 8 pixels of ink in height shows that the heading is really drawn and not merely
  // present.
  EXPECT_GT(InkOf(alone, *window, *window->lblHeading).height(), 8);
  EXPECT_FALSE(InkOf(alone, *window, *window->lblDateTime).isEmpty());
  // popup returns at once, where exec would wait for a choice. The point is the button's lower
  // left corner in screen coordinates.
  window->popupSnooze->popup(window->btnSnooze->mapToGlobal(QPoint(0, window->btnSnooze->height())));
  QApplication::processEvents();
  // The window with its menu drawn below the snooze button, as a user sees them.
  QPixmap shot = window->grab();
  QPixmap menu = window->popupSnooze->grab();
  // Wide enough for the window and for a menu that starts at the button's left edge: a window 360
  // wide with the button at 200 and a menu of 220 needs 420. The height reaches from the window's
  // top to the menu's foot.
  QPixmap both(std::max(shot.width(), window->btnSnooze->x() + menu.width()),
               window->btnSnooze->y() + window->btnSnooze->height() + menu.height());
  both.fill(Qt::white);
  QPainter painter(&both);
  painter.drawPixmap(0, 0, shot);
  painter.drawPixmap(window->btnSnooze->x(), window->btnSnooze->y() + window->btnSnooze->height(), menu);
  // Painting has to be finished before the pixmap is turned into an image.
  painter.end();
  shots.Save(both.toImage(), "alarm_message_menu");
  // Below the snooze button stand the menu's fourteen items, from top to bottom.
  const QRect menu_place(window->btnSnooze->x(), window->btnSnooze->y() + window->btnSnooze->height(),
                         menu.width(), menu.height());
  const QRect ink = InkBounds(both.toImage(), menu_place, Qt::white);
  // Ink over more than three quarters of the height shows that the items run down the menu: a menu
  // 400 high needs more than 300.
  EXPECT_GT(ink.height(), menu.height() * 3 / 4);
  // The menu belongs to the window, so it is closed first.
  window->popupSnooze->hide();
  window->close();
}

class QuickReminderTest : public AlarmsDatabaseTest {
 protected:
  MessageCatcher messages;
};

TEST_F(QuickReminderTest, AReminderNeedsAMessageAndIsStoredForThePickedMoment) {
  // The 40 seconds check that the time field shows the minute reached, 10:57, and does not round
  // up.
  now = Day(2025, 6, 2) + Time(10, 57, 40);
  TfrmQuickReminder dialog;
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Quick Reminder");
  EXPECT_EQ(dialog.dtDate->date(), QDate(2025, 6, 2));
  EXPECT_EQ(dialog.tmTime->time().toString("HH:mm"), "10:57");
  // The first OK comes without a message: the dialog must complain, stay open and store nothing.
  dialog.btnOK->click();
  EXPECT_EQ(messages.Shown(), std::vector<std::string>{"Please enter a message for this reminder"});
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(Count(Module().tblQuickReminder), 0);

  dialog.dtDate->setDate(QDate(2025, 6, 5));
  dialog.tmTime->setTime(QTime(18, 45));
  dialog.memMessage->setPlainText("Call Ann\nabout the trip");
  // The same dialog now has a message and is accepted. The row must carry the picked 5 June 18:45,
  // not the clock's moment.
  dialog.btnOK->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  TTableUse reminders(Module().tblQuickReminder);
  reminders->First();
  EXPECT_EQ(reminders->FieldByName("ResourceID").AsInteger(), kUser);
  EXPECT_EQ(reminders->FieldByName("ActivationDateTime").AsDateTime(), Day(2025, 6, 5) + Time(18, 45));
  EXPECT_EQ(reminders->FieldByName("Message").AsString(), "Call Ann\nabout the trip");
}

TEST_F(QuickReminderTest, NowToTheNearestFiveMinutes) {
  struct Case {
    int h, m;
    // Seconds do not count: 10:57:30 lies halfway between 10:55 and 11:00, yet gives 10:55 because
    // minute 57 is nearer to 55. 23:58 would round to midnight of the next day and is held at
    // 23:55 instead.
    QTime rounded;
  } cases[] = {{10, 57, QTime(10, 55)}, {10, 58, QTime(11, 0)}, {23, 58, QTime(23, 55)}};
  TfrmQuickReminder dialog;
  dialog.show();
  for (const Case& c : cases) {
    // The clock moves while the dialog is open, so the click has to read it anew.
    now = Day(2025, 6, 2) + Time(c.h, c.m, 30);
    dialog.imgTimeNow->click();
    EXPECT_EQ(dialog.tmTime->time(), c.rounded) << c.h << ":" << c.m;
  }
  EXPECT_EQ(dialog.dtDate->date(), QDate(2025, 6, 2)) << "the date stays";
}

TEST_F(QuickReminderTest, PictureOfTheDialog) {
  // A fixed clock keeps the picture the same on every run; the click turns 10:57 into 10:55.
  now = Day(2025, 6, 2) + Time(10, 57);
  TfrmQuickReminder dialog;
  dialog.show();
  dialog.memMessage->setPlainText("Call Ann about the trip");
  dialog.imgTimeNow->click();
  QApplication::processEvents();
  const TShotFolder shots;
  const QImage picture = shots.Shoot(dialog, "quick_reminder");
  EXPECT_FALSE(InkOf(picture, dialog, *dialog.memMessage).isEmpty());
  EXPECT_EQ(dialog.tmTime->text(), "10:55");
}

}  // namespace
