// Tests of the list of alarms.
#include "organizer/areas/alarms/alarm_list.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "organizer/areas/alarms/alarm_message.h"
#include "organizer/areas/alarms/alarm_rows.h"
#include "organizer/areas/alarms/alarms_area.h"
#include "organizer/areas/alarms/fire_alarm.h"
#include "organizer/areas/alarms/quick_reminder.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/command_targets.h"
#include "platform/gui/gui_test_support.h"
#include "organizer/areas/alarms/alarm_time.h"
#include "organizer/areas/alarms/alarms_test_support.h"
#include "organizer/shell/core/image_list.h"
#include "platform/core/ini_file.h"
#include "platform/gui/message_catcher.h"

namespace {

using namespace alarms_test;

// Checks the alarm list dialog against a test database at a fixed moment: its rows, sorting,
// deletions, the alarm switch and the settings it keeps. AddSample fills the tables with firings
// on both sides of that moment, and LoadAlarmList then turns them into rows, so the sample has to
// be in place before the list is filled. Row and Column read the texts back in display order,
// which is how a test sees the sort. The ids that AddSample keeps identify the rows of the quick
// reminders and the snoozed alarm, and messages answers the message boxes.
class AlarmListTest : public AlarmsDatabaseTest {
 protected:
  // The sample: now is Monday 2 June 2025, 12:00.
  void AddSample() {
    // Count and Period stay at their defaults, so the alarm fires at 09:00 on each of the three
    // days. 26 May is past at noon on 2 June, which leaves two rows.
    TAlarmSpec alarm;
    alarm.Time = Time(9, 0);
    alarm.Message = alarm.Email = true;
    AddAppointment("Dentist", {Day(2025, 5, 26), Day(2025, 6, 9), Day(2025, 6, 16)}, alarm);
    // A disabled alarm still gets its row. It swaps the actions of the first alarm for the other
    // three, so the two together cover all five.
    TAlarmSpec off = alarm;
    off.Enabled = false;
    off.Message = off.Email = false;
    off.Sound = off.Program = off.Kestrum = true;
    AddTask("Tax return", Day(2025, 7, 1), off);
    TAlarmSpec week_before = alarm;
    // A lead of one week shows that the list goes by the firing and not by the day of the event:
    // Bob's birthday is still to come, but its alarm lies behind.
    week_before.Count = 1;
    week_before.Period = apWeeks;
    AddAnniversary("Ann's birthday", Day(2025, 6, 10), week_before);  // fired 3 June
    AddAnniversary("Bob's birthday", Day(2025, 6, 5), week_before);   // 29 May: past
    quick = AddQuickReminder(Day(2025, 6, 4) + Time(7, 30), "Call Ann");
    // A past quick reminder stays in the list, while the past snoozed alarm below gets no row.
    past_quick = AddQuickReminder(Day(2025, 6, 1) + Time(7, 30), "Old reminder");
    snooze = AddSnooze(now + Time(0, 10), "Snoozed dentist");
    // Its id isn't kept because no row will show it, but it still counts in tblAlarmSnooze.
    AddSnooze(now - Time(0, 10), "Snoozed, past");
  }
  std::vector<std::string> Row(const QTreeWidgetItem* item) {
    std::vector<std::string> row;
    // Columns 5 and 6 are the hidden ids of the quick reminder and the snoozed alarm, -1 where the
    // row is neither.
    for (int i = 0; i < 7; ++i) row.push_back(item->text(i).toStdString());
    return row;
  }
  std::vector<std::string> Column(TfrmAlarms& list, int c) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.lvAlarms->topLevelItemCount(); ++i)
      texts.push_back(list.lvAlarms->topLevelItem(i)->text(c).toStdString());
    return texts;
  }
  int quick = 0, past_quick = 0, snooze = 0;
  // Confirms the questions of a test. A second catcher in an inner scope takes the messages over
  // until it ends, and those don't show up here.
  MessageCatcher messages;
};

