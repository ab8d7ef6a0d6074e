/*
 * Drives a TYearPlanner with synthetic Qt mouse events and setters, then checks its cell queries,
 * selection state, signals and rendered pixels. Most cases share a fixture that pins the clock,
 * text metrics and year, so expected columns, hint sizes and colours can be worked out by hand.
 * The helpers turn a month and day into a grid column through DayAt, then into a pixel by summing
 * column widths and row heights, so they follow the layout and week start in force when called.
 * Two screenshot cases build their own planner and compare pixels of the shot with the colours the
 * planner reports.
 */
#include "organizer/controls/year_planner.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/gui/screenshot_test_util.h"

namespace {

// Presses the left button at from, moves to to with it held, and releases it there.
void DragWithLeftButton(TYearPlanner& planner, QPoint from, QPoint to) {
  // As in real Qt input, button names the button that changed and held those down afterwards: a
  // move has no changed button but a held one, and a release has nothing held. sendEvent delivers
  // synchronously, so the stack event is enough and results can be checked on return.
  auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(p), QPointF(planner.mapToGlobal(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&planner, &event);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// Grid cell (col, row) in client coordinates: column 0 and row 0 hold the names.
QRect PlannerCell(const TYearPlanner& planner, int col, int row) {
  // Sums the sizes step by step because column 0 and row 0 differ from the rest. At 615 x 300,
  // cell (2, 2) starts at x = 60 + 15 = 75 and y = 24 + 23 = 47.
  int x = 0, y = 0;
  for (int c = 0; c < col; ++c) x += planner.ColWidth(c);
  for (int r = 0; r < row; ++r) y += planner.RowHeight(r);
  return QRect(x, y, planner.ColWidth(col), planner.RowHeight(row));
}

// A planner of 2024 at 615 x 300 with a fixed today, fixed text metrics and English names.
class PlannerTest : public testing::Test {
 protected:
  // No size is set here, so the pixel figures in the layout cases rely on the size a new planner
  // has: 60 + 37 * 15 = 615 wide and 24 + 12 * 23 = 300 high.
  void SetUp() override {
    // The added 0.5 makes the clock read noon, so today carries a time of day and is not a bare
    // date.
    planner.SetNowFunction([] { return EncodeDate(2024, 3, 12) + 0.5; });
    // Seven pixels per character and 13 per line, whatever the font, keep the hint sizes
    // independent of the fonts installed.
    planner.SetTextMeasure(
        [](const QFont&, const QString& text) { return QSize(7 * int(text.size()), 13); });
    planner.SetYear(2024);
    planner.ClearSelection();
  }

  // Centre of grid cell (col, row) in client coordinates.
  QPoint CellCentre(int col, int row) const {
    const QRect cell = PlannerCell(planner, col, row);
    return QPoint(cell.x() + cell.width() / 2, cell.y() + cell.height() / 2);
  }
  // Column of a day of the shown year.
  int ColumnOf(int month, int day) const {
    // 37 columns suffice for any month: at most 6 empty cells before the 1st plus 31 days. The
    // result depends on the current year and week start, so look it up again after changing
    // either.
    for (int c = 1; c <= 37; ++c)
      if (planner.DayAt(c, month) == day) return c;
    return -1;
  }
  // The month doubles as the grid row, since row 0 holds the headings and rows 1 to 12 the months.
  QPoint DayCentre(int month, int day) const { return CellCentre(ColumnOf(month, day), month); }

  // A press, a release, or a move with no button held.
  void Send(QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    // Only a press reports its button as held. A double click or release sent this way has none
    // down, and a move ignores the button argument, so it counts as hovering and not as dragging.
    const bool press = type == QEvent::MouseButtonPress;
    QMouseEvent event(type, QPointF(pos), QPointF(planner.mapToGlobal(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : button,
                      press ? Qt::MouseButtons(button) : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&planner, &event);
  }
  void Drag(QPoint from, QPoint to) { DragWithLeftButton(planner, from, to); }
  void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    Send(QEvent::MouseButtonPress, at, button);
    Send(QEvent::MouseButtonRelease, at, button);
  }

  // googletest builds a new fixture for each test, so settings, selections and cell data do not
  // carry over between cases.
  TYearPlanner planner;
};

// Joins the headings of columns 1 to 37. Each is a single letter, so column c is at index c - 1.
std::string HeadingRow(const TYearPlanner& planner) {
  std::string out;
  for (int c = 1; c <= 37; ++c) out += planner.CellText(c, 0).toStdString();
  return out;
}

}  // namespace

TEST_F(PlannerTest, HeadingsFollowTheStartDay) {
  struct Case {
    TypDOW start;
    const char* first_week;
  } cases[] = {
      {ypMonday, "MTWTFSS"},   {ypTuesday, "TWTFSSM"}, {ypWednesday, "WTFSSMT"},
      {ypThursday, "TFSSMTW"}, {ypFriday, "FSSMTWT"},  {ypSaturday, "SSMTWTF"},
      {ypSunday, "SMTWTFS"},
  };
  for (const Case& c : cases) {
    planner.SetStartDayOfWeek(c.start);
    const std::string row = HeadingRow(planner);
    EXPECT_EQ(row.substr(0, 7), c.first_week) << c.start;
    // Columns 36 and 37 are at index 35 and 36. As 35 is a multiple of 7, they begin the sixth
    // week and must repeat the first two letters, "MT" for a Monday start.
    EXPECT_EQ(row.substr(35, 2), std::string(c.first_week).substr(0, 2)) << c.start;
  }
  EXPECT_EQ(planner.CellText(0, 0), "2024");
  EXPECT_EQ(planner.CellText(0, 9), "September");
}

TEST_F(PlannerTest, MonthNamesAreCutToNineCharactersOfTheGivenLocale) {
  // Month names are indexed from 0 for January, while day names start with Sunday, so index 1 is
  // Monday. The 11 characters of "Januarylong" must shrink to 9, and a heading takes just the
  // first letter of the short name.
  TFormatSettings names = EnglishFormatSettings();
  names.LongMonthNames[0] = "Januarylong";
  names.ShortDayNames[1] = "Xon";
  planner.SetFormatSettings(names);
  EXPECT_EQ(planner.CellText(0, 1), "Januarylo");
  EXPECT_EQ(planner.CellText(1, 0), "X");  // ypMonday: column 1 is Monday
}

TEST_F(PlannerTest, WeekendColumnsForEveryStartDay) {
  struct Case {
    TypDOW start;
    std::set<int> first_weekend_columns;  // within columns 1..7
  } cases[] = {
      {ypMonday, {6, 7}},    {ypTuesday, {5, 6}}, {ypWednesday, {4, 5}}, {ypThursday, {3, 4}},
      {ypFriday, {2, 3}},    {ypSaturday, {1, 2}}, {ypSunday, {1, 7}},
  };
  for (const Case& c : cases) {
    planner.SetStartDayOfWeek(c.start);
    for (int col = 1; col <= 37; ++col) {
      // Folds a column into the first week: column 13 gives (13 - 1) % 7 + 1 = 6, a weekend column
      // when the week starts on Monday.
      const bool want = c.first_weekend_columns.count((col - 1) % 7 + 1) > 0;
      EXPECT_EQ(planner.IsWeekendColumn(col), want) << c.start << " column " << col;
      // The heading of a weekend column is an S (Saturday or Sunday).
      if (want) {
        EXPECT_EQ(planner.CellText(col, 0), "S");
      }
    }
  }
}

TEST_F(PlannerTest, EveryDaySitsUnderItsWeekday) {
  // Counting through the enumeration needs ypMonday to ypSunday to stay consecutive and in that
  // order.
  for (int start = ypMonday; start <= ypSunday; ++start) {
    planner.SetStartDayOfWeek(TypDOW(start));
    // A common year and a leap year, so February is checked with both 28 and 29 days.
    for (int year : {2023, 2024}) {
      planner.SetYear(year);
      for (int m = 1; m <= 12; ++m) {
        int days = 0;
        for (int c = 1; c <= 37; ++c) {
          const int d = planner.DayAt(c, m);
          if (d == 0) continue;
          ++days;
          // DayOfWeek counts from 1 for Sunday, hence the - 1 when indexing ShortDayNames.
          const int weekday = DayOfWeek(EncodeDate(year, m, d));
          EXPECT_EQ(planner.CellText(c, 0).toStdString(),
                    EnglishFormatSettings().ShortDayNames[weekday - 1].substr(0, 1));
          EXPECT_EQ(planner.Cells[m][d].Date, EncodeDate(year, m, d));
        }
        // The count catches days that are missing or shown twice, which the checks on single cells
        // would let through.
        EXPECT_EQ(days, DaysInMonth(year, m)) << year << "-" << m;
      }
    }
  }
}

TEST_F(PlannerTest, DayPlacementEdges) {
  planner.SetStartDayOfWeek(ypMonday);
  EXPECT_EQ(ColumnOf(1, 1), 1);  // 1 January 2024 was a Monday
  // 1 February 2024 was a Thursday, column 4 in a Monday week, so day d sits in column d + 3.
  EXPECT_EQ(ColumnOf(2, 29), 29 + 3);
  planner.SetStartDayOfWeek(ypSunday);
  planner.SetYear(2022);  // 1 October 2022 was a Saturday
  EXPECT_EQ(ColumnOf(10, 1), 7);
  // The widest case: a 31-day month starting in the last weekday column, 7 + 30 = 37, fills the
  // grid to its right edge.
  EXPECT_EQ(ColumnOf(10, 31), 37);
  EXPECT_EQ(planner.DayAt(5, 10), 0);
}

TEST_F(PlannerTest, LayoutUsesTheRemaindersOnlyWithUseFreeSpace) {
  // The width is shared as 41 units, 37 day columns and 4 for the names: 615 / 41 = 15. The height
  // is shared by 13 rows: 300 / 13 = 23, and the pixel left over goes to row 0.
  EXPECT_EQ(planner.ColWidth(1), 15);
  EXPECT_EQ(planner.ColWidth(0), 60);
  EXPECT_EQ(planner.RowHeight(1), 23);
  EXPECT_EQ(planner.RowHeight(0), 24);
  planner.SetUseFreeSpace(false);
  EXPECT_EQ(planner.ColWidth(0), 60);
  EXPECT_EQ(planner.RowHeight(0), 23);
  planner.resize(700, 300);  // U = 17: the free space (700 - 37*17 = 71) only with the option
  // Qt holds back the resize event of a hidden widget until it is shown, so the layout has to be
  // recomputed by hand here.
  planner.UpdateLayout();
  // Without the option the name column is exactly 4 units, 4 * 17 = 68, and the 3 remaining pixels
  // stay unused.
  EXPECT_EQ(planner.ColWidth(0), 68);
  planner.SetUseFreeSpace(true);
  EXPECT_EQ(planner.ColWidth(0), 71);
}

TEST_F(PlannerTest, CellUnderAPoint) {
  struct Case {
    int x, y, col, row;
  } cases[] = {
      {0, 0, 0, 0},      {59, 23, 0, 0},   {60, 23, 1, 0},    {60, 24, 1, 1},
      {74, 46, 1, 1},    {75, 47, 2, 2},   {614, 299, 37, 12}, {2000, 2000, 37, 12},
      {59, 299, 0, 12},
  };
  for (const Case& c : cases) {
    int col = -1, row = -1;
    ASSERT_TRUE(planner.CellAt(c.x, c.y, col, row));
    // Packs column and row into one number so that one comparison covers both; rows stop at 12, so
    // two different cells cannot collide.
    EXPECT_EQ(col * 100 + row, c.col * 100 + c.row) << c.x << "," << c.y;
  }
  // 40 pixels cannot give 41 units one pixel each, nor can 12 pixels serve 13 rows. With cell
  // sizes of zero there is no cell to find, and CellAt must say so instead of dividing by zero.
  planner.resize(40, 12);
  planner.UpdateLayout();
  int col, row;
  EXPECT_FALSE(planner.CellAt(5, 5, col, row));
}

TEST_F(PlannerTest, CellColourPriority) {
  // The order checked is selection, then custom colour, then weekend, then plain day. An empty
  // cell takes the weekend colour in a weekend column unless NoDayPriority is set.
  planner.SetStartDayOfWeek(ypMonday);  // 2024: March 1 is a Friday -> column 5
  const QColor custom(10, 20, 30);
  planner.SetCellColor(EncodeDate(1999, 3, 4), custom, false);  // year part ignored
  planner.SetCellColor(EncodeDate(2024, 3, 9), custom, false);  // a Saturday
  const int sat_col = ColumnOf(3, 9);
  struct Case {
    const char* what;
    int col, row;
    QColor want;
  } cases[] = {
      {"year cell", 0, 0, planner.YearColor()},
      {"month name", 0, 3, planner.MonthColor()},
      {"below the months, column 0", 0, 13, planner.MonthColor()},
      {"below the months", 5, 13, planner.NoDayColor()},
      {"heading", 1, 0, planner.HeadingColor()},
      {"weekend heading", 6, 0, planner.WeekendHeadingColor()},
      {"plain day", ColumnOf(3, 5), 3, planner.DayColor()},
      {"custom colour", ColumnOf(3, 4), 3, custom},
      {"custom colour beats weekend", sat_col, 3, custom},
      {"weekend day", sat_col + 1, 3, planner.WeekendColor()},
      {"empty weekday cell", 1, 3, planner.NoDayColor()},
      {"empty weekend cell", 6, 9, planner.WeekendColor()},  // September starts Sunday
  };
  for (const Case& c : cases) EXPECT_EQ(planner.CellColor(c.col, c.row), c.want) << c.what;
  // The option affects empty cells only: cell (6, 9), the Saturday before 1 September, changes,
  // while Sunday 10 March keeps the weekend colour.
  planner.SetNoDayPriority(true);
  EXPECT_EQ(planner.CellColor(6, 9), planner.NoDayColor());
  EXPECT_EQ(planner.CellColor(sat_col + 1, 3), planner.WeekendColor());
  // Selection beats the custom colour and is recorded in the cell.
  Drag(DayCentre(3, 3), DayCentre(3, 10));
  EXPECT_EQ(planner.CellColor(ColumnOf(3, 4), 3), planner.SelectionColor());
  EXPECT_TRUE(planner.Cells[3][4].Selected);
  EXPECT_EQ(planner.CellColor(ColumnOf(3, 11), 3), planner.DayColor());
  EXPECT_FALSE(planner.Cells[3][11].Selected);
}

TEST_F(PlannerTest, DragBackwardsInNormalStyleSelectsTheDateRange) {
  QSignalSpy ends(&planner, &TYearPlanner::OnSelectionEnd);
  // The drag runs from the later day to the earlier one, yet start and end must come out in date
  // order and the end be reported once.
  Drag(DayCentre(3, 20), DayCentre(3, 5));
  EXPECT_EQ(planner.GetSelectionStart(), EncodeDate(2024, 3, 5));
  EXPECT_EQ(planner.GetSelectionEnd(), EncodeDate(2024, 3, 20));
  EXPECT_EQ(ends.count(), 1);
  for (int d = 1; d <= 31; ++d)
    EXPECT_EQ(planner.InSelection(ColumnOf(3, d), 3), d >= 5 && d <= 20) << d;
  EXPECT_EQ(planner.MouseState(), TYearPlanner::TMouseState::DaysSelected);
}

TEST_F(PlannerTest, DragEndsSnapToTheNearestDayOfTheRow) {
  planner.SetStartDayOfWeek(ypMonday);  // April 2024 starts Monday: columns 1..30
  struct Case {
    const char* what;
    QPoint end;
    TDateTime want_end;
  } cases[] = {
      {"empty cell right of April 30", CellCentre(35, 4), EncodeDate(2024, 4, 30)},
      {"month name column", CellCentre(0, 6), EncodeDate(2024, 6, 1)},
      {"empty cell left of June 1", CellCentre(2, 6), EncodeDate(2024, 6, 1)},
  };
  // Each drag begins with a fresh press on 10 April, which replaces the selection left by the
  // previous case.
  for (const Case& c : cases) {
    Drag(DayCentre(4, 10), c.end);
    EXPECT_EQ(planner.GetSelectionStart(), EncodeDate(2024, 4, 10)) << c.what;
    EXPECT_EQ(planner.GetSelectionEnd(), c.want_end) << c.what;
  }
}

TEST_F(PlannerTest, RectangleStyleSelectsColumnsOfTheRowsSpanned) {
  planner.SetSelectionStyle(ypRectangle);
  // Dragged from bottom right to top left, so both axes have to be swapped. Columns and rows are
  // bounded independently: (15, 3) is inside, while (9, 3) and (21, 3) fall just outside columns
  // 10 to 20.
  Drag(CellCentre(20, 5), CellCentre(10, 2));
  EXPECT_EQ(planner.SelectionStartCell(), QPoint(10, 2));
  EXPECT_EQ(planner.SelectionEndCell(), QPoint(20, 5));
  struct Case {
    int col, row;
    bool want;
  } cases[] = {{10, 2, true}, {20, 5, true}, {15, 3, true}, {9, 3, false}, {21, 3, false},
               {15, 1, false}, {15, 6, false}};
  for (const Case& c : cases) EXPECT_EQ(planner.InSelection(c.col, c.row), c.want);
}

TEST_F(PlannerTest, WithoutAllowSelectionsNothingIsSelectedYetTheEndIsReported) {
  planner.SetAllowSelections(false);
  QSignalSpy ends(&planner, &TYearPlanner::OnSelectionEnd);
  Drag(DayCentre(5, 2), DayCentre(5, 9));
  EXPECT_EQ(ends.count(), 1);
  // The dates of the drag are still available to whoever handles the signal; only InSelection, and
  // so the marking of cells, is suppressed.
  EXPECT_EQ(planner.GetSelectionStart(), EncodeDate(2024, 5, 2));
  EXPECT_EQ(planner.GetSelectionEnd(), EncodeDate(2024, 5, 9));
  for (int c = 1; c <= 37; ++c) EXPECT_FALSE(planner.InSelection(c, 5));
}

TEST_F(PlannerTest, PressThatOnlyClearsOrStepsTheYearReportsNoSelection) {
  // Such a press used to end in a selection of 1 January.
  QSignalSpy ends(&planner, &TYearPlanner::OnSelectionEnd);
  QSignalSpy clicks(&planner, &TYearPlanner::OnDblClick);
  // Leaves a real selection and one report behind, so the presses below have something to clear
  // and the count must stay at 1.
  Drag(DayCentre(6, 3), DayCentre(6, 4));
  ASSERT_EQ(ends.count(), 1);
  // All points are computed before the first click. The arrow comes last because it steps the
  // year, and the final 2025 also shows that none of the other presses did.
  const QPoint presses[] = {CellCentre(5, 0), CellCentre(0, 4), CellCentre(0, 0),
                            CellCentre(1, 6) /* June 2024 starts Saturday */,
                            planner.RightArrowRect().center()};
  for (const QPoint& at : presses) {
    Click(at);
    EXPECT_EQ(ends.count(), 1) << at.x() << "," << at.y();
    EXPECT_NE(planner.MouseState(), TYearPlanner::TMouseState::DaysSelected);
    EXPECT_FALSE(planner.GetSelectionStart() <= EncodeDate(2024, 1, 1) &&
                 EncodeDate(2024, 1, 1) <= planner.GetSelectionEnd());
  }
  EXPECT_EQ(planner.Year(), 2025);
  // With nothing selected, a double click on a valid day has no range to report.
  Send(QEvent::MouseButtonDblClick, DayCentre(6, 3));
  EXPECT_EQ(clicks.count(), 0);
}

TEST_F(PlannerTest, DoubleAndRightClickReportMultiRowSelectionsInEitherDirection) {
  QSignalSpy dbl(&planner, &TYearPlanner::OnDblClick);
  QSignalSpy right(&planner, &TYearPlanner::OnMouseRightClick);
  struct Case {
    int from_month, from_day, to_month, to_day;
  } cases[] = {{2, 25, 4, 3}, {4, 3, 2, 25}, {7, 1, 7, 9}};
  for (const Case& c : cases) {
    dbl.clear();
    right.clear();
    Drag(DayCentre(c.from_month, c.from_day), DayCentre(c.to_month, c.to_day));
    ASSERT_EQ(planner.MouseState(), TYearPlanner::TMouseState::DaysSelected);
    Send(QEvent::MouseButtonDblClick, DayCentre(c.to_month, c.to_day));
    Send(QEvent::MouseButtonRelease, DayCentre(c.to_month, c.to_day));
    Click(DayCentre(c.to_month, c.to_day), Qt::RightButton);
    ASSERT_EQ(dbl.count(), 1);
    ASSERT_EQ(right.count(), 1);
    const QList<QVariant> args = dbl.takeFirst();
    const int lo_month = std::min(c.from_month, c.to_month);
    EXPECT_EQ(args[2].toInt(), lo_month);
    EXPECT_EQ(args[3].toInt(), std::max(c.from_month, c.to_month));
    // The first argument is the column of the earlier date, not the smaller column. For 25
    // February to 3 April in a Monday week that is 28, although the range ends in column 3. The
    // conditional picks whichever end of the drag lies in the lower month.
    EXPECT_EQ(args[0].toInt(), ColumnOf(lo_month, lo_month == c.from_month ? c.from_day : c.to_day));
    EXPECT_LE(args[4].toDouble(), args[5].toDouble());
    // A right click must carry the same arguments as the double click, and so must leave the
    // selection as it was.
    EXPECT_EQ(right.takeFirst(), args);
  }
}

TEST_F(PlannerTest, WithAClickHandlerThePressDoesNotDrag) {
  // The spy itself is the connected click handler. With one attached the press counts as a click
  // and the selection stays on 5 August, so a case that needs dragging must not spy on OnClick.
  QSignalSpy clicks(&planner, &TYearPlanner::OnClick);
  Drag(DayCentre(8, 5), DayCentre(8, 12));
  EXPECT_EQ(planner.GetSelectionEnd(), EncodeDate(2024, 8, 5));
  EXPECT_EQ(clicks.count(), 1);
}

TEST_F(PlannerTest, ClearSelectionLeavesNoDaySelected) {
  Drag(DayCentre(3, 10), DayCentre(3, 14));
  planner.ClearSelection();
  EXPECT_EQ(planner.SelectionStartCell(), QPoint(0, 0));
  for (int m = 1; m <= 12; ++m)
    for (int c = 1; c <= 37; ++c) EXPECT_FALSE(planner.InSelection(c, m));
  EXPECT_EQ(planner.CellColor(ColumnOf(3, 12), 3), planner.DayColor());  // today
}

TEST_F(PlannerTest, ClearCellsResetsTheOwnersDecoration) {
  TFont bold;
  bold.Font.setBold(true);
  TYearCell& cell = planner.Cells[5][17];
  cell.Hint = "Trip";
  cell.Tag = 42;
  cell.ImageIndex = 3;
  planner.SetCellColor(EncodeDate(2024, 5, 17), Qt::red, true);
  planner.SetCellFont(EncodeDate(2024, 5, 17), &bold, true);
  // The cell holds the caller's pointer and not a copy, so the font has to outlive its use by the
  // cell. ClearCells points the cell back at the planner's own day font.
  EXPECT_EQ(cell.Font, &bold);
  const TDateTime date = cell.Date;
  planner.ClearCells();
  EXPECT_EQ(cell.Hint, "");
  EXPECT_EQ(cell.Tag, -1);
  EXPECT_EQ(cell.ImageIndex, -1);
  EXPECT_FALSE(cell.CustomColor);
  EXPECT_FALSE(cell.CustomFont);
  EXPECT_EQ(cell.Color, QColor(Qt::black));
  EXPECT_EQ(cell.Font, &planner.DayFont());
  // The date belongs to the calendar and not to the decoration, so clearing must keep it.
  EXPECT_EQ(cell.Date, date);
}

TEST_F(PlannerTest, YearChangesAreClampedAndAnnounced) {
  QSignalSpy before(&planner, &TYearPlanner::OnYearChange);
  QSignalSpy after(&planner, &TYearPlanner::OnYearChanged);
  planner.Cells[1][1].Tag = 5;
  planner.SetYear(2024);
  // Setting the year already shown announces nothing and, unlike a real change, is no reason to
  // drop cell data.
  EXPECT_EQ(before.count(), 0);
  struct Case {
    int set, want;
  } cases[] = {{9999, 9999}, {10000, 9999}, {0, 1}, {-5, 1}, {2000, 2000}};
  for (const Case& c : cases) {
    planner.SetYear(c.set);
    EXPECT_EQ(planner.Year(), c.want);
    EXPECT_EQ(planner.CellText(0, 0), QString::number(c.want));
  }
  // Five calls but three changes: 10000 is clamped to the 9999 already shown and -5 to the 1
  // already shown, so neither is announced.
  EXPECT_EQ(before.count(), 3);
  EXPECT_EQ(after.count(), 3);
  // A year change also resets what the owner stored in the cells, so tags must be set again
  // afterwards.
  EXPECT_EQ(planner.Cells[1][1].Tag, -1);
  planner.SetYear(9999);
  Click(planner.RightArrowRect().center());
  EXPECT_EQ(planner.Year(), 9999);
  planner.SetYear(1);
  Click(planner.LeftArrowRect().center());
  EXPECT_EQ(planner.Year(), 1);
  Click(planner.RightArrowRect().center());
  EXPECT_EQ(planner.Year(), 2);
  planner.SetYearNavigators(false);
  Click(planner.RightArrowRect().center());
  EXPECT_EQ(planner.Year(), 2);
}

TEST_F(PlannerTest, HoverAndHints) {
  planner.show();
  planner.Cells[3][8].Hint = "One\rTwo\rThree\r";
  Send(QEvent::MouseMove, DayCentre(3, 8));
  // Day and month in one number: day 8 of month 3 gives 803.
  EXPECT_EQ(planner.HoverDay * 100 + planner.HoverMonth, 803);
  ASSERT_NE(planner.VisibleHint(), nullptr);
  // Three lines of 13 pixels plus 3. The trailing \r ends the last line and does not open a
  // fourth; the width follows the longest line, "Three", at 5 * 7 + 5 = 40.
  EXPECT_EQ(planner.VisibleHint()->height(), 3 * 13 + 3);
  EXPECT_EQ(planner.VisibleHint()->width(), 5 * 7 + 5);
  // Moving on to another day ends the showing hint; the next move shows the new one.
  Send(QEvent::MouseMove, DayCentre(3, 9));
  EXPECT_EQ(planner.VisibleHint(), nullptr);
  Send(QEvent::MouseMove, DayCentre(3, 9) + QPoint(1, 0));
  ASSERT_NE(planner.VisibleHint(), nullptr);
  // A day without its own hint text falls back to its date in the long format.
  EXPECT_EQ(planner.VisibleHint()->width(),
            7 * int(FormatDateTime(EnglishFormatSettings().LongDateFormat,
                                   EncodeDate(2024, 3, 9)).size()) + 5);
  planner.hide();
  EXPECT_EQ(planner.VisibleHint(), nullptr);
}

TEST_F(PlannerTest, NoHintWithoutTextAndDefaultHintOff) {
  planner.show();
  planner.SetShowDefaultHint(false);
  Send(QEvent::MouseMove, DayCentre(3, 8));
  EXPECT_EQ(planner.VisibleHint(), nullptr);
  // Hover tracking does not depend on a hint being shown, so the owner can rely on it with hints
  // switched off.
  EXPECT_EQ(planner.HoverDay, 8);
  planner.SetShowDefaultHint(true);
  planner.SetParentShowHint(false);  // as the organizer places it: hover only
  Send(QEvent::MouseMove, DayCentre(4, 8));
  EXPECT_EQ(planner.VisibleHint(), nullptr);
  EXPECT_EQ(planner.HoverMonth, 4);
}

TEST(PrintTitleTest, ChangesAreReported) {
  TPrintTitle title;
  int changes = 0;
  title.OnChange = [&] { ++changes; };
  title.SetCaption("Year");
  title.SetCaption("Year");
  title.SetAlignment(Qt::AlignRight);
  TFont font;
  title.SetFont(font);
  title.SetFont(title.Font());
  // Two of the five setter calls pass a value the title already holds, the second caption and its
  // own font, so three changes are counted.
  EXPECT_EQ(changes, 3);
  TPrintOptions options;
  EXPECT_EQ(options.Orientation, QPageLayout::Landscape);
  EXPECT_EQ(options.ReductionSize, 100);
  EXPECT_TRUE(options.PreserveAspect);
}

TEST(PlannerScreenshot, FixedYearWithColouredCellsAndSelection) {
  TYearPlanner planner;
  planner.SetNowFunction([] { return EncodeDate(2024, 3, 12); });
  planner.SetYear(2024);
  planner.SetStartDayOfWeek(ypSunday);
  planner.SetShowToday(true);
  planner.SetTodayCircleFilled(true);
  planner.SetNoDayPriority(true);
  planner.resize(820, 360);
  for (int d = 10; d <= 14; ++d)
    planner.SetCellColor(EncodeDate(2024, 6, d), QColor(255, 200, 120), false);
  for (int d = 2; d <= 4; ++d)
    planner.SetCellColor(EncodeDate(2024, 11, d), QColor(150, 220, 150), false);
  TFont marked;
  marked.Font.setBold(true);
  marked.Color = Qt::red;
  planner.SetCellFont(EncodeDate(2024, 6, 12), &marked, false);
  planner.show();
  int col = 0;
  for (int c = 1; c <= 37; ++c)
    if (planner.DayAt(c, 8) == 19) col = c;
  // Left edge of the column plus 3 pixels. 19 August is in column 23 of a Sunday week, and 6
  // columns further right is the 25th, so the selection spans 7 days.
  int x = planner.ColWidth(0) + (col - 1) * planner.ColWidth(1) + 3;
  int y = planner.RowHeight(0) + 7 * planner.RowHeight(1) + 3;
  DragWithLeftButton(planner, QPoint(x, y), QPoint(x + 6 * planner.ColWidth(1), y));
  EXPECT_EQ(planner.GetSelectionStart(), EncodeDate(2024, 8, 19));
  EXPECT_EQ(planner.GetSelectionEnd(), EncodeDate(2024, 8, 25));
  const QImage shot = TShotFolder().Shoot(planner, "year_planner");
  auto day_cell = [&](int month, int day) {
    for (int c = 1; c <= 37; ++c)
      if (planner.DayAt(c, month) == day) return PlannerCell(planner, c, month);
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and an empty rectangle returned.
    ADD_FAILURE() << "day not shown";
    return QRect();
  };
  const QPoint inside(2, 2);  // clear of the grid lines
  EXPECT_EQ(shot.pixelColor(day_cell(6, 10).topLeft() + inside), QColor(255, 200, 120));
  EXPECT_EQ(shot.pixelColor(day_cell(11, 3).topLeft() + inside), QColor(150, 220, 150));
  EXPECT_EQ(shot.pixelColor(day_cell(8, 21).topLeft() + inside), planner.SelectionColor());
  EXPECT_EQ(shot.pixelColor(day_cell(8, 26).topLeft() + inside), planner.DayColor());
  // 12 June is written in red on its own colour.
  const QRect june12 = day_cell(6, 12);
  bool red = false;
  for (int y = june12.top(); y <= june12.bottom(); ++y)
    for (int x = june12.left(); x <= june12.right(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      // Loose limits accept the softened edges of drawn text, while the cell's own colour, with
      // green at 200, cannot pass for red.
      red = red || (c.red() > 200 && c.green() < 80 && c.blue() < 80);
    }
  EXPECT_TRUE(red);
}

TEST_F(PlannerTest, CellImagesReplaceTheDayNumber) {
  QPixmap wide(40, 6);  // wider than a 15-pixel column: only its middle part is drawn
  wide.fill(Qt::red);
  QPixmap tiny(2, 2);
  tiny.fill(Qt::green);
  const std::vector<QPixmap> images = {wide, tiny};
  planner.SetImages(&images);
  planner.Cells[4][10].ImageIndex = 0;
  planner.Cells[4][11].ImageIndex = 1;
  planner.Cells[4][12].ImageIndex = 7;  // no such image: the number stays
  QImage shot = planner.grab().toImage();
  const QPoint c10 = DayCentre(4, 10);
  EXPECT_EQ(shot.pixelColor(c10), QColor(Qt::red));
  // The unstretched image is 6 pixels high and centred, so 5 pixels below the centre the plain
  // cell shows. Once stretched, it covers this point too.
  EXPECT_EQ(shot.pixelColor(c10 + QPoint(0, 5)), planner.DayColor());
  EXPECT_NE(shot.pixelColor(DayCentre(4, 11) + QPoint(-4, -4)), QColor(Qt::green));
  planner.SetStretchImages(true);
  shot = planner.grab().toImage();
  EXPECT_EQ(shot.pixelColor(DayCentre(4, 11) + QPoint(-4, -4)), QColor(Qt::green));
  EXPECT_EQ(shot.pixelColor(c10 + QPoint(0, 5)), QColor(Qt::red));
}

TEST_F(PlannerTest, TodayCircleOnlyInTodaysYear) {
  planner.SetShowToday(true);
  planner.SetTodayCircleFilled(true);
  // Seven pixels above the centre is inside the circle but beyond a centred number, whose 13-pixel
  // height reaches only about 6 pixels up.
  const QPoint today = DayCentre(3, 12) + QPoint(0, -7);
  EXPECT_EQ(planner.grab().toImage().pixelColor(today), planner.TodayCircleColour());
  planner.SetYear(2023);
  // The position is looked up again because 12 March lies in another column in 2023.
  EXPECT_NE(planner.grab().toImage().pixelColor(DayCentre(3, 12) + QPoint(0, -7)),
            planner.TodayCircleColour());
}

TEST(PlannerScreenshot, RaisedLook) {
  TYearPlanner planner;
  planner.SetNowFunction([] { return EncodeDate(2024, 3, 12); });
  planner.SetYear(2024);
  planner.SetFlatCells(false);
  planner.SetMonthButtons(true);
  planner.SetSoftBorder(true);
  planner.SetUseFreeSpace(false);
  planner.SetEndEllipsis(true);
  planner.SetShowToday(true);
  planner.SetSelectionStyle(ypRectangle);
  TFont white;
  white.Color = Qt::white;
  planner.SetSelectionFont(white);
  planner.resize(700, 330);
  planner.show();
  const int u = planner.ColWidth(1), v = planner.RowHeight(1);
  // Skips 9 day columns and 3 month rows to land 3 pixels inside cell (10, 4); adding 4 columns
  // and 2 rows ends the drag in (14, 6).
  const QPoint from(planner.ColWidth(0) + 9 * u + 3, planner.RowHeight(0) + 3 * v + 3);
  DragWithLeftButton(planner, from, from + QPoint(4 * u, 2 * v));
  // The rectangle of columns 10 to 14 in April to June is selected, days or not.
  const QImage shot = TShotFolder().Shoot(planner, "year_planner_raised");
  const QPoint inside(3, 3);
  for (const auto& [col, row] : {std::pair{10, 4}, {14, 4}, {10, 6}, {14, 6}, {12, 5}})
    EXPECT_EQ(shot.pixelColor(PlannerCell(planner, col, row).topLeft() + inside),
              planner.SelectionColor())
        << col << "," << row;
  // One neighbour on each side of the rectangle, to catch an edge that is off by one.
  for (const auto& [col, row] : {std::pair{9, 4}, {15, 6}, {12, 3}, {12, 7}})
    EXPECT_NE(shot.pixelColor(PlannerCell(planner, col, row).topLeft() + inside),
              planner.SelectionColor())
        << col << "," << row;
}

TEST_F(PlannerTest, HintEndsOnItsTimerWithoutBlocking) {
  planner.show();
  struct Case {
    // A delay of zero or below falls back to 500 milliseconds; a positive one is used as given.
    int delay, want;
  } cases[] = {{0, 500}, {2000, 2000}, {-7, 500}};
  int day = 1;
  for (const Case& c : cases) {
    planner.SetHintDelay(c.delay);
    // Each case uses up two days, 2 and 3 May, then 4 and 5, then 6 and 7, so every pair of hints
    // starts on a day not hovered before.
    Send(QEvent::MouseMove, DayCentre(5, ++day));
    Send(QEvent::MouseMove, DayCentre(5, day) + QPoint(1, 0));
    ASSERT_NE(planner.VisibleHint(), nullptr) << c.delay;
    EXPECT_EQ(planner.HintInterval(), c.want);
    Send(QEvent::MouseMove, DayCentre(5, ++day));  // supersedes: the hint ends at once
    EXPECT_EQ(planner.VisibleHint(), nullptr);
  }
  planner.SetHintDelay(1);
  Send(QEvent::MouseMove, DayCentre(6, 3));
  ASSERT_NE(planner.VisibleHint(), nullptr);
  // The mouse-move handler has returned; the timer ends the hint from the event loop.
  EXPECT_TRUE(QTest::qWaitFor([&] { return planner.VisibleHint() == nullptr; }, 10000));
}
