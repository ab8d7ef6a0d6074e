/*
 * Tests a month calendar at three levels: BuildMonth filling a month box by itself, the control
 * driven through its setters, and the control driven by synthetic mouse events or painted into an
 * image. The fixture pins the clock and opens on March 2024, so expected days can be written as
 * constants. Mouse tests turn a date into a pixel, send events straight to the widget and read
 * back selection, month and signal counts. Drawing tests compare pixels with the control's own
 * sizes and colours. Steps inside a test often build on the state left by the step before.
 */
#include "organizer/controls/kw_calendar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/gui/screenshot_test_util.h"

namespace {

// Gives a date as a whole day number, so day arithmetic is plain addition and a fraction added to
// it is a time of day.
TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

// Exposes the month-button timer step.
class TestCalendar : public TKWCalendar {
 public:
  using TKWCalendar::MonthTimerTick;
};

// Holds one calendar per test and plays the mouse for it. Press, Move and Release go through Send,
// and held_ carries the button state between them, so a drag has to be sent in that order.
class CalendarTest : public testing::Test {
 protected:
  void SetUp() override {
    // Fixes today at 12 March 2024, so results don't depend on the real clock. The 0.4 is a time
    // of day: tests that expect the plain date 12 March also check that the time is dropped.
    cal.SetNowFunction([] { return D(2024, 3, 12) + 0.4; });
    cal.SetYear(2024);
    cal.SetMonth(3);
  }

  void Send(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Follows Qt's convention for mouse events: a release no longer lists the released button, a
    // move lists what is held, and a press lists the button just pressed. A move without held_
    // would look like hovering, not dragging.
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton
        : type == QEvent::MouseMove        ? (held_ ? Qt::LeftButton : Qt::NoButton)
                                           : button;
    // A move is caused by no button, so its own button is NoButton even during a drag. The global
    // position is derived from the local one so that both name the same point.
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
  }
  void Press(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Send(&cal, QEvent::MouseButtonPress, at, Qt::LeftButton, mods);
    held_ = true;
  }
  void Move(QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Send(&cal, QEvent::MouseMove, to, Qt::LeftButton, mods);
  }
  void Release(QPoint at) {
    held_ = false;
    Send(&cal, QEvent::MouseButtonRelease, at);
  }
  // The modifiers go with the press and the move but not with the release, so a Ctrl drag has to
  // be recognised before the button comes up.
  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Press(from, mods);
    Move(to, mods);
    Release(to);
  }
  // Centre of the cell that shows date in box (a, c).
  QPoint DayPoint(TDateTime date, int a = 0, int c = 0) const {
    // Searches the box for the date instead of calculating its cell, so the tests keep working
    // whatever the first weekday is. Days is indexed by column, then row. The present flag is
    // checked first because a blank cell's date means nothing here.
    const TKWMonthData& box = cal.MonthData(a, c);
    for (int u = 0; u < 6; ++u)
      for (int i = 0; i < 7; ++i)
        if ((box.Days[i][u].Flags & kDayPresent) && box.Days[i][u].Date == date)
          return cal.CellCentre(a, c, i, u);
    // ADD_FAILURE marks the test as failed without leaving the function, which works in a function
    // that returns a value. The null point only lets the caller carry on.
    ADD_FAILURE() << "date not shown";
    return QPoint();
  }

  TestCalendar cal;
  bool held_ = false;
};

// Position (column, row) of a date in a month box, (-1, -1) when not present.
std::pair<int, int> Where(const TKWMonthData& box, TDateTime date) {
  for (int u = 0; u < 6; ++u)
    for (int i = 0; i < 7; ++i)
      if ((box.Days[i][u].Flags & kDayPresent) && box.Days[i][u].Date == date) return {i, u};
  return {-1, -1};
}

}  // namespace

// --- month building ---

TEST(CalendarMonthsTest, EveryDaySitsUnderItsWeekdayForEveryFirstWeekDay) {
  // Runs 7 first weekdays by 12 months of a leap year, so the 1st lands in different columns and
  // February has 29 days.
  for (int first = 0; first < 7; ++first) {
    for (int month = 1; month <= 12; ++month) {
      TKWMonthData box;
      TKWMonthOptions options;
      options.FirstWeekDay = first;
      BuildMonth(box, 2024, month, options);
      // Follows the day that should come next while the cells are read row by row. With no
      // neighbour months shown, the present cells must run 1, 2, 3 and so on without a gap or a
      // repeat.
      int expected_day = 1;
      for (int u = 0; u < 6; ++u) {
        for (int i = 0; i < 7; ++i) {
          const TKWDayCell& cell = box.Days[i][u];
          if (!(cell.Flags & kDayPresent)) {
            // A blank cell holds two spaces, not an empty string.
            EXPECT_EQ(cell.Text, "  ");
            continue;
          }
          // Stops the test at the first wrong date, since expected_day would be out of step for
          // the cells after it.
          ASSERT_EQ(cell.Date, D(2024, month, expected_day)) << first << " " << month;
          EXPECT_EQ(cell.Text, std::to_string(expected_day));
          // DayOfWeek counts from 1 for Sunday, columns from 0. Example: 1 January 2024 is a
          // Monday, so with first = 1 it sits in column 0, and (0 + 1) % 7 = 1 equals 2 - 1.
          EXPECT_EQ((i + first) % 7, DayOfWeek(cell.Date) - 1);
          ++expected_day;
        }
      }
      // The loop leaves expected_day one past the last day found. This catches a month cut short,
      // which the checks on present cells can't see.
      EXPECT_EQ(expected_day - 1, DaysInMonth(2024, month));
      EXPECT_EQ(Where(box, D(2024, month, 1)).second, 0);  // the 1st is in the first row
    }
  }
}

// The column of the 1st is its weekday minus the first weekday, wrapped into 0..6. For a Sunday
// and a week starting on Monday that is (0 - 1 + 7) % 7 = 6, the last column.
TEST(CalendarMonthsTest, FirstOfTheMonthColumn) {
  // September 2024 starts on a Sunday.
  struct Case {
    int first_weekday, column;
  } cases[] = {{0, 0}, {1, 6}, {2, 5}, {6, 1}};
  for (const Case& c : cases) {
    TKWMonthData box;
    TKWMonthOptions options;
    options.FirstWeekDay = c.first_weekday;
    options.ShowPrev = true;
    BuildMonth(box, 2024, 9, options);
    EXPECT_EQ(Where(box, D(2024, 9, 1)), std::make_pair(c.column, 0)) << c.first_weekday;
    // Days of August fill the columns before the 1st.
    for (int i = 0; i < c.column; ++i) {
      EXPECT_EQ(box.Days[i][0].Flags, kDayPresent | kDayPrevMonth);
      // Counts back from the 1st: with the 1st in column 6, column 0 must hold 1 September - 6 =
      // 26 August and column 5 holds 31 August.
      EXPECT_EQ(box.Days[i][0].Date, D(2024, 9, 1) - c.column + i);
    }
  }
}

