// Tests of the appointment list and the calendar views drawn over it.
#include <gtest/gtest.h>

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <string>

#include "platform/gui/appointment_list.h"
#include "platform/gui/day_view.h"
#include "platform/gui/locale_forms_test_support.h"
#include "platform/gui/week_view.h"

namespace {

// Exercises the appointment list alone first, then the day, week and month views drawn over it.
// The view tests set a date on the list, size the view and send clicks at points computed from the
// view's own geometry, then read the result back from the list. That covers the whole path from
// mouse to list, and the signals back to the view. Expected dates are counted from this Monday or
// written out for 2025, so no test depends on today.
const TDateTime kMonday = EncodeDate(2025, 3, 10);  // a Monday

TFEAppointment Entry(TDateTime day, int hour, int minute, int duration, const char* text, int tag = 0) {
  TFEAppointment a;
  a.Start = day + EncodeTime(hour, minute, 0, 0);
  a.Duration = duration;
  a.Text = text;
  a.Tag = tag;
  return a;
}

TEST(AppointmentListTest, ItemsOfADayComeDayNotesFirstThenByTime) {
  TFEAppointmentList list;
  list.Add(Entry(kMonday, 14, 0, 60, "late"));
  list.Add(Entry(kMonday + 1, 9, 0, 60, "next day"));
  list.Add(Entry(kMonday, 0, 0, 1, "expense", -6));
  list.Add(Entry(kMonday, 9, 30, 30, "early"));
  // The 0.7 checks that the time of day in the question is ignored. The answer holds list indexes,
  // here 2, 3, 0, not positions within the day.
  const std::vector<int> items = list.ItemsOn(kMonday + 0.7);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(list.Items(items[0]).Text, "expense");
  EXPECT_EQ(list.Items(items[1]).Text, "early");
  EXPECT_EQ(list.Items(items[2]).Text, "late");
  EXPECT_TRUE(list.HasItemOn(kMonday + 1));
  EXPECT_FALSE(list.HasItemOn(kMonday + 2));
}

// The days marked follow every change of the entries, asked before and after each.
TEST(AppointmentListTest, DaysWithEntriesFollowEveryChange) {
  TFEAppointmentList list;
  TFEAppointmentList other;
  other.Add(Entry(kMonday + 5, 8, 0, 30, "other"));
  // Writes one character per day, so character k stands for kMonday - 1 + k: an entry on kMonday +
  // 2 gives "00010000".
  auto marked = [&] {
    std::string days;
    for (int d = -1; d <= 6; ++d) days += list.HasItemOn(kMonday + d + 0.5) ? '1' : '0';
    return days;
  };
  // The steps build on one another and their order matters: "delete" removes the Wednesday entry
  // added first, which leaves the Sunday note and the Monday entry.
  const struct {
    const char* change;
    std::function<void()> apply;
    const char* days;  // Sunday before to the next Saturday
  } steps[] = {
      {"empty", [] {}, "00000000"},
      {"add", [&] { list.Add(Entry(kMonday + 2, 9, 0, 60, "a")); }, "00010000"},
      {"add a day note", [&] { list.Add(Entry(kMonday - 1, 0, 0, 1, "b", -6)); }, "10010000"},
      {"add inside an update", [&] {
         list.BeginUpdate();
         list.Add(Entry(kMonday, 23, 59, 1, "c"));
         // Changed is still held back here, but the cached days must already be renewed.
         EXPECT_TRUE(list.HasItemOn(kMonday));
         list.EndUpdate();
       }, "11010000"},
      {"delete", [&] { list.Delete(0); }, "11000000"},
      {"remove some", [&] { list.RemoveIf([](const TFEAppointment& a) { return a.Tag == -6; }); }, "01000000"},
      {"assign", [&] { list.Assign(other); }, "00000010"},
      {"clear", [&] { list.Clear(); }, "00000000"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.change);
    marked();  // asked before the change too
    step.apply();
    EXPECT_EQ(marked(), step.days);
  }
}

TEST(AppointmentListTest, DateChangeIsReportedOncePerNewDay) {
  TFEAppointmentList list;
  QSignalSpy spy(&list, &TFEAppointmentList::DateChange);
  // The list starts at date 0, so this first call counts as a change. The quarter day is cut off,
  // which makes the next call the same day and leaves two signals in all.
  list.SetCurrentDate(kMonday + 0.25);
  list.SetCurrentDate(kMonday + 0.75);  // same day
  list.SetCurrentDate(kMonday + 1);
  EXPECT_EQ(spy.count(), 2);
  EXPECT_EQ(list.CurrentDate(), kMonday + 1);
}

TEST(AppointmentListTest, RemovingEntriesKeepsTheCurrentEntryOrDropsIt) {
  TFEAppointmentList list;
  for (int tag : {5, -2, 6, -2}) list.Add(Entry(kMonday, 9, 0, 30, "x", tag));
  list.SetCurrentItem(2);
  QSignalSpy changed(&list, &TFEAppointmentList::Changed);
  // The current entry, tag 6, sits at index 2 behind one removed entry, so it must end up at index
  // 1.
  list.RemoveIf([](const TFEAppointment& a) { return a.Tag < 0; });
  EXPECT_EQ(changed.count(), 1);  // one notice for the whole removal
  ASSERT_EQ(list.Count(), 2);
  ASSERT_NE(list.Current(), nullptr);
  EXPECT_EQ(list.Current()->Tag, 6);
  // This time the current entry itself goes, so the selection is dropped and does not pass to the
  // entry with tag 5.
  list.RemoveIf([](const TFEAppointment& a) { return a.Tag == 6; });
  EXPECT_EQ(list.CurrentItem(), -1);
  list.SetCurrentItem(7);
  EXPECT_EQ(list.CurrentItem(), -1);
}

// Drag events reach a view only from a real drag; the test hands them over directly.
struct DropTestDayView : TFEDayView {
  using TFECustomView::dragMoveEvent;
};

// Gives the view tests a Monday in rows of 30 minutes, two to the hour, so row 16 is 08:00. The
// list is declared before the view and so outlives it.
struct DayViewFixture : ::testing::Test {
  TFEAppointmentList list;
  DropTestDayView view;
  void SetUp() override {
    list.SetCurrentDate(kMonday);
    view.SetAppointmentList(&list);
    view.SetInterval(30);
    view.resize(300, 400);
    view.SetTopRow(16);  // 08:00
  }
};

TEST_F(DayViewFixture, GoToTimeSelectsTheRowOfThatTimeAndShowsIt) {
  view.SetInterval(15);
  view.GoToTime(22, 40);
  // 22:40 falls in the quarter hour from 22:30, row 22 * 4 + 2 = 90. With rows of 30 minutes the
  // same 22:30 is row 45.
  EXPECT_EQ(view.CurrentRow(), 90);
  EXPECT_GE(view.CurrentRow(), view.TopRow());
  EXPECT_NEAR(view.SelectedTime(), EncodeTime(22, 30, 0, 0), 1e-9);
  view.SetInterval(30);  // the selected time of day stays
  EXPECT_EQ(view.CurrentRow(), 45);
  // A move past the start stops at row 0, and the view scrolls along to keep that row visible.
  view.MoveCurrentRow(-100);
  EXPECT_EQ(view.CurrentRow(), 0);
  EXPECT_EQ(view.TopRow(), 0);
}

TEST_F(DayViewFixture, OverlappingEntriesStandSideBySideAndClicksSelectThem) {
  const int a = list.Add(Entry(kMonday, 9, 0, 90, "meeting"));
  const int b = list.Add(Entry(kMonday, 10, 0, 60, "call"));
  const int c = list.Add(Entry(kMonday, 13, 0, 30, "lunch"));
  const int top = view.HeaderHeight() + view.NotesHeight();
  // Middle of the row that starts at the full hour: 10:00 is row 20, four rows below the top row
  // 16.
  auto yOf = [&](int hour) { return top + (hour * 2 - view.TopRow()) * view.RowHeight() + view.RowHeight() / 2; };
  const QRect col = view.ColumnRect(0);
  // 10:00 is covered by both: the left lane is the meeting, the right lane the call.
  EXPECT_EQ(view.ItemAt(QPoint(col.left() + col.width() / 4, yOf(10))), a);
  EXPECT_EQ(view.ItemAt(QPoint(col.left() + col.width() * 3 / 4, yOf(10))), b);
  // Lunch overlaps nothing and takes the whole width.
  EXPECT_EQ(view.ItemAt(QPoint(col.left() + col.width() * 3 / 4, yOf(13))), c);
  QSignalSpy dbl(&view, &TFEDayView::DblClick);
  // The double click must select the entry as well as raise DblClick.
  QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(col.left() + col.width() / 2, yOf(13)));
  EXPECT_EQ(list.CurrentItem(), c);
  EXPECT_EQ(dbl.count(), 1);
  // Nothing stands at 16:00, so the click clears the selection but still moves the current row, to
  // 16 * 2 = 32.
  QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(col.left() + 10, yOf(16)));
  EXPECT_EQ(list.CurrentItem(), -1);
  EXPECT_EQ(view.CurrentRow(), 32);
}

