// The calendar area's procedures and dialogs, scripted offscreen on a real organizer database:
// a calendar page made of the real views (as the main window lays them out), new and edited
// appointments typed into the dialog, deleting chosen occurrences and single appointments,
// the shown date, the time panel, and a picture of the dialog with real data.
#include "organizer/areas/calendar/appointment.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

#include "organizer/areas/alarms/alarm_editor.h"
#include "organizer/areas/calendar/appointment_form.h"
#include "organizer/areas/calendar/calendar_test_support.h"
#include "organizer/areas/calendar/time_panel_form.h"
#include "organizer/areas/recurrence/delete_repeating.h"
#include "organizer/areas/recurrence/moved_series_cases.h"
#include "organizer/areas/recurrence/recur.h"
#include "organizer/areas/recurrence/repeat_date_cases.h"
#include "organizer/controls/kw_calendar.h"
#include "organizer/controls/time_panel.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/calendar_page.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/edit_popup_test_support.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/shell_popups.h"
#include "platform/gui/check_list_edit.h"
#include "platform/gui/day_view.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/screenshot_test_util.h"
#include "platform/gui/locale_forms_test_support.h"

namespace {

using namespace calendar_test;
using gui_test::ClickRadio;
using gui_test::OnNextModal;

// The calendar page's parts, made as the main window makes them, installed as CalendarPage.
struct TTestCalendarPage {
  // Builds the views, wires them to the two lists and publishes the pointers in the global
  // CalendarPage, through which the calendar procedures reach them. The left day view starts on
  // list2 and the right one on list1, so the right view follows the list that holds the shown
  // date.
  TTestCalendarPage() {
    window.resize(800, 600);
    // Loops over the addresses of the label members, because the pointers themselves are being set
    // here.
    for (QLabel** label : {&dayLeftTitle, &dayRightTitle, &weekTitle, &workWeekTitle, &monthTitle})
      *label = new QLabel(&window);
    dayLeft = new TFEDayView(&window);
    dayRight = new TFEDayView(&window);
    workWeek = new TFEDayView(&window);
    // Five days make this view the work week.
    workWeek->SetDays(5);
    panelLeft = new QWidget(&window);
    panelRight = new QWidget(&window);
    // The tag marks the day panel that was entered last; 1 on the right panel means that the right
    // view is asked for the selected time.
    panelLeft->setProperty("Tag", 0);
    panelRight->setProperty("Tag", 1);
    yearLeft = new TKWCalendar(&window);
    yearRight = new TKWCalendar(&window);
    dayLeft->SetAppointmentList(&list2);
    dayRight->SetAppointmentList(&list1);
    workWeek->SetAppointmentList(&list1);
    TCalendarPage& p = CalendarPage;
    // Emptied before it is filled, so that fields not set below hold no pointer from an earlier
    // test.
    p = TCalendarPage();
    p.appointList1 = &list1;
    p.appointList2 = &list2;
    p.dayViewLeft = dayLeft;
    p.dayViewRight = dayRight;
    p.workWeekView = workWeek;
    p.pnlOrganizerDayLeft = panelLeft;
    p.pnlOrganizerDayRight = panelRight;
    p.lblDayLeftTitle = dayLeftTitle;
    p.lblDayRightTitle = dayRightTitle;
    p.lblWeekTitle = weekTitle;
    p.lblWorkWeekTitle = workWeekTitle;
    p.lblMonthTitle = monthTitle;
    p.calYearLeft = yearLeft;
    p.calYearRight = yearRight;
  }
  // The widgets go away with this object, so the global must not keep pointing at them.
  ~TTestCalendarPage() { CalendarPage = TCalendarPage(); }

  // Sorted, so that the tests do not depend on the order in which the list was loaded; with the
  // date written year first, text order is also time order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (int i = 0; i < list1.Count(); ++i)
      texts.push_back(FormatDateTime("yyyy-mm-dd hh:nn ", list1.Items(i).Start) + list1.Items(i).Text);
    std::sort(texts.begin(), texts.end());
    return texts;
  }

  // The views, panels, labels and calendars are children of this window, which deletes them.
  QWidget window;
  TFEAppointmentList list1, list2;
  TFEDayView *dayLeft, *dayRight, *workWeek;
  QWidget *panelLeft, *panelRight;
  QLabel *dayLeftTitle, *dayRightTitle, *weekTitle, *workWeekTitle, *monthTitle;
  TKWCalendar *yearLeft, *yearRight;
};

