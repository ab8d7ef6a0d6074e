// The anniversary page of the main window as the anniversaries area writes to it: the twelve
// month lists with their header labels, the two columns with their top panels, the filter
// button and the five small labels that move onto the header of the current month. The main
// window fills AnniversaryPage when it builds the page and empties it when it goes; the area
// reaches the page only through it, so it never includes a shell window. While
// AnniversaryPage.Lists[0] is null there is no page and the area's page routines do nothing.
//
// Each top panel keeps the column's enlarged month in the properties "Expanded" ("1" while
// one month is enlarged, "0" otherwise) and "ExpandIndex" (that month); the right one shows
// the year and keeps it in the property "Tag".
#pragma once

#include <array>

class QAbstractButton;
class QLabel;
class QWidget;
class TScrollbarListView;

struct TAnniversaryPage {
  std::array<TScrollbarListView*, 12> Lists{};  // Tag 1..12 at 0..11; 0..5 in the left column
  std::array<QLabel*, 12> Headers{};            // the header label above each list
  QWidget* pnlAnniversaryLeft = nullptr;
  QWidget* pnlAnniversaryRight = nullptr;
  QLabel* pnlAnniversaryLeftTop = nullptr;
  QLabel* pnlAnniversaryRightTop = nullptr;
  QAbstractButton* btnAnniversaryFilter = nullptr;
  QLabel* lblAnniversaryScrollFirst = nullptr;
  QLabel* lblAnniversaryScrollLast = nullptr;
  QLabel* lblAnniversaryScrollUp = nullptr;
  QLabel* lblAnniversaryScrollDn = nullptr;
  QLabel* lblAnniversaryRollup = nullptr;
};

// The page of the running main window; empty without one.
extern TAnniversaryPage AnniversaryPage;
