// Two and three magnet windows on the offscreen platform: a drag reported by the windowing
// system snaps a window to its neighbour and carries its glued partner along.
#include "organizer/controls/form_magnet.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Lets every pending event, and the end of a drag, pass.
void Settle() { QTest::qWait(TFormMagnet::kDragEndDelay + 200); }

struct MagnetWindow {
  std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
  TFormMagnet* magnet;

  // geometry: the frame's place and the client size.
  MagnetWindow(QRect geometry, bool glue) : magnet(new TFormMagnet(form.get())) {
    magnet->SetGlue(glue);
    form->resize(geometry.size());
    form->move(geometry.topLeft());
    form->show();
  }
  QPoint Pos() const { return form->frameGeometry().topLeft(); }
  // Moves the window the way the windowing system does during a user's drag.
  void DragTo(QPoint p) const { form->windowHandle()->setFramePosition(p); }
};

TEST(FormMagnetWindows, DragCarriesTheGluedWindowAndSnapsToTheOther) {
  if (!TFormMagnet::PlatformPlacesWindows()) GTEST_SKIP() << "windows cannot be placed here";
  MagnetWindow a(QRect(100, 100, 200, 100), true);
  Settle();
  const QSize frame = a.form->frameGeometry().size();
  // b touches a's right edge, 20 px lower.
  MagnetWindow b(QRect(100 + frame.width(), 120, 100, 100), true);
  Settle();
  ASSERT_EQ(a.Pos(), QPoint(100, 100));
  ASSERT_EQ(b.Pos(), QPoint(100 + frame.width(), 120));

  a.DragTo(QPoint(150, 160));
  const QPoint bAfter(150 + frame.width(), 180);
  ASSERT_TRUE(QTest::qWaitFor([&] { return b.Pos() == bAfter; })) << b.Pos().x() << "," << b.Pos().y();
  Settle();
  EXPECT_EQ(a.Pos(), QPoint(150, 160));
  EXPECT_EQ(b.Pos(), bAfter);

  // A third window, not glued, whose bottom comes 5 px short of a's top snaps down onto it,
  // and the glued pair stays where it is.
  MagnetWindow c(QRect(400, 400, 80, 40), false);
  Settle();
  const int cHeight = c.form->frameGeometry().height();
  c.DragTo(QPoint(160, 160 - cHeight - 5));
  ASSERT_TRUE(QTest::qWaitFor([&] { return c.Pos() == QPoint(160, 160 - cHeight); }))
      << c.Pos().x() << "," << c.Pos().y();
  Settle();
  EXPECT_EQ(a.Pos(), QPoint(150, 160));
  EXPECT_EQ(b.Pos(), bAfter);
}

TEST(FormMagnetWindows, SwitchingActiveOnSnapsAtOnceAndOnlyOnce) {
  if (!TFormMagnet::PlatformPlacesWindows()) GTEST_SKIP() << "windows cannot be placed here";
  MagnetWindow a(QRect(300, 300, 100, 100), false);
  a.magnet->SetActive(false);
  const QRect area = a.form->screen()->availableGeometry();
  a.form->move(area.left() + 10, area.top() + 200);
  Settle();
  a.magnet->SetActive(true);
  EXPECT_EQ(a.Pos(), QPoint(area.left(), area.top() + 200));
  a.form->move(area.left() + 10, area.top() + 200);
  a.magnet->SetActive(true);
  EXPECT_EQ(a.Pos(), QPoint(area.left() + 10, area.top() + 200));
}

TEST(FormMagnetWindows, AfterMovingSnapsOnlyWhenTheDragEnds) {
  if (!TFormMagnet::PlatformPlacesWindows()) GTEST_SKIP() << "windows cannot be placed here";
  MagnetWindow a(QRect(200, 200, 100, 100), true);
  a.magnet->SetMagnetType(mkAfterMoving);
  Settle();
  const QSize frame = a.form->frameGeometry().size();
  MagnetWindow b(QRect(200, 200 + frame.height(), 100, 100), true);
  Settle();
  const QRect area = a.form->screen()->availableGeometry();
  int drags = 0;
  QObject::connect(a.magnet, &TFormMagnet::OnDragMove, [&](QObject*) { ++drags; });

  // Dragged next to the area's left edge: the glued window follows at once, the snap waits.
  a.DragTo(QPoint(area.left() + 8, 300));
  ASSERT_TRUE(QTest::qWaitFor([&] { return drags == 1; }));
  EXPECT_EQ(a.Pos(), QPoint(area.left() + 8, 300));
  EXPECT_EQ(b.Pos(), QPoint(area.left() + 8, 300 + frame.height()));
  // The glued window was placed by its partner and did not snap itself to the edge.
  ASSERT_TRUE(QTest::qWaitFor([&] { return a.Pos().x() == area.left(); }));
  EXPECT_EQ(a.Pos(), QPoint(area.left(), 300));
  EXPECT_EQ(b.Pos(), QPoint(area.left(), 300 + frame.height()));
}

TEST(FormMagnetWindows, VetoedGlueLeavesThePartnerBehind) {
  if (!TFormMagnet::PlatformPlacesWindows()) GTEST_SKIP() << "windows cannot be placed here";
  MagnetWindow a(QRect(100, 100, 100, 100), true);
  Settle();
  const QSize frame = a.form->frameGeometry().size();
  MagnetWindow b(QRect(100 + frame.width(), 100, 100, 100), true);
  Settle();
  QObject::connect(a.magnet, &TFormMagnet::OnGlue,
                   [&](QObject* sender, QWidget* other, bool& allow) {
                     EXPECT_EQ(sender, a.magnet);
                     EXPECT_EQ(other, b.form.get());
                     allow = false;
                   });
  a.DragTo(QPoint(100, 300));
  ASSERT_TRUE(QTest::qWaitFor([&] { return a.Pos() == QPoint(100, 300); }));
  Settle();
  EXPECT_EQ(b.Pos(), QPoint(100 + frame.width(), 100));
}

}  // namespace