// Adds a calendar page to the database fixture, so that procedures which reload or read the
// calendar have views to work on.
class AppointmentTest : public CalendarDatabaseTest {
 protected:
  AppointmentTest() {
    // View 3 takes the proposed start from the clock; the tests that need another view set it
    // themselves.
    Globals.CalendarView = 3;
    // Wednesday, 4 March 2026 is the shown day from which new appointments get their date.
    page.list1.SetCurrentDate(Day(2026, 3, 4));
  }
  static void Type(QWidget* widget, const QString& text) { QTest::keyClicks(widget, text); }
  // Ticks a category in the shared chooser, which is found through Globals and not through the
  // dialog. A name that is not in the list ticks nothing, so the checks on links or text have to
  // notice it.
  static void Tick(const std::string& name) {
    TCheckListEdit* chooser = Globals.CategoryEdit;
    ASSERT_NE(chooser, nullptr);
    for (int i = 0; i < chooser->Count(); ++i)
      if (chooser->ItemText(i) == name) chooser->SetChecked(i, true);
  }

  TTestCalendarPage page;
};

// The proposal depends on the view: the clock rounded to five minutes, or the selected cell of the
// view in use. The date is the shown day in each case.
TEST_F(AppointmentTest, ANewAppointmentIsProposedOnTheShownDayAtTheRoundedTime) {
  const struct {
    int view;
    int left_tag;
    const char* start;
  } cases[] = {{3, 0, "11:00"},  // 10:58 proposes 11:00
               {5, 0, "14:30"},  // the work-week view's selected cell
               {1, 1, "07:00"},  // the left day view, entered last
               {1, 0, "16:00"}}; // the right one
  // Three different times, so that the proposed start tells which view was asked.
  page.workWeek->GoToTime(14, 30);
  page.dayLeft->GoToTime(7, 0);
  page.dayRight->GoToTime(16, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view);
    Globals.CalendarView = c.view;
    page.panelLeft->setProperty("Tag", c.left_tag);
    // Exactly one panel carries tag 1, as in real use: for a left tag of 1 the right one gets 0.
    page.panelRight->setProperty("Tag", 1 - c.left_tag);
    std::string start, date, title;
    // Starts as true, so the check below fails if the dialog never opened.
    bool repeating_shown = true;
    // The callback has to be registered first, because NewAppointment does not return until the
    // modal dialog is closed. What it sees is copied out, since the form no longer exists
    // afterwards.
    OnNextModal<TfrmAppointment>([&](TfrmAppointment& form) {
      title = form.windowTitle().toStdString();
      start = form.tmFrom->time().toString("HH:mm").toStdString();
      date = form.cmbDate->date().toString("yyyy-MM-dd").toStdString();
      repeating_shown = form.lblRepeating->isVisible();
      EXPECT_FALSE(form.EditMode);
      EXPECT_EQ(form.lblHours->text(), "hour");
      EXPECT_DOUBLE_EQ(form.spinDuration->value(), 1);
      form.btnCancel->click();
    });
    NewAppointment();
    EXPECT_EQ(title, "New Appointment");
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(date, "2026-03-04");
    EXPECT_FALSE(repeating_shown);
  }
  EXPECT_TRUE(IDs(M().tblEventMaster).empty());  // cancelled: nothing stored
  // The scratch rule of the Repeat dialog goes away with the appointment dialog, also after
  // Cancel.
  EXPECT_EQ(RowCount(M().tblRepeatingTemp), 0);
}

