// Layout arithmetic of the ring-binder notebook. The renderer and the notebook control both
// ask it where things are, so a click lands on exactly what was drawn. No Qt widgets here.
#include "organizer/controls/tab_notebook_geometry.h"

#include <algorithm>

namespace {

// Settings come from user files; beyond this size no layout makes sense, and keeping them
// within it keeps every sum of them inside an int.
constexpr int kSettingLimit = 1000000;
// A value past the limit is pulled back to it rather than refused, so 5000000 becomes 1000000.
// Negative numbers pass, so code that needs a positive count, such as TabsVisible, still has to
// test for it.
int SaneSetting(int Value) { return std::clamp(Value, -kSettingLimit, kSettingLimit); }

}  // namespace

// Only the settings are clamped; the size, page count and tab state are taken as passed.
// Everything is copied, so a later change to Cover or PagesTabs shows up only in a newly built
// geometry.
TNoteBookGeometry TNoteBookGeometry::From(const TCoverData& Cover,
                                          const TPagesTabsData& PagesTabs, int Width,
                                          int Height, int PageCount, int FirstTab,
                                          int TabHeight, int TabIndex) {
  TNoteBookGeometry g;
  g.Width = Width;
  g.Height = Height;
  g.VSpace = SaneSetting(Cover.VSpace);
  g.HSpace = SaneSetting(Cover.HSpace);
  g.PagesVSpace = SaneSetting(PagesTabs.PagesVSpace);
  g.PagesHSpace = SaneSetting(PagesTabs.PagesHSpace);
  g.PagesSpace = SaneSetting(PagesTabs.PagesSpace);
  g.TabsWidth = SaneSetting(PagesTabs.TabsWidth);
  g.TabsVisible = SaneSetting(PagesTabs.TabsVisible);
  g.PageCount = PageCount;
  g.FirstTab = FirstTab;
  g.TabHeight = TabHeight;
  g.TabIndex = TabIndex;
  return g;
}

QRect TNoteBookGeometry::PageRect() const {
  return QRect(L() + TWp(), T(), Width - 2 * L() - 2 * TWp(), Height - 2 * T());
}

QRect TNoteBookGeometry::CoverRect() const {
  return QRect(CoverLeft(), HSpace, CoverWidth(), Height - 2 * HSpace);
}

int TNoteBookGeometry::TabHeightForRows() const {
  if (TabsVisible <= 0) return 0;
  // Rows step by the tab height less the 8-pixel overlap, so n rows take n steps plus 8 pixels.
  // Those 8 are set aside here, with 10 more when scroll buttons need the bottom. With Height 400,
  // T() 35 and 4 rows above buttons, free is 312, the step 78 and the height 86; the last row then
  // ends at 355, where the buttons begin.
  const int free = Height - 2 * T() - (MorePagesThanRows() ? 18 : 8);
  return free / TabsVisible + 8;
}

int TNoteBookGeometry::TabAt(int X, int Y) const {
  // TabHeight - 8 is the divisor below, so a height of 8 or less has to leave here.
  if (TabIndex <= 0 || TabsVisible <= 0 || TabHeight <= 8) return -1;
  const int adj = MorePagesThanRows() ? 10 : 0;
  // Subtracting 8 gives the strip shared by two rows to the upper one. With a step of 78, a point
  // 80 below T() is still in the first row and one 86 below is in the second. In the top 8 pixels
  // the difference is negative but truncates to 0, which is the first row again.
  const int a = (Y - T() - 8) / (TabHeight - 8) + FirstTab;
  if (a < FirstTab || a > FirstTab + TabsVisible - 1 || a > PageCount - 1) return -1;
  const QRect left = EdgeRect(L(), T(), L() + TabsWidth, B() - adj);
  const QRect right = EdgeRect(Width - L() - TabsWidth, T(), Width - L(), B() - adj);
  if (a < TabIndex && PointInRect(X, Y, left)) return a;
  if (a >= TabIndex && PointInRect(X, Y, right)) return a;
  return -1;
}

QRect TNoteBookGeometry::LeftCurlSquare() const {
  const int x = L() + TWp();
  return EdgeRect(x, B() - 15, x + 15, B());
}

QRect TNoteBookGeometry::RightCurlSquare() const {
  const int x = R() - TWp();
  return EdgeRect(x - 15, B() - 15, x, B());
}

bool TNoteBookGeometry::ScrollButtonsShown() const {
  return TabsVisible > 0 && MorePagesThanRows() && TabIndex > 0;
}

