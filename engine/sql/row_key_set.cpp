// Row key set: the distinct-key table behind grouping and DISTINCT in result sets. Linear
// probing over a power-of-two slot array kept at most half full; the full hash of every key
// is kept so that growing never re-reads keys and a probe compares bytes only on a hash match.
#include "engine/sql/row_key_set.h"

#include <functional>

#include "platform/core/exception.h"

namespace {

constexpr size_t kFirstSlots = 64;

}  // namespace

TRowKeySet::TRowKeySet() : starts_{0}, slots_(kFirstSlots, 0) {}

std::pair<size_t, bool> TRowKeySet::Insert(std::string_view key) {
  const uint64_t hash = std::hash<std::string_view>()(key);
  const size_t mask = slots_.size() - 1;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const uint32_t entry = slots_[slot];
    if (entry == 0) {
      const size_t number = Count();
      Assert(number < UINT32_MAX - 1, "Too many distinct rows", "TRowKeySet");
      keys_.append(key);
      starts_.push_back(keys_.size());
      hashes_.push_back(hash);
      slots_[slot] = static_cast<uint32_t>(number + 1);
      if (Count() * 2 > slots_.size()) Grow();
      return {number, true};
    }
    if (hashes_[entry - 1] == hash && Key(entry - 1) == key) return {entry - 1, false};
  }
}

void TRowKeySet::Grow() {
  std::vector<uint32_t> slots(slots_.size() * 2, 0);
  const size_t mask = slots.size() - 1;
  for (size_t n = 0; n < Count(); ++n) {
    size_t slot = hashes_[n] & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = static_cast<uint32_t>(n + 1);
  }
  slots_.swap(slots);
}