// Plays a whole entry: start, duration, texts, a category and a rule. It then checks the master
// row, the rule, the occurrences, the links and the reloaded calendar.
TEST_F(AppointmentTest, ATypedRepeatingAppointmentIsStoredWithItsOccurrencesAndCategories) {
  AddCategory("Health");
  const int work = AddCategory("Work");
  AddCategory("Home");
  OnNextModal<TfrmAppointment>([&](TfrmAppointment& form) {
    form.tmFrom->setTime(QTime(8, 15));
    // Passing from 1 to 1.5 fires the change handler, which the label check below relies on.
    form.spinDuration->setValue(1.5);
    EXPECT_EQ(form.lblHours->text(), "hours");
    Type(form.txtDescription, "Standup");
    Type(form.memNotes, "Room 4");
    Tick("Work");
    // Registered before the click on Repeat, since that click blocks until the inner dialog
    // closes.
    OnNextModal<TfrmRecur>([](TfrmRecur& recur) {
      ClickRadio(recur.rbDaily);
      ClickRadio(recur.rbDurationEndAfter);
      // Ending after 3 occurrences from 4 March gives 4, 5 and 6 March, the days expected below.
      recur.spinDurationOccurence->setValue(3);
      recur.btnOK->click();
    });
    form.btnRepeat->click();
    // Asks whether the mark would show within the form, whatever the state of the windows around
    // it.
    EXPECT_TRUE(form.lblRepeating->isVisibleTo(&form));
    EXPECT_EQ(form.txtCategories->text(), "Work");
    form.btnOK->click();
  });
  NewAppointment();
  const std::vector<int> masters = IDs(M().tblEventMaster);
  ASSERT_EQ(masters.size(), 1u);
  const int id = masters[0];
  EXPECT_EQ(MasterValue(id, "Description").AsString(), "Standup");
  EXPECT_EQ(MasterValue(id, "Notes").AsString(), "Room 4");
  // 1.5 hours times 60.
  EXPECT_EQ(MasterValue(id, "Duration").AsInteger(), 90);
  EXPECT_EQ(MasterValue(id, "EventDate").AsDateTime(), Day(2026, 3, 4));
  EXPECT_TRUE(MasterValue(id, "Repeating").AsBoolean());
  EXPECT_TRUE(Rule(id).RepeatTypeDaily);
  EXPECT_EQ(Occurrences(id), (std::vector<std::string>{"2026-03-04", "2026-03-05", "2026-03-06"}));
  EXPECT_EQ(Links(), (std::vector<std::pair<int, int>>{{id, work}}));
  EXPECT_EQ(RowCount(M().tblRepeatingTemp), 0);
  // The calendar was reloaded, both lists alike.
  EXPECT_EQ(page.Texts(), (std::vector<std::string>{"2026-03-04 08:15 Standup",
                                                    "2026-03-05 08:15 Standup",
                                                    "2026-03-06 08:15 Standup"}));
  // The left day view reads this list, so it has to be filled with the same three occurrences.
  EXPECT_EQ(page.list2.Count(), 3);
  EXPECT_TRUE(Globals.CalendarLoaded);
}

// Three edits of one series in a row: texts and categories alone, then a new date, then a rule
// without repetition. Each starts from what the one before it left.
TEST_F(AppointmentTest, EditingKeepsTheOccurrencesUnlessTheDateOrTheRuleChanges) {
  const int health = AddCategory("Health");
  const int work = AddCategory("Work");
  // The rule runs daily from 2 to 5 March, which makes the four days added next.
  const TRecurrenceFields rule = DailyRule(Day(2026, 3, 2), Day(2026, 3, 5));
  const int master = AddAppointment("Standup", Days(Day(2026, 3, 2), 4), &rule);
  Link(master, health);
  // One occurrence was deleted before: an edit that touches neither date nor rule keeps that.
  DeleteChosenOccurrences(1, {DetailOn(master, Day(2026, 3, 3))});

  OnNextModal<TfrmAppointment>([&](TfrmAppointment& form) {
    EXPECT_EQ(form.windowTitle(), "Edit Event");
    EXPECT_TRUE(form.EditMode);
    EXPECT_EQ(form.MasterID, master);
    EXPECT_TRUE(form.lblRepeating->isVisibleTo(&form));
    EXPECT_EQ(form.cmbDate->date(), QDate(2026, 3, 2));  // the master's date, not the occurrence's
    EXPECT_EQ(form.txtCategories->text(), "Health");
    // Cleared first, because typed keys would otherwise be added to the stored description.
    form.txtDescription->clear();
    Type(form.txtDescription, "Daily standup");
    // Health is already ticked from the stored link, so this adds a second category and both links
    // are expected.
    Tick("Work");
    form.btnOK->click();
  });
  // Opened through the occurrence on 4 March, although the dialog edits the master.
  EditAppointment(DetailOn(master, Day(2026, 3, 4)));
  EXPECT_EQ(MasterValue(master, "Description").AsString(), "Daily standup");
  // 3 March stays missing: with date and rule unchanged, the occurrences are not computed again.
  EXPECT_EQ(Occurrences(master), (std::vector<std::string>{"2026-03-02", "2026-03-04", "2026-03-05"}));
  EXPECT_EQ(Links(), (std::vector<std::pair<int, int>>{{master, health}, {master, work}}));

  // A new date moves the first occurrence and recomputes the others from the rule.
  OnNextModal<TfrmAppointment>([&](TfrmAppointment& form) {
    // The series now runs from 1 March to the unchanged end on 5 March. The deleted 3 March comes
    // back, because all the days are computed anew from the rule.
    form.cmbDate->setDate(QDate(2026, 3, 1));
    form.btnOK->click();
  });
  EditAppointment(DetailOn(master, Day(2026, 3, 4)));
  EXPECT_EQ(Occurrences(master),
            (std::vector<std::string>{"2026-03-01", "2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05"}));

  // A confirmed rule without repetition leaves the own date only.
  OnNextModal<TfrmAppointment>([&](TfrmAppointment& form) {
    OnNextModal<TfrmRecur>([](TfrmRecur& recur) {
      // Confirming "none" turns the appointment into a single one; of the five days, 1 March
      // remains, the date set in the edit before.
      ClickRadio(recur.rbNone);
      recur.btnOK->click();
    });
    form.btnRepeat->click();
    EXPECT_FALSE(form.lblRepeating->isVisibleTo(&form));
    form.btnOK->click();
  });
  EditAppointment(DetailOn(master, Day(2026, 3, 2)));
  EXPECT_FALSE(MasterValue(master, "Repeating").AsBoolean());
  EXPECT_EQ(Occurrences(master), std::vector<std::string>{"2026-03-01"});

  // Unknown and show-through ids open nothing.
  EditAppointment(9999);
  EditAppointment(-5);
  // None of the edits may leave a scratch rule behind.
  EXPECT_EQ(RowCount(M().tblRepeatingTemp), 0);
}