TEST(AlarmListTextsTest, KindsAndActionsReadAsTheListShowsThem) {
  EXPECT_EQ(EntityTypeCaption(1), "Calendar");
  EXPECT_EQ(EntityTypeCaption(6), "Expense");
  EXPECT_EQ(EntityTypeCaption(3), "Unknown");
  EXPECT_EQ(EntityTypeImage(2), 76);
  EXPECT_EQ(EntityTypeImage(4), 72);
  EXPECT_EQ(EntityTypeImage(5), 77);
  TAlarmRow row;
  EXPECT_EQ(AlarmTypesText(row), "");
  // The flags are set in another order than the text names them, since the order of the text is
  // fixed.
  row.SoundEnabled = row.MessageEnabled = row.EmailEnabled = true;
  EXPECT_EQ(AlarmTypesText(row), "Email, Message, Sound");
  row.KestrumEnabled = row.ProgramEnabled = true;
  EXPECT_EQ(AlarmTypesText(row), "Email, Message, Kestrum, Program, Sound");
  EXPECT_EQ(EnabledText(false), "Disabled");
}

TEST_F(AlarmListTest, EveryComingFiringHasItsRow) {
  AddSample();
  TfrmAlarms list;
  list.LoadAlarmList();
  using R = std::vector<std::string>;
  // Seven rows come from the sample: two of the appointment, one each of the task and Ann's
  // birthday, two quick reminders and one snoozed alarm. Rows with the same caption stand in the
  // order in which they were added, not by time: the reminder of 4 June comes before that of 1
  // June.
  std::vector<R> rows;
  for (int i = 0; i < list.lvAlarms->topLevelItemCount(); ++i) rows.push_back(Row(list.lvAlarms->topLevelItem(i)));
  // Sorted by the caption, ascending.
  EXPECT_EQ(rows, (std::vector<R>{
                      {" Anniversary", "03/06/2025 09:00", "Email, Message", "Enabled", "Ann's birthday", "-1", "-1"},
                      {" Calendar", "09/06/2025 09:00", "Email, Message", "Enabled", "Dentist", "-1", "-1"},
                      {" Calendar", "16/06/2025 09:00", "Email, Message", "Enabled", "Dentist", "-1", "-1"},
                      {" Quick Reminder", "04/06/2025 07:30", "Message", "Enabled", "Call Ann", std::to_string(quick), "-1"},
                      {" Quick Reminder", "01/06/2025 07:30", "Message", "Enabled", "Old reminder", std::to_string(past_quick), "-1"},
                      {" Snoozed", "02/06/2025 12:10", "Message", "Enabled", "Snoozed dentist", "-1", std::to_string(snooze)},
                      {" Task", "01/07/2025 09:00", "Kestrum, Program, Sound", "Disabled", "Tax return", "-1", "-1"}}));
  EXPECT_TRUE(list.lvAlarms->isColumnHidden(5) && list.lvAlarms->isColumnHidden(6));
  // Icons are compared as images, each with the picture expected for the kind of row: here the
  // anniversary, then the quick reminder in row 3 and the snoozed alarm in row 5.
  EXPECT_EQ(list.lvAlarms->topLevelItem(0)->icon(0).pixmap(16).toImage(),
            ImageList1().Pixmap(TImageIndex::Anniversary).toImage());
  EXPECT_EQ(list.lvAlarms->topLevelItem(3)->icon(0).pixmap(16).toImage(),
            ImageList1().Pixmap(86).toImage());
  EXPECT_EQ(list.lvAlarms->topLevelItem(5)->icon(0).pixmap(16).toImage(),
            ImageList1().Pixmap(112).toImage());
}

TEST_F(AlarmListTest, ColumnClicksSortAndReverse) {
  AddSample();
  TfrmAlarms list;
  list.LoadAlarmList();
  // A click on another column sorts it ascending. The dates compare as moments and not as text: as
  // text, "01/07/2025" would come second, right after "01/06/2025".
  list.lvAlarmsColumnClick(1);
  EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"01/06/2025 07:30", "02/06/2025 12:10", "03/06/2025 09:00",
                                                       "04/06/2025 07:30", "09/06/2025 09:00", "16/06/2025 09:00",
                                                       "01/07/2025 09:00"}));
  // The sorted column carries the arrow, picture 55 ascending and 54 reversed, and the column
  // sorted before must lose its own.
  EXPECT_EQ(list.lvAlarms->headerItem()->icon(1).pixmap(16).toImage(), ImageList1().Pixmap(55).toImage());
  EXPECT_TRUE(list.lvAlarms->headerItem()->icon(0).isNull());
  // A second click on the same column turns the order round.
  list.lvAlarmsColumnClick(1);
  EXPECT_EQ(Column(list, 1).front(), "01/07/2025 09:00");
  EXPECT_EQ(list.lvAlarms->headerItem()->icon(1).pixmap(16).toImage(), ImageList1().Pixmap(54).toImage());
  // Changing the column drops the reversal left by the click before.
  list.lvAlarmsColumnClick(3);
  EXPECT_FALSE(list.ReverseSort());
  EXPECT_EQ(Column(list, 3).front(), "Disabled");
  // Column 4 sorts nothing: the order stays as it is.
  const std::vector<std::string> before = Column(list, 4);
  list.lvAlarmsColumnClick(4);
  EXPECT_EQ(Column(list, 4), before);
}

