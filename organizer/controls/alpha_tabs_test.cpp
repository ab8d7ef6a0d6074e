// Tests of the letter index strip: pitch, tab area and hit tests as tables, drawing order by
// mode and correction, selection rules with veto and the linked notebook, which sound plays
// when, and the cursor over tabs and background.
#include "organizer/controls/alpha_tabs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps the file names in playing order and drops the flags, so tests can count sounds without any
// being heard.
class TRecordingSink : public TSoundSink {
 public:
  void PlaySound(const std::string& FileName, uint16_t) override { played.push_back(FileName); }
  std::vector<std::string> played;
};

// Writes a drawing order as text with a star after the selected tab: letters 3, 2, 1 and a
// selected 4 become "CBAD*".
std::string Letters(const std::vector<TAlphaTabDraw>& Order) {
  std::string text;
  for (const TAlphaTabDraw& d : Order) {
    text += static_cast<char>(64 + d.Letter);
    if (d.Selected) text += '*';
  }
  return text;
}

TEST(AlphaTabsGeometryTest, PitchAndOffsets) {
  TAlphaTabsGeometry g{25, 411, TTabPosition::taLeft, 20};
  // (411 + 26) / 26 is 16 after rounding down, which makes the step between letters 15.
  EXPECT_EQ(g.Pitch(), 16);
  EXPECT_EQ(g.TabOffset(1), 0);   // A spans 0..15
  EXPECT_EQ(g.TabOffset(2), 15);  // B starts at 15
  EXPECT_EQ(g.TabOffset(26), 375);
  struct Case { int w, h; TTabPosition position; int pitch; };
  // The 520 x 25 strip appears at the top and at the left to show that Position decides which side
  // is divided: 546 / 26 = 21 against 51 / 26 = 1. Lengths 25 and 26 sit on either side of the
  // point where the pitch reaches 2.
  const Case cases[] = {{25, 375, TTabPosition::taRight, 15}, {25, 0, TTabPosition::taLeft, 1},
                        {520, 25, TTabPosition::taTop, 21}, {520, 25, TTabPosition::taLeft, 1},
                        {25, 25, TTabPosition::taLeft, 1}, {25, 26, TTabPosition::taLeft, 2}};
  for (const Case& c : cases) EXPECT_EQ((TAlphaTabsGeometry{c.w, c.h, c.position, 20}.Pitch()), c.pitch) << c.w << "x" << c.h;
}

