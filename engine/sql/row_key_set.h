// TRowKeySet numbers distinct row keys (byte strings) in the order they are first met: the
// groups of a GROUP BY and the rows of a SELECT DISTINCT are found through it. Keys live
// back to back in one buffer and the table is open-addressed, so a look-up costs one hash
// and usually one comparison, and adding a key allocates nothing most of the time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TRowKeySet {
 public:
  TRowKeySet();

  // The number of key (0 for the first key ever added, then 1, ...) and whether it was new.
  std::pair<size_t, bool> Insert(std::string_view key);
  // Keys held.
  size_t Count() const { return starts_.size() - 1; }
  // Key number n. REQUIRES: n < Count().
  std::string_view Key(size_t n) const {
    return std::string_view(keys_).substr(starts_[n], starts_[n + 1] - starts_[n]);
  }

 private:
  void Grow();

  std::string keys_;                  // every key, back to back
  std::vector<size_t> starts_;        // key n is keys_[starts_[n], starts_[n + 1])
  std::vector<uint64_t> hashes_;      // hash of key n
  std::vector<uint32_t> slots_;       // key number + 1, or 0 for an empty slot
};