TEST(CalendarMonthsTest, TodayAndMarks) {
  TKWMonthData box;
  TKWMonthOptions options;
  // Today comes with a time of day while cells hold whole dates, so the two must be compared by
  // day or no cell would get the flag.
  options.Today = D(2024, 3, 12) + 0.7;
  // Marks 5, 15 and 25. The loop below goes over the whole month, so it also finds days marked by
  // mistake.
  options.Mark = [](TDate day) { return DayOf(day) % 10 == 5; };
  BuildMonth(box, 2024, 3, options);
  auto [i, u] = Where(box, D(2024, 3, 12));
  EXPECT_TRUE(box.Days[i][u].Flags & kDayToday);
  for (int d = 1; d <= 31; ++d) {
    auto [x, y] = Where(box, D(2024, 3, d));
    EXPECT_EQ(bool(box.Days[x][y].Flags & kDayMarked), d % 10 == 5) << d;
  }
}

// A row's week is counted in the year of its first present day, with the week holding 1 January as
// week 1. In the last case row 0 begins on 28 December 2003, hence "53"; without neighbours the
// same row begins on 1 January 2004, hence "1". This isn't ISO numbering, which puts 29 December
// 2003 in week 1. A row without days has an empty string.
TEST(CalendarMonthsTest, WeekNumbersCountFromTheYearOfTheLeftmostPresentDay) {
  struct Case {
    const char* what;
    int first_weekday;
    int year, month;
    bool prev, next;
    std::array<const char*, 6> want;
  } cases[] = {
      {"Dec 2003, Monday first", 1, 2003, 12, false, false, {"49", "50", "51", "52", "53", ""}},
      {"Jan 2004, Monday first", 1, 2004, 1, false, false, {"1", "2", "3", "4", "5", ""}},
      {"Jan 2004, Sunday first", 0, 2004, 1, false, false, {"1", "2", "3", "4", "5", ""}},
      {"Jan 2004, both neighbours", 0, 2004, 1, true, true, {"53", "2", "3", "4", "5", "6"}},
  };
  for (const Case& c : cases) {
    TKWMonthData box;
    TKWMonthOptions options;
    options.FirstWeekDay = c.first_weekday;
    options.ShowPrev = c.prev;
    options.ShowNext = c.next;
    BuildMonth(box, c.year, c.month, options);
    for (int u = 0; u < 6; ++u) EXPECT_EQ(box.WeekNumber[u], c.want[u]) << c.what << " row " << u;
  }
}

TEST(CalendarMonthsTest, NeighbourDaysOutsideTheYearRangeStayBlank) {
  TKWMonthData box;
  TKWMonthOptions options;
  options.ShowPrev = options.ShowNext = true;
  BuildMonth(box, 1, 1, options);  // 1 January 0001 was a Monday: one cell before it
  EXPECT_EQ(box.Days[0][0].Flags, 0);
  EXPECT_EQ(box.Days[1][0].Date, D(1, 1, 1));
  // 1 December 9999 is a Wednesday, so with Sunday first the 31st falls in row 4 and row 5 would
  // be filled from January 10000. That year is out of range, so no next-month day may appear
  // there.
  BuildMonth(box, 9999, 12, options);
  EXPECT_EQ(Where(box, D(9999, 12, 31)).first >= 0, true);
  for (int i = 0; i < 7; ++i) {
    EXPECT_FALSE(box.Days[i][5].Flags & kDayNextMonth);
  }
}

// --- the control's months and size ---

TEST_F(CalendarTest, NeighbourMonthsOnlyInTheCornerBoxes) {
  cal.SetMonthsInWidth(2);
  cal.SetMonthsInHeight(2);
  cal.SetShowPrevMonth(true);
  cal.SetShowNextMonth(true);
  struct Case {
    int a, c;
    bool prev, next;
  } cases[] = {{0, 0, true, false}, {1, 0, false, false}, {0, 1, false, false}, {1, 1, false, true}};
  for (const Case& c : cases) {
    bool prev = false, next = false;
    const TKWMonthData& box = cal.MonthData(c.a, c.c);
    for (int u = 0; u < 6; ++u)
      for (int i = 0; i < 7; ++i) {
        prev |= bool(box.Days[i][u].Flags & kDayPrevMonth);
        next |= bool(box.Days[i][u].Flags & kDayNextMonth);
      }
    EXPECT_EQ(prev, c.prev) << c.a << "," << c.c;
    EXPECT_EQ(next, c.next) << c.a << "," << c.c;
  }
  EXPECT_EQ(cal.MonthData(1, 1).Month, 6);
}

TEST_F(CalendarTest, ShownRangeIsAnnounced) {
  QSignalSpy dates(&cal, &TKWCalendar::OnDatesChanged);
  cal.SetMonthsInWidth(2);
  cal.SetMonthsInHeight(3);
  cal.SetYear(2003);
  cal.SetMonth(7);
  EXPECT_EQ(cal.FirstShownDate(), D(2003, 7, 1));
  EXPECT_EQ(cal.LastShownDate(), D(2003, 12, 31));
  // One signal for each of the four setters above, since each changes the shown range. The last
  // one carries the final range, July to December 2003.
  ASSERT_EQ(dates.count(), 4);
  EXPECT_EQ(dates.last()[0].toDouble(), D(2003, 7, 1));
  EXPECT_EQ(dates.last()[1].toDouble(), D(2003, 12, 31));
  // Six months from November 2003 run over the year end to April 2004, so the last box must carry
  // the new year as well as the month.
  cal.SetMonth(11);
  EXPECT_EQ(cal.LastShownDate(), D(2004, 4, 30));
  EXPECT_EQ(cal.MonthData(1, 2).Month, 4);
  EXPECT_EQ(cal.MonthData(1, 2).Year, 2004);
  cal.UpdateMarks();  // rebuilds without announcing
  cal.SetShowPrevMonth(true);
  // Only SetMonth(11) added a signal. Rebuilding marks or showing neighbour days leaves the first
  // and last shown month days as they were.
  EXPECT_EQ(dates.count(), 5);
}