// A repeat starts on the appointment's own date, whenever the user changed it.
TEST_F(AppointmentTest, RepeatStartsOnTheAppointmentsDateNotTheDayTheDialogOpened) {
  using namespace repeat_date;
  // The cases are shared by the item dialogs; they differ in when the date is changed relative to
  // the Repeat dialog.
  for (const TRepeatDateCase& c : RepeatDateCases()) {
    SCOPED_TRACE(c.name);
    const TRecurrenceFields saved = SavedRule(c);
    // Cases with a saved rule edit a stored series; -1 marks the others, which make a new
    // appointment.
    const int stored = c.when == TWhen::SavedRule ? AddAppointment(c.name, SavedDays(c), &saved) : -1;
    // The shown day supplies the proposed date of a new appointment, so the dialog opens on the
    // case's day.
    page.list1.SetCurrentDate(c.opened);
    OnNextModal<TfrmAppointment>([&](TfrmAppointment& form) {
      EXPECT_EQ(form.cmbDate->date(), ToDate(c.opened));
      // The date change is handed over as a callback, so that the shared script can run it at the
      // moment the case asks for.
      PlayItemDialog(c, *form.btnRepeat, [&] { form.cmbDate->setDate(ToDate(c.typed)); });
      form.btnOK->click();
    });
    if (stored == -1)
      NewAppointment();
    else
      EditAppointment(DetailOn(stored, c.opened));
    // Masters of earlier cases stay in the table, so the last one is the appointment just made.
    const int master = stored != -1 ? stored : IDs(M().tblEventMaster).back();
    EXPECT_EQ(Occurrences(master), c.expected);
    // The start of the rule and the date of the master must agree, or a later edit would compute
    // the series from the wrong day.
    EXPECT_EQ(Rule(master).RepeatDurationFrom, c.typed);
    EXPECT_EQ(MasterValue(master, "EventDate").AsDateTime(), c.typed);
  }
}

// Changes the date without opening the Repeat dialog, so the rule has to be adapted while storing.
// The cases state both the resulting days and the resulting rule.
TEST_F(AppointmentTest, MovingARepeatingAppointmentStartsItsSeriesOnTheNewDate) {
  for (const moved_series::TMovedSeriesCase& c : moved_series::MovedSeriesCases()) {
    SCOPED_TRACE(c.name);
    const int master = AddAppointment(c.name, moved_series::SeriesDays(c.rule), &c.rule);
    OnNextModal<TfrmAppointment>([&](TfrmAppointment& form) {
      form.cmbDate->setDate(QDate(YearOf(c.new_day), MonthOf(c.new_day), DayOf(c.new_day)));
      form.btnOK->click();
    });
    // The series is opened through its occurrence on the old day.
    EditAppointment(DetailOn(master, c.old_day));
    EXPECT_EQ(Occurrences(master), c.expected);
    // The whole rule is compared, so a field that was changed by mistake fails too.
    EXPECT_EQ(Rule(master), c.stored);
  }
}

// A rule the user confirms after moving the date wins over the automatic adjustment. The series
// falls on the 10th from January to April, and its date is moved to 15 January.
TEST_F(AppointmentTest, MovingARepeatingAppointmentKeepsTheRuleConfirmedInTheRepeatDialog) {
  const TRecurrenceFields rule = moved_series::MonthlyOnDay(10, Day(2026, 1, 10), 0, Day(2026, 4, 10));
  const int master = AddAppointment("Rent", moved_series::SeriesDays(rule), &rule);
  OnNextModal<TfrmAppointment>([&](TfrmAppointment& form) {
    form.cmbDate->setDate(QDate(2026, 1, 15));
    OnNextModal<TfrmRecur>([](TfrmRecur& recur) {
      // The rule came along to the new day; the user puts its day and start back.
      EXPECT_EQ(recur.cmbDurationDateFrom->date(), QDate(2026, 1, 15));
      EXPECT_EQ(recur.spinMonthlyDay->value(), 15);
      recur.spinMonthlyDay->setValue(10);
      // A start later than the appointment's own date makes the two distinguishable in the checks
      // below.
      recur.cmbDurationDateFrom->setDate(QDate(2026, 2, 1));
      recur.btnOK->click();
    });
    form.btnRepeat->click();
    form.btnOK->click();
  });
  EditAppointment(DetailOn(master, Day(2026, 3, 10)));
  // 15 January is the appointment's own date; the other three follow the confirmed rule, day 10
  // from 1 February on.
  EXPECT_EQ(Occurrences(master),
            (std::vector<std::string>{"2026-01-15", "2026-02-10", "2026-03-10", "2026-04-10"}));
  // Storing must not pull the start back to 15 January.
  EXPECT_EQ(Rule(master).RepeatDurationFrom, Day(2026, 2, 1));
}

