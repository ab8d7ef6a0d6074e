/*
 * Exercises pointer ordering, the self-sorting list, plain sorting and the paired list with
 * made-up addresses. The main concern is that binary search is used just when the entries are in
 * order and gives the same answers as a linear search. Random inputs come from fixed seeds, so a
 * failing run can be repeated.
 */
#include "engine/storage/engine_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/random.h"

namespace {

// The result is never dereferenced; the lists only store and compare it, so any number will do.
void* P(uintptr_t value) { return reinterpret_cast<void*>(value); }

TEST(ComparePointerValues, OrdersFarApartAddressesWithoutOverflow) {
  // With 64-bit pointers this is 0xFFFFFFFFFFFFFFF0, or -16 when read as signed. A signed
  // difference to 0x10 would be -32 and put the higher address first.
  const uintptr_t high = ~static_cast<uintptr_t>(0) - 15;
  EXPECT_LT(ComparePointerValues(P(0x10), P(high)), 0);
  EXPECT_GT(ComparePointerValues(P(high), P(0x10)), 0);
  EXPECT_LT(ComparePointerValues(P(0x10), P(0x80000010)), 0);  // signed 32-bit difference flips
  EXPECT_EQ(0, ComparePointerValues(P(42), P(42)));
}

TEST(TSortedList, SortsOnlyAboveOneHundredItems) {
  for (int size : {100, 101}) {
    TSortedList list;
    for (int i = size; i >= 1; --i) list.Add(P(static_cast<uintptr_t>(i) * 8));
    list.SortForSearch(ComparePointerValues);
    EXPECT_EQ(size > 100, list.Sorted()) << size;
    // A list of 100 keeps its descending order; a list of 101 is ascending.
    EXPECT_EQ(size > 100 ? P(8) : P(static_cast<uintptr_t>(size) * 8), list.Items(0)) << size;
    for (int i = 1; i <= size; ++i) {
      const int at = list.IndexOf(P(static_cast<uintptr_t>(i) * 8));
      ASSERT_GE(at, 0) << i;
      EXPECT_EQ(P(static_cast<uintptr_t>(i) * 8), list.Items(at));
    }
    // 3 is no multiple of 8, so it is absent whichever search runs.
    EXPECT_EQ(-1, list.IndexOf(P(3)));
  }
}

TEST(TSortedList, ChangeAfterSortingFallsBackToLinearSearch) {
  TSortedList list;
  for (uintptr_t i = 1; i <= 200; ++i) list.Add(P(i * 4));
  list.SortForSearch(ComparePointerValues);
  ASSERT_TRUE(list.Sorted());
  list.Add(P(2));  // out of order
  EXPECT_FALSE(list.Sorted());
  // The new entry sits at position 200, behind 800. A binary search for 2 would move left to
  // position 0, meet 4 and report -1.
  EXPECT_EQ(200, list.IndexOf(P(2)));
}

TEST(TSortedList, BinarySearchAgreesWithLinearOnRandomAddresses) {
  const uint64_t seed = 20261214;
  RandomSource random(seed);
  TSortedList list;
  for (int i = 0; i < 500; ++i)
    list.Add(P((static_cast<uintptr_t>(random.Next32()) << 16) | random.Next32()));
  // The copy is taken before sorting and keeps the original order. Values rather than positions
  // are compared below, since a repeated address may be found at any of its positions.
  TPointerList copy;
  copy.Assign(list);
  list.SortForSearch(ComparePointerValues);
  ASSERT_TRUE(list.Sorted());
  for (int i = 0; i < copy.Count(); ++i)
    ASSERT_EQ(copy.Items(i), list.Items(list.IndexOf(copy.Items(i)))) << "seed " << seed;
}

// Sorted by pointer value, a list holds its items ascending, every one as often as before,
// however they came (repeated values, far apart addresses, any order).
TEST(TPointerList, SortByPointerValueKeepsEveryItemAscending) {
  const uint64_t seed = 20261215;
  RandomSource random(seed);
  const uintptr_t high = ~static_cast<uintptr_t>(0) - 7;
  // The lists cover no entry, one entry, all entries equal and addresses at both ends of the
  // range. {1, 2, 3, 4} is already ascending, so Sort leaves it as it stands.
  std::vector<std::vector<uintptr_t>> lists = {
      {}, {5}, {3, 1, 2}, {7, 7, 7}, {high, 8, (uintptr_t{1} << 40) + 8, high, 0x80000010, 16},
      {1, 2, 3, 4}};
  std::vector<uintptr_t> repeated, descending;
  for (int i = 0; i < 1000; ++i) {
    repeated.push_back(random.Below(50) * 8);
    descending.push_back(static_cast<uintptr_t>(2000 - i) * 16);
  }
  lists.push_back(repeated);
  lists.push_back(descending);
  for (const std::vector<uintptr_t>& values : lists) {
    TPointerList list;
    for (uintptr_t value : values) list.Add(P(value));
    list.Sort(ComparePointerValues);
    std::vector<uintptr_t> expected = values;
    std::sort(expected.begin(), expected.end());
    std::vector<uintptr_t> sorted;
    for (int i = 0; i < list.Count(); ++i)
      sorted.push_back(reinterpret_cast<uintptr_t>(list.Items(i)));
    EXPECT_EQ(expected, sorted) << values.size() << " items, seed " << seed;
  }
}

TEST(TCompoundList, KeepsItemsWithTheirCompanions) {
  TCompoundList list;
  list.Add(P(300), P(3));
  list.Add(P(100), P(1));
  list.Add(P(200), P(2));
  EXPECT_EQ(3, list.Count());
  EXPECT_EQ(1, list.IndexOf(P(100)));
  EXPECT_EQ(-1, list.IndexOf(P(150)));

  list.Clear();
  for (uintptr_t a : {100, 200, 300, 400}) list.Add(P(a), P(a / 100));
  // Setting the flag sorts nothing; it holds here because the addresses were added in ascending
  // order. The search for 250 then tries 300, then 200, and ends with -1.
  list.SetItemsSorted(true);
  EXPECT_EQ(2, list.IndexOf(P(300)));
  EXPECT_EQ(P(3), list.Companions().Items(list.IndexOf(P(300))));
  EXPECT_EQ(-1, list.IndexOf(P(250)));
  EXPECT_EQ(P(400), list.GetItem(3));

  list.Clear();
  // A flag left set would make IndexOf search binarily in whatever order the next items are added.
  EXPECT_FALSE(list.ItemsSorted());
  EXPECT_EQ(0, list.Count());
}

TEST(TCompoundList, UnequalListsRaiseOnCount) {
  TCompoundList list;
  list.Add(P(1), P(2));
  // Items() gives direct access to one list, so this leaves two items against one companion.
  list.Items().Add(P(3));
  try {
    list.Count();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ("Compound list - list counts do no match", e.Message());
  }
}

TEST(TCompoundList, SearchSortedFindsEveryEntry) {
  TPointerList list;
  for (uintptr_t i = 0; i < 37; ++i) list.Add(P(10 + 3 * i));
  for (uintptr_t i = 0; i < 37; ++i)
    EXPECT_EQ(static_cast<int>(i), TCompoundList::SearchSorted(list, P(10 + 3 * i)));
  EXPECT_EQ(-1, TCompoundList::SearchSorted(list, P(11)));
  // An empty list leaves no range to halve, so the search returns -1 without comparing anything.
  EXPECT_EQ(-1, TCompoundList::SearchSorted(TPointerList(), P(11)));
}

}  // namespace