// The whole block of six months has to stay inside years 1 to 9999, not just its first month.
// December 9999 is therefore pulled back to July, which puts December in the last box, while June
// 9999 fits as it is.
TEST_F(CalendarTest, YearsStayWithinRange) {
  cal.SetMonthsInWidth(2);
  cal.SetMonthsInHeight(3);
  struct Case {
    int month, year, want_year, want_month;
  } cases[] = {{1, 10000, 9999, 1}, {12, 9999, 9999, 7}, {6, 9999, 9999, 6},
               {1, 0, 1, 1},        {12, -4, 1, 12}};
  for (const Case& c : cases) {
    // Returns to a year far from both limits, so the month is set without being clamped and the
    // year setter under test does the work.
    cal.SetYear(2000);
    cal.SetMonth(c.month);
    cal.SetYear(c.year);
    // Year and month are packed into one number, so a failure shows both: 999907 is July 9999.
    EXPECT_EQ(cal.Year() * 100 + cal.Month(), c.want_year * 100 + c.want_month)
        << c.month << "/" << c.year;
  }
  cal.SetYear(9999);
  cal.SetMonth(7);
  // July to December already reaches the last allowed month, so the step is refused rather than
  // shortening the block.
  cal.MonthForward();
  EXPECT_EQ(cal.Month(), 7);
  EXPECT_EQ(cal.LastShownDate(), D(9999, 12, 31));
  cal.SetYear(1);
  cal.SetMonth(1);
  cal.MonthBack();
  EXPECT_EQ(cal.Year() * 100 + cal.Month(), 101);
  cal.GoToMonth(D(9999, 12, 1));
  EXPECT_EQ(cal.Year() * 100 + cal.Month(), 999907);
}

TEST_F(CalendarTest, FreeSizeFollowsTheClientArea) {
  cal.SetBorderStyle(TBorderStyle::bsNone);
  cal.SetMonthsInWidth(2);
  cal.SetMonthsInHeight(3);
  cal.SetBorderWidth(20);
  cal.SetFixedSize(false);
  cal.show();  // size messages reach a shown window
  cal.resize(304, 249);
  // Each box gets 304 / 2 = 152 pixels; less two borders of 20 that leaves 112, or 16 for each of
  // 7 days. In height 249 / 3 = 83, less 35 for caption, titles and spacing, leaves 48, or 8 for
  // each of 6 rows.
  EXPECT_EQ(cal.DayWidth(), 16);
  EXPECT_EQ(cal.DayHeight(), 8);
  EXPECT_EQ(cal.contentsRect().size(), QSize(304, 249));
  cal.SetFixedSize(true);
  cal.SetDayHeight(16);
  EXPECT_EQ(cal.BoxHeight(), 6 * 16 + 16 + 16 + 3);
  // With a fixed size the dependency turns round: the day size decides the control's size. A box
  // is 2 * 20 + 7 * 16 = 152 wide and 6 * 16 + 35 = 131 high.
  EXPECT_EQ(cal.size(), QSize(2 * 152, 3 * 131));
  cal.SetBorderStyle(TBorderStyle::bsSingle);  // the frame comes on top of the boxes
  EXPECT_EQ(cal.contentsRect().size(), QSize(2 * 152, 3 * 131));
}

// --- selection from code ---

TEST_F(CalendarTest, SingleRangeOperations) {
  QSignalSpy changes(&cal, &TKWCalendar::OnSelectionChange);
  TDateTime date = 0;
  EXPECT_FALSE(cal.GetSelectedDate(date));
  // The ends may come in either order and are stored with the earlier one first.
  cal.SelectDates(D(2024, 3, 20), D(2024, 3, 10));
  EXPECT_EQ(cal.SelectionStart(), D(2024, 3, 10));
  EXPECT_EQ(cal.SelectionEnd(), D(2024, 3, 20));
  EXPECT_TRUE(cal.GetSelectedDate(date));
  EXPECT_EQ(date, D(2024, 3, 10));
  EXPECT_TRUE(cal.IsDateSelected(D(2024, 3, 15) + 0.5));
  EXPECT_FALSE(cal.IsDateSelected(D(2024, 3, 21)));
  cal.SelectDates(D(2024, 3, 10), D(2024, 3, 20));  // unchanged: no event
  EXPECT_EQ(changes.count(), 1);
  cal.SelectDates(0, D(2024, 3, 20));  // clears
  EXPECT_EQ(changes.count(), 2);
  EXPECT_FALSE(cal.GetSelectedDate(date));
  cal.SelectDates(0, 0);
  EXPECT_EQ(changes.count(), 2);

  cal.SetMaxSelections(1);
  // Two days exceed the maximum of one, so the call is refused whole: the range isn't cut to one
  // day and no change is signalled.
  cal.SelectDates(D(2024, 3, 4), D(2024, 3, 5));
  EXPECT_EQ(changes.count(), 2);
  EXPECT_EQ(cal.SelectionStart(), 0);
  cal.SelectDates(D(2024, 3, 4), D(2024, 3, 4));
  EXPECT_EQ(changes.count(), 3);
  cal.SetMaxSelections(-3);
  EXPECT_EQ(cal.MaxSelections(), 0);
}

// The steps share one list, and each starts from what the one before left. The result tells
// whether the list changed, and the list stays sorted by date whatever the order of adding.
TEST_F(CalendarTest, MultiSelectionOperations) {
  cal.SetMultiSelect(true);
  cal.SetMaxSelections(3);
  struct Step {
    const char* what;
    char op;  // a = add, r = remove, p = replace, c = clear
    int from, to;
    bool want_result;
    std::vector<int> want_days;  // days of March 2024 in the list
  } steps[] = {
      {"add two", 'a', 5, 4, true, {4, 5}},
      {"add one already there", 'a', 5, 5, false, {4, 5}},
      {"two new days exceed the maximum: refused whole", 'a', 9, 10, false, {4, 5}},
      {"one new and one old fit", 'a', 5, 6, true, {4, 5, 6}},
      {"remove in either order", 'r', 6, 5, true, {4}},
      {"remove nothing", 'r', 20, 25, false, {4}},
      {"replace longer than the maximum", 'p', 1, 4, false, {4}},
      {"replace", 'p', 12, 10, true, {10, 11, 12}},
      {"clear", 'c', 0, 0, true, {}},
  };
  for (const Step& s : steps) {
    bool result = true;
    switch (s.op) {
      case 'a': result = cal.AddDates(D(2024, 3, s.from), D(2024, 3, s.to)); break;
      case 'r': result = cal.RemoveDates(D(2024, 3, s.from), D(2024, 3, s.to)); break;
      case 'p': result = cal.ReplaceDates(D(2024, 3, s.from), D(2024, 3, s.to)); break;
      default: cal.ClearSelections();
    }
    EXPECT_EQ(result, s.want_result) << s.what;
    std::vector<int> days;
    for (const TKWCSelection& sel : cal.Selections()) days.push_back(DayOf(sel.Date));
    EXPECT_EQ(days, s.want_days) << s.what;
  }
  TDateTime date = 0;
  EXPECT_FALSE(cal.GetSelectedDate(date));
  // A maximum of 0 means no limit. The later day is added first to show that GetSelectedDate
  // returns the earliest day, not the first one added.
  cal.SetMaxSelections(0);
  cal.AddDates(D(2024, 3, 9), D(2024, 3, 9));
  cal.AddDates(D(2024, 3, 2), D(2024, 3, 2));
  EXPECT_TRUE(cal.GetSelectedDate(date));
  EXPECT_EQ(date, D(2024, 3, 2));
  EXPECT_FALSE(cal.AddDates(0, D(2024, 3, 2)));
}

