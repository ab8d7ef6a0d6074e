// Engine lists: plain and self-sorting pointer lists and the compound list of record
// addresses with companions. They sit at the bottom of the engine, beside the error table,
// and serve result sets, joins and filters above.
#include "engine/storage/engine_lists.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/exception.h"

namespace {

// Position of value in items sorted ascending by compare; -1 when absent.
int BinarySearch(const std::vector<void*>& items, const void* value, TListCompare compare) {
  size_t low = 0;
  size_t high = items.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const int c = compare(items[middle], value);
    if (c == 0) return static_cast<int>(middle);
    if (c < 0)
      low = middle + 1;
    else
      high = middle;
  }
  return -1;
}

}  // namespace

int ComparePointerValues(const void* a, const void* b) {
  const uintptr_t x = reinterpret_cast<uintptr_t>(a);
  const uintptr_t y = reinterpret_cast<uintptr_t>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

void TPointerList::Put(int index, void* item) {
  Assert(index >= 0 && index < Count(), "List index out of bounds", "qvoCommon");
  items_[static_cast<size_t>(index)] = item;
  Changed();
}

void TPointerList::Insert(int index, void* item) {
  Assert(index >= 0 && index <= Count(), "List index out of bounds", "qvoCommon");
  items_.insert(items_.begin() + index, item);
  Changed();
}

void TPointerList::Delete(int index) {
  Assert(index >= 0 && index < Count(), "List index out of bounds", "qvoCommon");
  items_.erase(items_.begin() + index);
  Changed();
}

void TPointerList::Clear() {
  items_.clear();
  Changed();
}

int TPointerList::LinearIndexOf(const void* item) const {
  const auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TPointerList::Sort(TListCompare compare) {
  if (compare == ComparePointerValues) {
    // Items of one value are one pointer, so no order among them can show: sorted without
    // keeping it, the comparison inlined. Items that come in order already (addresses read
    // in the order they were written) are left as they stand.
    auto before = [](const void* a, const void* b) {
      return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
    };
    if (!std::is_sorted(items_.begin(), items_.end(), before))
      std::sort(items_.begin(), items_.end(), before);
  } else {
    std::stable_sort(items_.begin(), items_.end(),
                     [compare](const void* a, const void* b) { return compare(a, b) < 0; });
  }
  Changed();
}

void TPointerList::Assign(const TPointerList& other) {
  items_ = other.items_;
  Changed();
}

void TSortedList::SortForSearch(TListCompare compare) {
  if (Count() > 100) {
    sorting_ = true;
    Sort(compare);
    sorting_ = false;
    compare_ = compare;
    sorted_ = true;
  } else {
    sorted_ = false;
  }
}

int TSortedList::IndexOf(const void* value) const {
  return sorted_ ? BinarySearch(Data(), value, compare_) : LinearIndexOf(value);
}

void TSortedList::Changed() {
  if (!sorting_) sorted_ = false;
}

void TCompoundList::Clear() {
  items_.Clear();
  companions_.Clear();
  items_sorted_ = false;
  companions_sorted_ = false;
}

int TCompoundList::IndexOf(const void* item) const {
  return items_sorted_ ? SearchSorted(items_, item) : items_.LinearIndexOf(item);
}

int TCompoundList::SearchSorted(const TPointerList& list, const void* value) {
  return BinarySearch(list.Data(), value, ComparePointerValues);
}
