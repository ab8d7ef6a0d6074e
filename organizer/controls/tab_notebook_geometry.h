// Geometry of the ring-binder notebook: margins, tab columns, page and cover rectangles, tab
// rows, page-curl squares, scroll buttons and ring rows, and the hit tests built on them.
// Plain arithmetic on the notebook's size and settings, shared by its drawing and its mouse
// handling. Divisions truncate toward zero.
#pragma once

#include <QRect>

#include <vector>

#include "organizer/controls/tab_notebook_settings.h"

// The notebook's layout for one size, settings and tab state.
// Neighbouring tab rows overlap by this much: each tab covers an end of the next.
constexpr int kTabOverlap = 8;

struct TNoteBookGeometry {
  int Width = 0;
  int Height = 0;
  int VSpace = 0;        // Cover.VSpace
  int HSpace = 0;        // Cover.HSpace
  int PagesVSpace = 0;
  int PagesHSpace = 0;
  int PagesSpace = 0;
  int TabsWidth = 0;
  int TabsVisible = 0;
  int PageCount = 0;     // pages including the cover (page 0)
  int FirstTab = 1;      // page of the first tab row shown
  int TabHeight = 0;     // height of one tab row, 0 before tabs were drawn
  int TabIndex = 0;      // current page

  // Margins, tab width and visible rows are held within +-1000000.
  static TNoteBookGeometry From(const TCoverData& Cover, const TPagesTabsData& PagesTabs,
                                int Width, int Height, int PageCount, int FirstTab,
                                int TabHeight, int TabIndex);

  int L() const { return VSpace + PagesVSpace; }  // left and right margin
  int T() const { return HSpace + PagesHSpace; }  // top and bottom margin
  int R() const { return Width - L(); }
  int B() const { return Height - T(); }
  int TWp() const { return TabsVisible >= 1 ? TabsWidth : 0; }  // width the tabs take

  // Tab columns, edges included.
  QRect LeftTabColumn() const { return EdgeRect(L(), T(), L() + TabsWidth, B()); }
  QRect RightTabColumn() const { return EdgeRect(Width - L() - TabsWidth, T(), Width - L(), B()); }
  // Rectangle of pages 1..n (left, top, width, height).
  QRect PageRect() const;
  // Closed cover (page 0): width cw, left cx.
  int CoverWidth() const { return (Width - 2 * VSpace) / 2; }
  int CoverLeft() const { return (Width - CoverWidth()) / 2; }
  QRect CoverRect() const;

  // Scroll buttons take the bottom of the tab columns when more pages than rows exist.
  bool MorePagesThanRows() const { return TabsVisible < PageCount - 1; }
  // Height of a tab row for TabsVisible rows; 0 when no tabs are shown.
  int TabHeightForRows() const;
  // Top of the tab row of Page (rows overlap by kTabOverlap pixels).
  int TabRowY(int Page) const { return (Page - FirstTab) * (TabHeight - kTabOverlap) + T(); }

  // The page whose drawn tab lies under (X, Y), -1 for none. Only a slot that shows a tab
  // counts: the left column holds the pages before the current one, the right column the
  // current page and those after it. Nothing is hit on the cover, without tabs, or before
  // tab rows have a usable height.
  int TabAt(int X, int Y) const;

  // Page-curl hot spots, 16 x 16, edges included.
  QRect LeftCurlSquare() const;
  QRect RightCurlSquare() const;

  // The four 10 x 10 scroll buttons.
  enum class TScrollButton { LeftPrior, LeftNext, RightPrior, RightNext };
  bool ScrollButtonsShown() const;
  QRect ScrollButtonRect(TScrollButton Button) const;
  bool PriorEnabled() const { return FirstTab != 1; }
  bool NextEnabled() const { return TabsVisible + FirstTab != PageCount; }

  // Usable size of page Index, as the organizer sizes windows on it; 0 past the last page.
  // Pages 1..n take their width from HSpace and PagesHSpace and their height from VSpace and
  // PagesVSpace; the layout uses them the other way round, which agrees whenever both margins
  // are equal.
  int PageWidth(int Index, bool DoublePg) const;
  int PageHeight(int Index) const;
  int PageSpace(int Index, bool DoublePg) const;
};

// Copies of the settings with every number held within +-1000000, so that no sum of them can
// overflow while the notebook is laid out and drawn. Settings come from user files.
TCoverData SaneSettings(const TCoverData& Cover);
TPagesTabsData SaneSettings(const TPagesTabsData& PagesTabs);

// First tab row after turning to NewTab (> 0), so that NewTab's row is shown.
int FirstTabFor(int FirstTab, int NewTab, int TabsVisible);

// Tops of the binder rings of a double page of height H with margin T: two rows of RingPerRow
// from the top and bottom edges, or pairs around the middle while they fit (at least one pair).
std::vector<int> RingRowsY(const TCoverData& Cover, int H, int T);