TEST_F(CalendarTest, OwnerCanRefuseDays) {
  cal.SetMultiSelect(true);
  QObject::connect(&cal, &TKWCalendar::OnCanSelect, [](double day, bool* can) {
    if (DayOfWeek(day) == 1) *can = false;  // no Sundays
  });
  // 10 March 2024 is a Sunday. A refused day is left out without failing the rest of the range, so
  // the call still returns true with the 9th and 11th added.
  EXPECT_TRUE(cal.AddDates(D(2024, 3, 9), D(2024, 3, 11)));
  EXPECT_EQ(cal.Selections().size(), 2u);
  EXPECT_FALSE(cal.IsDateSelected(D(2024, 3, 10)));
}

TEST_F(CalendarTest, GoToTodayShowsAndSelectsToday) {
  cal.SetYear(2020);
  QSignalSpy dates(&cal, &TKWCalendar::OnDatesChanged);
  cal.GoToToday();
  EXPECT_EQ(cal.Year() * 100 + cal.Month(), 202403);
  // The selection is the plain date although the pinned clock carries a time. Year and month
  // change together in one signal, and a second call with today already shown adds none.
  EXPECT_EQ(cal.SelectionStart(), D(2024, 3, 12));
  EXPECT_EQ(dates.count(), 1);
  cal.GoToToday();
  EXPECT_EQ(dates.count(), 1);
}

// --- mouse ---

TEST_F(CalendarTest, DragByKind) {
  // The same drag from 3 to 12 March gives three results: progressive widens it to the full month,
  // free keeps the exact days, and single day stays on the day pressed.
  struct Case {
    TKWCSelectionKind kind;
    TDateTime want_start, want_end;
  } cases[] = {
      {skProgressive, D(2024, 3, 1), D(2024, 3, 31)},
      {skFree, D(2024, 3, 3), D(2024, 3, 12)},
      {skSingleDay, D(2024, 3, 3), D(2024, 3, 3)},
  };
  for (const Case& c : cases) {
    // Clears the range left by the previous kind. The spy is created afterwards, so this clearing
    // isn't counted and each drag must account for exactly one change.
    cal.SelectDates(0, 0);
    cal.SetSelectionKind(c.kind);
    QSignalSpy changes(&cal, &TKWCalendar::OnSelectionChange);
    Drag(DayPoint(D(2024, 3, 3)), DayPoint(D(2024, 3, 12)));
    EXPECT_EQ(cal.SelectionStart(), c.want_start) << c.kind;
    EXPECT_EQ(cal.SelectionEnd(), c.want_end) << c.kind;
    EXPECT_EQ(changes.count(), 1) << c.kind;
  }
  cal.SetSelectionKind(skFree);
  // The anchor is now the later end, so the stored range has to be turned round.
  Drag(DayPoint(D(2024, 3, 12)), DayPoint(D(2024, 3, 5)));  // backwards
  EXPECT_EQ(cal.SelectionStart(), D(2024, 3, 5));
  EXPECT_EQ(cal.SelectionEnd(), D(2024, 3, 12));
}

TEST_F(CalendarTest, NoneKindSelectsNothing) {
  cal.SetSelectionKind(skNone);
  QSignalSpy changes(&cal, &TKWCalendar::OnSelectionChange);
  Drag(DayPoint(D(2024, 3, 3)), DayPoint(D(2024, 3, 12)));
  EXPECT_EQ(cal.SelectionStart(), 0);
  EXPECT_EQ(changes.count(), 0);
}

TEST_F(CalendarTest, WeekStripSelectsWholeWeeks) {
  cal.SetSelectionKind(skFree);
  // Starts at the centre of the row's first cell, goes half a cell left to its edge and 5 pixels
  // further, which lands in the border strip beside the row.
  const QPoint strip = cal.CellCentre(0, 0, 0, 1) - QPoint(cal.DayWidth() / 2 + 5, 0);
  const QPoint strip_row3 = cal.CellCentre(0, 0, 0, 3) - QPoint(cal.DayWidth() / 2 + 5, 0);
  Press(strip);
  // The press alone selects the week; no move or release is needed. Dragging down to row 3, 17..23
  // March, then extends the end while the first week stays the anchor.
  EXPECT_EQ(cal.SelectionStart(), D(2024, 3, 3));  // March 2024, Sunday first: row 1 = 3..9
  EXPECT_EQ(cal.SelectionEnd(), D(2024, 3, 9));
  Move(strip_row3);
  Release(strip_row3);
  EXPECT_EQ(cal.SelectionEnd(), D(2024, 3, 23));
  cal.SetSideWeekSelect(false);
  cal.SelectDates(0, 0);
  Drag(strip, strip);
  EXPECT_EQ(cal.SelectionStart(), 0);
}

// The move jumps straight from 28 March to 2 April. With the option off the April day is ignored,
// so the range stays on the 28th and isn't stretched to the end of March.
TEST_F(CalendarTest, CanSelectAnotherStopsTheDragAtTheAnchorsMonth) {
  cal.SetMonthsInWidth(2);
  cal.SetSelectionKind(skFree);
  cal.SetCanSelectAnother(false);
  Drag(DayPoint(D(2024, 3, 28)), DayPoint(D(2024, 4, 2), 1, 0));
  EXPECT_EQ(cal.SelectionStart(), D(2024, 3, 28));
  EXPECT_EQ(cal.SelectionEnd(), D(2024, 3, 28));
  cal.SetCanSelectAnother(true);
  Drag(DayPoint(D(2024, 3, 28)), DayPoint(D(2024, 4, 2), 1, 0));
  EXPECT_EQ(cal.SelectionEnd(), D(2024, 4, 2));
}

