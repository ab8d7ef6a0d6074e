// Column arithmetic of the contacts card table: where cards, columns and dividers go and how
// far the table may scroll. Plain functions under the widget in contacts_table.cpp.
#include "organizer/controls/contacts_table_layout.h"

#include <algorithm>

int TKWColumnMetrics::ColumnLeft(int column) const {
  // Mirrored columns count from the right end of the table. With border 6, width 100 and total
  // 400, column 0 starts at 6 + 400 - 112 = 294 and ends one border before 400.
  if (right_to_left) return border_width + total_width - (column + 1) * Pitch() - scroll_pos;
  return border_width + column * Pitch() - scroll_pos;
}

int TKWColumnMetrics::DividerX(int divider) const {
  if (right_to_left) return total_width - divider * Pitch() - scroll_pos;
  return divider * Pitch() - scroll_pos;
}

// Solves the DividerX formula for the column width, so divider must be at least 1. The result is
// cut to whole pixels and not limited here: a small x gives a negative width.
int TKWColumnMetrics::SizedColumnWidth(int divider, int x) const {
  if (right_to_left)
    return (total_width - divider * 2 * border_width - x - scroll_pos) / divider;
  return (x + scroll_pos - divider * 2 * border_width) / divider;
}

std::vector<TKWCardPlace> ArrangeCards(const std::vector<int>& heights, int client_height,
                                       int border_width, int* columns) {
  std::vector<TKWCardPlace> places;
  places.reserve(heights.size());
  int y = border_width;
  int column = 0;
  for (int height : heights) {
    // The first test keeps a card that is too tall at the top of its column instead of opening
    // columns without end.
    if (y > border_width && y + height > client_height - border_width) {
      ++column;
      y = border_width;
    }
    places.push_back(TKWCardPlace{column, y});
    y += height + border_width;
  }
  *columns = heights.empty() ? 0 : column + 1;
  return places;
}

int CardsTotalWidth(int columns, int border_width, int column_width, int client_width) {
  return std::max(2 * border_width * (columns + 1) + columns * column_width, client_width);
}

int ClampScrollPos(int pos, int total_width, int client_width) {
  // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
  return std::clamp(pos, 0, std::max(0, total_width - client_width));
}

int MakeVisibleShift(int left, int right, int client_width) {
  if (left < 0) return left;
  if (right > client_width) {
    if (right - left > client_width) right = left + client_width;
    return right - client_width;
  }
  return 0;
}
