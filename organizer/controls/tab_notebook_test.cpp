// Tests of the ring-binder notebook: its geometry and hit tests as tables, page turning with
// and without veto, which sound plays when, page-list changes that must keep the current page,
// tab scrolling, hover cursors and hints, and drawing with extreme user settings.
#include "organizer/controls/tab_notebook.h"
#include "organizer/controls/tab_draw_lib.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/exception.h"

namespace {

// Remembers every sound requested.
class TRecordingSink : public TSoundSink {
 public:
  // Name and flags are appended together, so entry i of both lists belongs to the same request.
  // Nothing is played, which lets the tests compare exact lists of file names.
  void PlaySound(const std::string& FileName, uint16_t Flags) override {
    played.push_back(FileName);
    flags.push_back(Flags);
  }
  std::vector<std::string> played;
  std::vector<uint16_t> flags;
};

// The outer and page margins add up, so the tab columns and pages start at 20 + 15 = 35 pixels
// from each side. Page 0 is the cover and has no tab, which leaves seven tabbed pages for four
// rows. Tests change single fields of the returned copy.
TNoteBookGeometry BaseGeometry() {
  TNoteBookGeometry g;
  g.Width = 810;
  g.Height = 560;
  g.VSpace = 20;
  g.HSpace = 20;
  g.PagesVSpace = 15;
  g.PagesHSpace = 15;
  g.PagesSpace = 45;
  g.TabsWidth = 20;
  g.TabsVisible = 4;
  g.PageCount = 8;
  return g;
}

// The page lies between the two tab columns: 810 - 2 * 35 - 2 * 20 = 700 wide, starting at 35 + 20
// = 55. The cover uses the outer margin alone: (810 - 40) / 2 = 385 wide, centred at (810 - 385) /
// 2 = 212 after integer division. Both curl squares lie inside the page, in its lower corners.
TEST(NoteBookGeometryTest, MarginsColumnsPageAndCover) {
  TNoteBookGeometry g = BaseGeometry();
  EXPECT_EQ(g.L(), 35);
  EXPECT_EQ(g.T(), 35);
  EXPECT_EQ(g.R(), 775);
  EXPECT_EQ(g.B(), 525);
  EXPECT_EQ(g.LeftTabColumn(), EdgeRect(35, 35, 55, 525));
  EXPECT_EQ(g.RightTabColumn(), EdgeRect(755, 35, 775, 525));
  EXPECT_EQ(g.PageRect(), QRect(55, 35, 810 - 70 - 40, 560 - 70));
  EXPECT_EQ(g.CoverWidth(), 385);
  EXPECT_EQ(g.CoverLeft(), 212);
  EXPECT_EQ(g.CoverRect(), QRect(212, 20, 385, 520));
  EXPECT_EQ(g.LeftCurlSquare(), EdgeRect(55, 510, 70, 525));
  EXPECT_EQ(g.RightCurlSquare(), EdgeRect(740, 510, 755, 525));
  g.TabsVisible = 0;  // no tabs: the page spans the full width inside the margins
  EXPECT_EQ(g.TWp(), 0);
  EXPECT_EQ(g.PageRect(), QRect(35, 35, 740, 490));
}

// The 36 is two page margins of 2 plus two tab columns of 16. Index 0 and negative indexes get the
// cover's size, half the width and the full height with no gap. An index equal to PageCount is no
// page and gives zeros.
TEST(NoteBookGeometryTest, PageSizesAsTheOrganizerUsesThem) {
  TNoteBookGeometry g = BaseGeometry();
  g.VSpace = g.HSpace = 0;
  g.PagesVSpace = g.PagesHSpace = 2;
  g.PagesSpace = 10;
  g.TabsWidth = 16;
  struct Case { int index; bool doublePg; int width, height, space; };
  const Case cases[] = {
      {2, true, (810 - 10 - 36) / 2, 560 - 4, 10},  // 382
      {2, false, 810 - 36, 560 - 4, 0},
      {0, true, 810 / 2, 560, 0},
      {-3, true, 810 / 2, 560, 0},
      {8, true, 0, 0, 0},
      {7, true, 382, 556, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(g.PageWidth(c.index, c.doublePg), c.width) << c.index;
    EXPECT_EQ(g.PageHeight(c.index), c.height) << c.index;
    EXPECT_EQ(g.PageSpace(c.index, c.doublePg), c.space) << c.index;
  }
  EXPECT_EQ(g.PageWidth(2, true), 382);
}

// Neighbouring tabs overlap by 8 pixels, so the rows share the height less 8 and each gets the 8
// back: (490 - 8) / 7 + 8 = 76. With nine pages, eight tabs compete for seven rows, so another 10
// pixels go to the scroll buttons: 472 / 7 + 8 = 75. Three pages still divide by the seven rows
// set, not by the tabs present.
TEST(NoteBookGeometryTest, TabHeightLeavesRoomForScrollButtonsOnlyWhenNeeded) {
  TNoteBookGeometry g = BaseGeometry();
  g.TabsVisible = 7;
  struct Case { int pages; int height; bool buttons; };
  const Case cases[] = {{8, (560 - 70 - 8) / 7 + 8, false}, {9, (560 - 70 - 18) / 7 + 8, true}, {3, (560 - 70 - 8) / 7 + 8, false}};
  for (const Case& c : cases) {
    g.PageCount = c.pages;
    g.TabIndex = 2;
    EXPECT_EQ(g.TabHeightForRows(), c.height) << c.pages;
    EXPECT_EQ(g.ScrollButtonsShown(), c.buttons) << c.pages;
  }
  g.TabsVisible = 0;
  EXPECT_EQ(g.TabHeightForRows(), 0);
  // 482 / 2000 is 0 in integer division, which leaves just the 8 pixels of overlap.
  g.TabsVisible = 2000;  // more rows than pixels: rows get no height of their own
  EXPECT_EQ(g.TabHeightForRows(), 8);
}

// The window of tabs moves as little as it can. Page 6 with rows 2..5 needs first tab 6 - 4 + 1 =
// 3, page 5 is already in view and moves nothing, and a page before the window becomes its first
// tab.
TEST(NoteBookGeometryTest, FirstTabFollowsTheCurrentPage) {
  struct Case { int first, newTab, visible, expected; };
  const Case cases[] = {{1, 7, 4, 4}, {4, 2, 4, 2}, {2, 5, 4, 2}, {2, 6, 4, 3}, {3, 3, 4, 3}, {1, 7, 7, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(FirstTabFor(c.first, c.newTab, c.visible), c.expected) << c.first << " " << c.newTab;
}

TEST(NoteBookGeometryTest, RingRows) {
  TCoverData cover;
  cover.RingTwoRow = false;
  cover.RingSpace = 30;
  cover.RingBSpace = 50;
  std::vector<int> expected;
  // Pairs are mirrored around the middle, 470 / 2 = 235, starting half a spacing away and stepping
  // by 30. The next offset, 195, would come closer to the ends than RingBSpace allows, since 235 -
  // 50 = 185. The 4 moves from a ring's centre to its top.
  for (int o : {15, 45, 75, 105, 135, 165}) {
    expected.push_back(235 - o - 4);
    expected.push_back(235 + o - 4);
  }
  EXPECT_EQ(RingRowsY(cover, 470, 2), expected);
  cover.RingSpace = 0;  // would never leave the middle: one pair only
  EXPECT_EQ(RingRowsY(cover, 470, 2), (std::vector<int>{231, 231}));
  cover.RingTwoRow = true;
  cover.RingSpace = 20;
  cover.RingPerRow = 3;
  // Two groups of three grow inward from the ends in steps of 20, listed as top and bottom pairs.
  // The two values of a pair add up to 461, so the groups mirror each other.
  EXPECT_EQ(RingRowsY(cover, 470, 2), (std::vector<int>{52, 409, 72, 389, 92, 369}));
  cover.RingPerRow = 2000000000;  // stops once rings fall outside the page
  EXPECT_LT(RingRowsY(cover, 470, 2).size(), 100u);
}

TEST(NoteBookGeometryTest, TabHitsOnlyWhereATabIsDrawn) {
  TNoteBookGeometry g = BaseGeometry();  // 8 pages, 4 rows
  g.FirstTab = 2;
  g.TabIndex = 4;
  g.TabHeight = 100;  // rows every 92 pixels from y 35
  // Middle of a page's row: 8 pixels of overlap, then 100 - 8 = 92 per row, then 40 into the row.
  // Page 4 is the third row from FirstTab 2, so y = 35 + 8 + 184 + 40 = 267.
  auto rowY = [&](int page) { return g.T() + 8 + (page - g.FirstTab) * 92 + 40; };
  const int leftX = 45, rightX = 765;
  struct Case { int x, y; int page; const char* what; };
  // A page has its tab in one column at a time: left while it comes before the current page, right
  // from the current page on. Its slot in the other column must not react. Page 6 at y = 451 is
  // still above the column's end at 525, but it would be a fifth row.
  const Case cases[] = {
      {leftX, rowY(2), 2, "left column, before the current page"},
      {leftX, rowY(3), 3, "left column, last before the current page"},
      {leftX, rowY(4), -1, "left column slot of the current page is empty"},
      {leftX, rowY(5), -1, "left column slot after the current page is empty"},
      {rightX, rowY(2), -1, "right column slot before the current page is empty"},
      {rightX, rowY(4), 4, "right column, the current page"},
      {rightX, rowY(5), 5, "right column, after the current page"},
      {rightX, rowY(6), -1, "below the last row shown"},
      {leftX, g.T(), 2, "top edge counts to the first row"},
      {400, rowY(5), -1, "between the columns"},
      {rightX, g.B() + 1, -1, "below the columns"},
  };
  for (const Case& c : cases) EXPECT_EQ(g.TabAt(c.x, c.y), c.page) << c.what;

  g.FirstTab = 6;  // rows 6..9, pages 8 and 9 do not exist
  // The third row from FirstTab 6 would be page 8, one past the last page, 7.
  EXPECT_EQ(g.TabAt(rightX, g.T() + 8 + 2 * 92 + 40), -1);
  g.FirstTab = 2;
  g.TabIndex = 0;  // the cover shows no tabs
  EXPECT_EQ(g.TabAt(rightX, rowY(4)), -1);
  g.TabIndex = 4;
  // The distance between rows is TabHeight - 8, here zero or negative, so no y can be assigned to
  // a row.
  for (int height : {0, 5, 8}) {  // rows without height of their own hit nothing
    g.TabHeight = height;
    EXPECT_EQ(g.TabAt(rightX, rowY(4)), -1) << height;
  }
}

// A rendered notebook of eight pages, 810 x 560, default look, recording its sounds.
struct TNoteBookFixture : public ::testing::Test {
  // Declared before nb because members are destroyed in reverse order: the notebook reports its
  // sounds here and has to go first.
  TRecordingSink sink;
  TTabNoteBook nb{nullptr, sink};
  std::vector<int> asked;  // NewTab of every OnTabChange
  bool allow = true;

  void SetUp() override {
    nb.resize(810, 560);
    nb.show();  // size changes reach a shown control at once
    // A new notebook already holds "Close" and "Default", so these five make seven pages, 0 to 6.
    // "Tasks" is page 3 and "Contacts" page 4 in the tests below.
    for (const char* c : {"Calendar", "Tasks", "Contacts", "Planner", "Anniversary"})
      nb.PagesTabsList().Add(c);
    // Start on the cover before the handler is attached, so that asked is empty when a test
    // begins.
    nb.SetTabIndex(0);
    nb.OnTabChange = [this](QObject*, int NewTab, bool& AllowChange) {
      asked.push_back(NewTab);
      AllowChange = allow;
    };
    // Clicks are ignored until the notebook is rendered, so the tests can click straight away.
    nb.RenderIfNeeded();
  }

  // A point inside the tab of Page in its column, for the current tab rows.
  QPoint TabPoint(int Page) const {
    // Taken afresh at each call, because both the column and the row of a tab depend on the
    // current page and on how far the tabs are scrolled. Page must be in the rows shown; this is
    // not checked.
    const TNoteBookGeometry g = nb.Geometry();
    const int y = g.T() + 8 + (Page - g.FirstTab) * (g.TabHeight - 8) + (g.TabHeight - 8) / 2;
    const int x = Page < nb.TabIndex() ? g.L() + g.TabsWidth / 2 : g.Width - g.L() - g.TabsWidth / 2;
    return QPoint(x, y);
  }
  // Releasing the button is what turns the page, so no press is needed.
  void ClickTab(int Page) {
    const QPoint p = TabPoint(Page);
    nb.MouseUpAt(p.x(), p.y());
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (int i = 0; i < nb.PageCount(); ++i) captions.push_back(nb.PagesTabsList().Strings(i));
    return captions;
  }
};

TEST_F(TNoteBookFixture, CreationAndPageList) {
  TTabNoteBook fresh;
  EXPECT_EQ(fresh.PageCount(), 2);
  EXPECT_EQ(fresh.PagesTabsList().Strings(0), "Close");
  EXPECT_EQ(fresh.PagesTabsList().Strings(1), "Default");
  EXPECT_EQ(fresh.TabIndex(), 0);
  // The cover has no tab, so the tab window begins at page 1 even while page 0 is current.
  EXPECT_EQ(fresh.FirstTab(), 1);
  EXPECT_TRUE(fresh.NeedsRender());
  EXPECT_EQ(fresh.size(), QSize(550, 400));
  EXPECT_EQ(fresh.PagesTabs().PagesSoundFileName, ProgramSoundFile("paper.wav"));
  EXPECT_EQ(fresh.PagesTabs().TabsSoundFileName, ProgramSoundFile("tab.wav"));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Close", "Default", "Calendar", "Tasks", "Contacts", "Planner", "Anniversary"}));
}

TEST_F(TNoteBookFixture, SetTabIndexRules) {
  nb.SetTabIndex(0);  // equal: not asked
  nb.SetTabIndex(7);  // no such page
  nb.SetTabIndex(-1);
  EXPECT_TRUE(asked.empty());
  nb.SetTabIndex(3);
  EXPECT_EQ(asked, std::vector<int>{3});
  EXPECT_EQ(nb.TabIndex(), 3);
  EXPECT_EQ(nb.GetActiveTab(), "Tasks");
  EXPECT_TRUE(nb.GetPage(3)->isVisibleTo(&nb));
  EXPECT_EQ(nb.GetPage(3)->geometry(), nb.Geometry().PageRect());
  allow = false;
  nb.SetTabIndex(5);
  EXPECT_EQ(nb.TabIndex(), 3);
  EXPECT_EQ(asked, (std::vector<int>{3, 5}));
  allow = true;
  // Captions are matched without regard to case; an unknown caption leaves the current page alone.
  nb.SetActiveTab("CONTACTS");
  EXPECT_EQ(nb.TabIndex(), 4);
  EXPECT_EQ(nb.GetPage(3)->size(), QSize(0, 0));  // the old page collapsed and hidden
  EXPECT_FALSE(nb.GetPage(3)->isVisibleTo(&nb));
  nb.SetActiveTab("No such page");
  EXPECT_EQ(nb.TabIndex(), 4);
  nb.ShowControl(nb.GetPage(1));
  EXPECT_EQ(nb.TabIndex(), 1);
}

TEST_F(TNoteBookFixture, FirstTabWithFourRows) {
  nb.PagesTabsList().Add("Expenses");  // eight pages
  nb.SetTabIndex(7);
  EXPECT_EQ(nb.FirstTab(), 4);
  nb.SetTabIndex(2);
  EXPECT_EQ(nb.FirstTab(), 2);
}

// Tabs scrolled out of view while few rows were shown come back when more rows are set: with
// room for every tab there are no scroll buttons to bring them back by hand.
TEST_F(TNoteBookFixture, MoreTabRowsBringBackTabsScrolledOutOfView) {
  nb.PagesTabsList().Add("Expenses");  // eight pages
  struct Case {
    int rows_before, current, rows_after, first_tab;
  } cases[] = {
      {4, 7, 7, 1},  // every tab fits: the tab window starts at the first page
      {4, 7, 5, 3},  // as far back as the rows allow, the current tab still in view
      {4, 7, 4, 4},  // rows unchanged: nothing moves
      {7, 2, 3, 1},  // fewer rows: the current tab is still in view
      {7, 7, 3, 5},  // fewer rows: the tab window moves on to keep the current tab in view
  };
  for (const Case& c : cases) {
    // A copy: edits to it count only once SetPagesTabs hands it back, and that call is what refits
    // the tab window.
    TPagesTabsData tabs = nb.PagesTabs();
    tabs.TabsVisible = c.rows_before;
    nb.SetPagesTabs(tabs);
    // Page 1 pulls the window back to the first tab, so no case inherits the scrolling of the one
    // before. Turning to page 7 with four rows then moves it to 7 - 4 + 1 = 4.
    nb.SetTabIndex(1);
    nb.SetTabIndex(c.current);
    tabs.TabsVisible = c.rows_after;
    nb.SetPagesTabs(tabs);
    EXPECT_EQ(nb.FirstTab(), c.first_tab) << c.rows_before << " rows, page " << c.current << ", then " << c.rows_after;
    EXPECT_EQ(nb.TabIndex(), c.current);
  }
}

TEST_F(TNoteBookFixture, WhichSoundPlaysWhen) {
  const std::string tab = nb.PagesTabs().TabsSoundFileName;
  const std::string paper = nb.PagesTabs().PagesSoundFileName;
  nb.SetTabIndex(2);
  const TNoteBookGeometry g = nb.Geometry();
  const QPoint leftCurl = g.LeftCurlSquare().center(), rightCurl = g.RightCurlSquare().center();
  bool curlAllow = true;
  std::vector<std::string> curls;
  // The handlers record first and answer afterwards, so a refused curl still appears in curls.
  nb.OnLeftCurl = [&](QObject*, int TabIndex, bool& Allow) { curls.push_back("left " + std::to_string(TabIndex)); Allow = curlAllow; };
  nb.OnRightCurl = [&](QObject*, int TabIndex, bool& Allow) { curls.push_back("right " + std::to_string(TabIndex)); Allow = curlAllow; };

  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> sounds;
    int tabIndex;
  };
  // The cases run in order on one notebook, and tabIndex is the state the next one starts from. A
  // tab sounds only if the page really turned. A curl sounds if its handler allowed it, but does
  // not turn the page by itself.
  const std::vector<Case> cases = {
      {"tab of a later page", [&] { ClickTab(3); }, {tab}, 3},
      {"tab of an earlier page", [&] { ClickTab(2); }, {tab}, 2},
      {"own tab", [&] { ClickTab(2); }, {}, 2},
      {"vetoed tab", [&] { allow = false; ClickTab(4); allow = true; }, {}, 2},
      {"tab sound off", [&] { nb.PagesTabs().TabsSound = false; ClickTab(4); nb.PagesTabs().TabsSound = true; }, {}, 4},
      {"empty slot in the left column", [&] { const QPoint p = TabPoint(5); nb.MouseUpAt(g.L() + 5, p.y()); }, {}, 4},
      {"left curl", [&] { nb.MouseUpAt(leftCurl.x(), leftCurl.y()); }, {paper}, 4},
      {"right curl", [&] { nb.MouseUpAt(rightCurl.x(), rightCurl.y()); }, {paper}, 4},
      {"curl refused", [&] { curlAllow = false; nb.MouseUpAt(leftCurl.x(), leftCurl.y()); curlAllow = true; }, {}, 4},
      {"page sound off", [&] { nb.PagesTabs().PagesSound = false; nb.MouseUpAt(rightCurl.x(), rightCurl.y()); nb.PagesTabs().PagesSound = true; }, {}, 4},
      {"curl switched off", [&] { nb.GetPageTabData(4).LeftCurl = false; nb.MouseUpAt(leftCurl.x(), leftCurl.y()); }, {}, 4},
      {"middle of the page", [&] { nb.MouseUpAt(400, 300); }, {}, 4},
  };
  for (const Case& c : cases) {
    sink.played.clear();
    c.act();
    EXPECT_EQ(sink.played, c.sounds) << c.what;
    EXPECT_EQ(nb.TabIndex(), c.tabIndex) << c.what;
  }
  // Four calls: both normal curls, the refused one and the one with the sound off. The curl that
  // was switched off never reached its handler.
  EXPECT_EQ(curls, (std::vector<std::string>{"left 4", "right 4", "left 4", "right 4"}));
  for (uint16_t f : sink.flags) EXPECT_EQ(f, SND_ASYNC);
}

// A resize makes the drawn tabs out of date, so clicks do nothing until the next rendering.
// Turning a page has no such effect: other tests click right after SetTabIndex. One pixel of extra
// width keeps the old point inside the same tab.
TEST_F(TNoteBookFixture, ClicksWaitForTheFirstRendering) {
  nb.SetTabIndex(2);
  const QPoint p = TabPoint(3);
  nb.resize(811, 560);
  ASSERT_TRUE(nb.NeedsRender());
  nb.MouseUpAt(p.x(), p.y());
  EXPECT_EQ(nb.TabIndex(), 2);
  nb.RenderIfNeeded();
  nb.MouseUpAt(p.x(), p.y());
  EXPECT_EQ(nb.TabIndex(), 3);
}

TEST_F(TNoteBookFixture, PageListChangesKeepTheCurrentPage) {
  struct Case {
    const char* what;
    int start;
    bool allowTurn;
    std::function<void(TPageTabAccess&)> change;
    std::string current;
  };
  // An insert or delete before the current page shifts its index, Tasks going from 3 to 4 or to 2,
  // and TabIndex must follow when the turn is refused. A refusal cannot keep a deleted page, so
  // the cover is shown then.
  const std::vector<Case> cases = {
      {"insert before, turn allowed: the new page", 3, true, [](TPageTabAccess& l) { l.Insert(1, "New"); }, "New"},
      {"insert before, turn refused", 3, false, [](TPageTabAccess& l) { l.Insert(1, "New"); }, "Tasks"},
      {"insert after, turn refused", 3, false, [](TPageTabAccess& l) { l.Insert(5, "New"); }, "Tasks"},
      {"insert at the current index, refused", 3, false, [](TPageTabAccess& l) { l.Insert(3, "New"); }, "Tasks"},
      {"delete before, turn allowed: the cover", 3, true, [](TPageTabAccess& l) { l.Delete(1); }, "Close"},
      {"delete before, turn refused", 3, false, [](TPageTabAccess& l) { l.Delete(1); }, "Tasks"},
      {"delete after, turn refused", 3, false, [](TPageTabAccess& l) { l.Delete(5); }, "Tasks"},
      {"delete the current page, turn refused: the cover", 3, false, [](TPageTabAccess& l) { l.Delete(3); }, "Close"},
      {"move the current page", 3, true, [](TPageTabAccess& l) { l.Move(3, 5); }, "Tasks"},
      {"move other pages", 3, true, [](TPageTabAccess& l) { l.Move(1, 5); }, "Tasks"},
  };
  for (const Case& c : cases) {
    // Each case gets its own notebook, since a changed list cannot carry over. It is never shown,
    // which is why visibility is checked with isVisibleTo and not isVisible.
    TTabNoteBook book(nullptr, sink);
    book.resize(810, 560);
    for (const char* caption : {"Calendar", "Tasks", "Contacts", "Planner", "Anniversary"})
      book.PagesTabsList().Add(caption);
    book.SetTabIndex(c.start);
    book.RenderIfNeeded();
    bool turnAllowed = c.allowTurn;
    // Attached after the start page is set, so it judges only turns caused by the list change.
    book.OnTabChange = [&](QObject*, int, bool& Allow) { Allow = turnAllowed; };
    c.change(book.PagesTabsList());
    // Stops the test here if no page is current, because GetPage is called with this index below.
    ASSERT_GE(book.TabIndex(), 0) << c.what;
    EXPECT_EQ(book.GetActiveTab(), c.current) << c.what;
    EXPECT_TRUE(book.GetPage(book.TabIndex())->isVisibleTo(&book)) << c.what;
    for (int i = 0; i < book.PageCount(); ++i) {
      if (i != book.TabIndex()) {
        EXPECT_FALSE(book.GetPage(i)->isVisibleTo(&book)) << c.what << " page " << i;
      }
    }
  }
}

TEST_F(TNoteBookFixture, MoveSwapsAndClearLeavesNoPage) {
  // The two pages trade places and Calendar between them stays at 2; a shifting move would have
  // given Calendar, Tasks, Default.
  nb.PagesTabsList().Move(1, 3);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Close", "Tasks", "Calendar", "Default", "Contacts", "Planner", "Anniversary"}));
  nb.PagesTabsList().Clear();
  EXPECT_EQ(nb.PageCount(), 0);
  EXPECT_EQ(nb.TabIndex(), -1);
  EXPECT_EQ(nb.GetActiveTab(), "");
  nb.SetTabIndex(0);
  EXPECT_EQ(nb.TabIndex(), -1);
  EXPECT_THROW(nb.PagesTabsList().Delete(0), Exception);
}

TEST_F(TNoteBookFixture, ScrollButtons) {
  using TButton = TNoteBookGeometry::TScrollButton;
  auto shown = [&] { return nb.ScrollButton(TButton::RightNext)->isVisibleTo(&nb); };
  nb.SetTabIndex(1);
  EXPECT_TRUE(shown());  // 7 pages, 4 rows
  EXPECT_EQ(nb.ScrollButton(TButton::RightNext)->geometry(), QRect(810 - 35 - 20 + 10, 525 - 10, 10, 10));
  EXPECT_EQ(nb.ScrollButton(TButton::LeftPrior)->geometry(), QRect(35 + 20 - 20, 515, 10, 10));
  // The first tab is 1, the lowest possible, so there is nothing to scroll back to.
  EXPECT_FALSE(nb.ScrollButton(TButton::LeftPrior)->isEnabled());
  EXPECT_TRUE(nb.ScrollButton(TButton::LeftNext)->isEnabled());
  nb.ScrollTabsNext();
  nb.ScrollTabsNext();
  EXPECT_EQ(nb.FirstTab(), 3);
  // Rows 3 to 6 now include the last page, so the next call changes nothing.
  EXPECT_FALSE(nb.ScrollButton(TButton::RightNext)->isEnabled());  // 4 + 3 = 7 pages
  nb.ScrollTabsNext();
  EXPECT_EQ(nb.FirstTab(), 3);
  nb.ScrollButton(TButton::RightPrior)->click();
  EXPECT_EQ(nb.FirstTab(), 2);
  nb.SetTabIndex(0);
  EXPECT_FALSE(shown());  // never on the cover
  TPagesTabsData tabs = nb.PagesTabs();
  tabs.TabsVisible = 6;
  nb.SetPagesTabs(tabs);
  nb.SetTabIndex(2);
  EXPECT_FALSE(shown());  // all six tabbed pages fit
}

TEST_F(TNoteBookFixture, HoverCursorAndHint) {
  nb.SetTabIndex(2);
  nb.GetPageTabData(3).TabHint = "libruler.so";
  nb.GetPageTabData(2).LeftCurlHint = "back";
  const QPoint tab = TabPoint(3);
  nb.MouseMoveAt(tab.x(), tab.y());
  EXPECT_EQ(nb.CurrentCursor(), crTopHand);
  EXPECT_EQ(nb.CurrentHint(), "libruler.so");
  EXPECT_EQ(nb.toolTip(), "libruler.so");
  const QPoint curl = nb.Geometry().LeftCurlSquare().center();
  nb.MouseMoveAt(curl.x(), curl.y());
  EXPECT_EQ(nb.CurrentCursor(), crLeftHand);
  EXPECT_EQ(nb.CurrentHint(), "back");
  // The corner pixel itself already belongs to the curl square.
  const QPoint right = nb.Geometry().RightCurlSquare().topLeft();
  nb.MouseMoveAt(right.x(), right.y());
  EXPECT_EQ(nb.CurrentCursor(), crRightHand);
  nb.MouseMoveAt(400, 300);
  EXPECT_EQ(nb.CurrentCursor(), crDefault);
  EXPECT_EQ(nb.CurrentHint(), "");
}

// The page is a child widget lying over the curl squares, so Qt delivers the mouse to it first.
// Unless the page passes the click on, in notebook coordinates, the curls would be dead. One press
// and release must give exactly one curl.
TEST_F(TNoteBookFixture, ClicksOnAnEmptyPageAreaReachTheNoteBook) {
  nb.SetTabIndex(2);
  std::vector<int> curls;
  nb.OnLeftCurl = [&](QObject*, int TabIndex, bool&) { curls.push_back(TabIndex); };
  TPageTabCtrl* page = nb.GetPage(2);
  const QPoint atNoteBook = nb.Geometry().LeftCurlSquare().center();
  const QPointF local = page->mapFrom(&nb, atNoteBook);
  QMouseEvent press(QEvent::MouseButtonPress, local, page->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, local, page->mapToGlobal(local), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(page, &press);
  QCoreApplication::sendEvent(page, &release);
  EXPECT_EQ(curls, std::vector<int>{2});
}

TEST_F(TNoteBookFixture, FocusFollowsTheTurnedPage) {
  // Children on the stack: they are destroyed before the fixture's notebook and so detach from
  // their pages, which would otherwise delete them a second time.
  QLineEdit onTasks(nb.GetPage(3)), onContacts(nb.GetPage(4));
  nb.SetTabIndex(3);
  QApplication::setActiveWindow(&nb);
  onTasks.setFocus();
  ASSERT_EQ(nb.focusWidget(), &onTasks);
  nb.SetTabIndex(4);  // the focus was on the old page: it moves to the new page's first control
  EXPECT_EQ(nb.focusWidget(), &onContacts);
  nb.SetTabIndex(0);  // the cover takes the focus itself
  EXPECT_EQ(nb.focusWidget(), &nb);
  nb.SetTabIndex(2);
  nb.ClickNoteBook();  // a click on the notebook gives the focus to the current page
  // Page 2 holds no control, so the page itself takes the focus.
  EXPECT_EQ(nb.focusWidget(), nb.GetPage(2));
}

TEST_F(TNoteBookFixture, PageHalvesRingsAndBorders) {
  nb.SetTabIndex(2);
  const TNoteBookGeometry g = nb.Geometry();
  const int W = 810, H = 560;
  const QPoint ring(W / 2, g.T() + nb.Cover().RingBSpace + 4);
  // The last pixel column and row of the page: 810 - 35 - 20 - 1 = 754 and 560 - 35 - 1 = 524.
  const QPoint rightEdge(W - g.L() - g.TWp() - 1, 300), bottomEdge(600, H - g.T() - 1);
  EXPECT_NE(nb.PageImage().pixel(ring), qRgb(255, 255, 255));  // a ring on the spine
  EXPECT_EQ(nb.PageImage().pixel(rightEdge), clGray().rgb());   // the right half's border
  EXPECT_EQ(nb.PageImage().pixel(bottomEdge), ShadeColor(clGray().rgb(), -nb.PagesTabs().ShadowIntensity));

  TPageTabData& page = nb.GetPageTabData(3);
  // Set before the turn to page 3, because its picture is read right after SetTabIndex.
  page.RightPgBorder = false;
  page.RightPgColor = QColor(250, 240, 200);
  nb.SetTabIndex(3);
  EXPECT_EQ(nb.PageImage().pixel(rightEdge), qRgb(250, 240, 200));  // filled one pixel further
  EXPECT_NE(nb.PageImage().pixel(rightEdge + QPoint(1, 0)), qRgb(250, 240, 200));  // and no further

  nb.GetPageTabData(4).DoublePg = false;  // a single page: no rings, one sheet
  nb.SetTabIndex(4);
  EXPECT_EQ(nb.PageImage().pixel(ring), qRgb(255, 255, 255));
  EXPECT_EQ(nb.PageImage().pixel(W / 2, 300), qRgb(255, 255, 255));
}

// The same numbers as in the geometry table, reached through the notebook's settings: (810 - 10 -
// 36) / 2 = 382 for a double page, 810 - 36 = 774 for a single one. DoublePg is edited in place
// and counts at once.
TEST_F(TNoteBookFixture, GetPageSizesFollowTheSettings) {
  TCoverData cover = nb.Cover();
  cover.VSpace = cover.HSpace = 0;
  TPagesTabsData tabs = nb.PagesTabs();
  tabs.PagesVSpace = tabs.PagesHSpace = 2;
  tabs.PagesSpace = 10;
  tabs.TabsWidth = 16;
  nb.SetCover(cover);
  nb.SetPagesTabs(tabs);
  EXPECT_EQ(nb.GetPageWidth(2), 382);
  EXPECT_EQ(nb.GetPageSpace(0), 0);
  EXPECT_EQ(nb.GetPageSpace(2), 10);
  nb.GetPageTabData(2).DoublePg = false;
  EXPECT_EQ(nb.GetPageWidth(2), 810 - 36);
  EXPECT_EQ(nb.GetPageSpace(2), 0);
  EXPECT_EQ(nb.GetPageHeight(2), 556);
  EXPECT_EQ(nb.GetPageWidth(99), 0);
}

// User-editable settings at their extremes draw without reading outside a picture or dividing
// by zero; the sanitizers watch.
TEST_F(TNoteBookFixture, ExtremeSettingsStillDraw) {
  struct Case { const char* what; std::function<void(TCoverData&, TPagesTabsData&)> set; };
  const std::vector<Case> cases = {
      {"no visible tabs", [](TCoverData&, TPagesTabsData& t) { t.TabsVisible = 0; }},
      {"negative visible tabs", [](TCoverData&, TPagesTabsData& t) { t.TabsVisible = -3; }},
      {"huge visible tabs", [](TCoverData&, TPagesTabsData& t) { t.TabsVisible = 2147483647; }},
      {"huge margins", [](TCoverData& c, TPagesTabsData& t) { c.VSpace = 2147483647; t.PagesHSpace = -2147483647; }},
      {"zero-width bar", [](TCoverData& c, TPagesTabsData&) { c.BarWidth = 0; }},
      {"bar longer than the book", [](TCoverData& c, TPagesTabsData&) { c.BarSpace = 400; c.BarWidth = 3000; }},
      {"zero and negative tab width", [](TCoverData&, TPagesTabsData& t) { t.TabsWidth = -40; t.TabsFontSize = 0; }},
      {"huge tab width", [](TCoverData&, TPagesTabsData& t) { t.TabsWidth = 2147483647; }},
      {"rings without spacing", [](TCoverData& c, TPagesTabsData&) { c.RingTwoRow = false; c.RingSpace = 0; c.RingWidth = 0; }},
      {"wide shadows", [](TCoverData& c, TPagesTabsData& t) { c.ShadowWidth = 5000; t.ShadowWidth = 5000; c.FoldingWidth = 9000; }},
      {"empty bitmaps in bitmap mode", [](TCoverData& c, TPagesTabsData&) { c.BackgroundBmp = QImage(); c.CoverBmp = QImage(); c.BarBmpMode = true; c.RingBmpMode = true; }},
  };
  for (const Case& c : cases) {
    // Fresh defaults for each case, so that one extreme is not mixed with the previous one.
    TCoverData cover;
    TPagesTabsData tabs;
    c.set(cover, tabs);
    nb.SetCover(cover);
    nb.SetPagesTabs(tabs);
    // An inner page, the cover and the last page take different drawing paths. The mouse calls and
    // the scrolling run the hit tests with the same extreme values.
    for (int page : {3, 0, 6}) {
      nb.SetTabIndex(page);
      nb.MouseUpAt(790, 300);
      nb.MouseMoveAt(20, 300);
      nb.ScrollTabsNext();
    }
    EXPECT_FALSE(nb.CoverImage().isNull()) << c.what;
    EXPECT_FALSE(nb.grab().isNull()) << c.what;
  }
}

// A width of 150 is still too small, 151 by 151 is enough. A skipped rendering must leave
// NeedsRender set, or the notebook would stay blank after growing.
TEST_F(TNoteBookFixture, SmallNoteBookIsNotRendered) {
  nb.resize(150, 400);
  nb.RenderIfNeeded();
  EXPECT_TRUE(nb.NeedsRender());
  nb.resize(151, 151);
  nb.RenderIfNeeded();
  EXPECT_FALSE(nb.NeedsRender());
}

}  // namespace