TEST_F(AlarmListTest, QuickRemindersAndSnoozesAreDeletedAfterConfirmation) {
  AddSample();
  TfrmAlarms list;
  list.LoadAlarmList();
  // Nothing is selected yet, so there is nothing to delete.
  EXPECT_FALSE(list.btnDeleteQuickReminder->isEnabled());
  list.lvAlarms->setCurrentItem(list.lvAlarms->topLevelItem(1));  // an alarm
  EXPECT_FALSE(list.btnDeleteQuickReminder->isEnabled());
  EXPECT_FALSE(list.btnDeleteSnoozed->isEnabled());
  // Row 3 is the first quick reminder, after one anniversary and two calendar rows.
  list.lvAlarms->setCurrentItem(list.lvAlarms->topLevelItem(3));
  EXPECT_TRUE(list.btnDeleteQuickReminder->isEnabled());
  EXPECT_FALSE(list.btnDeleteSnoozed->isEnabled());
  {
    // Answers Cancel for this block only. When it ends, the next click is answered by messages
    // again.
    MessageCatcher cancel(mrCancel);
    list.btnDeleteQuickReminder->click();
    EXPECT_EQ(cancel.Shown(), std::vector<std::string>{"Delete this Quick Reminder?"});
  }
  // Both reminders of the sample are still there after the cancelled question.
  EXPECT_EQ(Count(Module().tblQuickReminder), 2);
  list.btnDeleteQuickReminder->click();
  EXPECT_EQ(messages.Shown(), (std::vector<std::string>{"Delete this Quick Reminder?", "Quick Reminder has been deleted"}));
  EXPECT_EQ(Count(Module().tblQuickReminder), 1);
  // The list follows the deletion without a call of LoadAlarmList here: seven rows less one.
  EXPECT_EQ(list.lvAlarms->topLevelItemCount(), 6);

  // Looked up by caption because the deletion moved the rows below it up. The match is exact, so
  // the leading space of the caption has to be given.
  list.lvAlarms->setCurrentItem(list.lvAlarms->findItems(" Snoozed", Qt::MatchExactly).at(0));
  EXPECT_TRUE(list.btnDeleteSnoozed->isEnabled());
  list.btnDeleteSnoozed->click();
  EXPECT_EQ(messages.Shown().back(), "Snoozed alarm has been deleted");
  // The snoozed alarm that is left is the past one, which had no row.
  EXPECT_EQ(Count(Module().tblAlarmSnooze), 1);
  EXPECT_TRUE(list.lvAlarms->findItems(" Snoozed", Qt::MatchExactly).isEmpty());
}

TEST_F(AlarmListTest, OkSwitchesAlarmsOffForGoodAndCancelKeepsTheSwitch) {
  AddSample();
  ReloadAlarmQueue();
  // The queue must hold something first, or the count of 0 after OK would prove nothing.
  ASSERT_GT(AlarmQueue.Count, 0);
  {
    TfrmAlarms list;
    list.LoadAlarmList();
    list.show();
    EXPECT_TRUE(list.chkEnableAlarms->isChecked());
    list.chkEnableAlarms->setChecked(false);
    // The unticked box alone changes nothing: the switch is taken over by OK, and Cancel leaves
    // Globals as it was.
    list.btnCancel->click();
  }
  EXPECT_TRUE(Globals.EnableAlarms);
  TfrmAlarms list;
  list.show();
  list.chkEnableAlarms->setChecked(false);
  list.btnOK->click();
  EXPECT_FALSE(Globals.EnableAlarms);
  EXPECT_EQ(AlarmQueue.Count, 0);
  // The default is true, so a key that was not written fails the check too.
  EXPECT_FALSE(TIniFile(Globals.SettingsFile).ReadBool(UserSectionName("General"), "EnableAlarms", true));
}

