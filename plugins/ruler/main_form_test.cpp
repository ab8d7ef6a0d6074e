// Scripted tests of the ruler plug-in, started through the common entry inside a page: the
// launcher opens each kind of ruler window; the windows measure, take units, zoom and colours
// from their menu, move and size with the mouse and the arrow keys, and go when deleted or
// with the launcher; the colour is kept per user.
#include "plugins/ruler/main_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <string>

#include "platform/core/ini_file.h"
#include "platform/gui/screenshot_test_util.h"
#include "plugins/common/plugin_globals.h"
#include "plugins/common/plugin_test_support.h"
#include "plugins/ruler/ruler_windows.h"

namespace {

using namespace ruler;

// Drives the launcher and its ruler windows with menu actions, mouse and key events, then checks
// geometry, texts, colours and the settings file. The fixture supplies a temporary folder and a
// page; a test calls Open to start the plug-in there, then New for each ruler it needs. Close ends
// the plug-in and its rulers with it, so pointers from New must not be used afterwards. RulerColor
// and PluginGlobals outlive a test and are reset by the fixture. The second colour here is the
// first less 51 in each channel, as the number band should be.
const QColor kWheat(245, 222, 179), kWheatBand(194, 171, 128);

class RulerWindowTest : public ::testing::Test {
 protected:
  RulerWindowTest() {
    folder_ = dir_.path().toStdString() + "/";
    // The settings file lies in this folder, which has to exist before the plug-in writes there.
    std::filesystem::create_directories(folder_ + "Data/");
    page_.resize(800, 600);
    page_.move(100, 100);
    page_.show();
  }
  ~RulerWindowTest() override {
    // Comes before the resets: closing the launcher writes RulerColor to the file named in
    // PluginGlobals, so both must still hold the test's values.
    Close();
    PluginGlobals = TPluginGlobals();
    RulerColor = kDefaultRulerColor;
  }

