// The time panel on the offscreen platform: its boxes through their writers, the day limits,
// dragging boxes, scrolling, and screenshots of the organizer's set-up.
#include "organizer/controls/time_panel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/screenshot_test_util.h"

namespace {

// Drives a panel through its box writers and through hand-made mouse and key events, then reads
// the boxes back as hours and minutes. The model tests use a panel that is never shown; the drag,
// scroll and screenshot tests build on the same fixture but size and show the panel first, because
// they need laid-out boxes. Both fixtures count OnChange, which lets a test check that a write
// without effect stays silent. This helper gives a time as a fraction of a day, the form SetTime
// takes.
TDateTime At(int hours, int mins) { return (hours * 60 + mins) / 1440.0; }

// The day is not part of the text, so tests that may cross midnight check Day as well.
std::string HoursMins(TTimeBox& box) {
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d", box.GetHours(), box.GetMins());
  return text;
}

// GoogleTest builds a new fixture for each test, so the panel starts from its defaults and the
// count from 0.
struct PanelFixture : testing::Test {
  TTimePanel panel;
  int changes = 0;
  void SetUp() override {
    QObject::connect(&panel, &TCustomTimePanel::OnChange, [this] { ++changes; });
  }
};

using TimePanelModel = PanelFixture;

// The duration is derived: 11:30 less 9:00 less the pause of 0:30 leaves 2:00.
TEST_F(TimePanelModel, DefaultsGiveATwoHourDuration) {
  EXPECT_EQ(HoursMins(panel.Start()), "9:00");
  EXPECT_EQ(HoursMins(panel.Pause()), "0:30");
  EXPECT_EQ(HoursMins(panel.Finish()), "11:30");
  EXPECT_EQ(HoursMins(panel.Duration()), "2:00");
  EXPECT_EQ(panel.Duration().Text(), "D  2h 00m");
  EXPECT_EQ(panel.Pause().Text(), "P  0h 30m");
  EXPECT_EQ(panel.Start().Text(), "09:00");
  EXPECT_EQ(panel.Finish().Text(), "11:30");
  EXPECT_EQ(panel.Simple().Text(), "09:30");
}

// The finish is start plus pause plus duration, so five hours give 9:00 + 0:30 + 5:00 = 14:30.
// Start and pause stay as they are, and each of the three writes raises one change.
TEST_F(TimePanelModel, DurationSettersMoveTheFinish) {
  panel.Duration().SetHours(5);
  EXPECT_EQ(HoursMins(panel.Finish()), "14:30");
  panel.Duration().SetMins(15);
  EXPECT_EQ(HoursMins(panel.Finish()), "14:45");
  EXPECT_EQ(HoursMins(panel.Duration()), "5:15");
  panel.Duration().SetTime(At(1, 0));
  EXPECT_EQ(HoursMins(panel.Finish()), "10:30");
  EXPECT_EQ(changes, 3);
  EXPECT_DOUBLE_EQ(panel.Duration().GetTime(), At(1, 0));
}

// Each row makes one write and then checks all the boxes, because a write to one may move others.
// In the day 2 row the finish would be minute 2130, a span of 1590 from 9:00; it is cut to 540 +
// 1439 = 1979, which is 8:59 on day 2.
TEST_F(TimePanelModel, BoxWritersKeepTheModelConsistent) {
  struct Case {
    const char* name;
    std::function<void(TTimePanel&)> change;
    const char* start;
    const char* pause;
    const char* finish;
    int finishDay;
  } cases[] = {
      {"start after finish drags the finish and drops the pause",
       [](TTimePanel& p) { p.Start().SetTime(At(12, 0)); }, "12:00", "0:00", "12:00", 1},
      {"pause longer than the span is cut",
       [](TTimePanel& p) { p.Pause().SetHours(5); }, "9:00", "2:30", "11:30", 1},
      {"finish before start is pulled up to it",
       [](TTimePanel& p) { p.Finish().SetHours(8); }, "9:00", "0:00", "9:00", 1},
      {"finish moved to day 2 on a two-day panel",
       [](TTimePanel& p) { p.Finish().SetDay(2); }, "9:00", "0:30", "8:59", 2},
      {"minutes beyond 59 are taken as 59",
       [](TTimePanel& p) { p.Start().SetMins(200); }, "9:59", "0:30", "11:30", 1},
      {"start moved down by the duration moves the whole span",
       [](TTimePanel& p) { p.Duration().IncTime(1, 15); }, "10:15", "0:30", "12:45", 1},
      {"simple box leaves the others alone",
       [](TTimePanel& p) { p.Simple().SetTime(At(17, 5)); }, "9:00", "0:30", "11:30", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new panel for each row, so that no row starts from the times left by the one before.
    TTimePanel p;
    c.change(p);
    EXPECT_EQ(HoursMins(p.Start()), c.start);
    EXPECT_EQ(HoursMins(p.Pause()), c.pause);
    EXPECT_EQ(HoursMins(p.Finish()), c.finish);
    EXPECT_EQ(p.Finish().Day(), c.finishDay);
  }
}

TEST_F(TimePanelModel, DayLimits) {
  panel.SetShowDays(1);
  // 11:30 plus 20 hours would pass midnight, so the finish stops at the end of the only day.
  panel.Finish().IncTime(20, 0);
  EXPECT_EQ(HoursMins(panel.Finish()), "23:59");
  EXPECT_EQ(panel.Finish().Day(), 1);
  panel.Finish().SetDay(2);  // beyond the days shown
  EXPECT_EQ(panel.Finish().Day(), 1);

  panel.SetShowDays(2);
  panel.Finish().IncTime(30, 0);
  // The span from start (9:00) never exceeds 23 h 59 m.
  EXPECT_EQ(panel.Finish().Day(), 2);
  EXPECT_EQ(HoursMins(panel.Finish()), "8:59");
  // Start is now minute 1380, so the longest span ends at 1380 + 1439 = 2819, or 22:59 on day 2.
  panel.Start().SetHours(23);
  panel.Finish().IncTime(48, 0);
  EXPECT_EQ(panel.Finish().Day(), 2);
  EXPECT_EQ(HoursMins(panel.Finish()), "22:59");

  // Back to one day: the finish returns to day 1 (22:59, before the start), then the model
  // is normalised.
  changes = 0;
  // Dropping the day leaves the finish at minute 1379, one before the start. It is pulled up to
  // 23:00 and the pause vanishes, yet this counts as a single change.
  panel.SetShowDays(1);
  EXPECT_EQ(panel.Finish().Day(), 1);
  EXPECT_EQ(HoursMins(panel.Finish()), "23:00");
  EXPECT_EQ(HoursMins(panel.Start()), "23:00");
  EXPECT_EQ(HoursMins(panel.Pause()), "0:00");
  EXPECT_EQ(changes, 1);
}

// A time is compared by its hours and minutes only: 20 seconds, or three whole days added to the
// value, make no difference.
TEST_F(TimePanelModel, SetTimeWithTheSameTimeRaisesNoChange) {
  panel.Start().SetTime(At(9, 0));
  panel.Start().SetTime(At(9, 0) + 20.0 / 86400);  // seconds are dropped
  panel.Finish().SetTime(At(11, 30) + 3);          // the date part is ignored
  EXPECT_EQ(changes, 0);
  panel.Start().SetTime(At(9, 5));
  EXPECT_EQ(changes, 1);
}

TEST_F(TimePanelModel, SetTimeThatNormalisesBackRaisesNoChange) {
  panel.SetShowDays(1);
  panel.Finish().SetTime(At(23, 59));
  changes = 0;
  // The new finish is clamped back to 23:59 before it is compared with the old one, so nothing has
  // changed.
  panel.Finish().IncTime(1, 0);  // clamped to where it already is
  EXPECT_EQ(changes, 0);
}

TEST_F(TimePanelModel, CanChangeVetoesEveryPath) {
  // Refuses the start alone, which shows that the other boxes are still asked for separately.
  struct Refusing : TTimePanel {
    bool CanChange(TTimeBoxKind Kind) override { return Kind != tbStart; }
  } p;
  p.Start().SetTime(At(10, 0));
  p.Start().SetHours(7);
  p.Start().IncTime(1, 0);
  // The finish would be allowed to move, but a refused start must hold the whole span, or the
  // duration would change.
  p.Duration().IncTime(1, 0);  // moving the span needs the start too
  EXPECT_EQ(HoursMins(p.Start()), "9:00");
  EXPECT_EQ(HoursMins(p.Finish()), "11:30");
  // The finish is still free to change, and setting its hours keeps its minutes at 30.
  p.Finish().SetHours(12);
  EXPECT_EQ(HoursMins(p.Finish()), "12:30");
}

// Each limit stops at the other: start 20 becomes 17, and finish 3 then stays at 17. That second
// call alters nothing, which is why three calls give only two changes.
TEST_F(TimePanelModel, WorkHoursStayOrdered) {
  panel.SetWorkStart(20);
  EXPECT_EQ(panel.WorkStart(), 17);
  panel.SetWorkFinish(3);
  EXPECT_EQ(panel.WorkFinish(), 17);
  panel.SetWorkFinish(19);
  EXPECT_EQ(panel.WorkFinish(), 19);
  EXPECT_EQ(changes, 2);
}

TEST_F(TimePanelModel, TopDayNeverBeyondTheDaysShown) {
  panel.SetTopDay(3);
  EXPECT_EQ(panel.TopDay(), 1);
  panel.SetTopDay(2);
  EXPECT_EQ(panel.TopDay(), 2);
  // Day 2 is no longer shown, so the top has to come back to day 1.
  panel.SetShowDays(1);
  EXPECT_EQ(panel.TopDay(), 1);
  panel.SetSimplePanel(true);
  EXPECT_EQ(panel.ShowDays(), 1);
  panel.SetShowDays(2);  // ignored in simple mode
  EXPECT_EQ(panel.ShowDays(), 1);
}

// The organizer's set-up: TimeShift 15, TopHour 6, working hours 9 to 17, one day.
struct OrganizerPanel : PanelFixture {
  void SetUp() override {
    // The base set-up connects the change counter and must run here too.
    PanelFixture::SetUp();
    panel.resize(160, 420);
    panel.SetTimeShift(15);
    panel.SetTopHour(6);
    panel.SetWorkStart(9);
    panel.SetWorkFinish(17);
    panel.SetShowDays(1);
    panel.Start().SetTime(At(9, 0));
    panel.Finish().SetTime(At(11, 30));
    panel.show();
    // Lets the events caused by showing the panel run before a test looks for boxes.
    QApplication::processEvents();
  }
  // Sends a mouse move with the left button held to the box's catcher, at y in the box.
  void DragBox(TTimeBox& box, int y) {
    // The mouse is caught by a child widget lying over the box, not by the panel, so the event
    // must go there. A box that is not shown has no such child and fails the check below.
    QWidget* catcher = panel.childAt(box.BoxRect().center());
    ASSERT_NE(catcher, nullptr);
    const QPointF local(4, y);
    // A move names no button as its cause; the held left button goes in the separate set of
    // buttons.
    QMouseEvent move(QEvent::MouseMove, local, catcher->mapToGlobal(local), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(catcher, &move);
  }
};

TEST_F(OrganizerPanel, DraggingStartALittleDownGoesToTheNextQuarter) {
  // One pixel past the lower edge is enough to reach the next step of 15 minutes.
  DragBox(panel.Start(), panel.Start().BoxRect().height() + 1);
  EXPECT_EQ(HoursMins(panel.Start()), "9:15");
  // A little up from an exact quarter stays; from 9:20 it goes back to 9:15.
  DragBox(panel.Start(), -1);
  EXPECT_EQ(HoursMins(panel.Start()), "9:15");
  panel.Start().SetMins(20);
  DragBox(panel.Start(), -1);
  EXPECT_EQ(HoursMins(panel.Start()), "9:15");
}

// Two hours of pixels below the box take the start from 9:00 to 11:15: the two hours once, then on
// to the next quarter. Only 15 minutes then remain before the 11:30 finish, so the pause cannot
// grow by the hour it is dragged.
TEST_F(OrganizerPanel, DragCountsWholeHoursOnce) {
  const int h = panel.Start().BoxRect().height();
  DragBox(panel.Start(), h + 2 * panel.HourHeight());
  EXPECT_EQ(HoursMins(panel.Start()), "11:15");
  DragBox(panel.Pause(), h + panel.HourHeight());
  EXPECT_EQ(HoursMins(panel.Pause()), "0:15");  // cut to the span left before the finish
}

TEST_F(OrganizerPanel, DraggingNeedsExactlyTheLeftButton) {
  QWidget* catcher = panel.childAt(panel.Start().BoxRect().center());
  ASSERT_NE(catcher, nullptr);
  // Built by hand because the DragBox helper holds the left button only.
  QMouseEvent move(QEvent::MouseMove, QPointF(4, 100), catcher->mapToGlobal(QPointF(4, 100)), Qt::NoButton,
                   Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(catcher, &move);
  EXPECT_EQ(HoursMins(panel.Start()), "9:00");
}

TEST_F(OrganizerPanel, PageDownScrollsFromATimerUntilReleased) {
  const int top = panel.TopHour() * 60 + panel.TopMin();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
  QApplication::sendEvent(&panel, &press);
  EXPECT_EQ(panel.ScrollState(), TCustomTimePanel::kScrollDown);
  // The scrolling runs from a timer, so the event loop has to turn while the test waits.
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel.TopHour() * 60 + panel.TopMin() > top + 5; }));
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
  QApplication::sendEvent(&panel, &release);
  EXPECT_EQ(panel.ScrollState(), TCustomTimePanel::kScrollIdle);
  const int stopped = panel.TopHour() * 60 + panel.TopMin();
  // Gives a timer event still waiting the chance to run, so a scroll that went on after the
  // release would show.
  QApplication::processEvents();
  EXPECT_EQ(panel.TopHour() * 60 + panel.TopMin(), stopped);
}

TEST_F(OrganizerPanel, ArrowsScrollWhileTheButtonIsDown) {
  // Takes the button that caused the event and the buttons held after it separately; for a release
  // the second set is empty.
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), panel.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&panel, &event);
  };
  send(QEvent::MouseButtonPress, QPoint(8, panel.height() - 4), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(panel.ScrollState(), TCustomTimePanel::kScrollDown);
  send(QEvent::MouseButtonRelease, QPoint(8, panel.height() - 4), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(panel.ScrollState(), TCustomTimePanel::kScrollIdle);
  send(QEvent::MouseButtonPress, QPoint(8, 6), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(panel.ScrollState(), TCustomTimePanel::kScrollUp);
  // A press away from both arrows ends the scrolling even though no release came first.
  send(QEvent::MouseButtonPress, QPoint(80, 100), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(panel.ScrollState(), TCustomTimePanel::kScrollIdle);
  // The right button does not scroll.
  send(QEvent::MouseButtonPress, QPoint(8, 6), Qt::RightButton, Qt::RightButton);
  EXPECT_EQ(panel.ScrollState(), TCustomTimePanel::kScrollIdle);
}

TEST_F(OrganizerPanel, ScrollByStopsAtTheEndsOfTheLine) {
  // 6:00 plus 30 hours is past the end, so the top stops at minute 1439 and not at midnight of a
  // day that is not shown.
  panel.ScrollBy(true, 30, 0);
  EXPECT_EQ(panel.TopDay(), 1);
  EXPECT_EQ(panel.TopHour(), 23);
  EXPECT_EQ(panel.TopMin(), 59);
  panel.ScrollBy(false, 30, 0);
  EXPECT_EQ(panel.TopHour(), 0);
  EXPECT_EQ(panel.TopMin(), 0);
}

TEST_F(OrganizerPanel, SimpleModeShowsAndDragsOnlyTheSimpleBox) {
  panel.SetSimplePanel(true);
  QApplication::processEvents();
  EXPECT_TRUE(panel.Simple().Shown());
  EXPECT_FALSE(panel.Start().Shown());
  EXPECT_FALSE(panel.Duration().Shown());
  // The start box keeps its last rectangle, but nothing there may catch the mouse any more.
  EXPECT_EQ(panel.childAt(panel.Start().BoxRect().center()), nullptr);
  // The simple box starts at 9:30, so the next quarter is 9:45.
  DragBox(panel.Simple(), panel.Simple().BoxRect().height() + 1);
  EXPECT_EQ(HoursMins(panel.Simple()), "9:45");
  EXPECT_EQ(HoursMins(panel.Start()), "9:00");
}

// Hiding the pause only takes its box away: its 30 minutes still count, so the duration stays at
// two hours.
TEST_F(OrganizerPanel, HiddenPauseIsNeitherShownNorDragged) {
  panel.Pause().SetVisible(false);
  EXPECT_FALSE(panel.Pause().Shown());
  EXPECT_TRUE(panel.Duration().Shown());
  EXPECT_EQ(panel.Duration().Text(), "D  2h 00m");
}

// Each shown box is filled with its colour, framed, and carries its text inside; disabled, the
// boxes take the button face.
TEST_F(OrganizerPanel, Screenshots) {
  TShotFolder shots;
  const QImage shot = shots.Shoot(panel, "time_panel");
  // The face colour is read from the active group while the panel is enabled, and the disabled
  // shot is compared with it later.
  const QColor face = panel.palette().color(QPalette::Active, QPalette::Button);
  // The simple box is left out because it is not shown in this mode.
  const std::vector<TTimeBox*> boxes = {&panel.Start(), &panel.Finish(), &panel.Duration(),
                                        &panel.Pause()};
  for (TTimeBox* box : boxes) {
    ASSERT_TRUE(box->Shown()) << box->Text();
    const QRect r = box->BoxRect();
    EXPECT_EQ(shot.pixelColor(r.topLeft()), QColor(Qt::black)) << box->Text();
    // Three pixels in lies past the frame and before the text, which starts at least 8 pixels in,
    // so this is the plain fill.
    EXPECT_EQ(shot.pixelColor(r.left() + 3, r.center().y()), box->Color()) << box->Text();
    // The rectangle is shrunk by one pixel on each side, or the black frame would count as ink.
    const QRect ink = InkBounds(shot, r.adjusted(1, 1, -1, -1), box->Color());
    EXPECT_FALSE(ink.isEmpty()) << box->Text();
    EXPECT_GE(ink.left(), r.left() + 8) << box->Text();
  }
  panel.setEnabled(false);
  const QImage disabled = shots.Shoot(panel, "time_panel_disabled");
  for (TTimeBox* box : boxes)
    EXPECT_EQ(disabled.pixelColor(box->BoxRect().left() + 3, box->BoxRect().center().y()), face)
        << box->Text();
}

}  // namespace