TEST_F(AppointmentTest, TheAlarmButtonGivesTheAppointmentItsAlarmAndTakesItAway) {
  // A new appointment: the editor proposes the start time; OK shows the alarm-on picture and
  // the saved appointment owns the alarm.
  OnNextModal<TfrmAppointment>([&](TfrmAppointment& form) {
    // The scratch alarm was cleared when the dialog was built, so a new appointment starts without
    // one.
    EXPECT_FALSE(form.AlarmGlyphOn());
    // Set before the alarm editor opens, because the editor proposes the time in the field at that
    // moment.
    form.tmFrom->setTime(QTime(8, 15));
    Type(form.txtDescription, "Standup");
    OnNextModal<TfrmAlarm>([](TfrmAlarm& editor) {
      EXPECT_EQ(editor.tmAlarm->time(), QTime(8, 15));
      // Moved ten minutes ahead of the proposal, so the stored 08:05 can only come from the
      // editor.
      editor.tmAlarm->setTime(QTime(8, 5));
      editor.chkEnableMessage->click();
      Type(editor.memMessage, "Standup in ten minutes");
      editor.chkMessageBox->click();
      editor.btnOK->click();
    });
    form.btnAlarm->click();
    EXPECT_TRUE(form.AlarmGlyphOn());
    form.btnOK->click();
  });
  NewAppointment();
  const std::vector<int> masters = IDs(M().tblEventMaster);
  ASSERT_EQ(masters.size(), 1u);
  const int master = masters[0];
  const int alarm = MasterValue(master, "AlarmID").AsInteger();
  // One alarm exists and the master points to it: the scratch alarm was turned into a row exactly
  // once.
  ASSERT_EQ(IDs(M().tblAlarms), std::vector<int>{alarm});
  {
    // The block ends the use of the table before the edit below works with the alarms again.
    TTableUse alarms(M().tblAlarms);
    ASSERT_TRUE(alarms.Find("ID", Variant(alarm)));
    EXPECT_EQ(alarms->FieldByName("EntityTypeID").AsInteger(), 1);
    EXPECT_EQ(alarms->FieldByName("ResourceID").AsInteger(), kUser);
    EXPECT_EQ(FormatDateTime("hh:nn", alarms->FieldByName("ActivationTime").AsDateTime()), "08:05");
    EXPECT_EQ(alarms->FieldByName("TypeMessageMessage").AsString(), "Standup in ten minutes");
  }

  // Editing it: the editor shows the stored alarm, which Delete removes with the link.
  TMessages confirmed;
  // The stored alarm makes the dialog open with the alarm-on picture, before the button is
  // touched.
  OnNextModal<TfrmAppointment>([&](TfrmAppointment& form) {
    EXPECT_TRUE(form.AlarmGlyphOn());
    OnNextModal<TfrmAlarm>([](TfrmAlarm& editor) {
      EXPECT_EQ(editor.tmAlarm->time(), QTime(8, 5));
      EXPECT_EQ(editor.memMessage->toPlainText(), "Standup in ten minutes");
      EXPECT_TRUE(editor.btnDelete->isEnabled());
      // Deleting asks for confirmation, which the message recorder above answers and keeps for the
      // check after the edit.
      editor.btnDelete->click();
    });
    form.btnAlarm->click();
    // The deletion is reported back to the appointment dialog, which switches its picture while it
    // is still open.
    EXPECT_FALSE(form.AlarmGlyphOn());
    form.btnOK->click();
  });
  EditAppointment(DetailOn(master, Day(2026, 3, 4)));
  EXPECT_EQ(confirmed.texts, std::vector<std::string>{"Delete this alarm?"});
  // Both sides are checked: the master no longer names an alarm, and the alarm row itself is gone.
  EXPECT_EQ(MasterValue(master, "AlarmID").AsInteger(), -1);
  EXPECT_TRUE(IDs(M().tblAlarms).empty());
}