TEST_F(DayViewFixture, DayNotesStandAboveTheHours) {
  EXPECT_EQ(view.NotesHeight(), 0);
  // Midnight with a length of one minute makes this a day note, so the band opens; without notes
  // it took no height.
  const int note = list.Add(Entry(kMonday, 0, 0, 1, "ANN: birthday", -5));
  ASSERT_GT(view.NotesHeight(), 0);
  EXPECT_EQ(view.ItemAt(QPoint(view.ColumnRect(0).center().x(), view.HeaderHeight() + 5)), note);
}

TEST_F(DayViewFixture, EntriesScrolledAboveTheFirstRowAreNotHitUnderTheCaptions) {
  view.SetDisplayFormat("ddd dd");
  view.SetTopRow(17);  // 08:30: the 08:00 entry reaches up under the captions
  // The entry covers rows 16 and 17, so with 17 on top its first half lies above the visible
  // hours.
  const int early = list.Add(Entry(kMonday, 8, 0, 60, "early"));
  const QPoint caption(view.ColumnRect(0).center().x(), view.HeaderHeight() / 2);
  EXPECT_EQ(view.ItemAt(caption), -1);
  view.SetTopRow(16);  // 08:00
  // One row below the captions is where row 17 begins, now inside the entry.
  EXPECT_EQ(view.ItemAt(QPoint(caption.x(), view.HeaderHeight() + view.RowHeight())), early);
}