TEST_F(CalendarTest, ClickOnAPreviousMonthDaySelectsItAndShowsItsMonth) {
  cal.SetShowPrevMonth(true);  // March 2024 starts Friday: 25..29 February shown
  QSignalSpy dates(&cal, &TKWCalendar::OnDatesChanged);
  const QPoint at = DayPoint(D(2024, 2, 27));
  Drag(at, at);
  EXPECT_EQ(cal.SelectionStart(), D(2024, 2, 27));
  // The click does two things: it selects the day and scrolls to its month. The later release at
  // the same pixel must not undo or repeat either, hence the single range signal.
  EXPECT_EQ(cal.Month(), 2);
  EXPECT_EQ(dates.count(), 1);
}

TEST_F(CalendarTest, CtrlDragInMultiSelectionAddsOrRemoves) {
  cal.SetMultiSelect(true);
  cal.SetSelectionKind(skFree);
  Drag(DayPoint(D(2024, 3, 4)), DayPoint(D(2024, 3, 6)));
  // The 10th isn't selected when the drag starts, so Ctrl adds: three days plus two make five.
  Drag(DayPoint(D(2024, 3, 10)), DayPoint(D(2024, 3, 11)), Qt::ControlModifier);
  EXPECT_EQ(cal.Selections().size(), 5u);
  // The day under the press decides the direction for the whole drag. The 5th is selected, so
  // 5..10 is removed, taking 5, 6 and 10 and leaving 4 and 11.
  Drag(DayPoint(D(2024, 3, 5)), DayPoint(D(2024, 3, 10)), Qt::ControlModifier);  // starts selected
  std::vector<int> days;
  for (const TKWCSelection& s : cal.Selections()) days.push_back(DayOf(s.Date));
  EXPECT_EQ(days, (std::vector<int>{4, 11}));
  Drag(DayPoint(D(2024, 3, 20)), DayPoint(D(2024, 3, 20)));  // plain click replaces
  EXPECT_EQ(cal.Selections().size(), 1u);
}

TEST_F(CalendarTest, MonthButtonsStepAndRepeatWhileHeld) {
  QSignalSpy dates(&cal, &TKWCalendar::OnDatesChanged);
  const QPoint back = cal.contentsRect().topLeft() + QPoint(4, 4);
  // The press steps at once, without waiting for the timer. The wait before the first repeat is
  // 500, then the first tick shortens it to 200.
  Press(back);
  EXPECT_EQ(cal.Month(), 2);
  EXPECT_EQ(cal.MonthRepeatInterval(), 500);
  // Calls the timer step directly, so the test needs neither real waiting nor an event loop.
  cal.MonthTimerTick();
  EXPECT_EQ(cal.Month(), 1);
  EXPECT_EQ(cal.MonthRepeatInterval(), 200);
  cal.MonthTimerTick();
  EXPECT_EQ(cal.Year() * 100 + cal.Month(), 202312);
  Release(back);
  // An interval of 0 means the repeat has stopped; otherwise the months would keep moving after
  // the button is up.
  EXPECT_EQ(cal.MonthRepeatInterval(), 0);
  const QPoint forward =
      cal.contentsRect().topLeft() + QPoint(cal.contentsRect().width() - 4, 4);
  Press(forward);
  Release(forward);
  EXPECT_EQ(cal.Year() * 100 + cal.Month(), 202401);
  // February, January, December 2023 and January 2024 again: one signal per step, none for the
  // releases.
  EXPECT_EQ(dates.count(), 4);
}

TEST_F(CalendarTest, PickListMovesTheClickedBoxToTheChosenMonth) {
  cal.SetMonthsInWidth(2);
  cal.SetMonthsInHeight(3);
  cal.SetMonth(1);
  cal.show();
  // Caption of box (1, 1): April 2024, position 3.
  const QPoint caption = cal.contentsRect().topLeft() +
                         QPoint(cal.BoxWidth() + cal.BoxWidth() / 2, cal.BoxHeight() + 8);
  // The list stays open while the button is held, so the release comes at the end. The control
  // keeps receiving the mouse events, which is why points over the list are mapped back into its
  // coordinates.
  Press(caption);
  TKWCPopupListBox* list = cal.PopupList();
  ASSERT_TRUE(list->isVisible());
  EXPECT_EQ(cal.MonthIndex(), 3);
  // Three months on either side of the clicked one, so April sits in the middle at index 3.
  ASSERT_EQ(list->Items().size(), 7);
  EXPECT_EQ(list->Items()[0], "January 2024");
  EXPECT_EQ(list->Items()[3], "April 2024");
  EXPECT_EQ(list->ItemIndex(), 3);
  // Above and below the list the timer scrolls faster the further away the mouse is.
  const QPoint top = list->mapToGlobal(QPoint(5, 0));
  const int ih = list->ItemHeight();
  struct Case {
    QPoint global;
    int interval;
  } cases[] = {{top + QPoint(0, -3), 600},           {top + QPoint(0, -2 * ih - 3), 200},
               {top + QPoint(0, -10 * ih), 50},      {top + QPoint(0, list->height() + 3), 600},
               {top + QPoint(0, ih + 4), 0}};
  for (const Case& c : cases) {
    Move(cal.mapFromGlobal(c.global));
    EXPECT_EQ(list->ScrollInterval(), c.interval) << c.global.y() - top.y();
  }
  EXPECT_EQ(list->ItemIndex(), 1);
  // The first item is January, three places above April. The clicked box takes that month, so the
  // block moves back by three: its top left goes from January 2024 to October 2023.
  const QPoint first_item = list->mapToGlobal(QPoint(5, 3));
  Move(cal.mapFromGlobal(first_item));
  Release(cal.mapFromGlobal(first_item));
  EXPECT_FALSE(list->isVisible());
  // Box (1, 1) now shows January 2024: the top-left box moved three months back.
  EXPECT_EQ(cal.Year() * 100 + cal.Month(), 202310);
  EXPECT_EQ(cal.MonthData(1, 1).Month, 1);
}

