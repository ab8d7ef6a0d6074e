// The side tab strip: tab sizes and the window of tabs shown, selection with its veto and
// sounds, turning the strip, and screenshots of strips with their scroll buttons.
#include "organizer/controls/tabs_design.h"
#include "platform/core/exception.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/screenshot_test_util.h"

namespace {

// Tabs overlap their neighbours by 8 pixels, so n tabs of length L cover n * (L - 8) + 8. The
// expected lengths turn that round: the shadow takes 3 pixels, the scroll buttons 10 and the
// overlap 8, the rest is divided by the visible count and 8 is added back. For the first case 189
// / 4 = 47 in whole numbers, so a tab is 55 long. The division uses the visible count even when
// there are fewer tabs, as in the row with three.
TEST(TabsDesignRules, TabSizes) {
  struct Case {
    const char* name;
    TTabPosition position;
    int width, height, visible, count;
    bool shadow;
    int tabW, tabH;
    bool scroll;
  } cases[] = {
      {"column, all tabs fit", TTabPosition::taRight, 25, 200, 4, 4, true, 20, (200 - 3 - 8) / 4 + 8, false},
      {"column, scrolling", TTabPosition::taLeft, 25, 200, 4, 6, true, 20, (200 - 3 - 10 - 8) / 4 + 8, true},
      {"column without shadow", TTabPosition::taRight, 25, 200, 4, 6, false, 20, (200 - 10 - 8) / 4 + 8, true},
      {"row, all tabs fit", TTabPosition::taTop, 200, 25, 4, 3, true, (200 - 3 - 8) / 4 + 8, 20, false},
      {"row, scrolling", TTabPosition::taBottom, 200, 25, 4, 6, false, (200 - 10 - 8) / 4 + 8, 20, true},
      {"no visible tabs is taken as one", TTabPosition::taRight, 25, 200, 0, 1, true, 20, 200 - 3 - 8 + 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTabsDesignData look;
    look.Position = c.position;
    look.Visible = c.visible;
    look.Shadow = c.shadow;
    TTabsDesignMetrics m = TabsDesignMetrics(look, c.width, c.height, c.count);
    EXPECT_EQ(m.TabW, c.tabW);
    EXPECT_EQ(m.TabH, c.tabH);
    EXPECT_EQ(m.Scroll, c.scroll);
  }
}

// Later entries are painted over earlier ones. Tabs before the current one come in rising order,
// those after it in falling order, then the current one, so each tab lies over the neighbour that
// is farther from the current tab. With tab 2 current in a window of 0 to 3 this gives 0, 1, 3, 2.
// A current tab outside the window is left out, and the rest still rise or fall towards it.
TEST(TabsDesignRules, DrawOrderPutsTheCurrentTabLastAndStaysInTheWindow) {
  struct Case {
    const char* name;
    int first, visible, index, count;
    std::vector<int> order;
  } cases[] = {
      {"first tab current", 0, 4, 0, 6, {3, 2, 1, 0}},
      {"middle tab current", 0, 4, 2, 6, {0, 1, 3, 2}},
      {"last of the window current", 2, 4, 5, 6, {2, 3, 4, 5}},
      {"fewer tabs than the window", 0, 4, 1, 3, {0, 2, 1}},
      {"current tab scrolled away below", 0, 4, 5, 6, {0, 1, 2, 3}},
      {"current tab scrolled away above", 2, 4, 0, 6, {5, 4, 3, 2}},
      {"no tabs", 0, 4, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TabDrawOrder(c.first, c.visible, c.index, c.count), c.order);
  }
}

// Stands in for the real sound output and keeps the file names in the order played, so a test can
// check both which sound was asked for and that none was.
class RecordingSink : public TSoundSink {
 public:
  void PlaySound(const std::string& FileName, uint16_t) override { played.push_back(FileName); }
  std::vector<std::string> played;
};

TStringList Captions(int count) {
  TStringList list;
  for (int i = 0; i < count; ++i) list.Add("Tab " + std::to_string(i));
  return list;
}

struct StripFixture : testing::Test {
  // Declared before the strip because the strip plays into it: members are built in this order and
  // destroyed in reverse, so the sink outlives the strip.
  RecordingSink sounds;
  TTabsDesign strip{nullptr, sounds};

  // Releases the left button over the middle of the n-th tab shown (a column on the right).
  void ClickShownTab(int shown) {
    const TTabsDesignMetrics& m = strip.Metrics();
    // The leading 8 skips the part shared with the tab above. With TabH 55, shown tab 1 covers 47
    // to 102 and the click lands at 8 + 47 + 23 = 78, clear of both neighbours. Only a release is
    // sent, so these tests rest on selection happening at the release.
    const QPointF at(strip.width() - 5, 8 + shown * (m.TabH - 8) + (m.TabH - 8) / 2);
    QMouseEvent release(QEvent::MouseButtonRelease, at, strip.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&strip, &release);
  }
};

using TabsDesignStrip = StripFixture;

TEST_F(TabsDesignStrip, StartsWithOneTabOnAColumn) {
  EXPECT_EQ(strip.size(), QSize(25, 200));
  EXPECT_EQ(strip.TabsList().Count(), 1);
  EXPECT_EQ(strip.ActiveTab(), "New Tab");
  EXPECT_EQ(strip.GetTabData(0).Color, QColor(0, 0, 128));
}

// With six tabs and four shown, the first shown tab ranges from 0 to 2. Selecting a tab pulls the
// window just far enough to include it, while the buttons move the window and leave the selection
// alone.
TEST_F(TabsDesignStrip, ScrollWindowFollowsTheCurrentTab) {
  strip.SetTabsList(Captions(6));
  strip.SetTabIndex(0);
  EXPECT_EQ(strip.FirstTab(), 0);
  // The strip is not shown on screen here, so isVisible() would be false in any case; isHidden()
  // tells whether the button itself was hidden.
  EXPECT_FALSE(strip.NextButton()->isHidden());
  EXPECT_FALSE(strip.PriorButton()->isEnabled());
  EXPECT_TRUE(strip.NextButton()->isEnabled());
  EXPECT_EQ(strip.NextButton()->size(), QSize(10, 10));

  strip.SetTabIndex(5);
  // Tab 5 becomes the last of the four shown: 5 - 4 + 1 = 2.
  EXPECT_EQ(strip.FirstTab(), 2);
  EXPECT_FALSE(strip.NextButton()->isEnabled());
  EXPECT_TRUE(strip.PriorButton()->isEnabled());

  strip.PriorButton()->click();
  strip.PriorButton()->click();
  // Qt ignores click() on a disabled button, so this third call changes nothing after 2, 1, 0.
  strip.PriorButton()->click();  // already at the first tab
  EXPECT_EQ(strip.FirstTab(), 0);
  EXPECT_EQ(strip.TabIndex(), 5);
  strip.NextButton()->click();
  EXPECT_EQ(strip.FirstTab(), 1);
  strip.SetTabIndex(0);
  EXPECT_EQ(strip.FirstTab(), 0);
}

// Four tabs exactly fill the window. The buttons then shrink to nothing, and their 10 pixels go to
// the tabs.
TEST_F(TabsDesignStrip, NoButtonsWhenAllTabsFit) {
  strip.SetTabsList(Captions(4));
  EXPECT_TRUE(strip.NextButton()->isHidden());
  EXPECT_TRUE(strip.PriorButton()->isHidden());
  EXPECT_EQ(strip.NextButton()->size(), QSize(0, 0));
  EXPECT_EQ(strip.Metrics().TabH, (200 - 3 - 8) / 4 + 8);
}

TEST_F(TabsDesignStrip, ClickSelectsAndPlaysTheRightSound) {
  strip.SetTabsList(Captions(3));
  // Filling the list leaves its last tab current, so the first must be selected explicitly. This
  // change from code is silent, as the empty sound list below confirms.
  strip.SetTabIndex(0);
  ClickShownTab(0);  // the current tab: nothing
  EXPECT_EQ(strip.TabIndex(), 0);
  EXPECT_TRUE(sounds.played.empty());

  ClickShownTab(1);
  EXPECT_EQ(strip.TabIndex(), 1);
  ASSERT_EQ(sounds.played.size(), 1u);
  // Without a sound of its own, a tab uses the one set for the whole strip.
  EXPECT_EQ(sounds.played[0], strip.Tabs().SoundFileName);

  // The tab's own file replaces the strip's sound once its Sound flag is set.
  strip.GetTabData(2).Sound = true;
  strip.GetTabData(2).SoundFileName = "/sounds/own.wav";
  ClickShownTab(2);
  EXPECT_EQ(strip.ActiveTab(), "Tab 2");
  ASSERT_EQ(sounds.played.size(), 2u);
  EXPECT_EQ(sounds.played[1], "/sounds/own.wav");

  // Below the last tab: no tab.
  ClickShownTab(5);
  // The click went to y = 8 + 5 * 47 + 23 = 266, outside the strip's 200 pixels; sendEvent
  // delivers it all the same, and the selection must stay.
  EXPECT_EQ(strip.TabIndex(), 2);
}

TEST_F(TabsDesignStrip, VetoKeepsTheTabAndPlaysNothing) {
  strip.SetTabsList(Captions(3));
  strip.SetTabIndex(0);
  // Connected after the first selection, since the handler expects tab 1 and would refuse the move
  // to tab 0. It runs directly inside the emit, so the strip can read allow as soon as the signal
  // returns.
  QObject::connect(&strip, &TTabsDesign::OnTabChange, [&](QObject* sender, int newTab, bool& allow) {
    EXPECT_EQ(sender, &strip);
    EXPECT_EQ(newTab, 1);
    allow = false;
  });
  ClickShownTab(1);
  EXPECT_EQ(strip.TabIndex(), 0);
  EXPECT_TRUE(sounds.played.empty());
}

// A veto can keep a tab that exists, but not one that was deleted: the index has to fall back to
// the new last tab. With the list empty, the active caption is an empty string.
TEST_F(TabsDesignStrip, DeletingTheLastCurrentTabUnderAVetoKeepsAValidTab) {
  strip.SetTabsList(Captions(3));
  QObject::connect(&strip, &TTabsDesign::OnTabChange, [](QObject*, int, bool& allow) { allow = false; });
  ASSERT_EQ(strip.TabIndex(), 2);
  strip.TabsList().Delete(2);
  EXPECT_EQ(strip.TabIndex(), 1);
  EXPECT_EQ(strip.ActiveTab(), "Tab 1");
  strip.TabsList().Clear();
  EXPECT_EQ(strip.ActiveTab(), "");
}

TEST_F(TabsDesignStrip, TabsListEditsTheTabs) {
  strip.SetTabsList(Captions(3));
  // Move exchanges the two tabs here: the list becomes Tab 2, Tab 1, Tab 0, where shifting would
  // have given Tab 1, Tab 2, Tab 0.
  strip.TabsList().Move(0, 2);
  EXPECT_EQ(strip.TabsList().Strings(0), "Tab 2");
  EXPECT_EQ(strip.TabsList().Strings(2), "Tab 0");
  strip.TabsList().Insert(1, "Extra");
  // The inserted tab becomes the current one.
  EXPECT_EQ(strip.TabIndex(), 1);
  // Captions are matched without regard to case, and an unknown caption leaves the selection as it
  // was.
  strip.SetActiveTab("tab 0");
  EXPECT_EQ(strip.TabIndex(), 3);
  strip.SetActiveTab("missing");
  EXPECT_EQ(strip.TabIndex(), 3);
  EXPECT_THROW(strip.GetTabData(4), Exception);
}

// Width and height are exchanged only when a column becomes a row; going from top to bottom keeps
// a row, so the size must not flip back.
TEST_F(TabsDesignStrip, TurningTheStripSwapsItsSides) {
  TTabsDesignData look;
  look.Position = TTabPosition::taTop;
  strip.SetTabs(look);
  EXPECT_EQ(strip.size(), QSize(200, 25));
  look.Position = TTabPosition::taBottom;
  strip.SetTabs(look);
  EXPECT_EQ(strip.size(), QSize(200, 25));
}

// The strip enlarged three times, so that a person can judge its pixels.
QImage Enlarged(const QImage& image) {
  // The fast transformation repeats each pixel as a 3 by 3 block, with no blending to blur the
  // edges.
  return image.scaled(image.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// Which of colours the pixel is nearest to (shading darkens and lightens a tab's face).
int NearestColour(QColor pixel, const std::vector<QColor>& colours) {
  // The start value is above the largest possible distance, 3 * 255 * 255 = 195075, so the first
  // colour is taken at once. An equal distance keeps the earlier colour, and an empty list gives
  // -1.
  int best = -1, best_distance = 1 << 30;
  for (size_t i = 0; i < colours.size(); ++i) {
    const int dr = pixel.red() - colours[i].red(), dg = pixel.green() - colours[i].green(),
              db = pixel.blue() - colours[i].blue();
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) best = static_cast<int>(i), best_distance = distance;
  }
  return best;
}

// Where two neighbouring tabs overlap, the current one lies on top; each tab shows its colour.
TEST_F(TabsDesignStrip, Screenshots) {
  const std::vector<QColor> colours = {QColor(0, 0, 128),   QColor(128, 0, 0),
                                       QColor(0, 128, 0),   QColor(128, 0, 128),
                                       QColor(0, 128, 128), QColor(128, 128, 0)};
  TStringList captions;
  for (const char* c : {"Calendar", "Tasks", "Contacts", "Planner", "Expenses", "Notes"}) captions.Add(c);
  strip.SetTabsList(captions);
  for (int i = 0; i < 6; ++i) strip.GetTabData(i).Color = colours[i];
  strip.resize(30, 260);
  strip.SetTabIndex(1);
  TShotFolder shots;
  QImage shot = strip.grab().toImage();
  shots.Save(Enlarged(shot), "side_strip_right_x3");
  int w = strip.Metrics().TabW, h = strip.Metrics().TabH;
  // The last tab was current after filling the list, so the window stood at 2; selecting tab 1
  // draws it back to 1. Offsets 0 and 1 below therefore mean tabs 1 and 2.
  ASSERT_EQ(strip.FirstTab(), 1);
  // Tab o of the window from the top: its face a few pixels in from the strip's side.
  auto right_face = [&](int o, int dy) { return QPoint(strip.width() - w + 4, o * (h - 8) + dy); };
  EXPECT_EQ(NearestColour(shot.pixelColor(right_face(0, h / 2)), colours), 1);
  EXPECT_EQ(NearestColour(shot.pixelColor(right_face(1, h / 2)), colours), 2);
  // Four pixels into the second place is still inside the 8 shared pixels, so the current tab
  // above must show there.
  EXPECT_EQ(NearestColour(shot.pixelColor(right_face(1, 4)), colours), 1) << "current on top";

  TTabsDesignData look;
  look.Position = TTabPosition::taTop;
  look.Style = TTabStyle::taRoundRect;
  look.FontSize = 11;
  strip.SetTabs(look);
  strip.resize(320, 30);
  strip.SetTabIndex(4);
  shot = strip.grab().toImage();
  shots.Save(Enlarged(shot), "side_strip_top_x3");
  w = strip.Metrics().TabW, h = strip.Metrics().TabH;
  const int first = strip.FirstTab();
  auto top_face = [&](int tab, int dx) { return QPoint((tab - first) * (w - 8) + dx, h / 2); };
  EXPECT_EQ(NearestColour(shot.pixelColor(top_face(3, w / 2)), colours), 3);
  // Now the shared strip belongs to the later tab, as it is the current one. Together with the
  // first picture this shows that the overlap follows the selection and not the tab order.
  EXPECT_EQ(NearestColour(shot.pixelColor(top_face(4, 4)), colours), 4) << "current on top";
}

}  // namespace