  std::string SettingsFile() const { return folder_ + "Data/ruler.ini"; }
  // The ruler windows the launcher owns.
  QList<TRulerWindow*> Windows() const {
    QList<TRulerWindow*> windows;
    // Rulers are direct children of the launcher; the cast drops its other child widgets, such as
    // the central one.
    for (QWidget* w : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (auto* r = dynamic_cast<TRulerWindow*>(w)) windows.push_back(r);
    return windows;
  }

  // The user number picks the section of the settings file, so user 3 reads and writes "3 -
  // Settings".
  TfrmMain* Open(int user = 3) {
    form = dynamic_cast<TfrmMain*>(plugin_test::StartPlugin(page_, folder_, SettingsFile(), user));
    EXPECT_NE(form, nullptr);
    form->resize(page_.size());
    return form;
  }
  void Close() { plugin_test::ClosePlugin(form); }
  // Opens a ruler window through the launcher's menu entry (or its button) and returns it,
  // measuring at 96 pixels per inch.
  template <typename Window>
  Window* New(QAction* entry) {
    // Triggering an entry returns nothing, so the new window is found by comparing the launcher's
    // rulers before and after.
    const auto before = Windows();
    if (entry != nullptr)
      entry->trigger();
    else
      QTest::mouseClick(form->btnNewRuler, Qt::LeftButton, {}, QPoint(20, 10));
    Window* window = nullptr;
    for (TRulerWindow* w : Windows())
      if (!before.contains(w)) window = dynamic_cast<Window*>(w);
    // Fails when no window was added and also when it is of another kind than Window, as the cast
    // then gives null.
    EXPECT_NE(window, nullptr);
    // A fixed resolution makes the expected lengths the same on each screen: 500 pixels are 500 /
    // 96 * 2.54 = 13.229 centimetres.
    if (window != nullptr) window->SetPixelsPerInch(96);
    return window;
  }
  // Enters a zoom as a user would: the menu is prepared first, then the text is set and Return
  // commits it.
  static void Scale(TRulerWindow* w, const QString& text) {
    w->pop1Popup();
    w->txtScale->setText(text);
    QTest::keyClick(w->txtScale, Qt::Key_Return);
  }
  static std::string Length(const TRulerWindow* w) { return w->lblLength->text().toStdString(); }

  QTemporaryDir dir_;
  // Ends in a slash, as the other paths are made by appending to it.
  std::string folder_;
  QWidget page_;
  // Null until Open has run.
  TfrmMain* form = nullptr;
};

TEST_F(RulerWindowTest, FirstUseOpensAWheatStraightRulerOnTopWithoutFrame) {
  Open();
  EXPECT_EQ(form->windowTitle(), "Ruler");
  EXPECT_EQ(form->btnNewRuler->text(), "New Ruler");
  const QRect button = form->btnNewRuler->geometry();
  // One pixel of tolerance, since the halves are rounded and QRect::center lies half a pixel low
  // for even sizes.
  EXPECT_LE(std::abs(button.center().x() - form->centralWidget()->width() / 2), 1);
  TShotFolder shots;
  shots.Shoot(*form, "ruler_launcher");

  auto* r = New<TfrmRuler>(nullptr);  // the button's face: a standard ruler
  ASSERT_NE(r, nullptr);
  const Qt::WindowFlags flags = r->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  // Qt's window types share bits, so the whole type is compared instead of testing a flag.
  EXPECT_TRUE((flags & Qt::WindowType_Mask) == Qt::Tool);
  EXPECT_TRUE(r->isVisible());
  EXPECT_EQ(r->height(), 65);
  EXPECT_LE((r->geometry().center() - page_.geometry().center()).manhattanLength(), 2);
  EXPECT_EQ(r->rule1->Color(), kWheat);
  EXPECT_EQ(r->rule1->ScaleColor(), kWheatBand);
  EXPECT_TRUE(r->rule1->Flat());
  EXPECT_EQ(r->rule1->Units(), TRulerUnit::ruCenti);
  EXPECT_EQ(Length(r), "13.229");  // 500 pixels
  const QImage shot = shots.Shoot(*r, "ruler_straight");
  int band = 0;
  // Counts the pixels of the band's top row that have the band colour. Not all 488 need to match,
  // which leaves room for anything drawn across the row.
  for (int x = 2; x < 490; ++x) band += shot.pixelColor(x, r->rule1->NumberBand().top()) == kWheatBand;
  EXPECT_GT(band, 300);
}

TEST_F(RulerWindowTest, EachMenuEntryOpensItsKindAndTheFramesHaveASeeThroughHole) {
  Open();
  auto* straight = New<TfrmRuler>(form->acStandardRuler);
  auto* top_left = New<TfrmCorner2>(form->acCornerTopLeft);
  auto* bottom_left = New<TfrmCorner1>(form->acCornerBottomLeft);
  auto* square = New<TfrmSquare>(form->acSquareRuler);
  ASSERT_TRUE(straight && top_left && bottom_left && square);
  EXPECT_EQ(Windows().size(), 4);
  // 40 pixels of ruler and 300 of hole; the square below has a ruler on both sides, hence 40 + 300
  // + 40 = 380.
  EXPECT_EQ(top_left->size(), QSize(340, 340));
  EXPECT_EQ(bottom_left->size(), QSize(340, 340));
  EXPECT_EQ(square->size(), QSize(380, 380));

  // Corner with rulers at the top and on the left.
  EXPECT_EQ(top_left->ruleTop->geometry(), QRect(40, 0, 300, 40));
  EXPECT_EQ(top_left->ruleLeft->geometry(), QRect(0, 40, 40, 300));
  EXPECT_EQ(top_left->cnr1->geometry(), QRect(0, 0, 40, 40));
  EXPECT_EQ(top_left->Hole(), QRect(40, 40, 300, 300));
  // The mask leaves out the hole, so a point inside it is no part of the window, while (200, 20)
  // on the top ruler is.
  EXPECT_FALSE(top_left->mask().contains(QPoint(200, 200)));
  EXPECT_TRUE(top_left->mask().contains(QPoint(200, 20)));
  // Corner with rulers on the left and at the bottom.
  EXPECT_EQ(bottom_left->rule1->geometry(), QRect(0, 0, 40, 300));
  EXPECT_EQ(bottom_left->rule2->geometry(), QRect(40, 300, 300, 40));
  EXPECT_EQ(bottom_left->cnr1->Position(), TCornerPos::cpLeftBottom);
  EXPECT_FALSE(bottom_left->mask().contains(QPoint(200, 100)));
  // QRect::bottom is the last row inside, so 337 leaves rows 338 and 339 free under the label.
  EXPECT_EQ(bottom_left->lblLength->geometry().bottom(), 340 - 3);
  // Square: four rulers and four corners around the hole.
  EXPECT_EQ(square->ruleRight->geometry(), QRect(340, 40, 40, 300));
  EXPECT_EQ(square->cnrBottomRight->geometry(), QRect(340, 340, 40, 40));
  EXPECT_EQ(square->Hole(), QRect(40, 40, 300, 300));
  EXPECT_EQ(square->ruleRight->Direction(), TRulerDir::rdRight);
  EXPECT_EQ(square->lblLength->y(), 2);

  TShotFolder shots;
  for (auto [w, name] : {std::pair<TRulerWindow*, const char*>{top_left, "ruler_corner_top_left"},
                         {bottom_left, "ruler_corner_bottom_left"}, {square, "ruler_square"}})
    shots.Save(ComposeWindows({&page_, w}), name);
}

TEST_F(RulerWindowTest, FramesMeasureTheirRulersInTheUnitTheFirstRulerLeads) {
  Open();
  auto* corner = New<TfrmCorner2>(form->acCornerTopLeft);
  auto* square = New<TfrmSquare>(form->acSquareRuler);
  for (TRulerWindow* w : {static_cast<TRulerWindow*>(corner), static_cast<TRulerWindow*>(square)}) {
    w->Action("acInches")->trigger();
    // 300 / 96 = 3.125 inches; in millimetres below, 3.125 * 25.4 = 79.375.
    EXPECT_EQ(Length(w), "3.125 : 3.125");  // 300 pixels each way
    for (TWyRuler* r : w->Rulers()) EXPECT_EQ(r->Units(), TRulerUnit::ruInch);
    for (TWyRulerCorner* c : w->Corners()) EXPECT_EQ(c->UnitText(), "in");
    w->Action("acPixels")->trigger();
    EXPECT_EQ(Length(w), "300, 300");
    w->Action("acMillimeters")->trigger();
    EXPECT_EQ(Length(w), "79.375 : 79.375");
  }
  EXPECT_EQ(square->lblLength2->text(), square->lblLength->text());
  square->resize(480, 380);
  // The rulers' 40 pixels at each side do not count: 480 - 80 = 400 pixels, and 400 / 96 * 25.4 =
  // 105.833.
  EXPECT_EQ(Length(square), "105.833 : 79.375");
  corner->Action("acCentimeters")->trigger();
  // Brings the menu's check marks up to date before they are looked at.
  corner->pop1Popup();
  EXPECT_TRUE(corner->Action("acCentimeters")->isChecked());
  EXPECT_FALSE(corner->Action("acPixels")->isChecked());
  TShotFolder().Save(ComposeWindows({&page_, square}), "ruler_square_millimetres");
}

TEST_F(RulerWindowTest, ScaleFieldTakesWholeNumbersAndPutsBackAHundredForLetters) {
  Open();
  auto* square = New<TfrmSquare>(form->acSquareRuler);
  square->Action("acInches")->trigger();
  Scale(square, "50");
  for (TWyRuler* r : square->Rulers()) EXPECT_EQ(r->Scale(), 50);
  // At 50 per cent a pixel stands for twice the length: 3.125 / 0.5 = 6.25.
  EXPECT_EQ(Length(square), "6.250 : 6.250");
  Scale(square, "abc");
  EXPECT_EQ(square->txtScale->text(), "100");
  for (TWyRuler* r : square->Rulers()) EXPECT_EQ(r->Scale(), 100);
  Scale(square, "-20");  // ignored by the rulers
  for (TWyRuler* r : square->Rulers()) EXPECT_EQ(r->Scale(), 100);
  // Preparing the menu again fills the field from the scale in force, so the refused -20 is gone.
  square->pop1Popup();
  EXPECT_EQ(square->txtScale->text(), "100");
}

TEST_F(RulerWindowTest, ArrowKeysMoveAndSize) {
  Open();
  auto* r = New<TfrmRuler>(form->acStandardRuler);
  auto* corner = New<TfrmCorner1>(form->acCornerBottomLeft);
  const QPoint at = r->pos();
  QTest::keyClick(r, Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(r->pos(), at - QPoint(15, 0));
  QTest::keyClick(r, Qt::Key_Down, Qt::ShiftModifier);
  // Measured from the first position, so it holds both moves: 15 left by Ctrl, then 1 down by
  // Shift.
  EXPECT_EQ(r->pos(), at + QPoint(-15, 1));
  QTest::keyClick(r, Qt::Key_Left);
  EXPECT_EQ(r->size(), QSize(499, 65));
  // 499 / 96 * 2.54 = 13.203: the label follows the new size.
  EXPECT_EQ(Length(r), "13.203");
  QTest::keyClick(r, Qt::Key_Down);  // across the ruler: nothing
  EXPECT_EQ(r->size(), QSize(499, 65));
  // Alt is neither Shift nor Ctrl, so the key does nothing although Ctrl alone would move by 15.
  QTest::keyClick(r, Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(r->pos(), at + QPoint(-15, 1));
  r->acVerticalExecute();
  QTest::keyClick(r, Qt::Key_Left);  // a vertical ruler does not get shorter sideways
  EXPECT_EQ(r->size(), QSize(65, 499));

  // Shift and Ctrl together size instead of moving, here 340 + 15 = 355 in height. The bottom
  // ruler keeps its thickness and goes down from 300 to 315.
  QTest::keyClick(corner, Qt::Key_Down, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(corner->size(), QSize(340, 355));
  EXPECT_EQ(corner->rule2->geometry(), QRect(40, 315, 300, 40));  // laid out again
  EXPECT_EQ(corner->Hole(), QRect(40, 0, 300, 315));
}

TEST_F(RulerWindowTest, DraggingTheGripSizesAndDraggingElsewhereMoves) {
  Open();
  auto* r = New<TfrmRuler>(form->acStandardRuler);
  const QRect start = r->geometry();
  QTest::mousePress(r, Qt::LeftButton, {}, QPoint(495, 30));  // the last 10 pixels
  QTest::mouseMove(r, QPoint(535, 50));
  QTest::mouseRelease(r, Qt::LeftButton, {}, QPoint(535, 50));
  // The pointer went 40 right and 20 down, but the right edge changes the width only: 500 + 40 =
  // 540 by 65.
  EXPECT_EQ(r->geometry(), QRect(start.topLeft(), QSize(540, 65)));
  // Away from the grip the press takes hold of the whole window, so the same kind of drag now
  // shifts it by (30, -20) and keeps its size.
  QTest::mousePress(r, Qt::LeftButton, {}, QPoint(200, 30));
  QTest::mouseMove(r, QPoint(230, 10));
  QTest::mouseRelease(r, Qt::LeftButton, {}, QPoint(230, 10));
  EXPECT_EQ(r->geometry(), QRect(start.topLeft() + QPoint(30, -20), QSize(540, 65)));
}

TEST_F(RulerWindowTest, StraightRulerTurnsAndPutsItsTicksOnEitherEdge) {
  Open();
  auto* r = New<TfrmRuler>(form->acStandardRuler);
  // Updates which entries are enabled; those that would change nothing, or belong to the other
  // orientation, are off.
  r->pop1Popup();
  EXPECT_TRUE(r->Action("acVertical")->isEnabled());
  EXPECT_FALSE(r->Action("acHorizontal")->isEnabled());
  EXPECT_TRUE(r->Action("acTop")->isEnabled());  // ticks at the bottom now: Top moves them
  EXPECT_FALSE(r->Action("acBottom")->isEnabled());
  EXPECT_FALSE(r->Action("acLeft")->isEnabled());
  EXPECT_EQ(r->lblLength->y(), 5);

  r->Action("acTop")->trigger();
  // The direction names the edge opposite the ticks: Top gives rdBottom here, and Left gives
  // rdRight further down.
  EXPECT_EQ(r->rule1->Direction(), TRulerDir::rdBottom);
  EXPECT_EQ(r->lblLength->geometry().bottom(), 60 - 1);
  r->pop1Popup();
  EXPECT_TRUE(r->Action("acBottom")->isEnabled());
  EXPECT_FALSE(r->Action("acTop")->isEnabled());

  // Turning swaps width and height and picks the direction afresh: rdBottom becomes rdLeft here,
  // and rdRight becomes rdTop on the way back.
  r->Action("acVertical")->trigger();
  EXPECT_EQ(r->size(), QSize(65, 500));
  EXPECT_EQ(r->rule1->Direction(), TRulerDir::rdLeft);
  EXPECT_EQ(r->rule1->size(), QSize(65, 500));
  // Halfway along the ruler: 500 / 2 = 250.
  EXPECT_EQ(r->lblLength->pos(), QPoint(1, 250));
  EXPECT_EQ(Length(r), "13.229");
  r->pop1Popup();
  EXPECT_TRUE(r->Action("acLeft")->isEnabled());
  r->Action("acLeft")->trigger();
  EXPECT_EQ(r->rule1->Direction(), TRulerDir::rdRight);
  // QRect::right is the last column inside, so 63 leaves one column free at the edge of the 65.
  EXPECT_EQ(r->lblLength->geometry().right(), 65 - 2);
  TShotFolder().Save(ComposeWindows({&page_, r}), "ruler_vertical");
  r->pop1Popup();
  EXPECT_TRUE(r->Action("acHorizontal")->isEnabled());
  EXPECT_FALSE(r->Action("acVertical")->isEnabled());
  r->Action("acHorizontal")->trigger();
  EXPECT_EQ(r->size(), QSize(500, 65));
  EXPECT_EQ(r->rule1->Direction(), TRulerDir::rdTop);
}

TEST_F(RulerWindowTest, PickedColourColoursTheWindowStartsNewRulersAndIsKeptPerUser) {
  Open();
  auto* r = New<TfrmCorner2>(form->acCornerTopLeft);
  // The actions stand in the order of kRulerColors, so index 11 is its twelfth entry.
  const QList<QAction*> colours = r->mnuColors->actions();
  ASSERT_EQ(colours.size(), kRulerColorCount);
  EXPECT_EQ(colours[11]->text(), "Pale Gold");
  colours[11]->trigger();
  const QColor gold(238, 232, 170), gold_band(187, 181, 119);
  EXPECT_EQ(r->palette().color(QPalette::Window), gold);
  for (TWyRuler* ruler : r->Rulers()) EXPECT_EQ(ruler->ScaleColor(), gold_band);
  EXPECT_EQ(r->cnr1->Color(), gold);
  // Opened after the pick, so it starts with the picked colour without any choice of its own.
  auto* next = New<TfrmSquare>(form->acSquareRuler);
  EXPECT_EQ(next->ruleBottom->Color(), gold);
  Close();  // the launcher goes, and its rulers with it
  // The text holds blue, green, red: 170 is AA, 232 is E8 and 238 is EE.
  EXPECT_EQ(TIniFile(SettingsFile()).ReadString("3 - Settings", "RulerColor", ""), "$00AAE8EE");

  // Clears the gold left in memory, so that the colours seen from here on have to come from the
  // settings file.
  RulerColor = kDefaultRulerColor;
  Open(4);
  // User 4 has no stored colour yet and gets the default.
  EXPECT_EQ(New<TfrmRuler>(form->acStandardRuler)->rule1->Color(), kWheat);
  Close();
  Open(3);
  // Closing as user 4 wrote to that user's own section, so the gold of user 3 is still there.
  EXPECT_EQ(New<TfrmRuler>(form->acStandardRuler)->rule1->Color(), gold);
}

TEST_F(RulerWindowTest, ARulerShownAgainKeepsItsPlaceAndItsOwnColour) {
  Open();
  auto* first = New<TfrmCorner2>(form->acCornerTopLeft);
  first->mnuColors->actions()[14]->trigger();  // pink
  QTest::keyClick(first, Qt::Key_Right, Qt::ControlModifier);
  const QPoint place = first->pos();
  auto* second = New<TfrmRuler>(form->acStandardRuler);
  // RulerColor now differs from the first ruler's colour, so the check at the end would notice if
  // showing it again took the shared one.
  second->mnuColors->actions()[22]->trigger();  // yellow, the colour of new rulers now
  // Makes the window go through showing a second time, which must not centre it on the page again.
  first->hide();
  first->show();
  EXPECT_EQ(first->pos(), place);
  EXPECT_EQ(first->ruleTop->Color(), QColor(255, 192, 192));
}

TEST_F(RulerWindowTest, DeleteFreesTheWindowAndTheLauncherFreesTheRest) {
  Open();
  // A QPointer turns null when its object is destroyed, so the checks below need not touch a freed
  // window.
  QPointer<TRulerWindow> deleted = New<TfrmRuler>(form->acStandardRuler);
  QPointer<TRulerWindow> kept = New<TfrmCorner1>(form->acCornerBottomLeft);
  EXPECT_EQ(deleted->Action("acDelete")->toolTip(), "Delete this ruler");
  deleted->Action("acDelete")->trigger();
  // Deletion is deferred through Qt's event queue, and no event loop runs here to carry it out, so
  // the pending deletions are delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(deleted.isNull());
  EXPECT_FALSE(kept.isNull());
  Close();
  EXPECT_TRUE(kept.isNull());
}

}  // namespace