TEST(AlphaTabsGeometryTest, HitTests) {
  const TAlphaTabsGeometry left{25, 411, TTabPosition::taLeft, 20};     // pitch 16, area y 0..391
  const TAlphaTabsGeometry right{25, 411, TTabPosition::taRight, 20};   // area x 5..25
  const TAlphaTabsGeometry bottom{411, 30, TTabPosition::taBottom, 20};  // area y 10..30
  struct Case { const TAlphaTabsGeometry* g; int x, y; int letter; const char* what; };
  // The rows come in pairs around each border. With a step of 15, Y 14 is still A and Y 15 is B;
  // 389 is Z, 390 falls into slot 27, and 392 lies outside the area. At 100 along the strip the
  // slot is 100 / 15 + 1 = 7.
  const Case cases[] = {
      {&left, 5, 0, 1, "top of A"},
      {&left, 5, 14, 1, "last row of A"},
      {&left, 5, 15, 2, "B starts one pixel before A ends"},
      {&left, 20, 374, 25, "Y at the area's edge column"},
      {&left, 5, 375, 26, "Z"},
      {&left, 5, 389, 26, "Z's last row"},
      {&left, 5, 390, 0, "a slot past Z"},
      {&left, 5, 392, 0, "below the area"},
      {&left, 21, 100, 0, "beside the tabs"},
      {&right, 4, 100, 0, "left of the right strip's tabs"},
      {&right, 5, 100, 7, "right strip"},
      {&bottom, 100, 9, 0, "above the bottom strip's tabs"},
      {&bottom, 100, 10, 7, "bottom strip"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.g->LetterAt(c.x, c.y), c.letter) << c.what;
  // (20 + 26) / 26 is 1, so the step is 0 and SlotAt has to return before dividing by it.
  const TAlphaTabsGeometry tiny{25, 20, TTabPosition::taLeft, 20};  // pitch 1: no tabs to hit
  EXPECT_EQ(tiny.SlotAt(5, 0), 0);
}

TEST(AlphaTabsDrawOrderTest, ByModeAndSelection) {
  struct Case { TAlphaTabMode mode; int tabIndex; bool correction; std::string order; };
  // The rows with an index of 0, or of 1 with Correction, reach selected letters 0 and -1: the
  // upper run then covers the whole alphabet, the lower run is empty and no tab carries a star.
  const Case cases[] = {
      {TAlphaTabMode::moLower, 1, true, ""},
      {TAlphaTabMode::moLower, 5, true, "CBAD*"},
      {TAlphaTabMode::moUpper, 0, false, "ZYXWVUTSRQPONMLKJIHGFEDCBA"},
      {TAlphaTabMode::moUpper, 24, false, "ZYX*"},
      {TAlphaTabMode::moUpper, 26, false, "Z*"},
      {TAlphaTabMode::moAll, 3, false, "ZYXWVUTSRQPONMLKJIHGFEDBAC*"},
      {TAlphaTabMode::moAll, 0, true, "ZYXWVUTSRQPONMLKJIHGFEDCBA"},  // no tab before A
      {TAlphaTabMode::moUpper, 0, true, "ZYXWVUTSRQPONMLKJIHGFEDCBA"},
      {TAlphaTabMode::moLower, 0, false, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Letters(AlphaTabsDrawOrder(c.mode, AlphaSelectedLetter(c.tabIndex, c.correction))), c.order)
        << int(c.mode) << " " << c.tabIndex << " " << c.correction;
}

struct TAlphaFixture : public ::testing::Test {
  // Must be declared before tabs, which keeps a reference to it: members are built in this order
  // and destroyed in reverse.
  TRecordingSink sink;
  TAlphaTabs tabs{nullptr, sink};
  std::vector<int> asked;
  bool allow = true;
  void SetUp() override {
    tabs.resize(25, 411);
    tabs.show();  // size changes reach a shown control at once
    // The handler reads allow at each call, so a test can switch the veto on and off between
    // clicks.
    tabs.OnTabChange = [this](QObject*, int NewTab, bool& AllowChange) {
      asked.push_back(NewTab);
      AllowChange = allow;
    };
  }
  // Five pixels into the tab is clear of the overlap with its neighbours: letter 4 gives Y 45 + 5
  // = 50, and 50 / 15 + 1 = 4. X 5 suits an upright strip.
  void ClickLetter(int Letter) { tabs.MouseUpAt(5, tabs.Geometry().TabOffset(Letter) + 5); }
};

TEST_F(TAlphaFixture, StartsWithASelected) {
  // A separate control is needed because SetUp has already resized the fixture's own to 411.
  TAlphaTabs fresh;
  EXPECT_EQ(fresh.TabIndex(), 1);
  EXPECT_EQ(fresh.size(), QSize(25, 375));
  EXPECT_EQ(fresh.Mode(), TAlphaTabMode::moAll);
  EXPECT_FALSE(fresh.Correction());
  EXPECT_TRUE(fresh.EnabledOnTabChange());
  EXPECT_EQ(fresh.AlphaTabs().SoundFileName, ProgramSoundFile("paper.wav"));
  EXPECT_EQ(fresh.StripImage().size(), QSize(25, 375));
}

TEST_F(TAlphaFixture, SetTabIndexRules) {
  TAlphaNoteBook book;
  tabs.SetAlphaNoteBook(&book);
  // 1 is the current letter, 27 and -1 are out of range; none of them may reach the handler.
  for (int ignored : {1, 27, -1}) tabs.SetTabIndex(ignored);
  EXPECT_TRUE(asked.empty());
  tabs.SetTabIndex(5);
  EXPECT_EQ(asked, std::vector<int>{5});
  EXPECT_EQ(book.PageIndex(), 4);
  EXPECT_EQ(book.PageName(4), "E");
  allow = false;
  // The refused 9 leaves letter 5 selected but was still asked, which is why it shows up in the
  // list checked below.
  tabs.SetTabIndex(9);
  EXPECT_EQ(tabs.TabIndex(), 5);
  tabs.SetEnabledOnTabChange(false);  // not asked while disabled
  tabs.SetTabIndex(0);
  EXPECT_EQ(tabs.TabIndex(), 0);
  EXPECT_EQ(asked, (std::vector<int>{5, 9}));
  EXPECT_EQ(book.PageIndex(), 4);  // no page for "no letter"
}

TEST_F(TAlphaFixture, LinkClearsWhenTheNoteBookGoes) {
  {
    TAlphaNoteBook book;
    tabs.SetAlphaNoteBook(&book);
    EXPECT_EQ(tabs.AlphaNoteBook(), &book);
  }
  EXPECT_EQ(tabs.AlphaNoteBook(), nullptr);
  // Selecting after the notebook's end must pass over the cleared link and still change the
  // letter.
  tabs.SetTabIndex(3);
  EXPECT_EQ(tabs.TabIndex(), 3);
}

TEST_F(TAlphaFixture, WhichSoundPlaysWhen) {
  const std::string paper = tabs.AlphaTabs().SoundFileName;
  struct Case { const char* what; std::function<void()> act; size_t sounds; int tabIndex; };
  // The cases run in order on one control, each starting from the letter the one before left: the
  // second click on D is silent because the first already selected it. Y 400 lies past the area's
  // end at 391, and X 24 past the tab depth of 20.
  const std::vector<Case> cases = {
      {"another letter", [&] { ClickLetter(4); }, 1, 4},
      {"the same letter", [&] { ClickLetter(4); }, 0, 4},
      {"vetoed", [&] { allow = false; ClickLetter(8); allow = true; }, 0, 4},
      {"below Z", [&] { tabs.MouseUpAt(5, 400); }, 0, 4},
      {"beside the tabs", [&] { tabs.MouseUpAt(24, 100); }, 0, 4},
      {"sound off", [&] { tabs.AlphaTabs().Sound = false; ClickLetter(26); tabs.AlphaTabs().Sound = true; }, 0, 26},
      {"back to A", [&] { ClickLetter(1); }, 1, 1},
  };
  for (const Case& c : cases) {
    // Cleared before each case so that the count covers that case alone.
    sink.played.clear();
    c.act();
    EXPECT_EQ(sink.played.size(), c.sounds) << c.what;
    for (const std::string& s : sink.played) EXPECT_EQ(s, paper) << c.what;
    EXPECT_EQ(tabs.TabIndex(), c.tabIndex) << c.what;
  }
}

TEST_F(TAlphaFixture, CursorOverTabsAndBackground) {
  TAlphaTabsData look = tabs.AlphaTabs();
  look.BkCursor = crHandPoint;
  tabs.SetAlphaTabs(look);
  tabs.MouseMoveAt(5, 100);
  EXPECT_EQ(tabs.CurrentCursor(), crTopHand);
  // Y 395 is on the control but beyond the tab area, which ends at 391 for pitch 16.
  tabs.MouseMoveAt(5, 395);
  EXPECT_EQ(tabs.CurrentCursor(), crHandPoint);
}

TEST_F(TAlphaFixture, TurningTheStripSwapsItsSides) {
  TAlphaTabsData look = tabs.AlphaTabs();
  // Left to right stays vertical, so the size is kept; the later move to the top swaps it, and the
  // pitch of 16 then comes from the width.
  look.Position = TTabPosition::taRight;
  tabs.SetAlphaTabs(look);
  EXPECT_EQ(tabs.size(), QSize(25, 411));
  look.Position = TTabPosition::taTop;
  tabs.SetAlphaTabs(look);
  EXPECT_EQ(tabs.size(), QSize(411, 25));
  EXPECT_FALSE(tabs.Vertical());
  EXPECT_EQ(tabs.Pitch(), 16);
  EXPECT_EQ(tabs.StripImage().size(), QSize(411, 25));
}

TEST_F(TAlphaFixture, StripShowsOnlyItsLetters) {
  // A moLower strip with Correction at TabIndex 1 draws nothing but its page edge.
  tabs.SetMode(TAlphaTabMode::moLower);
  // TabIndex is still 1, so the highlighted letter becomes 0 and the lower run has nothing to
  // draw.
  tabs.SetCorrection(true);
  TAlphaTabsData look = tabs.AlphaTabs();
  // The edge shading would darken pixels beside the border and be counted as marks.
  look.Shadow = false;
  look.BackgroundColor = Qt::white;
  tabs.SetAlphaTabs(look);
  const QImage& strip = tabs.StripImage();
  // Counting starts at column 1, since column 0 holds the border line checked at the end.
  int marked = 0;
  for (int y = 0; y < strip.height(); ++y)
    for (int x = 1; x < strip.width(); ++x) marked += strip.pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_EQ(marked, 0);
  EXPECT_EQ(strip.pixel(0, 100), qRgb(0, 0, 0));  // the page edge
}

TEST_F(TAlphaFixture, ExtremeLooksDrawSafely) {
  // The smallest int is written as a difference because 2147483648 does not fit an int; the
  // literal would get a wider type and the list would no longer have one element type.
  for (int w : {0, 1, -5, 100000, 2147483647, -2147483647 - 1}) {
    TAlphaTabsData look = tabs.AlphaTabs();
    look.TabsWidth = w;
    look.SelectedTabWidth = w;
    look.ShadowWidth = w;
    look.TabsBmpMode = true;  // with an empty bitmap
    tabs.SetAlphaTabs(look);
    // Switching between 3 and 4 makes sure the index differs, as an equal one would return before
    // drawing.
    tabs.SetTabIndex(tabs.TabIndex() == 3 ? 4 : 3);
    tabs.MouseUpAt(2, 50);
  }
  // A height of 10 gives pitch 1, so this click must find no slot.
  tabs.resize(3, 10);
  tabs.MouseUpAt(1, 1);
  tabs.resize(0, 0);
  EXPECT_TRUE(tabs.StripImage().isNull());
}

}  // namespace
