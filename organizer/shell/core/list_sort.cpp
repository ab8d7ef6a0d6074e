// The remembered sort of a list window.
#include "organizer/shell/core/list_sort.h"

#include "organizer/shell/core/image_list.h"

// Keeps the sorted column and direction that HeaderImage and SortListRows read; from column 2
// ascending, clicks on 2, 2, 5 give descending, ascending, then 5 ascending.
void TListSort::ColumnClick(int column) {
  if (column == Column) {
    Reverse = !Reverse;
  } else {
    Column = column;
    Reverse = false;
  }
}

int TListSort::HeaderImage(int column) const {
  if (column != Column) return -1;
  return Reverse ? TImageIndex::SortDescending : TImageIndex::SortAscending;
}