// The list for March of year 1 would begin in December of year 0. That place stays empty, so the
// clicked month remains in the middle, and choosing it changes nothing.
TEST_F(CalendarTest, PickListScrollsWithinTheYearRange) {
  cal.SetYear(1);
  cal.SetMonth(3);
  cal.show();
  Press(cal.contentsRect().topLeft() + QPoint(cal.BoxWidth() / 2, 8));
  TKWCPopupListBox* list = cal.PopupList();
  ASSERT_EQ(list->Items().size(), 7);
  EXPECT_EQ(list->Items()[0], "");  // December of year 0 does not exist
  EXPECT_EQ(list->Items()[1], "January 0001");
  const QPoint above = list->mapToGlobal(QPoint(5, -3));
  Move(cal.mapFromGlobal(above));
  // The mouse is above the list, so this tick would move it towards earlier months. It must stay
  // put because January of year 1 is already showing.
  list->ScrollTick();
  EXPECT_EQ(list->Items()[1], "January 0001");
  Release(cal.mapFromGlobal(list->mapToGlobal(QPoint(5, 3))));  // the empty item: nothing
  EXPECT_EQ(cal.Year() * 100 + cal.Month(), 103);
  cal.SetPopupListDays(-1);
  EXPECT_EQ(cal.PopupListDays(), 0);
  // With 0 the list is a single row, one item high plus a one-pixel edge at top and bottom.
  EXPECT_EQ(list->height(), list->ItemHeight() + 2);
}

// --- marks and owner drawing ---

TEST_F(CalendarTest, MarksAreAskedWhenConnectedAndAgainOnUpdateMarks) {
  std::set<int> marked_days = {5, 17};
  int asked = 0;
  QObject::connect(&cal, &TKWCalendar::OnMark, [&](double day, bool* mark) {
    ++asked;
    *mark = marked_days.count(DayOf(day)) > 0;
  });
  // The owner needs no extra call after connecting. The answers are kept in the cells, so changing
  // marked_days shows no effect until UpdateMarks asks again, which doubles the count to 62.
  EXPECT_EQ(asked, 31);  // connecting rebuilds: every present day of March
  auto marked = [&](int d) {
    auto [i, u] = Where(cal.MonthData(0, 0), D(2024, 3, d));
    return bool(cal.MonthData(0, 0).Days[i][u].Flags & kDayMarked);
  };
  EXPECT_TRUE(marked(5));
  EXPECT_FALSE(marked(6));
  marked_days = {6};
  EXPECT_TRUE(marked(5));
  cal.UpdateMarks();
  EXPECT_FALSE(marked(5));
  EXPECT_TRUE(marked(6));
  EXPECT_EQ(asked, 62);
}

// Checks what an owner's handler receives: the flags, and a canvas whose font and pen are already
// set for the cell. The range runs from February into March so that in-month and neighbour days
// can both be compared while selected.
TEST_F(CalendarTest, OwnerDrawingGetsTheCellStates) {
  cal.SetShowPrevMonth(true);  // 25..29 February before March 2024
  cal.SetCustomCellsDraw(true);
  cal.SetCustomCaptionsDraw(true);
  cal.SetCustomTitlesDraw(true);
  cal.SetFirstWeekDay(fwdMonday);
  QObject::connect(&cal, &TKWCalendar::OnMark,
                   [](double day, bool* mark) { *mark = day == D(2024, 2, 27); });
  cal.SelectDates(D(2024, 2, 27), D(2024, 3, 2));
  struct Drawn {
    TDateTime day;
    bool selected, marked, in_month, bold;
    QColor pen;
    QRect rect;
  };
  std::vector<Drawn> cells;
  std::vector<int> title_days;
  QRect caption;
  QObject::connect(&cal, &TKWCalendar::OnCellDraw,
                   [&](double day, bool selected, bool marked, bool in_month, QPainter* canvas,
                       QRect rect) {
                     // Font and pen are copied while the signal runs, since the painter passed in
                     // is only good for the duration of the call.
                     cells.push_back({day, selected, marked, in_month, canvas->font().bold(),
                                      canvas->pen().color(), rect});
                   });
  QObject::connect(&cal, &TKWCalendar::OnTitleDraw,
                   [&](int, int, int day, QPainter*, QRect) { title_days.push_back(day); });
  QObject::connect(&cal, &TKWCalendar::OnCaptionDraw,
                   [&](int month, int year, QPainter*, QRect rect) {
                     EXPECT_EQ(year * 100 + month, 202403);
                     caption = rect;
                   });
  // Painting into a pixmap sends the draw signals; nothing is shown on screen.
  cal.grab();
  ASSERT_EQ(cells.size(), 4u + 31u);  // March 2024 starts Friday: Monday 26 Feb .. 29 Feb
  EXPECT_EQ(title_days, (std::vector<int>{2, 3, 4, 5, 6, 7, 1}));
  EXPECT_EQ(caption, QRect(0, 0, cal.BoxWidth(), cal.CaptionHeight()));
  // Cells are drawn row by row from the left. With Monday first, index 0 is 26 February, so 27
  // February is index 1 and 1 March is index 4.
  const Drawn& feb27 = cells[1];
  EXPECT_EQ(feb27.day, D(2024, 2, 27));
  EXPECT_TRUE(feb27.selected && feb27.marked && feb27.bold && !feb27.in_month);
  EXPECT_EQ(feb27.pen, cal.PrevMonthColor());  // wins over the selection text colour
  const Drawn& mar1 = cells[4];
  EXPECT_EQ(mar1.day, D(2024, 3, 1));
  EXPECT_TRUE(mar1.selected && mar1.in_month && !mar1.bold);
  EXPECT_EQ(mar1.pen, cal.SelectionTextColor());
  // 1 March is a Friday, column 4 of the first row. The extra pixel in the top position lies
  // between the weekday titles and the first row.
  EXPECT_EQ(mar1.rect, QRect(cal.BorderWidth() + 4 * cal.DayWidth(),
                             cal.CaptionHeight() + cal.TitlesHeight() + 1, cal.DayWidth(),
                             cal.DayHeight()));
  EXPECT_TRUE(cells[5].selected);  // 2 March ends the range
  EXPECT_FALSE(cells[6].selected || cells[6].marked);
}

TEST_F(CalendarTest, WeekdayTitlesStartAtTheFirstWeekDay) {
  cal.SetCustomTitlesDraw(true);
  std::vector<int> days;
  QObject::connect(&cal, &TKWCalendar::OnTitleDraw,
                   [&](int, int, int day, QPainter*, QRect) { days.push_back(day); });
  // Relies on the enumerators running without gaps from Sunday to Saturday. Titles are passed as 1
  // for Sunday to 7, so a week starting on Monday gives 2..7 and then 1.
  for (int first = fwdSunday; first <= fwdSaturday; ++first) {
    cal.SetFirstWeekDay(TKWCFirstWeekDay(first));
    days.clear();
    cal.grab();
    ASSERT_EQ(days.size(), 7u);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(days[i], (first + i) % 7 + 1) << first;
  }
}

