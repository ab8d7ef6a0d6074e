// Geometry of the contacts card table as plain arithmetic, so that the widget and its tests
// share one formula for columns, dividers, widths and scroll limits. Rectangles are given as
// left/top/right/bottom with right and bottom exclusive.
#pragma once

#include <vector>

// Where the layout puts one card.
struct TKWCardPlace {
  int column = 0;
  int top = 0;
};

// Horizontal metrics of the table: everything the column positions depend on.
struct TKWColumnMetrics {
  int border_width = 6;     // gap around every column
  int column_width = 100;   // width of a card
  int total_width = 0;      // width of all columns (at least the client width)
  int scroll_pos = 0;       // horizontal scroll position
  bool right_to_left = false;

  // Distance from one column's start to the next: 2 x border + column width.
  int Pitch() const { return 2 * border_width + column_width; }
  // Left x of column k (from 0) on the client area.
  int ColumnLeft(int column) const;
  // x of divider i (1 .. column count) on the client area.
  int DividerX(int divider) const;
  // Column width that puts divider n under client x while sizing.
  int SizedColumnWidth(int divider, int x) const;
};

// Lays cards of the given heights out top to bottom, then left to right: a card that is not
// the first of its column and would end below client_height - border_width opens the next
// column. Writes the column count (0 without cards) to *columns.
std::vector<TKWCardPlace> ArrangeCards(const std::vector<int>& heights, int client_height,
                                       int border_width, int* columns);

// 2 x border x (columns + 1) + columns x column width, but at least client_width.
int CardsTotalWidth(int columns, int border_width, int column_width, int client_width);

// Scroll position limited to 0 .. total_width - client_width (0 when all fits).
int ClampScrollPos(int pos, int total_width, int client_width);

// How far to scroll so that the span left..right (already grown by the border) is in view:
// the left edge when it is off to the left; otherwise the part beyond the right edge, with a
// span wider than the client area counted from its left edge; otherwise 0.
int MakeVisibleShift(int left, int right, int client_width);
