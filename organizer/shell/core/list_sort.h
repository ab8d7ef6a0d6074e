// TListSort: the remembered sort of a list window's columns. A click on the sorted column's
// header reverses the direction, a click on another column sorts that one ascending; the
// sorted column's header shows the ascending or descending picture of ImageList1, every other
// header none. Windows keep it per user as "SortColumn" and "ReverseSort".
#pragma once

#include <algorithm>
#include <vector>

class TListSort {
 public:
  TListSort() = default;
  TListSort(int column, bool reverse) : Column(column), Reverse(reverse) {}

  // A click on the header of column.
  void ColumnClick(int column);
  // The picture index for the header of column: SortAscending or SortDescending for the
  // sorted column, -1 for the others.
  int HeaderImage(int column) const;
  // compared (<0, 0, >0 in ascending order) turned into the current direction.
  int Directed(int compared) const { return Reverse ? -compared : compared; }

  int Column = 0;        // sorted column
  bool Reverse = false;  // descending
};

// Sorts rows by the column and direction of sort with compare (<0, 0, >0 in ascending order
// by a column); rows that compare equal keep their order.
template <typename Row>
void SortListRows(std::vector<Row>& rows, const TListSort& sort,
                  int (*compare)(const Row& a, const Row& b, int column)) {
  std::stable_sort(rows.begin(), rows.end(), [&sort, compare](const Row& a, const Row& b) {
    return sort.Directed(compare(a, b, sort.Column)) < 0;
  });
}
