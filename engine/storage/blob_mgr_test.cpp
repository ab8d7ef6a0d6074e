#include "engine/storage/blob_mgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/random.h"

namespace {

std::string Content(const std::string* found) { return found ? *found : "<none>"; }

TEST(BlobCacheTest, KeepsTheContentsUsedLastWithinItsBytes) {
  TBlobCache cache(100);
  cache.Put(1, 0, std::string(40, 'a').data(), 40);
  cache.Put(2, 0, std::string(40, 'b').data(), 40);
  EXPECT_EQ(Content(cache.Find(1, 0)), std::string(40, 'a'));  // 1 is now used last
  cache.Put(3, 0, std::string(40, 'c').data(), 40);             // 2 goes
  EXPECT_EQ(cache.Find(2, 0), nullptr);
  EXPECT_EQ(cache.Count(), 2u);
  EXPECT_EQ(cache.Bytes(), 80u);
  EXPECT_EQ(Content(cache.Find(1, 0)), std::string(40, 'a'));
  EXPECT_EQ(Content(cache.Find(3, 0)), std::string(40, 'c'));
  // Another field of the same record is another entry; new contents replace old ones.
  cache.Put(3, 1, "x", 1);
  cache.Put(3, 0, "short", 5);
  EXPECT_EQ(Content(cache.Find(3, 0)), "short");
  EXPECT_EQ(Content(cache.Find(3, 1)), "x");
  EXPECT_EQ(cache.Bytes(), 46u);
  // Empty contents are contents too: the blob holds nothing.
  cache.Put(4, 0, nullptr, 0);
  EXPECT_EQ(Content(cache.Find(4, 0)), "");
  cache.Clear();
  EXPECT_EQ(cache.Count(), 0u);
  EXPECT_EQ(cache.Bytes(), 0u);
  EXPECT_EQ(cache.Find(3, 0), nullptr);
}

TEST(BlobCacheTest, ContentsLargerThanTheBoundStayAlone) {
  TBlobCache cache(100);
  cache.Put(1, 0, "a", 1);
  cache.Put(2, 0, "b", 1);
  const std::string large(500, 'L');
  cache.Put(3, 0, large.data(), large.size());
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_EQ(Content(cache.Find(3, 0)), large);
  cache.Put(4, 0, "d", 1);
  EXPECT_EQ(cache.Find(3, 0), nullptr);
  EXPECT_EQ(cache.Bytes(), 1u);
}

// Random puts, finds and clears against a plain list of (key, contents), least recently used
// first, over keys of addresses from 1 to addresses.
void ModelRun(size_t kLimit, uint32_t addresses, uint32_t small) {
  const uint64_t seed = 20261216;
  SCOPED_TRACE("seed " + std::to_string(seed));
  RandomSource random(seed);
  TBlobCache cache(kLimit);
  struct TEntry {
    uint32_t address;
    int field;
    std::string content;
  };
  std::vector<TEntry> model;
  auto find = [&](uint32_t address, int field) {
    return std::find_if(model.begin(), model.end(), [&](const TEntry& e) {
      return e.address == address && e.field == field;
    });
  };
  for (int step = 0; step < 20000; ++step) {
    const uint32_t address = 1 + random.Below(addresses);
    const int field = static_cast<int>(random.Below(2));
    auto it = find(address, field);
    if (random.Below(2) == 0) {
      const std::string* found = cache.Find(address, field);
      ASSERT_EQ(found != nullptr, it != model.end()) << "step " << step;
      if (it == model.end()) continue;
      ASSERT_EQ(*found, it->content) << "step " << step;
      TEntry used = *it;
      model.erase(it);
      model.push_back(used);
    } else {
      if (random.Below(1000) == 0) {
        cache.Clear();
        model.clear();
        continue;
      }
      const size_t size = random.Below(10) == 0 ? random.Below(15 * small) : random.Below(small);
      std::string content(size, static_cast<char>('a' + step % 26));
      cache.Put(address, field, content.data(), content.size());
      if (it != model.end()) model.erase(it);
      size_t bytes = content.size();
      for (const TEntry& e : model) bytes += e.content.size();
      while (bytes > kLimit && !model.empty()) {
        bytes -= model.front().content.size();
        model.erase(model.begin());
      }
      model.push_back({address, field, content});
    }
    size_t bytes = 0;
    for (const TEntry& e : model) bytes += e.content.size();
    ASSERT_EQ(cache.Count(), model.size()) << "step " << step;
    ASSERT_EQ(cache.Bytes(), bytes) << "step " << step;
  }
}

// A few large contents over few keys, and many small ones over many keys (an index that
// grows and wraps around).
TEST(BlobCacheTest, MatchesAModelUnderRandomUse) {
  struct TShape {
    size_t limit;
    uint32_t addresses;
    uint32_t small;  // contents mostly below this size, now and then up to 15 times it
  };
  for (const TShape shape : {TShape{2000, 60, 200}, TShape{3000, 4000, 8}}) {
    SCOPED_TRACE("addresses " + std::to_string(shape.addresses));
    ModelRun(shape.limit, shape.addresses, shape.small);
  }
}

}  // namespace
