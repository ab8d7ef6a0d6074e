// Pointer lists of the engine: a plain list of pointers, a list that sorts itself for fast
// membership tests (TSortedList) and a pair of parallel lists of record addresses with their
// companions (TCompoundList). They hold pointers only and own nothing they point at.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/exception.h"

// Orders two pointers by their address, as unsigned values: -1, 0 or 1.
int ComparePointerValues(const void* a, const void* b);

// Comparison of two list entries: negative, zero or positive.
using TListCompare = int (*)(const void* a, const void* b);

// The class library's list of pointers.
class TPointerList {
 public:
  TPointerList() = default;
  virtual ~TPointerList() = default;
  TPointerList(const TPointerList&) = default;
  TPointerList& operator=(const TPointerList&) = default;

  int Count() const { return static_cast<int>(items_.size()); }
  // REQUIRES: 0 <= index < Count() (EAssertionFailed otherwise).
  void* Items(int index) const {
    Assert(index >= 0 && index < Count(), "List index out of bounds", "qvoCommon");
    return items_[static_cast<size_t>(index)];
  }
  void Put(int index, void* item);
  // Appends item and returns its position.
  int Add(void* item) {
    items_.push_back(item);
    Changed();
    return Count() - 1;
  }
  void Insert(int index, void* item);
  void Delete(int index);
  void Clear();
  // Position of the first entry equal to item (linear), -1 when absent.
  int LinearIndexOf(const void* item) const;
  // Sorts by compare (ascending when compare orders a before b with a negative result).
  void Sort(TListCompare compare);
  void Assign(const TPointerList& other);

  const std::vector<void*>& Data() const { return items_; }

 protected:
  // Called after every change of the entries.
  virtual void Changed() {}

 private:
  std::vector<void*> items_;
};

// A pointer list that, when large enough, sorts itself so IndexOf can search binarily.
class TSortedList : public TPointerList {
 public:
  // Sorts with compare and sets Sorted when the list holds more than 100 entries; otherwise
  // clears Sorted and leaves the order alone.
  void SortForSearch(TListCompare compare);
  // Position of value: binary search (by the compare given to SortForSearch) when Sorted,
  // linear otherwise; -1 when absent.
  int IndexOf(const void* value) const;
  bool Sorted() const { return sorted_; }

 protected:
  // Any change after sorting clears Sorted, so IndexOf stays right.
  void Changed() override;

 private:
  bool sorted_ = false;              // entries are in compare_ order
  bool sorting_ = false;             // inside SortForSearch
  TListCompare compare_ = nullptr;   // the order the entries were sorted by
};

// Two lists of equal length: Items (record addresses) and, at the same positions, their
// Companions. The owner keeps ItemsSorted and CompanionsSorted; when ItemsSorted is set,
// Items is in ascending address order and IndexOf searches binarily.
class TCompoundList {
 public:
  TCompoundList() = default;
  TCompoundList(const TCompoundList&) = delete;
  TCompoundList& operator=(const TCompoundList&) = delete;

  // Appends item to Items and companion to Companions.
  void Add(void* item, void* companion) {
    items_.Add(item);
    companions_.Add(companion);
  }
  // Empties both lists and clears both flags.
  void Clear();
  // The common length; throws Exception "Compound list - list counts do no match" when the
  // two lists differ in length.
  int Count() const {
    if (items_.Count() != companions_.Count())
      throw Exception("Compound list - list counts do no match");
    return items_.Count();
  }
  void* GetItem(int index) const { return items_.Items(index); }
  // Position of item in Items, -1 when absent.
  int IndexOf(const void* item) const;
  // Binary search of a list in ascending address order; -1 when value is absent.
  static int SearchSorted(const TPointerList& list, const void* value);

  TPointerList& Items() { return items_; }
  TPointerList& Companions() { return companions_; }
  bool ItemsSorted() const { return items_sorted_; }
  void SetItemsSorted(bool sorted) { items_sorted_ = sorted; }
  bool CompanionsSorted() const { return companions_sorted_; }
  void SetCompanionsSorted(bool sorted) { companions_sorted_ = sorted; }

 private:
  TPointerList items_;            // record addresses
  TPointerList companions_;       // companion i belongs with item i
  bool items_sorted_ = false;     // items_ ascending by address
  bool companions_sorted_ = false;
};
