/*
 * Exercises TQvoBaseHash on its own first, then THashCollection, which finds its items through
 * such a hash. The hash tests store small numbers as data pointers and check slots, chain order
 * and key padding. In the collection tests a page gets its key by SetKey and enters the hash by a
 * separate AddToHash, and FindItem must then agree. The last test drives a collection and a plain
 * list of pairs through the same random operations and compares them after each step.
 */
#include "engine/storage/base_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/random.h"

namespace {

// A number dressed up as a data pointer. The tests compare it and never dereference it, so it need
// not point at memory.
void* P(uintptr_t value) { return reinterpret_cast<void*>(value); }

// Runs fn and returns the text of the EAssertionFailed it throws, or "(none)" when it returns
// normally. An exception of another type passes through and fails the test.
std::string AssertionText(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const EAssertionFailed& e) {
    return e.Text();
  }
  return "(none)";
}

TEST(TQvoBaseHash, MoreEntriesThanBucketsIsRefused) {
  EXPECT_EQ("Hash key max is greater than hash size",
            AssertionText([] { TQvoBaseHash hash(10, 11, 4); }));
}

TEST(TQvoBaseHash, AcceptsExactlyItsCapacityAndReusesAFreedSlot) {
  TQvoBaseHash hash(10, 10, 4);
  for (uint32_t i = 0; i < 10; ++i) {
    hash.Add(&i, 4, P(i + 1));
    EXPECT_EQ(static_cast<int>(i), hash.FindLink(&i, 4)->Slot);  // slots 0, 1, 2 ... in turn
  }
  EXPECT_TRUE(hash.IsFull());
  const uint32_t extra = 99;
  EXPECT_EQ("BaseHash is full", AssertionText([&] { hash.Add(&extra, 4, P(1)); }));

  const uint32_t gone = 6;
  hash.Delete(&gone, 4);
  EXPECT_EQ(nullptr, hash.FindLink(&gone, 4));
  EXPECT_FALSE(hash.IsFull());
  // With 6 the only free slot, the new key must land there, and the count returns to 10.
  hash.Add(&extra, 4, P(100));
  EXPECT_EQ(6, hash.FindLink(&extra, 4)->Slot);
  EXPECT_EQ(10, hash.Count());
}

TEST(TQvoBaseHash, ShorterKeyMatchesOnlyWhenTheStoredKeyEndsThere) {
  TQvoBaseHash hash(16, 16, 6);
  hash.Add("ab", 2, P(1));     // stored as a b 0 0 0 0
  hash.Add("abcdef", 6, P(2));
  EXPECT_EQ(P(1), hash.FindLink("ab", 2)->Data);
  EXPECT_EQ(P(2), hash.FindLink("abcdef", 6)->Data);
  // Neither stored key may match: "ab" has a zero where "abc" has its c, and "abcdef" goes on with
  // a d where the searched key ends.
  EXPECT_EQ(nullptr, hash.FindLink("abc", 3));
  EXPECT_EQ(nullptr, hash.FindLink("abcdefg", 7));
}

TEST(TQvoBaseHash, ShorterKeyIsFoundInASlotThatHeldALongerKey) {
  // One entry only, so the second Add has to reuse the slot. Were its key not zero-padded, the old
  // c would still follow "ab" and the search would miss.
  TQvoBaseHash hash(4, 1, 8);
  hash.Add("abcdefgh", 8, P(1));
  hash.Delete("abcdefgh", 8);
  hash.Add("ab", 2, P(2));  // same slot
  ASSERT_NE(nullptr, hash.FindLink("ab", 2));
  EXPECT_EQ(P(2), hash.FindLink("ab", 2)->Data);
}

TEST(TQvoBaseHash, KeyLongerThanTheKeyLengthIsRefused) {
  TQvoBaseHash hash(4, 4, 2);
  EXPECT_EQ("Hash key is longer than the key length",
            AssertionText([&] { hash.Add("abc", 3, nullptr); }));
  // The refusal must come before an entry is taken.
  EXPECT_EQ(0, hash.Count());
}

TEST(TQvoBaseHash, FindAllListsEqualKeysNewestFirst) {
  TQvoBaseHash many(3, 3, 4);
  many.Add("k", 1, P(1));
  many.Add("x", 1, P(9));
  many.Add("k", 1, P(2));
  TPointerList found;
  many.FindAll("k", 1, found);
  ASSERT_EQ(2, found.Count());
  EXPECT_EQ(P(2), found.Items(0));
  EXPECT_EQ(P(1), found.Items(1));
  many.Delete("k", 1);  // the first in chain order: the newest
  EXPECT_EQ(P(1), many.FindLink("k", 1)->Data);
}