TEST_F(DayViewFixture, WorkWeekShowsMondayToFridayOfTheWeek) {
  view.SetDays(5);
  for (TDateTime day : {kMonday, kMonday + 4, kMonday + 6}) {  // Monday, Friday, Sunday
    list.SetCurrentDate(day);
    EXPECT_EQ(view.FirstDay(), day == kMonday + 6 ? kMonday : kMonday) << day;
  }
  // The Sunday still belonged to the week begun on kMonday; the Monday after it starts the next
  // one.
  list.SetCurrentDate(kMonday + 7);
  EXPECT_EQ(view.FirstDay(), kMonday + 7);
}

TEST_F(DayViewFixture, ADropRefusedByTheHandlerIsNotAccepted) {
  int asked = 0;
  // The handler gets accept as true, so it has to clear it to refuse the drag.
  view.OnDragOver = [&](QObject* sender, QObject*, bool& accept) {
    EXPECT_EQ(sender, &view);
    ++asked;
    accept = false;
  };
  QMimeData data;
  data.setText("x");
  QDragMoveEvent move(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
  view.dragMoveEvent(&move);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(move.isAccepted());
  // Without a handler nothing changes the initial true, so the same move is accepted.
  view.OnDragOver = nullptr;
  QDragMoveEvent again(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
  view.dragMoveEvent(&again);
  EXPECT_TRUE(again.isAccepted());
}

TEST(WeekViewTest, TheWeekSplitsAtTheSpineAndAClickMovesTheDate) {
  TFEAppointmentList list;
  list.SetCurrentDate(kMonday + 2);
  TFEWeekView view;
  view.SetAppointmentList(&list);
  view.resize(800, 450);
  EXPECT_EQ(view.FirstDay(), kMonday);
  // In a view 800 wide the halves meet at 400: three days stand to the left, four to the right.
  for (int d = 0; d < 3; ++d) EXPECT_LE(view.DayRect(d).right(), 399) << d;
  for (int d = 3; d < 7; ++d) EXPECT_GE(view.DayRect(d).left(), 400) << d;
  EXPECT_EQ(view.DayRect(5).top(), view.DayRect(6).top());  // the weekend shares a row
  const int saturday = list.Add(Entry(kMonday + 5, 10, 0, 60, "market"));
  // The spy listens to the view, so the count also proves that the list's DateChange is passed on,
  // once for the move from Wednesday to Saturday.
  QSignalSpy dates(&view, &TFEWeekView::DateChange);
  QTest::mouseClick(&view, Qt::LeftButton, {}, view.DayRect(5).center());
  EXPECT_EQ(list.CurrentDate(), kMonday + 5);
  EXPECT_EQ(dates.count(), 1);
  const QRect box = view.DayRect(5);
  // Aims below the caption at the first entry line. The font height is part of the sum because the
  // caption grows with the font.
  QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(box.left() + 20, box.top() + view.fontMetrics().height() + 14));
  EXPECT_EQ(list.CurrentItem(), saturday);
}

TEST(MonthViewTest, SixWeeksFromTheSundayBeforeTheFirst) {
  TFEAppointmentList list;
  list.SetCurrentDate(EncodeDate(2025, 3, 18));
  TFECalendar view;
  view.SetAppointmentList(&list);
  view.resize(700, 500);
  EXPECT_EQ(view.FirstDay(), EncodeDate(2025, 2, 23));  // 1 March 2025 is a Saturday
  for (int k = 0; k < 5; ++k) list.Add(Entry(EncodeDate(2025, 3, 20), 8 + k, 0, 30, "busy"));
  // Box 0 is 23 February, so box 6 is 1 March and box 25 is 20 March.
  QTest::mouseClick(&view, Qt::LeftButton, {}, view.DayRect(25).center());  // 20 March
  EXPECT_EQ(list.CurrentDate(), EncodeDate(2025, 3, 20));
  // The last of the 42 boxes, 41 days after 23 February, already belongs to April, and a click
  // there must still set its date.
  QTest::mouseClick(&view, Qt::LeftButton, {}, view.DayRect(41).center());
  EXPECT_EQ(list.CurrentDate(), EncodeDate(2025, 4, 5));
}

// Where the user's weeks start on Monday the month's grid does too.
TEST(MonthViewTest, WeeksStartOnTheLocalesFirstDay) {
  TScopedLocaleForms german("de_DE.UTF-8");
  TFEAppointmentList list;
  TFECalendar view;
  view.SetAppointmentList(&list);
  // The date is set after the view has its list, so FirstDay must follow the list. With weeks from
  // Sunday the same date gave 23 February.
  list.SetCurrentDate(EncodeDate(2025, 3, 18));
  EXPECT_EQ(view.FirstDay(), EncodeDate(2025, 2, 24));  // the Monday before Saturday 1 March
  list.SetCurrentDate(EncodeDate(2025, 12, 24));
  EXPECT_EQ(view.FirstDay(), EncodeDate(2025, 12, 1));  // a Monday itself
}

}  // namespace