// --- what is seen ---

// The ink of text drawn alone, in font, unclipped: how wide the whole text shows.
int InkWidthOf(const QString& text, const QFont& font) {
  // The image is much larger than a two-digit text, and drawing starts well inside it, so no edge
  // can cut the ink.
  QImage image(100, 60, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(20, 40, text);
  p.end();
  return InkBounds(image, image.rect(), Qt::white).width();
}

// At the default size (16-pixel days, 10-pixel border) with every day bold and week numbers
// on: every day number shows whole inside its cell, every week number inside the strip
// left of its row, and nothing reaches into the neighbouring month or past the left edge.
TEST(CalendarSeen, DefaultSizeKeepsBoldTwoDigitDaysAndWeekNumbersInside) {
  TKWCalendar cal;
  // Puts today far outside the shown months, because its frame would count as ink in the cell. The
  // grid lines are turned off below for the same reason.
  cal.SetNowFunction([] { return D(2030, 1, 1); });
  cal.SetMonthsInWidth(2);
  cal.SetYear(2024);
  cal.SetMonth(2);  // February and March: weeks 5 to 14
  cal.SetShowLines(false);
  cal.SetShowWeekNumbers(true);
  QObject::connect(&cal, &TKWCalendar::OnMark, [](double, bool* mark) { *mark = true; });
  cal.UpdateMarks();
  TShotFolder shots;
  const QImage shot = shots.Shoot(cal, "calendar_default_bold_weeks");
  const QPoint origin = cal.contentsRect().topLeft();
  const QColor paper = cal.Color();
  const int bw = cal.BorderWidth(), dw = cal.DayWidth(), dh = cal.DayHeight();
  const int rows_top = cal.CaptionHeight() + cal.TitlesHeight() + 1;
  QFont bold = cal.font();
  bold.setBold(true);

  int two_digit_days = 0, two_digit_weeks = 0;
  for (int a = 0; a < 2; ++a) {
    const TKWMonthData& box = cal.MonthData(a, 0);
    const int x0 = origin.x() + a * cal.BoxWidth();
    for (int u = 0; u < 6; ++u) {
      const int y = origin.y() + rows_top + u * dh;
      // The border strip left of the row (and the neighbour's border right of its days):
      // ink only inside the week number's area.
      const QRect area(x0, y + 2, bw - 3, dh - 4);
      // For the second box the strip starts one border earlier and takes in the right border of
      // the first box. Ink spilling over from either month is then found.
      const QRect strip(x0 - (a > 0 ? bw : 0), y, (a > 0 ? bw : 0) + bw, dh);
      const QRect week_ink = InkBounds(shot, strip, paper);
      const std::string week = box.WeekNumber[u];
      if (!week.empty()) {
        ASSERT_FALSE(week_ink.isEmpty()) << "week " << week;
        EXPECT_TRUE(area.contains(week_ink)) << "week " << week;
        // Demands a blank column left of the number. Digits that start exactly at the edge could
        // have lost a part there.
        EXPECT_GT(week_ink.left(), area.left()) << "week " << week << " cut at the left";
        // At least 2 pixels per digit, so 4 for a two-digit week. A number reduced to a sliver
        // would pass the position checks but not this one.
        EXPECT_GE(week_ink.width(), 2 * static_cast<int>(week.size())) << "week " << week;
        if (week.size() == 2) ++two_digit_weeks;
      }
      for (int i = 0; i < 7; ++i) {
        const TKWDayCell& cell = box.Days[i][u];
        const QRect r(x0 + bw + i * dw, y, dw, dh);
        const QRect ink = InkBounds(shot, r, paper);
        if (!(cell.Flags & kDayPresent)) {
          EXPECT_TRUE(ink.isEmpty()) << "blank cell " << i << "," << u << " of box " << a;
          continue;
        }
        ASSERT_TRUE(cell.Flags & kDayMarked);
        const QString text = QString::fromStdString(cell.Text);
        EXPECT_TRUE(r.contains(ink)) << "day " << cell.Text;
        // Ink found inside the cell can't show by itself that some is missing. Comparing its width
        // with the same text drawn without clipping does: a cut digit makes it narrower.
        EXPECT_EQ(ink.width(), InkWidthOf(text, bold)) << "day " << cell.Text << " not whole";
        if (text.size() == 2) ++two_digit_days;
      }
    }
  }
  // The counts prove that the loop really met the two-digit numbers, which are the widest ones,
  // instead of passing because little was drawn.
  EXPECT_EQ(two_digit_days, 20 + 22);  // 10..29 February, 10..31 March
  EXPECT_EQ(two_digit_weeks, 5);  // 10..14 in March
}

// --- screenshots ---

namespace {
// The cell of box (a, c) that shows date.
QRect CellRect(const TKWCalendar& cal, TDateTime date, int a, int c) {
  const auto [i, u] = Where(cal.MonthData(a, c), date);
  // Records a failure without returning, since the fatal ASSERT forms can't be used in a function
  // that returns a value.
  EXPECT_GE(i, 0) << "date not shown";
  const QPoint centre = cal.CellCentre(a, c, i, u);
  return QRect(centre - QPoint(cal.DayWidth() / 2, cal.DayHeight() / 2),
               QSize(cal.DayWidth(), cal.DayHeight()));
}
}  // namespace

TEST(CalendarScreenshot, HalfYearWithMarksAndToday) {
  QWidget panel;
  panel.resize(330, 420);
  // The panel is declared first, so the calendar is destroyed before its parent. In the other
  // order the parent would try to delete a child that lives on the stack.
  TKWCalendar cal(&panel);
  cal.SetNowFunction([] { return D(2024, 3, 12); });
  cal.SetMonthsInWidth(2);
  cal.SetMonthsInHeight(3);
  cal.SetSelectionKind(skSingleDay);
  cal.SetKestrumSpecial(true);
  cal.SetBorderWidth(20);
  cal.SetBorderStyle(TBorderStyle::bsNone);
  cal.SetLinesColor(QColor(128, 128, 128));
  cal.SetPrevMonthButton(false);
  cal.SetNextMonthButton(false);
  cal.SetEnableCaptionPopup(false);
  QObject::connect(&cal, &TKWCalendar::OnMark,
                   [](double day, bool* mark) { *mark = DayOf(day) % 7 == 3; });
  cal.SetYear(2024);
  cal.SetMonth(1);
  cal.SetFixedSize(false);
  cal.resize(panel.size());
  cal.SelectDates(D(2024, 5, 21), D(2024, 5, 21));
  const QImage shot = TShotFolder().Shoot(cal, "calendar_half_year");
  // May is the third row's first box, March the second row's.
  const QRect may21 = CellRect(cal, D(2024, 5, 21), 0, 2);
  // Opposite corners are tested because digits don't reach them. Both having the selection colour
  // shows that the fill covers the full cell.
  EXPECT_EQ(shot.pixelColor(may21.topLeft()), cal.SelectionColor());
  EXPECT_EQ(shot.pixelColor(may21.bottomRight()), cal.SelectionColor());
  const QRect march12 = CellRect(cal, D(2024, 3, 12), 0, 1);
  EXPECT_EQ(shot.pixelColor(march12.topLeft()), cal.TodayColor());
  EXPECT_EQ(shot.pixelColor(march12.center()), cal.Color());  // framed, not filled
  // The months are laid out row by row: the box right of January holds February.
  EXPECT_EQ(cal.MonthData(1, 0).Month, 2);
  // 14 February is neither selected, today nor marked (14 % 7 = 0), so its corner must show the
  // plain background.
  EXPECT_EQ(shot.pixelColor(CellRect(cal, D(2024, 2, 14), 1, 0).topLeft()), cal.Color());
}

TEST(CalendarScreenshot, DatePickerWithWeekNumbers) {
  TKWCalendar cal;
  cal.SetNowFunction([] { return D(2024, 3, 12); });
  cal.SetMonthsInWidth(4);
  cal.SetMonthsInHeight(3);
  cal.SetYear(2024);
  cal.SetMonth(1);
  cal.SetFirstWeekDay(fwdMonday);
  cal.SetMaxSelections(1);
  cal.SetShowDividers(true);
  cal.SetFlatBorder(true);
  cal.SetShowWeekNumbers(true);
  cal.SetBorderWidth(20);
  cal.SetDayWidth(20);
  cal.SetDayHeight(17);
  QFont small = cal.font();
  small.setPointSize(7);
  cal.SetWeekNumbersFont(small);
  cal.SelectDates(D(2024, 6, 14), D(2024, 6, 14));
  const QImage shot = TShotFolder().Shoot(cal, "calendar_date_picker");
  // With four boxes per row June is position 5, which is column 1 of row 1.
  EXPECT_EQ(shot.pixelColor(CellRect(cal, D(2024, 6, 14), 1, 1).topLeft()), cal.SelectionColor());
  // A divider between the boxes, from below the caption down (the last one falls on the
  // edge, outside the client area).
  const QPoint origin = cal.contentsRect().topLeft();
  for (int a = 0; a < 3; ++a)
    EXPECT_EQ(shot.pixelColor(origin + QPoint((a + 1) * cal.BoxWidth(), cal.BoxHeight() / 2)),
              cal.DividersColor())
        << "box " << a;
  // Week 23 (3 June 2024 on) in the strip left of June's second row, clear of its days.
  const TKWMonthData& june = cal.MonthData(1, 1);
  // 1 June 2024 is a Saturday, so with Monday first row 0 holds only the 1st and 2nd and row 1
  // begins on the 3rd.
  ASSERT_EQ(june.WeekNumber[1], "23");
  // Skips the first row of days; the 3 pixels are the one below the titles plus an inset of 2,
  // which keeps the strip clear of the rows above and below.
  const QRect strip(origin + QPoint(cal.BoxWidth(), cal.BoxHeight() + cal.CaptionHeight() +
                                                        cal.TitlesHeight() + 3 + cal.DayHeight()),
                    QSize(cal.BorderWidth() - 3, cal.DayHeight() - 4));
  EXPECT_FALSE(InkBounds(shot, strip, cal.Color()).isEmpty());
}

TEST_F(CalendarTest, ScreenshotPickListOpen) {
  cal.SetMonthsInWidth(2);
  cal.SetMonthsInHeight(1);
  cal.SetDayWidth(22);
  cal.SetFlatLook(false);
  cal.SetShowNextMonth(true);
  cal.show();
  // Opens the list on the second box, April 2024. The button stays down until both windows have
  // been drawn, because releasing it would close the list.
  Press(cal.contentsRect().topLeft() + QPoint(cal.BoxWidth() + cal.BoxWidth() / 2, 8));
  TKWCPopupListBox* list = cal.PopupList();
  Move(cal.mapFromGlobal(list->mapToGlobal(QPoint(10, list->ItemHeight() * 5 + 4))));
  // The list is a window of its own: draw both into one picture as the screen would show them.
  QPixmap shot(cal.width() + list->width() + 20, std::max(cal.height(), list->height()) + 20);
  shot.fill(QColor(90, 110, 140));
  QPainter p(&shot);
  p.drawPixmap(10, 10, cal.grab());
  p.drawPixmap(cal.width() + 10, 10, list->grab());
  p.end();
  const QImage picture = shot.toImage();
  TShotFolder().Save(picture, "calendar_pick_list");
  // The item under the mouse is drawn white on black, the others black on white.
  const QPoint list_origin(cal.width() + 10, 10);
  const int h = list->ItemHeight();
  EXPECT_EQ(list->ItemIndex(), 5);
  // Samples near the left edge, beside the text, so the colour found is the item's background. The
  // first 1 skips the list's top edge, and 5 * h leads to the row of item 5.
  EXPECT_EQ(picture.pixelColor(list_origin + QPoint(3, 1 + 5 * h + 1)), QColor(Qt::black));
  EXPECT_EQ(picture.pixelColor(list_origin + QPoint(3, 1 + 4 * h + 1)), QColor(Qt::white));
  const QRect item5(list_origin + QPoint(1, 1 + 5 * h), QSize(list->width() - 2, h));
  EXPECT_FALSE(InkBounds(picture, item5, Qt::black).isEmpty()) << "item text";
  Release(cal.mapFromGlobal(list->mapToGlobal(QPoint(10, list->ItemHeight() * 5 + 4))));
  // Item 5 is two places below April at index 3, so the block moves forward by two months and the
  // clicked box shows June.
  EXPECT_EQ(cal.MonthData(1, 0).Month, 6);  // April box moved to June: top-left is May
}