TEST(TQvoBaseHash, DeleteEntryRemovesOnlyThatKeyAndData) {
  TQvoBaseHash hash(8, 8, 4);
  hash.Add("k", 1, P(1));
  hash.Add("k", 1, P(2));
  // Known key but unknown data: both entries stay. The next call removes the older entry, which
  // lies behind the newer one in the chain, so the unlinking works past the chain's head too.
  EXPECT_FALSE(hash.DeleteEntry("k", 1, P(3)));
  EXPECT_TRUE(hash.DeleteEntry("k", 1, P(1)));
  EXPECT_EQ(P(2), hash.FindLink("k", 1)->Data);
  EXPECT_EQ(1, hash.Count());
}

TEST(TQvoBaseHash, HashKeyRotatesAndXors) {
  TQvoBaseHash hash(7, 7, 4);
  const uint8_t key[] = {1, 2, 3};
  // By hand: 1 shifted is 4, xor 2 gives 6, shifted is 24, xor 3 gives 27.
  EXPECT_EQ(((((1u << 2) ^ 2u) << 2) ^ 3u), hash.HashKey(key, 3));
  // The 16 zero bytes after 0xC0 only rotate, 32 bits in all. A plain shift would lose the bits
  // and end at 0.
  const uint8_t high[17] = {0xC0};
  EXPECT_EQ(0xC0u, hash.HashKey(high, 17)) << "16 rotations by 2 bits come full circle";
}

TEST(TQvoBaseHash, ClearEmptiesAndRestartsAtSlotZero) {
  TQvoBaseHash hash(4, 4, 4);
  hash.Add("a", 1, P(1));
  hash.Add("b", 1, P(2));
  hash.Clear();
  EXPECT_EQ(0, hash.Count());
  EXPECT_EQ(nullptr, hash.FindLink("a", 1));
  // The keys a and b held slots 0 and 1, so slot 0 for c shows that Clear also resets the
  // free-slot stack.
  hash.Add("c", 1, P(3));
  EXPECT_EQ(0, hash.FindLink("c", 1)->Slot);
}

class TPage : public THashCollectionItem {
 public:
  int payload = 0;
};

// Builds the 8 key bytes in the layout of SetKey, least significant byte first: 8192 (0x2000)
// becomes 00 20 00 00. out needs room for 8 bytes and is returned so that the call can be nested
// in a lookup.
uint8_t* KeyOf(uint32_t first, uint32_t second, uint8_t* out) {
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<uint8_t>(first >> (8 * i));
    out[4 + i] = static_cast<uint8_t>(second >> (8 * i));
  }
  return out;
}

TEST(THashCollection, FindsItemsByTheirKey) {
  THashCollection pages;
  TPage* a = pages.Add<TPage>();
  TPage* b = pages.Add<TPage>();
  EXPECT_EQ(0, a->ID());
  EXPECT_EQ(1, b->ID());
  a->SetKey(0, 4096);
  b->SetKey(0, 8192);
  EXPECT_TRUE(a->Hashed());
  EXPECT_EQ(4096u, a->KeySecond());
  pages.AddToHash(a->GetKey(), a->ID());
  pages.AddToHash(b->GetKey(), b->ID());
  uint8_t key[8];
  EXPECT_EQ(b, pages.FindItem(KeyOf(0, 8192, key)));
  // Same second value, other first value: both halves of the key must count.
  EXPECT_EQ(nullptr, pages.FindItem(KeyOf(1, 8192, key)));
  pages.RemoveFromHash(b);
  EXPECT_FALSE(b->Hashed());
  EXPECT_EQ(nullptr, pages.FindItem(KeyOf(0, 8192, key)));
}

TEST(THashCollection, AddingAPairTwiceKeepsOneEntry) {
  THashCollection pages;
  TPage* a = pages.Add<TPage>();
  a->SetKey(0, 4096);
  pages.AddToHash(a->GetKey(), a->ID());
  // Were this to store a second entry, the single RemoveFromHash below would leave one behind and
  // the page would still be found.
  pages.AddToHash(a->GetKey(), a->ID());
  EXPECT_EQ(1, pages.Hash().Count());
  pages.RemoveFromHash(a);
  uint8_t key[8];
  EXPECT_EQ(nullptr, pages.FindItem(KeyOf(0, 4096, key))) << "no doubled entry left behind";
}

TEST(THashCollection, RemoveFromHashLeavesAnotherItemWithTheSameKey) {
  THashCollection pages;
  TPage* a = pages.Add<TPage>();
  TPage* b = pages.Add<TPage>();
  a->SetKey(0, 4096);
  b->SetKey(0, 4096);
  pages.AddToHash(a->GetKey(), a->ID());
  pages.AddToHash(b->GetKey(), b->ID());
  pages.RemoveFromHash(a);  // b is the newer entry of that key; a's own entry must go
  uint8_t key[8];
  EXPECT_EQ(b, pages.FindItem(KeyOf(0, 4096, key)));
  EXPECT_EQ(1, pages.Hash().Count());
}