// Deletes a series in two steps. While occurrences remain, the master must stay; with the last one
// it goes, together with its alarm and links.
TEST_F(AppointmentTest, DeletingChosenOccurrencesRemovesTheMasterWithTheLast) {
  const int category = AddCategory("Work");
  const int alarm = AddAlarm("Standup");
  const TRecurrenceFields rule = DailyRule(Day(2026, 3, 2), Day(2026, 3, 5));
  const int master = AddAppointment("Standup", Days(Day(2026, 3, 2), 4), &rule, kUser,
                                    EncodeTime(9, 0, 0, 0), alarm);
  Link(master, category);
  TMessages messages;
  OnNextModal<TfrmDeleteRepeating>([](TfrmDeleteRepeating& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Delete Repeating Event");
    // One row for each of the four days from 2 to 5 March.
    ASSERT_EQ(dialog.lvPreview->topLevelItemCount(), 4);
    EXPECT_EQ(dialog.lvPreview->topLevelItem(1)->text(0), "03/03/2026");
    EXPECT_EQ(dialog.lvPreview->topLevelItem(1)->text(1), "Tuesday");
    // Rows 1 and 2 are 3 and 4 March, which leaves 2 and 5 March.
    dialog.lvPreview->topLevelItem(1)->setSelected(true);
    dialog.lvPreview->topLevelItem(2)->setSelected(true);
    dialog.btnOK->click();
  });
  // The occurrence given here just picks the series; it is not selected in the dialog and
  // therefore survives.
  DeleteAppointment(DetailOn(master, Day(2026, 3, 2)));
  EXPECT_EQ(messages.texts, std::vector<std::string>{"Delete 2 selected records?"});
  EXPECT_EQ(Occurrences(master), (std::vector<std::string>{"2026-03-02", "2026-03-05"}));
  EXPECT_EQ(IDs(M().tblEventMaster), std::vector<int>{master});

  OnNextModal<TfrmDeleteRepeating>([](TfrmDeleteRepeating& dialog) {
    // Selects the two days that are left, so this deletion empties the series.
    dialog.btnSelectAll->click();
    dialog.btnOK->click();
  });
  DeleteAppointment(DetailOn(master, Day(2026, 3, 5)));
  EXPECT_TRUE(IDs(M().tblEventMaster).empty());
  EXPECT_TRUE(IDs(M().tblAlarms).empty());
  EXPECT_TRUE(Links().empty());
  // The calendar was reloaded after the deletion, so no entry of the series is left in the list.
  EXPECT_TRUE(page.Texts().empty());
}

TEST_F(AppointmentTest, ASingleAppointmentIsDeletedAfterItsConfirmation) {
  const int lunch = AddAppointment("Lunch", {Day(2026, 3, 4)});
  {
    // The inner recorder answers Cancel and ends with its block, so that the next deletion meets
    // the one that agrees.
    TMessages no(mrCancel);
    DeleteAppointment(DetailOn(lunch, Day(2026, 3, 4)));
    // The question opens with the description, so the user sees which appointment is meant.
    EXPECT_EQ(no.texts, std::vector<std::string>{"Lunch\n\nDelete this event?"});
    EXPECT_EQ(no.types[0], TMsgDlgType::mtConfirmation);
  }
  // Cancelled: the master is still there.
  EXPECT_EQ(IDs(M().tblEventMaster), std::vector<int>{lunch});
  TMessages yes;
  DeleteAppointment(DetailOn(lunch, Day(2026, 3, 4)));
  EXPECT_TRUE(IDs(M().tblEventMaster).empty());
  EXPECT_TRUE(Occurrences(lunch).empty());
  DeleteAppointment(-2);  // a show-through entry: nothing asked
  // The count stays at the one question asked for the lunch.
  EXPECT_EQ(yes.texts.size(), 1u);
}