QRect TNoteBookGeometry::ScrollButtonRect(TScrollButton Button) const {
  const int top = B() - 10;
  switch (Button) {
    // Both pairs lie against the page side of their column: the left pair ends where the left
    // column ends, the right pair starts where the right column starts.
    case TScrollButton::LeftPrior: return QRect(L() + TabsWidth - 20, top, 10, 10);
    case TScrollButton::LeftNext: return QRect(L() + TabsWidth - 10, top, 10, 10);
    case TScrollButton::RightPrior: return QRect(Width - L() - TabsWidth, top, 10, 10);
    case TScrollButton::RightNext: return QRect(Width - L() - TabsWidth + 10, top, 10, 10);
  }
  return QRect();
}

int TNoteBookGeometry::PageWidth(int Index, bool DoublePg) const {
  if (Index >= PageCount) return 0;
  if (Index <= 0) return (Width - 2 * VSpace) / 2;
  // With the default margins and tabs this is 2 * (20 + 15 + 20) = 110, so at Width 640 a single
  // page gets 530 and each half of a double page (640 - 45 - 110) / 2 = 242.
  const int margins = 2 * (HSpace + PagesHSpace + TabsWidth);
  if (DoublePg) return (Width - PagesSpace - margins) / 2;
  return Width - margins;
}

int TNoteBookGeometry::PageHeight(int Index) const {
  if (Index <= 0) return Height - 2 * HSpace;
  if (Index >= PageCount) return 0;
  return Height - 2 * (VSpace + PagesVSpace);
}

int TNoteBookGeometry::PageSpace(int Index, bool DoublePg) const {
  return Index > 0 && Index < PageCount && DoublePg ? PagesSpace : 0;
}

TCoverData SaneSettings(const TCoverData& Cover) {
  TCoverData c = Cover;
  // The numbers are clamped through pointers into the copy, so the caller's object stays as it
  // was. A new int field has to be added to this list, or it goes unclamped.
  for (int* v : {&c.VSpace, &c.HSpace, &c.ShadowWidth, &c.ShadowIntensity, &c.BorderWidth,
                 &c.BorderIntensity, &c.FoldingWidth, &c.FoldingIntensity, &c.FoldingSpace,
                 &c.RingWidth, &c.RingBSpace, &c.RingSpace, &c.RingPerRow, &c.BarWidth, &c.BarSpace})
    *v = SaneSetting(*v);
  return c;
}

TPagesTabsData SaneSettings(const TPagesTabsData& PagesTabs) {
  TPagesTabsData t = PagesTabs;
  for (int* v : {&t.PagesVSpace, &t.PagesHSpace, &t.PagesSpace, &t.TabsWidth, &t.TabsFontSize,
                 &t.TabsVisible, &t.ShadowWidth, &t.ShadowIntensity})
    *v = SaneSetting(*v);
  return t;
}

int FirstTabFor(int FirstTab, int NewTab, int TabsVisible) {
  // Scrolls no further than needed: with 4 rows from page 1, turning to page 6 gives 3, so pages 3
  // to 6 show. A page already in view leaves the rows where they are.
  if (NewTab > FirstTab + TabsVisible - 1) return NewTab - TabsVisible + 1;
  if (NewTab < FirstTab) return NewTab;
  return FirstTab;
}

std::vector<int> RingRowsY(const TCoverData& Cover, int H, int T) {
  std::vector<int> rows;
  // Rings wholly outside the picture are left out: they would draw nothing.
  auto outside = [H](long long y) { return y > H || y < -16; };
  if (Cover.RingTwoRow) {
    // The cap on i bounds the work when RingPerRow is huge and RingSpace is 0, where each ring
    // lands on the same spot and the break below is not reached.
    for (long long i = 0; i < Cover.RingPerRow && i <= H + 16LL; ++i) {
      const long long top = T + Cover.RingBSpace + i * Cover.RingSpace;
      const long long bottom = H - T - Cover.RingBSpace - i * Cover.RingSpace - 9;
      if (outside(top) && outside(bottom)) break;
      if (!outside(top)) rows.push_back(static_cast<int>(top));
      if (!outside(bottom)) rows.push_back(static_cast<int>(bottom));
    }
    return rows;
  }
  // Starting at half a space puts the first pair one full RingSpace apart: for H 400 and RingSpace
  // 20 the tops are 186 and 206, then 166 and 226. The loop needs RingSpace above 0 to go on,
  // since otherwise o would not grow and it might not end.
  long long o = Cover.RingSpace / 2;
  do {
    rows.push_back(static_cast<int>(H / 2 - o - 4));
    rows.push_back(static_cast<int>(H / 2 + o - 4));
    o += Cover.RingSpace;
  } while (Cover.RingSpace > 0 && H / 2 - o >= T + Cover.RingBSpace);
  return rows;
}