TEST(THashCollection, RehashKeepsExactlyThePairsInTheHash) {
  THashCollection pages;
  TPage* hashed = pages.Add<TPage>();
  TPage* keyed_only = pages.Add<TPage>();
  hashed->SetKey(0, 4096);
  keyed_only->SetKey(0, 8192);  // Hashed set, but never added
  pages.AddToHash(hashed->GetKey(), hashed->ID());
  TPage* removed = pages.Add<TPage>();
  removed->SetKey(0, 12288);
  pages.AddToHash(removed->GetKey(), removed->ID());
  pages.RemoveFromHash(removed);
  removed->SetHashed(true);  // a stale flag must not bring it back

  // All three pages are flagged Hashed and carry a key here, but only one pair is in the hash. The
  // rebuild must therefore copy the old hash's pairs and not go by the items' flags.
  pages.Rehash();
  uint8_t key[8];
  EXPECT_EQ(1, pages.Hash().Count());
  EXPECT_EQ(hashed, pages.FindItem(KeyOf(0, 4096, key)));
  EXPECT_EQ(nullptr, pages.FindItem(KeyOf(0, 8192, key)));
  EXPECT_EQ(nullptr, pages.FindItem(KeyOf(0, 12288, key)));
}

TEST(THashCollection, DeletingAHashedItemTakesItsEntryOut) {
  THashCollection pages;
  TPage* a = pages.Add<TPage>();
  TPage* b = pages.Add<TPage>();
  a->SetKey(0, 4096);
  pages.AddToHash(a->GetKey(), a->ID());
  // Deleting position 0 moves b from index 1 to 0 while its ID stays 1, so an index must be read
  // afresh after a deletion.
  pages.Delete(a->Index());
  EXPECT_EQ(0, pages.Hash().Count());
  EXPECT_EQ(0, b->Index());
  EXPECT_EQ(nullptr, pages.FindItemID(0));
  EXPECT_EQ(b, pages.FindItemID(1));
}

TEST(THashCollection, RehashSizesByItemCount) {
  THashCollection pages;
  // Adding items without hashing them does not resize the hash. Only Rehash looks at the item
  // count: 600 is at least 500, so it takes 2 x 600 = 1200.
  for (int i = 0; i < 600; ++i) pages.Add<TPage>();
  EXPECT_EQ(1000, pages.Hash().Capacity());
  pages.Rehash();
  EXPECT_EQ(1200, pages.Hash().Capacity());
  EXPECT_EQ(1200, pages.Hash().BucketCount());
  pages.Clear();
  EXPECT_EQ(0, pages.Count());
  EXPECT_EQ(1000, pages.Hash().Capacity());
}

TEST(THashCollection, GrowsWhenFull) {
  THashCollection pages;
  // The last page joins the collection before its AddToHash meets 1000 entries in use, so the
  // rebuild counts 1001 items and makes 2002 entries.
  for (uint32_t i = 0; i < 1001; ++i) {
    TPage* page = pages.Add<TPage>();
    page->SetKey(0, i * 4096);
    pages.AddToHash(page->GetKey(), page->ID());
  }
  EXPECT_EQ(2002, pages.Hash().Capacity());
  EXPECT_EQ(1001, pages.Hash().Count());
  uint8_t key[8];
  for (uint32_t i = 0; i < 1001; ++i)
    ASSERT_EQ(static_cast<int>(i), pages.FindItem(KeyOf(0, i * 4096, key))->ID());
}

// The keys of a page cache (an owner of 0 and addresses a page apart) spread over the
// buckets: a large file's pages do not share a few thousand chains.
TEST(THashCollection, PageKeysSpreadOverTheBuckets) {
  THashCollection pages;
  constexpr uint32_t kPages = 20000;
  for (uint32_t i = 0; i < kPages; ++i) {
    TPage* page = pages.Add<TPage>();
    page->SetKey(0, i * 4096);
    pages.AddToHash(page->GetKey(), page->ID());
  }
  // Growth on demand follows the item count at the moment the hash is full, so an explicit rebuild
  // is needed to get exactly two buckets per page.
  pages.Rehash();
  const TQvoBaseHash& hash = pages.Hash();
  ASSERT_EQ(2 * static_cast<int>(kPages), hash.BucketCount());
  std::vector<bool> used(static_cast<size_t>(hash.BucketCount()));
  uint8_t key[8];
  for (uint32_t i = 0; i < kPages; ++i)
    used[hash.HashKey(KeyOf(0, i * 4096, key), 8) % used.size()] = true;
  // Keys thrown at random would fill about 15,700 of the 40,000 buckets.
  EXPECT_GT(std::count(used.begin(), used.end(), true), 12000);
  for (uint32_t i = 0; i < kPages; i += 997)
    ASSERT_EQ(static_cast<int>(i), pages.FindItem(KeyOf(0, i * 4096, key))->ID());
}

