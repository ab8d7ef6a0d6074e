#include "engine/sql/row_key_set.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/core/random.h"

namespace {

// Against a map, over many growths: numbers are handed out in first-seen order, a key met
// again gets its number back, and keys that differ only in embedded zero bytes or length stay
// apart.
TEST(RowKeySet, NumbersKeysInFirstSeenOrderLikeAMap) {
  const uint64_t seed = 20261214;
  RandomSource random(seed);
  TRowKeySet set;
  std::map<std::string, size_t> model;
  for (int round = 0; round < 20000; ++round) {
    std::string key(random.Below(6), '\0');
    for (char& c : key) c = static_cast<char>(random.Below(3));  // many zeros, many repeats
    if (random.Below(4) == 0) key += std::to_string(random.Below(5000));
    const auto [number, added] = set.Insert(key);
    const auto [it, model_added] = model.emplace(key, model.size());
    ASSERT_EQ(added, model_added) << "seed " << seed << " round " << round;
    ASSERT_EQ(number, it->second) << "seed " << seed << " round " << round;
  }
  ASSERT_EQ(set.Count(), model.size());
  for (const auto& [key, number] : model) EXPECT_EQ(set.Key(number), key);
}

TEST(RowKeySet, EmptyKeyIsAKeyLikeAnyOther) {
  TRowKeySet set;
  EXPECT_EQ(set.Insert(""), std::make_pair(size_t{0}, true));
  EXPECT_EQ(set.Insert(std::string(1, '\0')), std::make_pair(size_t{1}, true));
  EXPECT_EQ(set.Insert(""), std::make_pair(size_t{0}, false));
  EXPECT_EQ(set.Count(), 2u);
}

}  // namespace