TEST_F(AlarmListTest, PlaceColumnsAndSortOrderAreKeptPerUser) {
  {
    TfrmAlarms list;
    list.LoadAlarmList();
    list.show();
    // The first click sorts column 2 ascending, the second reverses it, so both stored values
    // differ from those of a new list.
    list.lvAlarmsColumnClick(2);
    list.lvAlarmsColumnClick(2);
    list.lvAlarms->setColumnWidth(4, 333);
    list.resize(640, 300);
    list.move(40, 50);
    // Escape rejects the dialog and so goes through done like Cancel: the layout has to be stored
    // without OK.
    QTest::keyClick(&list, Qt::Key_Escape);
  }
  const TIniFile ini(Globals.SettingsFile);
  const std::string section = UserSectionName("ViewAlarms");
  // The number in front keeps the section of one user apart from those of the others.
  EXPECT_EQ(section, "7 - ViewAlarms");
  // The defaults given to the reads differ from the expected values, so a missing key can't pass
  // for a stored one.
  EXPECT_EQ(ini.ReadInteger(section, "SortColumn", -1), 2);
  EXPECT_TRUE(ini.ReadBool(section, "ReverseSort", false));
  EXPECT_EQ(ini.ReadInteger(section, "Column4", 0), 333);
  EXPECT_EQ(ini.ReadInteger(section, "Width", 0), 640);
  TfrmAlarms again;
  again.LoadAlarmList();
  again.show();
  EXPECT_EQ(again.SortColumn(), 2);
  EXPECT_TRUE(again.ReverseSort());
  EXPECT_EQ(again.lvAlarms->columnWidth(4), 333);
  EXPECT_EQ(again.size(), QSize(640, 300));
}

TEST_F(AlarmListTest, PictureOfTheList) {
  AddSample();
  TfrmAlarms list;
  list.LoadAlarmList();
  list.show();
  list.lvAlarms->setCurrentItem(list.lvAlarms->topLevelItem(3));
  // Lets the pending layout and paint events run before the picture is taken.
  QApplication::processEvents();
  const TShotFolder shots;
  const QImage picture = shots.Shoot(list, "alarm_list");
  // Seven rows of text in the list.
  const QRect rows = InkOf(picture, list, *list.lvAlarms->viewport());
  // The ink reaches from the top of the first text to the bottom of the seventh, which is six row
  // heights plus one text. With rows of 20 pixels that is at least 120 of the 140 they fill.
  EXPECT_GE(rows.height(), 6 * list.lvAlarms->visualItemRect(list.lvAlarms->topLevelItem(0)).height());
}

TEST_F(AlarmListTest, TheInstalledAreaServesTheCommandsAndTheTimer) {
  // The actions, links and command targets are shared by the whole process, so the test puts them
  // back at its end for the tests after it.
  const TAlarmActions saved = AlarmActions();
  InstallAlarmsArea();
  ASSERT_TRUE(AreaLinks.FireAlarm && AreaLinks.RebuildAlarmQueue && CommandTargets.ReloadAlarmQueue);
  // Has to be set up before the command runs, because RunQuickReminder comes back only when its
  // dialog has been closed.
  gui_test::OnNextModal<TfrmQuickReminder>([](TfrmQuickReminder& dialog) {
    dialog.memMessage->setPlainText("Stretch");
    dialog.btnOK->click();
  });
  ASSERT_TRUE(CommandTargets.RunQuickReminder());
  CommandTargets.ReloadAlarmQueue();
  // This test adds no sample, so the reminder just entered is the only entry.
  ASSERT_EQ(AlarmQueue.Count, 1);
  // Stays -1 if the list never opens, which tells that case from an empty list.
  int rows = -1;
  gui_test::OnNextModal<TfrmAlarms>([&](TfrmAlarms& list) { rows = list.lvAlarms->topLevelItemCount(); });
  CommandTargets.ShowAlarms();
  EXPECT_EQ(rows, 1);
  // The queue counts from 1, so ID[1] is its first entry.
  AreaLinks.FireAlarm(AlarmQueue.ID[1], true, false);
  TfrmAlarmMessage* shown = nullptr;
  // The alarm window is left open when FireAlarm returns, so it is looked for among the top-level
  // windows by its type.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* message = dynamic_cast<TfrmAlarmMessage*>(window)) shown = message;
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->memMessage->toPlainText(), "Stretch");
  shown->close();
  AreaLinks = TAreaLinks();
  CommandTargets = TCommandTargets();
  AlarmActions() = saved;
}

}  // namespace