// The titles take the user's forms: the long date's order and words, the month with its year
// as the long date orders them, the week as the locale counts weeks (ISO 8601 where weeks
// start on Monday: 1 January 2027 lies in week 53 of 2026).
TEST_F(AppointmentTest, ShowingADateSetsBothDayViewsTheTitlesAndTheYearCalendars) {
  // When the left view holds list1 it shows the date itself and the right one the day after;
  // otherwise the right view shows the date and the left one the day before. In the cases without
  // a locale name the week starts on Sunday, so Saturday, 3 January is in week 1 and Sunday, 4
  // January in week 2. The dates in January and March are marked in the left year calendar, those
  // in December in the right one.
  const struct {
    const char* locale;
    TDateTime date;
    bool left_has_list1;
    const char* left, *right, *week, *month;
    bool left_calendar;
  } cases[] = {
      {"", Day(2026, 3, 4), false, "Tuesday, 3 March 2026", "Wednesday, 4 March 2026",
       "Week 10, 2026", "March 2026", true},
      {"", Day(2026, 1, 3) + 0.6, false, "Friday, 2 January 2026", "Saturday, 3 January 2026",
       "Week 1, 2026", "January 2026", true},
      {"", Day(2026, 1, 4), true, "Sunday, 4 January 2026", "Monday, 5 January 2026",
       "Week 2, 2026", "January 2026", true},
      {"", Day(2025, 12, 31), true, "Wednesday, 31 December 2025", "Thursday, 1 January 2026",
       "Week 53, 2025", "December 2025", false},
      {"de_DE.UTF-8", Day(2026, 12, 14), false, "Sonntag, 13. Dezember 2026",
       "Montag, 14. Dezember 2026", "Week 51, 2026", "Dezember 2026", false},
      {"de_DE.UTF-8", Day(2027, 1, 1), true, "Freitag, 1. Januar 2027", "Samstag, 2. Januar 2027",
       "Week 53, 2026", "Januar 2027", true},
      {"en_US.UTF-8", Day(2026, 12, 14), false, "Sunday, December 13, 2026",
       "Monday, December 14, 2026", "Week 51, 2026", "December 2026", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.locale << " " << c.week);
    // Applies the case's locale for this pass alone, so the next case starts from its own.
    TScopedLocaleForms forms(c.locale);
    // The lists are swapped between the day views, because ShowCalendarDate decides by them which
    // side gets the date.
    page.dayLeft->SetAppointmentList(c.left_has_list1 ? &page.list1 : &page.list2);
    page.dayRight->SetAppointmentList(c.left_has_list1 ? &page.list2 : &page.list1);
    ShowCalendarDate(c.date);
    // The second case passes a time part of 0.6, which must be dropped here.
    EXPECT_EQ(page.list1.CurrentDate(), DateOf(c.date));
    EXPECT_EQ(page.dayLeftTitle->text().toStdString(), c.left);
    EXPECT_EQ(page.dayRightTitle->text().toStdString(), c.right);
    EXPECT_EQ(page.weekTitle->text().toStdString(), c.week);
    EXPECT_EQ(page.workWeekTitle->text().toStdString(), c.week);
    EXPECT_EQ(page.monthTitle->text().toStdString(), c.month);
    EXPECT_EQ(page.yearLeft->Year(), YearOf(c.date));
    TKWCalendar* selected = c.left_calendar ? page.yearLeft : page.yearRight;
    TKWCalendar* other = c.left_calendar ? page.yearRight : page.yearLeft;
    EXPECT_TRUE(selected->IsDateSelected(DateOf(c.date)));
    // The call needs a place for the date; what matters is that the other calendar reports no
    // selection, not even one left over from the case before.
    TDateTime ignored;
    EXPECT_FALSE(other->GetSelectedDate(ignored));
  }
}

// Goes through the three time buttons in one dialog, so later steps build on the start set by
// earlier ones, and leaves by Escape.
TEST_F(AppointmentTest, TheDialogsTimeButtonsSetTheStartAndDuration) {
  OnNextModal<TfrmAppointment>([&](TfrmAppointment& form) {
    // The area's clock reads this variable, so changing it moves "now" while the dialog is open.
    // The two times lie on either side of the middle between 13:55 and 14:00.
    now = Day(2026, 3, 4) + EncodeTime(13, 57, 0, 0);
    form.imgTimeNow->click();
    EXPECT_EQ(form.tmFrom->time(), QTime(13, 55));
    now = Day(2026, 3, 4) + EncodeTime(13, 58, 0, 0);
    form.imgTimeNow->click();
    EXPECT_EQ(form.tmFrom->time(), QTime(14, 0));

    // The command window's time menu.
    const TTimePickerHandler saved = SetTimePickerHandler([](const QPoint&, int& hour, int& minute) {
      hour = 16;
      minute = 45;
      return true;
    });
    form.imgTimeFrom2MouseDown();
    SetTimePickerHandler(saved);
    EXPECT_EQ(form.tmFrom->time(), QTime(16, 45));

    // The time panel: a later finish gives a longer duration.
    form.spinDuration->setValue(1);
    OnNextModal<TfrmTimePanel>([](TfrmTimePanel& panel) {
      EXPECT_EQ(panel.pnlTime->Start().GetHours(), 16);
      // The panel opens with the start of 16:45 from the menu step and a finish one hour later.
      EXPECT_EQ(panel.pnlTime->Finish().GetHours(), 17);
      EXPECT_EQ(panel.pnlTime->Finish().GetMins(), 45);
      panel.pnlTime->Start().SetTime(EncodeTime(15, 0, 0, 0));
      // From 15:00 to 17:30 is 2 hours and 30 minutes, which the dialog takes over as 2.5.
      panel.pnlTime->Finish().SetTime(EncodeTime(17, 30, 0, 0));
      panel.btnOK->click();
    });
    form.imgTimeFrom->click();
    EXPECT_EQ(form.tmFrom->time(), QTime(15, 0));
    EXPECT_DOUBLE_EQ(form.spinDuration->value(), 2.5);
    OnNextModal<TfrmTimePanel>([](TfrmTimePanel& panel) {
      // Changed and then abandoned with Escape: the dialog must keep 15:00.
      panel.pnlTime->Start().SetTime(EncodeTime(6, 0, 0, 0));
      QTest::keyClick(&panel, Qt::Key_Escape);
    });
    form.imgTimeFrom->click();
    EXPECT_EQ(form.tmFrom->time(), QTime(15, 0));
    // Now Escape goes to the appointment dialog itself, which closes as if cancelled, so nothing
    // is stored.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
  });
  NewAppointment();
  EXPECT_TRUE(IDs(M().tblEventMaster).empty());
}