// Random adds, re-keys, removals, deletes and rehashes against a list of (key, id) pairs.
TEST(THashCollection, MatchesAModelUnderRandomOperations) {
  const uint64_t seed = 0x5eed2026;
  RandomSource random(seed);
  THashCollection pages;
  std::vector<std::pair<uint64_t, int>> model;  // (key, id) pairs, oldest first
  std::vector<TPage*> alive;
  // Both key halves in one number, the first in the high 32 bits, so that the model compares keys
  // as single values.
  auto key_value = [](const THashCollectionItem* item) {
    return (static_cast<uint64_t>(item->KeyFirst()) << 32) | item->KeySecond();
  };
  auto remove_pair = [&](uint64_t key, int id) {
    auto it = std::find(model.begin(), model.end(), std::make_pair(key, id));
    if (it != model.end()) model.erase(it);
  };
  // Gives the page a new key and records the pair at the end of the model, as its newest. The
  // page's earlier pair must be gone already. With only 2 x 60 = 120 possible keys, many pages
  // share one.
  auto hash_item = [&](TPage* page) {
    page->SetKey(random.Below(2), random.Below(60) * 4096);
    pages.AddToHash(page->GetKey(), page->ID());
    model.emplace_back(key_value(page), page->ID());
  };

  for (int step = 0; step < 20000; ++step) {
    // Out of 1000: 300 adds, 150 re-keys, 100 removals, 150 deletes, 50 repeated adds, 20 rebuilds
    // and 2 clears; from 772 on only the checks run. With no page alive the step is an add, since
    // the other branches need one to pick.
    const uint32_t op = random.Below(1000);
    if (op < 300 || alive.empty()) {
      TPage* page = pages.Add<TPage>();
      alive.push_back(page);
      if (random.Below(4) != 0) hash_item(page);
    } else if (op < 450) {
      TPage* page = alive[random.Below(static_cast<uint32_t>(alive.size()))];
      // The old pair has to go before SetKey, because RemoveFromHash looks it up by the item's
      // current key.
      if (page->Hashed()) {
        remove_pair(key_value(page), page->ID());
        pages.RemoveFromHash(page);
      }
      hash_item(page);
    } else if (op < 550) {
      TPage* page = alive[random.Below(static_cast<uint32_t>(alive.size()))];
      if (page->Hashed()) remove_pair(key_value(page), page->ID());
      // Also called for a page that is not Hashed, which must leave the hash as it was.
      pages.RemoveFromHash(page);
    } else if (op < 700) {
      const size_t at = random.Below(static_cast<uint32_t>(alive.size()));
      TPage* page = alive[at];
      // The key is read before Delete frees the page.
      if (page->Hashed()) remove_pair(key_value(page), page->ID());
      pages.Delete(page->Index());
      alive.erase(alive.begin() + static_cast<long>(at));
    } else if (op < 750) {
      TPage* page = alive[random.Below(static_cast<uint32_t>(alive.size()))];
      if (page->Hashed()) pages.AddToHash(page->GetKey(), page->ID());  // no second entry
    } else if (op < 770) {
      // The model stays untouched: a rebuild must keep each pair and the order of pairs with equal
      // keys.
      pages.Rehash();
    } else if (op < 772) {
      pages.Clear();
      alive.clear();
      model.clear();
    }

    // Comparing counts reveals doubled or leftover entries that the few lookups below could miss.
    ASSERT_EQ(static_cast<int>(model.size()), pages.Hash().Count()) << "seed " << seed << " step " << step;
    ASSERT_EQ(static_cast<int>(alive.size()), pages.Count()) << "seed " << seed;
    // Look up a few keys: the newest pair of the key names the item.
    for (int probe = 0; probe < 3; ++probe) {
      uint8_t key[8];
      const uint32_t first = random.Below(2);
      const uint32_t second = random.Below(60) * 4096;
      const uint64_t value = (static_cast<uint64_t>(first) << 32) | second;
      // The search runs on past a match, so the last and thus newest pair wins; -1 stands for no
      // item.
      int expected = -1;
      for (const auto& pair : model)
        if (pair.first == value) expected = pair.second;
      THashCollectionItem* found = pages.FindItem(KeyOf(first, second, key));
      ASSERT_EQ(expected, found ? found->ID() : -1) << "seed " << seed << " step " << step;
    }
  }
}

}  // namespace