// Calls the calendar through the global links and command targets, as the shell does, after
// InstallCalendarArea has filled them.
TEST_F(AppointmentTest, InstallFillsTheCalendarCommands) {
  // Both tables are global, so they are saved here and put back at the end; other tests would
  // otherwise run with the calendar's entries.
  const TAreaLinks saved_links = AreaLinks;
  const TCommandTargets saved_targets = CommandTargets;
  InstallCalendarArea();
  const int lunch = AddAppointment("Lunch", {Day(2026, 3, 4)});
  AreaLinks.RefreshCalendar(true, true, false, false, false, false);
  ASSERT_EQ(page.list1.Count(), 1);
  // The list is filled but no item is selected yet, and -1 stands for that.
  EXPECT_EQ(CommandTargets.SelectedAppointmentID(), -1);
  page.list1.SetCurrentItem(0);
  // The selection yields the ID of the occurrence, which the next check resolves to the master.
  EXPECT_EQ(CommandTargets.SelectedAppointmentID(), DetailOn(lunch, Day(2026, 3, 4)));
  EXPECT_EQ(CommandTargets.EventMasterIDOfDetail(CommandTargets.SelectedAppointmentID()), lunch);
  EXPECT_FALSE(CommandTargets.IsEventRepeating(lunch));
  TFEAppointment note;
  // Entries shown from elsewhere carry a negative tag, which is how they are told apart from
  // occurrences.
  note.Tag = -5;
  page.list1.Add(note);
  page.list1.SetCurrentItem(1);
  EXPECT_EQ(CommandTargets.SelectedAppointmentID(), -1);  // show-through entries are not ours
  AreaLinks = saved_links;
  CommandTargets = saved_targets;
}

// Opens a repeating appointment that has an alarm and a category, so that the repeating mark and
// the alarm-on picture take part in the picture.
TEST_F(AppointmentTest, PictureOfTheAppointmentDialogWithRealData) {
  AddCategory("Health");
  AddCategory("Work");
  const int alarm = AddAlarm("Dentist");
  const TRecurrenceFields rule = DailyRule(Day(2026, 3, 2), Day(2026, 3, 5));
  const int master = AddAppointment("Dentist, check-up with Dr. Hale", Days(Day(2026, 3, 2), 4),
                                    &rule, kUser, EncodeTime(14, 30, 0, 0), alarm);
  Link(master, 2);
  TShotFolder shots;
  OnNextModal<TfrmAppointment>([&](TfrmAppointment& form) {
    // Fills the notes in the open dialog alone; Cancel at the end keeps them out of the database.
    form.memNotes->setPlainText("Bring the insurance card.\nAsk about the X-ray results.");
    EXPECT_TRUE(form.AlarmGlyphOn());
    const QImage picture = shots.Shoot(form, "appointment_dialog");
    // A loose lower bound that catches an empty or collapsed picture without fixing the layout to
    // the pixel.
    EXPECT_GT(picture.width(), 300);
    form.btnCancel->click();
  });
  EditAppointment(DetailOn(master, Day(2026, 3, 3)));
}

TEST_F(AppointmentTest, TheDialogsCategoriesFieldOffersTheSharedEditMenu) {
  // Never shown: the constructor runs FormCreate, and that is enough to attach the category
  // chooser and the menus.
  TfrmAppointment form;
  EXPECT_EQ(shell_test::EditsWithSharedPopup(form, {"txtCategories"}),
            std::vector<std::string>{"txtCategories"});
}

}  // namespace
