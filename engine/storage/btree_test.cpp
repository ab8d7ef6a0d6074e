// Tests of the B-tree: a model-based test against std::multimap over several key sizes on a
// memory interface and on a database file (closed and reopened), structural checks of every
// node (counts, first keys, leaf links, no lost blocks), the seek types with duplicates under
// a partial key, splits at the documented point, counting, range walks and key hashing.
#include "engine/storage/btree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "engine/storage/base_hash.h"
#include "engine/storage/btree_test_support.h"
#include "engine/storage/engine_errors.h"
#include "engine/storage/engine_lists.h"
#include "engine/storage/key_compare.h"
#include "engine/storage/key_test_support.h"
#include "engine/storage/read_ahead_buffer.h"
#include "engine/storage/record_layout.h"
#include "engine/storage/storage_test_util.h"
#include "platform/core/random.h"

namespace {

// How the index of an IndexTable compares its fields.
struct KeyRules {
  bool number_descending = false;
  bool name_case_insensitive = false;
};

// A table of (Number Integer, Name String(text_size)) with a non-unique index over both
// fields (the hidden record-number field last): K = 10 + 1 + 4 + 2 + text_size + 1 + 4.
class IndexTable {
 public:
  explicit IndexTable(int text_size, bool name_in_key = true, KeyRules rules = {}) {
    TInternalFieldItem* number = layout_.Add();
    number->FieldName = "Number";
    number->SetDataType(ftInteger);
    TInternalFieldItem* name = layout_.Add();
    name->FieldName = "Name";
    name->SetDataType(ftString);
    name->FieldSize = text_size + 1;
    layout_.SetDefaultOffsets();
    AddKeyFieldFor(keys_, *number, "ByNumberName")->Descending = rules.number_descending;
    if (name_in_key)
      AddKeyFieldFor(keys_, *name, "ByNumberName")->CaseInsensitive = rules.name_case_insensitive;
    AddHiddenKeyField(keys_, "ByNumberName", false);
    keys_.SetNullBitmapSize(KeyNullBitmapSize(keys_.Count()));
    record_.assign(static_cast<size_t>(layout_.RecordSize()), 0);
  }

  const TKeyFields& Keys() const { return keys_; }
  int KeySize() const { return MaximumKeySize(keys_, keys_.NullBitmapSize()); }

  // The record image of (number, name) with logical record number recno; a field not
  // present is NULL.
  const uint8_t* Record(int number, const std::string& name, uint32_t recno,
                        bool number_present = true, bool name_present = true) {
    std::fill(record_.begin(), record_.end(), 0);
    record_[0] = 1;
    PutKeyDWord(&record_[6], recno);
    const TInternalFieldItem& n = *layout_.GetItem(0);
    const TInternalFieldItem& s = *layout_.GetItem(1);
    record_[static_cast<size_t>(n.NullFlagOffset)] = number_present ? 1 : 0;
    PutKeyDWord(&record_[static_cast<size_t>(n.DataOffset)], static_cast<uint32_t>(number));
    record_[static_cast<size_t>(s.NullFlagOffset)] = name_present ? 1 : 0;
    PutKeyWord(&record_[static_cast<size_t>(s.SizeMarkerOffset)],
               static_cast<uint16_t>(name.size()));
    std::memcpy(&record_[static_cast<size_t>(s.DataOffset)], name.data(), name.size());
    return record_.data();
  }

 private:
  TInternalFields layout_;
  TKeyFields keys_;
  std::vector<uint8_t> record_;
};

// One index: its tree over a block store, with the root and depth the index item would keep.
struct Index {
  Index(IndexTable& table, TBaseIOInterface& io) : table(table) {
    tree.SetKeyFields(table.Keys());
    tree.SetMaxKeySize(table.KeySize());
    tree.SetNodeSize(4096);
    tree.SetCollation(CompareAsciiKeyText);
    tree.SetIOInterface(&io);
    tree.SetRootRefs(&root, &depth);
  }
  void Create() {
    tree.CreateRoot();
    tree.Open();
  }
  void Open(uint32_t stored_root, uint32_t stored_depth) {
    root = stored_root;
    depth = stored_depth;
    tree.Open();
  }
  // Adds (number, name) of record recno at address; false on a key violation.
  bool Add(int number, const std::string& name, uint32_t recno, uint32_t address) {
    tree.SetSearchKeyFromRecord(table.Record(number, name, recno), {});
    if (tree.SeekKey(stExact) == 0) return false;
    tree.SetRecAddr(address);
    tree.InsertKey();
    return true;
  }
  // Deletes the entry of that record; false when it is not found. position (when given)
  // gets the entry's record number, read between the seek and the delete.
  bool Remove(int number, const std::string& name, uint32_t recno, uint32_t address,
              uint32_t* position = nullptr) {
    tree.SetSearchKeyFromRecord(table.Record(number, name, recno), {});
    if (tree.SeekKey(stExact) != 0 || tree.GetCurrentRecAddr() != address) return false;
    if (position) *position = tree.GetRecNo();
    tree.DeleteKey();
    return true;
  }

  IndexTable& table;
  TBTree tree;
  uint32_t root = 0;
  uint32_t depth = 0;
};

// The model: entries in key order; equal (number, name) pairs in record-number order, which
// is insertion order because record numbers only grow.
using Model = std::multimap<std::pair<int, std::string>, std::pair<uint32_t, uint32_t>>;

std::vector<uint32_t> ModelAddresses(const Model& model) {
  std::vector<uint32_t> out;
  for (const auto& [key, value] : model) out.push_back(value.second);
  return out;
}

std::vector<uint32_t> ForwardWalk(TBTree& tree) {
  std::vector<uint32_t> out;
  tree.SetSearchKeyFromVariants(Variant::Null(), {kModeLow});
  if (tree.SeekKey(stFirstAtOrAbove) != 0) return out;
  do {
    EXPECT_EQ(tree.GetRecNo(), out.size() + 1);
    out.push_back(tree.GetCurrentRecAddr());
  } while (tree.Next());
  return out;
}

std::vector<uint32_t> BackwardWalk(TBTree& tree) {
  std::vector<uint32_t> out;
  tree.SetSearchKeyFromVariants(Variant::Null(), {kModeHigh});
  if (tree.SeekKey(stLastAtOrBelow) != 0) return out;
  do out.insert(out.begin(), tree.GetCurrentRecAddr());
  while (tree.Prior());
  return out;
}

std::string RandomName(RandomSource& random, int max_length) {
  std::string name(random.Below(static_cast<uint32_t>(max_length) + 1), ' ');
  for (char& c : name) c = static_cast<char>('a' + random.Below(3));
  return name;
}

// Adds records 1 to count, each with a number below numbers and a name of up to name_length
// letters, at addresses of their own, to the index and the model.
void AddRandomEntries(Index& index, Model& model, RandomSource& random, uint32_t count,
                      uint32_t numbers, int name_length) {
  for (uint32_t recno = 1; recno <= count; ++recno) {
    const int number = static_cast<int>(random.Below(numbers));
    const std::string name = RandomName(random, name_length);
    ASSERT_TRUE(index.Add(number, name, recno, 0x1000 + recno * 8));
    model.emplace(std::make_pair(number, name), std::make_pair(recno, 0x1000 + recno * 8));
  }
}

// Random inserts and deletes checked against the model; returns the model for later checks.
// memory (when given) is the store behind io: every block it holds must be a node.
void RunModel(Index& index, TBaseIOInterface& io, uint64_t seed, int operations,
              int text_size, Model& model, uint32_t& next_recno,
              const TMemoryBlockStore* memory = nullptr) {
  RandomSource random(seed);
  const uint32_t root = index.root;
  for (int op = 0; op < operations; ++op) {
    const bool insert = model.empty() || random.Below(100) < 70;
    if (insert) {
      const int number = static_cast<int>(random.Below(40)) - 20;
      const std::string name = RandomName(random, std::min(text_size, 6));
      const uint32_t recno = next_recno++;
      const uint32_t address = 0x1000 + recno * 8;
      ASSERT_TRUE(index.Add(number, name, recno, address)) << "op " << op;
      model.emplace(std::make_pair(number, name), std::make_pair(recno, address));
    } else {
      auto it = model.begin();
      std::advance(it, random.Below(static_cast<uint32_t>(model.size())));
      ASSERT_TRUE(index.Remove(it->first.first, it->first.second, it->second.first,
                               it->second.second))
          << "op " << op;
      model.erase(it);
    }
    ASSERT_EQ(index.root, root) << "the root keeps its block";
    if (op % 997 == 0 || op == operations - 1) {
      ASSERT_EQ(index.tree.GetRecordCount(), model.size()) << "op " << op;
      const TreeShape shape = CheckTree(io, index.tree, index.root, index.depth);
      ASSERT_EQ(shape.entries, model.size()) << shape.fault;
      ASSERT_TRUE(shape.fault.empty()) << shape.fault;
      if (memory) {
        ASSERT_EQ(shape.nodes, memory->BlockCount()) << "no block lost";
      }
    }
  }
}

void CheckAgainstModel(Index& index, const Model& model) {
  const std::vector<uint32_t> expected = ModelAddresses(model);
  EXPECT_EQ(ForwardWalk(index.tree), expected);
  EXPECT_EQ(BackwardWalk(index.tree), expected);
  EXPECT_EQ(index.tree.GetRecordCount(), expected.size());
  // Record numbers and positions agree both ways.
  RandomSource random(7);
  for (int probe = 0; probe < 200 && !expected.empty(); ++probe) {
    const uint32_t recno = 1 + random.Below(static_cast<uint32_t>(expected.size()));
    ASSERT_EQ(index.tree.GetAddrOfRecNo(static_cast<int>(recno)), expected[recno - 1]);
  }
  int position = 0;
  for (const auto& [key, value] : model) {
    ++position;
    if (position % 37 != 1) continue;
    index.tree.SetSearchKeyFromRecord(
        index.table.Record(key.first, key.second, value.first), {});
    ASSERT_EQ(index.tree.SeekKey(stExact), 0);
    ASSERT_EQ(index.tree.GetRecNo(), static_cast<uint32_t>(position));
  }
}

class BTreeModelTest : public ::testing::TestWithParam<int> {};

TEST_P(BTreeModelTest, RandomInsertsAndDeletesMatchAMultimap) {
  const int text_size = GetParam();
  const uint64_t seed = 20261214u + static_cast<uint64_t>(text_size);
  SCOPED_TRACE("seed " + std::to_string(seed) + ", text size " + std::to_string(text_size));
  IndexTable table(text_size);
  TMemoryBlockStore store;
  Index index(table, store.IO());
  index.Create();
  const uint32_t root = index.root;

  Model model;
  uint32_t next_recno = 1;
  RunModel(index, store.IO(), seed, 40000, text_size, model, next_recno, &store);
  ASSERT_GE(index.depth, 3u);
  CheckAgainstModel(index, model);

  // Empty it again: every node but the root goes back.
  while (!model.empty()) {
    auto it = model.begin();
    std::advance(it, model.size() / 2);
    ASSERT_TRUE(index.Remove(it->first.first, it->first.second, it->second.first,
                             it->second.second));
    model.erase(it);
  }
  EXPECT_EQ(index.root, root);
  EXPECT_EQ(index.depth, 1u);
  EXPECT_EQ(index.tree.GetRecordCount(), 0u);
  EXPECT_EQ(store.BlockCount(), 1) << "blocks released on merge and collapse";
}

// Key sizes 32, 122 and 422 bytes: 126, 33 and 9 entries to a node.
INSTANTIATE_TEST_SUITE_P(KeySizes, BTreeModelTest, ::testing::Values(10, 100, 400));

TEST(BTreeOnDisk, SameAnswersAfterClosingAndReopeningTheFile) {
  const uint64_t seed = 99173;
  SCOPED_TRACE("seed " + std::to_string(seed));
  TTempFolder folder;
  const std::string file = folder.File("index.qvo");
  IndexTable table(60);
  Model model;
  uint32_t next_recno = 1, root = 0, depth = 0;
  {
    TDiskBlockStore store(file, true);
    Index index(table, store.IO());
    index.Create();
    RunModel(index, store.IO(), seed, 3000, 60, model, next_recno);
    CheckAgainstModel(index, model);
    root = index.root;
    depth = index.depth;
    ASSERT_GE(depth, 2u);
  }
  {
    TDiskBlockStore store(file, false);
    Index index(table, store.IO());
    index.Open(root, depth);
    CheckAgainstModel(index, model);
    RunModel(index, store.IO(), seed + 1, 1500, 60, model, next_recno);
    CheckAgainstModel(index, model);
    root = index.root;
    depth = index.depth;
  }
  TDiskBlockStore store(file, false);
  Index index(table, store.IO());
  index.Open(root, depth);
  CheckAgainstModel(index, model);
}

// Deleting most keys in a scattered order shrinks nodes below half and so moves entries
// between siblings, merges them and collapses levels; what reaches the file is the tree the
// index holds in memory, seen by a connection that reads every node afresh.
TEST(BTreeOnDisk, DeletingMostKeysKeepsTheStoredTree) {
  const uint64_t seed = 7121;
  SCOPED_TRACE("seed " + std::to_string(seed));
  TTempFolder folder;
  const std::string file = folder.File("index.qvo");
  for (const int text_size : {10, 100}) {
    SCOPED_TRACE("text size " + std::to_string(text_size));
    IndexTable table(text_size);
    RandomSource random(seed + static_cast<uint64_t>(text_size));
    Model model;
    uint32_t root = 0, depth = 0;
    {
      TDiskBlockStore store(file, true);
      Index index(table, store.IO());
      index.Create();
      AddRandomEntries(index, model, random, 6000, 2000, 6);
      for (int step = 0; model.size() > 200; ++step) {
        auto it = model.begin();
        std::advance(it, random.Below(static_cast<uint32_t>(model.size())));
        ASSERT_TRUE(index.Remove(it->first.first, it->first.second, it->second.first,
                                 it->second.second))
            << "step " << step;
        model.erase(it);
        if (step % 1000 == 0) {
          const TreeShape shape = CheckTree(store.IO(), index.tree, index.root, index.depth);
          ASSERT_TRUE(shape.fault.empty()) << shape.fault;
          ASSERT_EQ(shape.entries, model.size());
        }
      }
      root = index.root;
      depth = index.depth;
    }
    TDiskBlockStore store(file, false);
    Index index(table, store.IO());
    index.Open(root, depth);
    const TreeShape shape = CheckTree(store.IO(), index.tree, index.root, index.depth);
    ASSERT_TRUE(shape.fault.empty()) << shape.fault;
    CheckAgainstModel(index, model);
  }
}

// An index of 5,000 random entries over a memory store (numbers below 1,500, names of up to
// three letters, so duplicates of both), with its model and the random source that made them.
struct FilledIndex {
  explicit FilledIndex(uint64_t seed) : random(seed), index(table, store.IO()) {
    index.Create();
    AddRandomEntries(index, model, random, 5000, 1500, 3);
  }
  IndexTable table{10};
  TMemoryBlockStore store;
  RandomSource random;
  Index index;
  Model model;
};

// A cursor put back right after a delete (the seek of the deleted key for the first entry at
// or above it, or of another key) lands on the entry and record number the model names,
// while deletes in key order and scattered ones move entries between siblings, merge nodes
// and collapse levels.
TEST(BTreeDelete, SeekRightAfterADeleteLandsWhereTheModelSays) {
  const uint64_t seed = 6607;
  SCOPED_TRACE("seed " + std::to_string(seed));
  FilledIndex filled(seed);
  IndexTable& table = filled.table;
  Index& index = filled.index;
  RandomSource& random = filled.random;
  Model& model = filled.model;
  for (int step = 0; !model.empty(); ++step) {
    // Every other entry in key order first (as a table's rows deleted one after another),
    // then scattered ones.
    auto it = model.begin();
    if (model.size() > 2500)
      std::advance(it, std::min<size_t>(2 * static_cast<size_t>(step) % 2500, model.size() - 1));
    else
      std::advance(it, random.Below(static_cast<uint32_t>(model.size())));
    const auto [key, value] = *it;
    ASSERT_TRUE(index.Remove(key.first, key.second, value.first, value.second)) << "step " << step;
    auto next = model.erase(it);
    if (random.Below(4) != 0) {
      index.tree.SetSearchKeyFromRecord(table.Record(key.first, key.second, value.first), {});
    } else if (!model.empty()) {
      next = model.begin();
      std::advance(next, random.Below(static_cast<uint32_t>(model.size())));
      index.tree.SetSearchKeyFromRecord(
          table.Record(next->first.first, next->first.second, next->second.first), {});
    }
    const int found = index.tree.SeekKey(stFirstAtOrAbove);
    if (next == model.end()) {
      ASSERT_NE(found, 0) << "step " << step;
      continue;
    }
    ASSERT_EQ(found, 0) << "step " << step;
    ASSERT_EQ(index.tree.GetCurrentRecAddr(), next->second.second) << "step " << step;
    ASSERT_EQ(index.tree.GetRecNo(),
              static_cast<uint32_t>(std::distance(model.begin(), next)) + 1)
        << "step " << step;
  }
  EXPECT_EQ(index.depth, 1u);
}

// The cursor stays right after a delete on the entry that followed the deleted one, while
// that is in the same leaf: the entry and record number the model names. Deletes in key
// order, in reverse order and scattered ones move entries between siblings either way,
// merge nodes and collapse levels. The deleted entry's record number, when read before the
// delete, is the one the following entry gets without counting again.
TEST(BTreeDelete, StayingAfterADeleteLandsOnTheFollowingEntry) {
  const uint64_t seed = 4409;
  SCOPED_TRACE("seed " + std::to_string(seed));
  // The model position to delete at step, -1 for a scattered one.
  using Position = int (*)(int step, size_t size);
  const Position in_order = [](int step, size_t size) { return size > 2500 ? step : -1; };
  const Position from_end = [](int step, size_t size) {
    return size > 2500 ? static_cast<int>(size) - 2 - step : -1;
  };
  const Position scattered = [](int, size_t) { return -1; };
  struct Case {
    const char* order;
    Position position;
    bool recno_before;  // the deleted entry's record number is read between seek and delete
  } cases[] = {
      {"every other in key order", in_order, false},
      {"every other from the end", from_end, false},
      {"scattered", scattered, false},
      {"every other in key order, record number read first", in_order, true},
      {"every other from the end, record number read first", from_end, true},
      {"scattered, record number read first", scattered, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    FilledIndex filled(seed);
    Index& index = filled.index;
    RandomSource& random = filled.random;
    Model& model = filled.model;
    int stayed = 0;
    for (int step = 0; !model.empty(); ++step) {
      const int position = c.position(step, model.size());
      auto it = model.begin();
      std::advance(it, position >= 0 ? position : random.Below(static_cast<uint32_t>(model.size())));
      const auto [key, value] = *it;
      const auto expected = static_cast<uint32_t>(std::distance(model.begin(), it)) + 1;
      uint32_t recno = 0;
      ASSERT_TRUE(index.Remove(key.first, key.second, value.first, value.second,
                               c.recno_before ? &recno : nullptr))
          << "step " << step;
      if (c.recno_before) {
        ASSERT_EQ(recno, expected) << "step " << step;
      }
      const auto next = model.erase(it);
      if (!index.tree.StayAfterDelete()) continue;
      ++stayed;
      ASSERT_NE(next, model.end()) << "step " << step;
      ASSERT_EQ(index.tree.GetCurrentRecAddr(), next->second.second) << "step " << step;
      ASSERT_EQ(index.tree.GetRecNo(),
                static_cast<uint32_t>(std::distance(model.begin(), next)) + 1)
          << "step " << step;
    }
    EXPECT_GT(stayed, 4000);
    EXPECT_EQ(index.depth, 1u);
  }
}

// A walk of single steps either way, between which the index changes or the cursor is moved
// otherwise (inserts and deletes before and after it, in its leaf and in others, seeks, a
// lookup by record number, forgotten nodes, staying after a delete), reads after every step
// the record number and entry the model names: a record number carried along by the steps
// must not outlive any other move or change.
TEST(BTreeWalks, RecordNumbersOfStepsFollowChangesAndOtherMoves) {
  const uint64_t seed = 5171;
  SCOPED_TRACE("seed " + std::to_string(seed));
  enum Op { kInsert, kDeleteOther, kDeleteCursor, kSeekElsewhere, kByRecNo, kReset };
  struct Case {
    const char* name;
    Op op;
  } cases[] = {
      {"insert", kInsert},           {"delete another entry", kDeleteOther},
      {"delete the cursor's entry", kDeleteCursor}, {"seek elsewhere", kSeekElsewhere},
      {"address of a record number", kByRecNo},     {"forgotten nodes", kReset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilledIndex filled(seed);
    IndexTable& table = filled.table;
    Index& index = filled.index;
    RandomSource& random = filled.random;
    Model& model = filled.model;
    uint32_t next_recno = 5001;
    auto cursor = model.begin();
    auto seek = [&](Model::iterator it) {
      index.tree.SetSearchKeyFromRecord(
          table.Record(it->first.first, it->first.second, it->second.first), {});
      ASSERT_EQ(index.tree.SeekKey(stExact), 0);
    };
    auto check = [&](int round) {
      ASSERT_EQ(index.tree.GetCurrentRecAddr(), cursor->second.second) << "round " << round;
      ASSERT_EQ(index.tree.GetRecNo(),
                static_cast<uint32_t>(std::distance(model.begin(), cursor)) + 1)
          << "round " << round;
    };
    auto random_entry = [&] {
      auto it = model.begin();
      std::advance(it, random.Below(static_cast<uint32_t>(model.size())));
      return it;
    };
    cursor = random_entry();
    seek(cursor);
    for (int round = 0; round < 1500 && model.size() > 2; ++round) {
      // Steps, the number read before the change so that it is kept.
      const bool forward = random.Below(2) == 0;
      for (uint32_t steps = 1 + random.Below(4); steps > 0; --steps) {
        check(round);
        if (forward) {
          const bool at_end = std::next(cursor) == model.end();
          ASSERT_EQ(index.tree.Next(), !at_end) << "round " << round;
          if (!at_end) ++cursor;
        } else {
          const bool at_start = cursor == model.begin();
          ASSERT_EQ(index.tree.Prior(), !at_start) << "round " << round;
          if (!at_start) --cursor;
        }
      }
      check(round);
      // Entries near the cursor mostly, in its leaf or the next ones; some anywhere.
      auto nearby = [&] {
        if (random.Below(3) == 0) return random_entry();
        auto it = cursor;
        for (uint32_t back = random.Below(300); back > 0 && it != model.begin(); --back) --it;
        for (uint32_t on = random.Below(300); on > 0 && std::next(it) != model.end(); --on) ++it;
        return it;
      };
      switch (c.op) {
        case kInsert: {
          const int number = cursor->first.first + static_cast<int>(random.Below(3)) - 1;
          const std::string name = RandomName(random, 3);
          const uint32_t recno = next_recno++;
          ASSERT_TRUE(index.Add(number, name, recno, 0x1000 + recno * 8));
          const auto added = model.emplace(std::make_pair(number, name),
                                           std::make_pair(recno, 0x1000 + recno * 8));
          if (index.tree.Positioned()) {
            cursor = added;  // on the new entry
          } else {
            seek(cursor);
          }
          break;
        }
        case kDeleteOther: {
          auto it = nearby();
          if (it == cursor) break;
          ASSERT_TRUE(index.Remove(it->first.first, it->first.second, it->second.first,
                                   it->second.second));
          model.erase(it);
          seek(cursor);
          break;
        }
        case kDeleteCursor: {
          ASSERT_TRUE(index.Remove(cursor->first.first, cursor->first.second,
                                   cursor->second.first, cursor->second.second));
          cursor = model.erase(cursor);
          if (cursor == model.end() || !index.tree.StayAfterDelete()) {
            cursor = nearby();
            seek(cursor);
          }
          break;
        }
        case kSeekElsewhere:
          cursor = nearby();
          seek(cursor);
          break;
        case kByRecNo: {
          const uint32_t recno = 1 + random.Below(static_cast<uint32_t>(model.size()));
          auto it = model.begin();
          std::advance(it, recno - 1);
          ASSERT_EQ(index.tree.GetAddrOfRecNo(static_cast<int>(recno)), it->second.second);
          seek(cursor);
          break;
        }
        case kReset:
          index.tree.ResetNodes();
          seek(cursor);
          break;
      }
    }
  }
}

// A leaf at either end of the tree rebalances with its one sibling, which the spare node
// still holds afterwards. The sibling is then reached by stepping out of the leaf, given
// entries through the path, left by stepping back, and rebalanced with again: the entries
// it was given stay, and so does every other.
TEST(BTreeDelete, SiblingChangedThroughThePathBetweenTwoRebalancesKeepsItsEntries) {
  struct Case {
    const char* name;
    int edge;           // the first of the numbers removed from the first or last leaf
    int removed_first;  // numbers removed from edge on, leaving 21 in the leaf
    int kept;           // a number the leaf keeps
    bool forward;       // the sibling lies after the edge leaf
  };
  for (const Case& c : {Case{"first leaf", 10, 21, 9, true}, Case{"last leaf", 524, 22, 567, false}}) {
    SCOPED_TRACE(c.name);
    IndexTable table(10);
    TMemoryBlockStore store;
    Index index(table, store.IO());
    index.Create();
    Model model;
    uint32_t next_recno = 1;
    auto add = [&](int number, const std::string& name) {
      const uint32_t recno = next_recno++;
      ASSERT_TRUE(index.Add(number, name, recno, 0x1000 + recno * 8));
      model.emplace(std::make_pair(number, name), std::make_pair(recno, 0x1000 + recno * 8));
    };
    auto step = [&](bool forward) {
      const uint32_t leaf = index.tree.LeafAddress();
      while (index.tree.LeafAddress() == leaf)
        ASSERT_TRUE(forward ? index.tree.Next() : index.tree.Prior());
    };
    // The entry at it leaves the tree, sought by its key, and the model.
    auto remove = [&](Model::iterator it) {
      ASSERT_TRUE(index.Remove(it->first.first, it->first.second, it->second.first,
                               it->second.second));
      model.erase(it);
    };
    auto cursor_entry = [&] {
      const uint32_t address = index.tree.GetCurrentRecAddr();
      auto it = model.begin();
      while (it != model.end() && it->second.second != address) ++it;
      return it;
    };
    // Keys added in order leave 63 entries in every leaf but the last, which takes 64; a leaf
    // of 42 is under a third full.
    for (int number = 1; number <= 568; ++number) add(number, "a");
    ASSERT_EQ(index.depth, 2u);

    // The edge leaf goes down to 42 entries and shares out with its sibling (52 and 53).
    for (int number = c.edge; number < c.edge + c.removed_first; ++number)
      remove(model.find({number, "a"}));
    // Back in the edge leaf by a search of that leaf alone, then into the sibling.
    index.tree.SetSearchKeyFromRecord(table.Record(c.kept, "a", c.kept), {});
    ASSERT_EQ(index.tree.SeekKey(stExact), 0);
    step(c.forward);
    const uint32_t sibling = index.tree.LeafAddress();
    const int inside = static_cast<int>((index.tree.GetCurrentRecAddr() - 0x1000) / 8) +
                       (c.forward ? 5 : -5);
    for (int k = 0; k < 8; ++k) add(inside, "b" + std::to_string(k));
    ASSERT_EQ(index.tree.LeafAddress(), sibling) << "the entries went in through the path";
    // Eleven of the edge leaf's entries go, from the sibling's side on, so that it is under a
    // third again and rebalances with the sibling; not its first one, which a seek finds by
    // a descent from the root.
    step(!c.forward);
    auto next = c.forward ? cursor_entry() : std::next(cursor_entry());
    std::vector<Model::iterator> gone;
    for (int k = 0; k < 11; ++k) {
      gone.push_back(next);
      next = c.forward ? std::prev(next) : std::next(next);
    }
    for (Model::iterator it : gone) remove(it);

    const TreeShape shape = CheckTree(store.IO(), index.tree, index.root, index.depth);
    ASSERT_TRUE(shape.fault.empty()) << shape.fault;
    ASSERT_EQ(shape.entries, model.size());
    CheckAgainstModel(index, model);
  }
}

// An index on Number alone (plus the hidden record number), searched by Number with a
// modifier, so equal numbers are duplicates under the partial key.
class SeekTypeTest : public ::testing::Test {
 protected:
  SeekTypeTest() : table_(4, false), index_(table_, store_.IO()) { index_.Create(); }

  // Fills with numbers; returns the record address of each entry in key order.
  void Fill(const std::vector<int>& numbers) {
    for (int number : numbers) {
      const uint32_t recno = next_recno_++;
      ASSERT_TRUE(index_.Add(number, "", recno, 0x100 + recno));
      model_.emplace(number, 0x100 + recno);
    }
  }
  // The address the seek lands on, or 0 when it reports failure.
  uint32_t Seek(int number, int type) {
    TSearchModifier modifier;
    modifier.SetActive(true);
    index_.tree.SetSearchKeyFromVariants(Variant(number), {});
    if (index_.tree.SeekKey(type, &modifier) != 0) return 0;
    return index_.tree.GetCurrentRecAddr();
  }
  // What each seek type names, from the model.
  uint32_t Expected(int number, int type) {
    auto lower = model_.lower_bound(number);
    auto upper = model_.upper_bound(number);
    switch (type) {
      case stLastBelow:
        return lower == model_.begin() ? 0 : std::prev(lower)->second;
      case stLastAtOrBelow:
        return upper == model_.begin() ? 0 : std::prev(upper)->second;
      case stExact:
        return lower != upper ? lower->second : 0;
      case stFirstAtOrAbove:
        return lower == model_.end() ? 0 : lower->second;
      case stFirstAbove:
        return upper == model_.end() ? 0 : upper->second;
      case stNearest:
        if (lower != model_.end()) return lower->second;
        return model_.empty() ? 0 : std::prev(model_.end())->second;
    }
    return 0;
  }

  IndexTable table_;
  TMemoryBlockStore store_;
  Index index_;
  std::multimap<int, uint32_t> model_;
  uint32_t next_recno_ = 1;
};

TEST_F(SeekTypeTest, EmptyIndexFailsEverySeekType) {
  for (int type = stLastBelow; type <= stNearest; ++type) EXPECT_EQ(Seek(5, type), 0u) << type;
  EXPECT_EQ(index_.tree.GetRecordCount(), 0u);
  EXPECT_EQ(index_.tree.GetAddrOfRecNo(1), 0u);
}

TEST_F(SeekTypeTest, EachTypeLandsOnTheEntryItNames) {
  Fill({10, 20, 20, 20, 30});
  struct Row {
    int number;
    uint32_t expected[6];  // by seek type; 0 = fails
  };
  const Row rows[] = {
      {5, {0, 0, 0, 0x101, 0x101, 0x101}},
      {10, {0, 0x101, 0x101, 0x101, 0x102, 0x101}},
      {20, {0x101, 0x104, 0x102, 0x102, 0x105, 0x102}},
      {25, {0x104, 0x104, 0, 0x105, 0x105, 0x105}},
      {30, {0x104, 0x105, 0x105, 0x105, 0, 0x105}},
      {35, {0x105, 0x105, 0, 0, 0, 0x105}},  // past the last key
  };
  for (const Row& row : rows)
    for (int type = stLastBelow; type <= stNearest; ++type)
      EXPECT_EQ(Seek(row.number, type), row.expected[type])
          << "number " << row.number << " type " << type;
}

TEST_F(SeekTypeTest, DuplicatesAcrossManyLeavesLandOnTheFirstAndLast) {
  // Runs of equal numbers much longer than a node, so they span leaves and subtrees.
  std::vector<int> numbers;
  for (int i = 0; i < 900; ++i) numbers.push_back((i % 3) * 10);
  Fill(numbers);
  ASSERT_GE(index_.depth, 2u);
  for (int number : {-5, 0, 5, 10, 15, 20, 25})
    for (int type = stLastBelow; type <= stNearest; ++type)
      EXPECT_EQ(Seek(number, type), Expected(number, type))
          << "number " << number << " type " << type;
}

// Seeks one after another, mostly of nearby numbers (so that most land in the leaf the
// cursor already stands in), with deletes between them, land where the model says for every
// seek type, also inside runs of duplicates that span leaves.
TEST_F(SeekTypeTest, SeeksOneAfterAnotherLandWhereTheModelSays) {
  const uint64_t seed = 5519;
  SCOPED_TRACE("seed " + std::to_string(seed));
  RandomSource random(seed);
  std::vector<int> numbers;
  for (int i = 0; i < 4000; ++i) numbers.push_back(static_cast<int>(random.Below(300)));
  Fill(numbers);
  ASSERT_GE(index_.depth, 2u);
  int number = 150;
  for (int step = 0; step < 6000; ++step) {
    number += static_cast<int>(random.Below(7)) - 3;
    if (random.Below(50) == 0) number = static_cast<int>(random.Below(320)) - 10;
    if (random.Below(3) == 0 && !model_.empty()) {
      auto it = model_.lower_bound(number);
      if (it == model_.end()) it = model_.begin();
      ASSERT_TRUE(index_.Remove(it->first, "", it->second - 0x100, it->second)) << "step " << step;
      model_.erase(it);
    }
    const int type = static_cast<int>(random.Below(stNearest + 1));
    ASSERT_EQ(Seek(number, type), Expected(number, type))
        << "step " << step << " number " << number << " type " << type;
  }
}

// A run of seeks in ascending order, each of the key the cursor stands on or of one just
// after it, some followed by deleting the entry found (rows deleted in key order): every
// seek lands on the entry and record number the model names, also among duplicates.
TEST_F(SeekTypeTest, SeeksAtAndJustAfterTheCursorLandWhereTheModelSays) {
  const uint64_t seed = 7741;
  SCOPED_TRACE("seed " + std::to_string(seed));
  RandomSource random(seed);
  std::vector<int> numbers;
  for (int i = 0; i < 3000; ++i) numbers.push_back(static_cast<int>(random.Below(1000)) * 2);
  Fill(numbers);
  ASSERT_GE(index_.depth, 2u);
  const int types[] = {stExact, stFirstAtOrAbove, stNearest, stLastBelow};
  for (int number = -3, step = 0; number < 2004; number += static_cast<int>(random.Below(3)), ++step) {
    const int type = types[random.Below(4)];
    const uint32_t expected = Expected(number, type);
    ASSERT_EQ(Seek(number, type), expected) << "step " << step << " number " << number << " type " << type;
    if (expected == 0) continue;
    auto it = model_.begin();
    while (it->second != expected) ++it;
    ASSERT_EQ(index_.tree.GetRecNo(), static_cast<uint32_t>(std::distance(model_.begin(), it)) + 1)
        << "step " << step << " number " << number;
    if (random.Below(2) == 0) {
      ASSERT_TRUE(index_.Remove(it->first, "", it->second - 0x100, it->second)) << "step " << step;
      model_.erase(it);
    }
  }
}

TEST_F(SeekTypeTest, CompareModesOpenTheHiddenFieldAtEitherEnd) {
  Fill({10, 20, 20, 20, 30});
  index_.tree.SetSearchKeyFromVariants(Variant(20), {kModeCompare, kModeLow});
  ASSERT_EQ(index_.tree.SeekKey(stFirstAtOrAbove), 0);
  EXPECT_EQ(index_.tree.GetCurrentRecAddr(), 0x102u);
  index_.tree.SetSearchKeyFromVariants(Variant(20), {kModeCompare, kModeHigh});
  ASSERT_EQ(index_.tree.SeekKey(stLastAtOrBelow), 0);
  EXPECT_EQ(index_.tree.GetCurrentRecAddr(), 0x104u);
  ASSERT_EQ(index_.tree.SeekKey(stFirstAbove), 0);
  EXPECT_EQ(index_.tree.GetCurrentRecAddr(), 0x105u);
}

TEST(BTreeSearch, OverLongSearchTextSeeksAsItsFullValue) {
  IndexTable table(5);
  TMemoryBlockStore store;
  Index index(table, store.IO());
  index.Create();
  ASSERT_TRUE(index.Add(1, "abcde", 1, 8));
  ASSERT_TRUE(index.Add(1, "abcdf", 2, 16));
  TSearchModifier modifier;
  modifier.SetActive(true);
  const std::string typed = "abcde" + std::string(300, 'z');
  index.tree.SetSearchKeyFromVariants(Variant(std::vector<Variant>{1, typed}), {});
  ASSERT_EQ(index.tree.SeekKey(stFirstAtOrAbove, &modifier), 0);
  EXPECT_EQ(index.tree.GetCurrentRecAddr(), 16u);
  EXPECT_NE(index.tree.SeekKey(stExact, &modifier), 0);
  ASSERT_EQ(index.tree.SeekKey(stLastBelow, &modifier), 0);
  EXPECT_EQ(index.tree.GetCurrentRecAddr(), 8u);
}

TEST_F(SeekTypeTest, NextAtTheEndKeepsTheCursor) {
  Fill({1, 2, 3});
  ASSERT_EQ(Seek(3, stExact), 0x103u);
  EXPECT_FALSE(index_.tree.Next());
  EXPECT_EQ(index_.tree.GetCurrentRecAddr(), 0x103u);
  ASSERT_EQ(Seek(1, stExact), 0x101u);
  EXPECT_FALSE(index_.tree.Prior());
  EXPECT_EQ(index_.tree.GetCurrentRecAddr(), 0x101u);
}

TEST(BTreeSplit, SeventiethEntryOfFiftyEightBytesSplitsInTheMiddle) {
  IndexTable table(36);  // K = 10 + 1 + 4 + 2 + 37 + 4 = 58
  ASSERT_EQ(table.KeySize(), 58);
  TMemoryBlockStore store;
  Index index(table, store.IO());
  index.Create();
  for (uint32_t i = 1; i <= 69; ++i) ASSERT_TRUE(index.Add(static_cast<int>(i), "", i, i * 8));
  EXPECT_EQ(index.depth, 1u);
  ASSERT_TRUE(index.Add(70, "", 70, 70 * 8));
  EXPECT_EQ(index.depth, 2u);
  const std::vector<uint32_t> children = ChildCounts(store.IO(), index.root);
  EXPECT_EQ(children, (std::vector<uint32_t>{35, 35}));

  // A key smaller than every key rewrites the first entries up the path.
  ASSERT_TRUE(index.Add(-1, "", 71, 71 * 8));
  const TreeShape shape = CheckTree(store.IO(), index.tree, index.root, index.depth);
  EXPECT_TRUE(shape.fault.empty()) << shape.fault;
  EXPECT_EQ(index.tree.GetAddrOfRecNo(1), 71u * 8);
  EXPECT_EQ(index.tree.GetAddrOfRecNo(1000), 70u * 8) << "past the count: the last entry";
}

TEST(BTreeWalks, KeyRangesStopAtTheirStopAddress) {
  IndexTable table(4, false);
  TMemoryBlockStore store;
  Index index(table, store.IO());
  index.Create();
  for (uint32_t i = 1; i <= 400; ++i)
    ASSERT_TRUE(index.Add(static_cast<int>(i / 100), "", i, i * 8));  // 0..4, runs of 100
  TSearchModifier modifier;
  modifier.SetActive(true);

  // Forward from the first 2, all equal to it: the 100 entries of number 2.
  index.tree.SetSearchKeyFromVariants(Variant(2), {});
  ASSERT_EQ(index.tree.SeekKey(stExact, &modifier), 0);
  TCompoundList equal;
  index.tree.CollectKeyRange(nullptr, 1, equal, false, stExact, 0);
  ASSERT_EQ(equal.Count(), 100);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(equal.GetItem(0)), 200u * 8);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(equal.Companions().Items(0)), 200u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(equal.GetItem(99)), 299u * 8);

  // Forward with a stop address in the middle of a leaf ends after it.
  ASSERT_EQ(index.tree.SeekKey(stExact, &modifier), 0);
  TCompoundList forward;
  index.tree.CollectKeyRange(nullptr, 1, forward, false, stFirstAtOrAbove, 250u * 8);
  ASSERT_EQ(forward.Count(), 51);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(forward.GetItem(50)), 250u * 8);

  // Backward from the last 2, reversed into ascending order.
  ASSERT_EQ(index.tree.SeekKey(stLastAtOrBelow, &modifier), 0);
  TCompoundList backward;
  index.tree.CollectKeyRange(nullptr, 1, backward, true, stLastAtOrBelow, 150u * 8);
  ASSERT_EQ(backward.Count(), 150);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(backward.GetItem(0)), 150u * 8);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(backward.Companions().Items(0)), 150u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(backward.GetItem(149)), 299u * 8);

  // A bound behind the cursor collects nothing.
  ASSERT_EQ(index.tree.SeekKey(stExact, &modifier), 0);
  std::vector<uint8_t> low(static_cast<size_t>(table.KeySize()) + 1);
  ConstructKeyBufFromVariants(table.Keys(), table.KeySize(), Variant(1), low.data(), nullptr);
  TCompoundList none;
  index.tree.CollectKeyRange(low.data(), 1, none, false, stFirstAtOrAbove, 0);
  EXPECT_EQ(none.Count(), 0);
}

TEST(BTreeWalks, HashKeyFieldVisitsEveryLeafFromTheCursor) {
  IndexTable table(20);
  TMemoryBlockStore store;
  Index index(table, store.IO());
  index.Create();
  for (uint32_t i = 1; i <= 500; ++i)
    ASSERT_TRUE(index.Add(static_cast<int>(i % 7), "n" + std::to_string(i % 5), i, i * 8));
  index.tree.SetSearchKeyFromVariants(Variant::Null(), {});
  ASSERT_EQ(index.tree.SeekKey(stFirstAtOrAbove), 0);
  TQvoBaseHash hash(1024, 1000, 22);
  index.tree.HashKeyField(1, hash);
  EXPECT_EQ(hash.Count(), 500);
  TPointerList found;
  hash.FindAll("n3", 2, found);
  EXPECT_EQ(found.Count(), 100);
  // The cursor is where it was.
  EXPECT_EQ(index.tree.GetRecNo(), 1u);
}

// An index of the numbers 1 to 1000 in record order (record address 8 times the number),
// in leaves of 214 entries under one root.
struct TThousandNumbers {
  IndexTable table{4, false};  // K = 10 + 1 + 4 + 4 = 19: 214 entries to a node
  TMemoryBlockStore store;
  Index index{table, store.IO()};
  TThousandNumbers() {
    index.Create();
    for (uint32_t i = 1; i <= 1000; ++i) index.Add(static_cast<int>(i), "", i, i * 8);
  }
  // Puts the cursor on number; false when not found.
  bool Seek(int number) {
    index.tree.SetSearchKeyFromVariants(Variant(number), {});
    TSearchModifier modifier;
    modifier.SetActive(true);
    return index.tree.SeekKey(stExact, &modifier) == 0;
  }
  TReadAheadBuffer Batch() {
    TReadAheadBuffer buffer;
    buffer.Init(64, static_cast<uint32_t>(table.KeySize()), 10000);
    return buffer;
  }
};

TEST(BTreeWalks, ReadAheadStaysInTheCursorsLeaf) {
  TThousandNumbers numbers;
  Index& index = numbers.index;
  ASSERT_EQ(index.depth, 2u);
  ASSERT_EQ(index.tree.GetRecordCount(), 1000u);

  struct Row {
    int number;  // the cursor entry
    int mode;
    int count;
    uint32_t first;    // number of the first item
    int items;
  };
  // Numbers ascend with the record numbers, so the first leaf holds 1 .. its count.
  const int second_leaf = static_cast<int>(ChildCounts(numbers.store.IO(), index.root)[0]) + 1;
  const Row rows[] = {
      {10, 0, 5, 10, 5},                         // forward from the cursor
      {10, 1, 5, 6, 5},                          // ending with the cursor
      {3, 1, 5, 1, 3},                           // cut at the leaf's start
      {10, 3, 6, 7, 6},                          // three before, three from it
      {second_leaf, 3, 6, uint32_t(second_leaf), 3},  // first entry of a leaf
      {second_leaf - 1, 0, 10, uint32_t(second_leaf - 1), 1},  // cut at the leaf's end
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("number " + std::to_string(row.number) + " mode " + std::to_string(row.mode));
    ASSERT_TRUE(numbers.Seek(row.number));
    TReadAheadBuffer buffer = numbers.Batch();
    ASSERT_EQ(index.tree.FillReadAhead(row.mode, row.count, buffer), row.items);
    for (int i = 0; i < buffer.Count(); ++i) {
      EXPECT_EQ(buffer.GetItem(i)->RecordAddress, (row.first + uint32_t(i)) * 8);
      EXPECT_EQ(buffer.GetItem(i)->LogicalRecNo, row.first + uint32_t(i));
      EXPECT_EQ(GetKeyDWord(buffer.GetItem(i)->KeyBuffer + kKeyAddressOffset),
                (row.first + uint32_t(i)) * 8);
    }
    EXPECT_EQ(index.tree.GetCurrentRecAddr(), uint32_t(row.number) * 8) << "cursor kept";
  }
}

// A forward walk's batch goes on into the following leaves; the cursor stays.
TEST(BTreeWalks, OnwardReadAheadCrossesLeavesAndKeepsTheCursor) {
  TThousandNumbers numbers;
  Index& index = numbers.index;
  ASSERT_EQ(index.depth, 2u);
  struct Row {
    int number;  // the cursor entry
    int count;
    int items;
  };
  const Row rows[] = {
      {10, 5, 5},       // within the leaf
      {10, 600, 600},   // over three leaves
      {900, 600, 101},  // up to the last entry
      {1000, 50, 1},    // the last entry alone
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("number " + std::to_string(row.number) + " count " + std::to_string(row.count));
    ASSERT_TRUE(numbers.Seek(row.number));
    const uint32_t leaf = index.tree.LeafAddress();
    TReadAheadBuffer buffer = numbers.Batch();
    ASSERT_EQ(index.tree.FillReadAheadOnward(row.count, buffer), row.items);
    ASSERT_EQ(buffer.Count(), row.items);
    for (int i = 0; i < buffer.Count(); ++i) {
      const uint32_t number = uint32_t(row.number + i);
      ASSERT_EQ(buffer.GetItem(i)->RecordAddress, number * 8) << "item " << i;
      ASSERT_EQ(buffer.GetItem(i)->LogicalRecNo, number) << "item " << i;
      ASSERT_EQ(GetKeyDWord(buffer.GetItem(i)->KeyBuffer + kKeyAddressOffset), number * 8);
    }
    EXPECT_EQ(index.tree.LeafAddress(), leaf);
    EXPECT_EQ(index.tree.GetCurrentRecAddr(), uint32_t(row.number) * 8) << "cursor kept";
    EXPECT_EQ(index.tree.GetRecNo(), uint32_t(row.number));
    // The cursor steps on from where it stood.
    if (row.number < 1000) {
      ASSERT_TRUE(index.tree.Next());
      EXPECT_EQ(index.tree.GetCurrentRecAddr(), uint32_t(row.number + 1) * 8);
    }
  }
}

// Block interface over a memory store with only the whole-block operations of its own, so
// that a write of part of a block takes the interface's general read-change-write way.
class TWholeBlockIO : public TBaseIOInterface {
 public:
  explicit TWholeBlockIO(TBaseIOInterface& target) : target_(target) { SetBlockSize(4096); }
  uint32_t AllocateNewAddress(uint32_t length, const void* data) override {
    return target_.AllocateNewAddress(length, data);
  }
  void ReleaseBlock(uint32_t address, uint32_t length) override {
    target_.ReleaseBlock(address, length);
  }
  void WriteBlock(uint32_t address, uint32_t length, const void* data) override {
    target_.WriteBlock(address, length, data);
  }
  void ReadBlock(uint32_t address, uint32_t length, void* buffer) override {
    target_.ReadBlock(address, length, buffer);
  }
  void WriteBlockHeader(uint32_t address, uint32_t length, const void* data) override {
    target_.WriteBlockHeader(address, length, data);
  }

 private:
  TBaseIOInterface& target_;  // not owned
};

TEST(BTreeInsert, EntryWritesThroughWholeBlockInterfaceKeepTheStoredTree) {
  const uint64_t seed = 5003;
  SCOPED_TRACE("seed " + std::to_string(seed));
  IndexTable table(122);
  TMemoryBlockStore store;
  TWholeBlockIO io(store.IO());
  Index index(table, io);
  index.Create();
  Model model;
  uint32_t next_recno = 1;
  RunModel(index, io, seed, 4000, 122, model, next_recno, &store);
  ASSERT_GE(index.depth, 3u);
  CheckAgainstModel(index, model);
}

// Whole-block interface that notes the blocks read from it and written to it.
class TNotingIO : public TWholeBlockIO {
 public:
  using TWholeBlockIO::TWholeBlockIO;
  void ReadBlock(uint32_t address, uint32_t length, void* buffer) override {
    read.insert(address);
    TWholeBlockIO::ReadBlock(address, length, buffer);
  }
  void WriteBlock(uint32_t address, uint32_t length, const void* data) override {
    written.insert(address);
    TWholeBlockIO::WriteBlock(address, length, data);
  }
  void WriteBlockHeader(uint32_t address, uint32_t length, const void* data) override {
    written.insert(address);
    TWholeBlockIO::WriteBlockHeader(address, length, data);
  }
  void ReleaseBlock(uint32_t address, uint32_t length) override {
    released.insert(address);
    TWholeBlockIO::ReleaseBlock(address, length);
  }
  std::set<uint32_t> read;
  std::set<uint32_t> written;
  std::set<uint32_t> released;
};

// A leaf a delete leaves a third full or more stays as it is: the delete reads and writes
// the leaf and the root alone, however many deletes came before it, and no entries move
// between the same two leaves at every step of a run of deletes. Under a third, the leaf
// shares entries out with a long sibling (both written), or takes in a short one, whose
// block is freed and whose next leaf is linked back to the leaf. Every entry stays.
TEST(BTreeDelete, LeafRebalancedOnlyUnderAThird) {
  // Numbers from to to, in turn.
  auto span = [](int from, int to) {
    std::vector<int> numbers;
    for (int n = from; n <= to; ++n) numbers.push_back(n);
    return numbers;
  };
  auto joined = [](std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* name;
    std::vector<int> removed;  // numbers deleted in turn
    size_t written;            // blocks the last delete writes
    size_t released;           // blocks the last delete frees
    int nodes;                 // node blocks in the tree after it
  } cases[] = {
      {"one delete from a leaf", {10}, 2, 0, 10},
      {"first leaf down to 43, still a third full", span(1, 20), 2, 0, 10},
      {"middle leaf down to 43", span(200, 219), 2, 0, 10},
      {"first leaf down to 42: shares out with its sibling of 63", span(1, 21), 3, 0, 10},
      {"last leaf down to 42: shares out with its sibling of 63", span(547, 568), 3, 0, 10},
      {"first leaf down to 42 beside a sibling of 53: the two merge",
       joined(span(64, 73), span(1, 21)), 3, 1, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexTable table(10);
    TMemoryBlockStore store;
    TNotingIO io(store.IO());
    Index index(table, io);
    index.Create();
    Model model;
    // Keys added in order leave 63 entries of 32 bytes in every leaf but the last, which
    // takes 64: 42 entries are under a third of a 4 KB node, and two leaves of 95 entries
    // between them fit in three quarters of one.
    for (int number = 1; number <= 568; ++number) {
      const auto recno = static_cast<uint32_t>(number);
      ASSERT_TRUE(index.Add(number, "a", recno, 0x1000 + recno * 8));
      model.emplace(std::make_pair(number, "a"), std::make_pair(recno, 0x1000 + recno * 8));
    }
    ASSERT_EQ(index.depth, 2u);
    for (int number : c.removed) {
      const auto it = model.find({number, "a"});
      io.read.clear();
      io.written.clear();
      io.released.clear();
      ASSERT_TRUE(index.Remove(number, "a", it->second.first, it->second.second));
      model.erase(it);
    }
    EXPECT_EQ(io.written.size(), c.written);
    EXPECT_EQ(io.released.size(), c.released);
    EXPECT_EQ(io.written.count(index.root), 1u);
    for (uint32_t address : io.read)
      EXPECT_EQ(io.written.count(address) + io.released.count(address), 1u) << address;
    const TreeShape shape = CheckTree(io, index.tree, index.root, index.depth);
    EXPECT_EQ(shape.fault, "");
    EXPECT_EQ(shape.nodes, c.nodes);
    EXPECT_EQ(shape.entries, model.size());
    EXPECT_EQ(ForwardWalk(index.tree), ModelAddresses(model));
  }
}

// The cursor stands on the model's entry at (its address and record number).
void ExpectCursorOn(Index& index, const Model& model, Model::const_iterator at, uint32_t recno) {
  ASSERT_EQ(index.tree.GetCurrentRecAddr(), at->second.second) << "recno " << recno;
  ASSERT_EQ(index.tree.GetRecNo(), static_cast<uint32_t>(std::distance(model.begin(), at)) + 1)
      << "recno " << recno;
}

// Moves the cursor to an entry of the model taken at random, checking it lands there.
void SeekSomeEntry(Index& index, const Model& model, RandomSource& random, uint32_t recno) {
  auto it = model.begin();
  std::advance(it, random.Below(static_cast<uint32_t>(model.size())));
  index.tree.SetSearchKeyFromRecord(
      index.table.Record(it->first.first, it->first.second, it->second.first), {});
  ASSERT_EQ(index.tree.SeekKey(stExact), 0) << "recno " << recno;
  ASSERT_EQ(index.tree.GetCurrentRecAddr(), it->second.second) << "recno " << recno;
}

// After an insert the cursor stands on the new entry (its address and record number) unless
// the leaf split; a second insert without a search in between is refused either way.
TEST(BTreeInsert, CursorStaysOnTheNewEntryUnlessTheLeafSplit) {
  const uint64_t seed = 4417;
  SCOPED_TRACE("seed " + std::to_string(seed));
  IndexTable table(122);  // 33 entries to a node: many splits
  TMemoryBlockStore store;
  Index index(table, store.IO());
  index.Create();
  RandomSource random(seed);
  Model model;
  int kept = 0, split = 0;
  for (uint32_t recno = 1; recno <= 3000; ++recno) {
    const int number = static_cast<int>(random.Below(40)) - 20;
    const std::string name = RandomName(random, 6);
    const uint32_t address = 0x1000 + recno * 8;
    ASSERT_TRUE(index.Add(number, name, recno, address)) << "recno " << recno;
    const auto at = model.emplace(std::make_pair(number, name), std::make_pair(recno, address));
    if (index.tree.Positioned()) {
      ++kept;
      ASSERT_NO_FATAL_FAILURE(ExpectCursorOn(index, model, at, recno));
    } else {
      ++split;
    }
    if (recno % 500 == 0) {
      EXPECT_THROW(index.tree.InsertKey(), EQvoDatabaseError);
    }
  }
  EXPECT_GT(kept, 0);
  EXPECT_GT(split, 0);
  CheckAgainstModel(index, model);
}

// Keys added in ascending order (as record numbers are) go after the last entry of the last
// leaf, found there without a descent; mixed with keys added elsewhere, seeks that move the
// cursor away and deletes of the last entry, the tree stays what the model says and the
// cursor stands on each new entry unless its leaf split.
TEST(BTreeInsert, AscendingKeysAppendedAtTheEndKeepTheTreeAndCursor) {
  const uint64_t seed = 6121;
  SCOPED_TRACE("seed " + std::to_string(seed));
  IndexTable table(122);  // 33 entries to a node: many leaves and levels
  TMemoryBlockStore store;
  Index index(table, store.IO());
  index.Create();
  RandomSource random(seed);
  Model model;
  int next_number = 0, kept = 0;
  for (uint32_t recno = 1; recno <= 4000; ++recno) {
    const uint32_t address = 0x1000 + recno * 8;
    const uint32_t what = random.Below(20);
    int number = ++next_number;
    if (what == 0) number = static_cast<int>(random.Below(static_cast<uint32_t>(next_number)));
    if (what == 1 && !model.empty()) {
      // The cursor moves to some earlier entry before the next append.
      ASSERT_NO_FATAL_FAILURE(SeekSomeEntry(index, model, random, recno));
    }
    if (what == 2 && !model.empty()) {
      auto last = std::prev(model.end());
      ASSERT_TRUE(index.Remove(last->first.first, last->first.second, last->second.first,
                               last->second.second))
          << "recno " << recno;
      model.erase(last);
    }
    ASSERT_TRUE(index.Add(number, "", recno, address)) << "recno " << recno;
    const auto at = model.emplace(std::make_pair(number, std::string()),
                                  std::make_pair(recno, address));
    if (index.tree.Positioned()) {
      ++kept;
      ASSERT_NO_FATAL_FAILURE(ExpectCursorOn(index, model, at, recno));
    }
    // The same key again is found, not added twice.
    if (recno % 97 == 0) {
      ASSERT_FALSE(index.Add(number, "", recno, address)) << "recno " << recno;
    }
  }
  ASSERT_GE(index.depth, 3u);
  EXPECT_GT(kept, 3000);
  CheckAgainstModel(index, model);
  CheckTree(store.IO(), index.tree, index.root, index.depth);
}

// Keys that come in order of their first field with the second at random (a day's rows in
// order of day, their times at random) land in the last few leaves, now in the cursor's leaf,
// now at the end of the last leaf, now in a leaf beside it. Mixed with keys far back,
// duplicates, seeks elsewhere and deletes, the tree, the cursor after each insert and every
// seek keep to the model, at three and four levels.
TEST(BTreeInsert, KeysInOrderOfTheFirstFieldOnlyKeepTheTreeAndCursor) {
  const uint64_t seed = 9173;
  SCOPED_TRACE("seed " + std::to_string(seed));
  IndexTable table(100);  // 33 entries to a node
  TMemoryBlockStore store;
  Index index(table, store.IO());
  index.Create();
  RandomSource random(seed);
  Model model;
  int number = 0, left_in_group = 0, checked = 0;
  for (uint32_t recno = 1; recno <= 24000; ++recno) {
    if (left_in_group == 0) {
      ++number;
      // Mostly a few leaves' worth; now and then a group over many leaves.
      left_in_group = random.Below(10) == 0 ? 1 + static_cast<int>(random.Below(3000))
                                            : 1 + static_cast<int>(random.Below(150));
    }
    --left_in_group;
    const uint32_t what = random.Below(40);
    int key = number;
    if (what == 0) key = static_cast<int>(random.Below(static_cast<uint32_t>(number) + 1));
    if (what == 1 && !model.empty()) {
      ASSERT_NO_FATAL_FAILURE(SeekSomeEntry(index, model, random, recno));
    }
    if (what == 2 && !model.empty()) {
      auto it = std::prev(model.end(), 1 + random.Below(std::min<uint32_t>(
                                               400, static_cast<uint32_t>(model.size()))));
      ASSERT_TRUE(index.Remove(it->first.first, it->first.second, it->second.first,
                               it->second.second))
          << "recno " << recno;
      model.erase(it);
    }
    // Short names from three letters: many equal (number, name) pairs.
    const std::string name = RandomName(random, 3);
    const uint32_t address = 0x1000 + recno * 8;
    ASSERT_TRUE(index.Add(key, name, recno, address)) << "recno " << recno;
    const auto at = model.emplace(std::make_pair(key, name), std::make_pair(recno, address));
    if (index.tree.Positioned() && recno % 11 == 0) {
      ++checked;
      ASSERT_NO_FATAL_FAILURE(ExpectCursorOn(index, model, at, recno));
    }
    if (recno % 3001 == 0) {
      const TreeShape shape = CheckTree(store.IO(), index.tree, index.root, index.depth);
      ASSERT_TRUE(shape.fault.empty()) << shape.fault;
      ASSERT_EQ(shape.entries, model.size());
    }
  }
  ASSERT_GE(index.depth, 4u);
  EXPECT_GT(checked, 1000);
  CheckAgainstModel(index, model);
  const TreeShape shape = CheckTree(store.IO(), index.tree, index.root, index.depth);
  EXPECT_TRUE(shape.fault.empty()) << shape.fault;
  EXPECT_EQ(shape.entries, model.size());
}

// One row of an IndexTable as the tests of keys added at once use it.
struct Row {
  int number = 0;
  std::string name;
  bool number_present = true;
  bool name_present = true;
  uint32_t recno = 0;
  uint32_t address = 0;
};

const uint8_t* RecordOf(Index& index, const Row& row) {
  return index.table.Record(row.number, row.name, row.recno, row.number_present,
                            row.name_present);
}

void AddRow(Index& index, const Row& row) {
  index.tree.SetSearchKeyFromRecord(RecordOf(index, row), {});
  ASSERT_NE(index.tree.SeekKey(stExact), 0) << "recno " << row.recno;
  index.tree.SetRecAddr(row.address);
  index.tree.InsertKey();
}

void RemoveRow(Index& index, const Row& row) {
  index.tree.SetSearchKeyFromRecord(RecordOf(index, row), {});
  ASSERT_EQ(index.tree.SeekKey(stExact), 0) << "recno " << row.recno;
  ASSERT_EQ(index.tree.GetCurrentRecAddr(), row.address) << "recno " << row.recno;
  index.tree.DeleteKey();
}

// Rows with recnos from first on: numbers and short names that repeat (equal pairs differ
// only by the record number), names in mixed case, and NULLs in either field when nulls.
std::vector<Row> MakeRows(RandomSource& random, int count, uint32_t first, int text_size,
                          bool nulls) {
  std::vector<Row> rows;
  for (int i = 0; i < count; ++i) {
    Row row;
    row.number = static_cast<int>(random.Below(40)) - 20;
    row.name = RandomName(random, std::min(text_size, 4));
    for (char& c : row.name)
      if (random.Below(2) == 0) c = static_cast<char>(c - 'a' + 'A');
    row.number_present = !nulls || random.Below(6) != 0;
    row.name_present = !nulls || random.Below(6) != 0;
    row.recno = first + static_cast<uint32_t>(i);
    row.address = 0x1000 + row.recno * 8;
    rows.push_back(row);
  }
  return rows;
}

// The keys of rows as a fill keeps them: each built from its record, with its address.
std::vector<std::vector<uint8_t>> KeysOf(Index& index, const std::vector<Row>& rows) {
  std::vector<std::vector<uint8_t>> keys;
  for (const Row& row : rows) {
    std::vector<uint8_t> key(static_cast<size_t>(index.tree.MaxKeySize()), 0);
    index.tree.BuildKeyFromRecord(key.data(), RecordOf(index, row));
    PutKeyDWord(key.data() + kKeyAddressOffset, row.address);
    keys.push_back(std::move(key));
  }
  return keys;
}

// The keys of rows in an order taken at random.
std::vector<std::vector<uint8_t>> ShuffledKeys(Index& index, std::vector<Row> rows,
                                               RandomSource& random) {
  for (size_t i = rows.size(); i > 1; --i)
    std::swap(rows[i - 1], rows[random.Below(static_cast<uint32_t>(i))]);
  return KeysOf(index, rows);
}

std::vector<const uint8_t*> Pointers(const std::vector<std::vector<uint8_t>>& keys) {
  std::vector<const uint8_t*> out;
  for (const auto& key : keys) out.push_back(key.data());
  return out;
}

// built holds what reference holds: the same entries in the same order, both ways, with the
// same record numbers, each found by its key at its place; and its tree is sound.
void ExpectSameIndex(Index& built, TBaseIOInterface& io, Index& reference,
                     const std::vector<Row>& rows) {
  const std::vector<uint32_t> expected = ForwardWalk(reference.tree);
  ASSERT_EQ(expected.size(), rows.size());
  EXPECT_EQ(ForwardWalk(built.tree), expected);
  EXPECT_EQ(BackwardWalk(built.tree), expected);
  EXPECT_EQ(built.tree.GetRecordCount(), expected.size());
  for (size_t recno = 1; recno <= expected.size(); recno += 1 + recno / 40)
    ASSERT_EQ(built.tree.GetAddrOfRecNo(static_cast<int>(recno)), expected[recno - 1]);
  for (size_t i = 0; i < rows.size(); i += 1 + i / 30) {
    reference.tree.SetSearchKeyFromRecord(RecordOf(reference, rows[i]), {});
    ASSERT_EQ(reference.tree.SeekKey(stExact), 0);
    built.tree.SetSearchKeyFromRecord(RecordOf(built, rows[i]), {});
    ASSERT_EQ(built.tree.SeekKey(stExact), 0) << "recno " << rows[i].recno;
    ASSERT_EQ(built.tree.GetCurrentRecAddr(), rows[i].address);
    ASSERT_EQ(built.tree.GetRecNo(), reference.tree.GetRecNo()) << "recno " << rows[i].recno;
  }
  const TreeShape shape = CheckTree(io, built.tree, built.root, built.depth);
  EXPECT_TRUE(shape.fault.empty()) << shape.fault;
  EXPECT_EQ(shape.entries, expected.size());
}

// Keys handed to the tree all at once and in no order (into an empty index: built bottom-up;
// into one that holds keys: inserted in key order) give the index that adding them one by
// one in record order gives, at any size from none to four levels, with descending and
// case-insensitive fields, NULLs and many keys equal but for the record number. The tree
// then takes inserts and deletes like any other.
TEST(BTreeAddKeys, KeysAddedAtOnceGiveTheIndexOfAddingThemOneByOne) {
  const struct {
    const char* what;
    int text_size;  // 10: 126 entries to a node; 100: 32
    int before;     // keys added one by one first
    int count;      // keys added at once
    KeyRules rules;
    bool nulls;
    uint32_t depth;  // of the tree built from nothing
  } kCases[] = {
      {"none", 10, 0, 0, {}, false, 1},
      {"one", 10, 0, 1, {}, false, 1},
      {"a full root leaf", 10, 0, 126, {}, false, 1},
      {"one more than a leaf holds", 10, 0, 127, {}, false, 2},
      {"two levels", 10, 0, 5000, {}, false, 2},
      {"four levels", 100, 0, 40000, {}, false, 4},
      {"descending, case-insensitive, NULLs", 10, 0, 6000, {true, true}, true, 2},
      {"into an index holding keys", 100, 3000, 3000, {}, false, 0},
      {"into a descending index holding keys", 10, 500, 2000, {true, true}, true, 0},
  };
  const uint64_t seed = 31337;
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed));
    RandomSource random(seed);
    IndexTable table(c.text_size, true, c.rules);
    TMemoryBlockStore reference_store, store;
    Index reference(table, reference_store.IO()), built(table, store.IO());
    reference.Create();
    built.Create();
    const uint32_t root = built.root;
    std::vector<Row> rows = MakeRows(random, c.before + c.count, 1, c.text_size, c.nulls);
    for (const Row& row : rows) ASSERT_NO_FATAL_FAILURE(AddRow(reference, row));
    for (int i = 0; i < c.before; ++i) ASSERT_NO_FATAL_FAILURE(AddRow(built, rows[i]));
    const std::vector<Row> later(rows.begin() + c.before, rows.end());
    const auto keys = ShuffledKeys(built, later, random);
    std::vector<const uint8_t*> pointers = Pointers(keys);
    built.tree.AddKeys(pointers);
    EXPECT_FALSE(built.tree.Positioned());
    EXPECT_EQ(built.root, root) << "the root keeps its block";
    if (c.before == 0) {
      EXPECT_EQ(built.depth, c.depth);
    }
    ASSERT_NO_FATAL_FAILURE(ExpectSameIndex(built, store.IO(), reference, rows));
    EXPECT_EQ(CheckTree(store.IO(), built.tree, built.root, built.depth).nodes,
              store.BlockCount())
        << "no block lost";

    // Inserts and deletes go on in both.
    const std::vector<Row> more = MakeRows(random, 300, static_cast<uint32_t>(rows.size()) + 1,
                                           c.text_size, c.nulls);
    for (const Row& row : more) {
      ASSERT_NO_FATAL_FAILURE(AddRow(reference, row));
      ASSERT_NO_FATAL_FAILURE(AddRow(built, row));
      rows.push_back(row);
      if (random.Below(2) == 0) {
        const size_t gone = random.Below(static_cast<uint32_t>(rows.size()));
        ASSERT_NO_FATAL_FAILURE(RemoveRow(reference, rows[gone]));
        ASSERT_NO_FATAL_FAILURE(RemoveRow(built, rows[gone]));
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(gone));
      }
    }
    ASSERT_NO_FATAL_FAILURE(ExpectSameIndex(built, store.IO(), reference, rows));
  }
}

// An index built from keys added at once in a database file reads the same through a
// connection that opens the file again.
TEST(BTreeAddKeys, IndexBuiltInAFileReadsTheSameAfterReopening) {
  const uint64_t seed = 4242;
  SCOPED_TRACE("seed " + std::to_string(seed));
  RandomSource random(seed);
  TTempFolder folder;
  const std::string file = folder.File("index.qvo");
  IndexTable table(60);
  TMemoryBlockStore reference_store;
  Index reference(table, reference_store.IO());
  reference.Create();
  const std::vector<Row> rows = MakeRows(random, 4000, 1, 60, true);
  for (const Row& row : rows) ASSERT_NO_FATAL_FAILURE(AddRow(reference, row));
  uint32_t root = 0, depth = 0;
  {
    TDiskBlockStore store(file, true);
    Index built(table, store.IO());
    built.Create();
    const auto keys = ShuffledKeys(built, rows, random);
    std::vector<const uint8_t*> pointers = Pointers(keys);
    built.tree.AddKeys(pointers);
    root = built.root;
    depth = built.depth;
    ASSERT_GE(depth, 3u);
  }
  TDiskBlockStore store(file, false);
  Index built(table, store.IO());
  built.Open(root, depth);
  ASSERT_NO_FATAL_FAILURE(ExpectSameIndex(built, store.IO(), reference, rows));
}

// Keys the index cannot take as they are given are refused, and the index keeps what it held.
TEST(BTreeAddKeys, KeyGivenTwiceOrAlreadyHeldOrOfAnotherSizeIsRefused) {
  RandomSource random(77);
  IndexTable table(10);
  TMemoryBlockStore store;
  Index index(table, store.IO());
  index.Create();
  const std::vector<Row> rows = MakeRows(random, 50, 1, 10, false);
  for (int i = 0; i < 10; ++i) ASSERT_NO_FATAL_FAILURE(AddRow(index, rows[i]));
  const auto keys = KeysOf(index, rows);
  const struct {
    const char* what;
    std::vector<const uint8_t*> given;
  } kCases[] = {
      {"given twice", {keys[20].data(), keys[21].data(), keys[20].data()}},
      {"already held", {keys[40].data(), keys[5].data(), keys[41].data()}},
  };
  std::vector<uint8_t> short_key = keys[30];
  PutKeyWord(short_key.data() + kKeyLengthOffset, static_cast<uint16_t>(short_key.size() - 1));
  for (auto c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(index.tree.AddKeys(c.given), EQvoDatabaseError);
  }
  std::vector<const uint8_t*> other_size = {short_key.data()};
  EXPECT_THROW(index.tree.AddKeys(other_size), EQvoDatabaseError);
  const TreeShape shape = CheckTree(store.IO(), index.tree, index.root, index.depth);
  EXPECT_TRUE(shape.fault.empty()) << shape.fault;
  EXPECT_GE(shape.entries, 10u);
}

// A node read into a buffer that held a fuller node carries none of the old entries: only
// the entries are read, and the rest of the buffer is made zero, so that a later whole-node
// write stores zero after the entries.
TEST(BTreeNode, ReadAfterAFullerNodeWritesNoStaleEntries) {
  TTempFolder folder;
  TDiskBlockStore store(folder.File("nodes.qvo"), true);
  TBaseIOInterface& io = store.IO();
  constexpr int kKey = 32;
  const std::vector<uint8_t> zero(4096, 0);
  auto node_of = [&](uint8_t fill, int count) {
    const uint32_t address = io.AllocateNewAddress(4096, zero.data());
    TNode node(&io, 4096, kKey);
    node.Clear(address, true);
    std::vector<uint8_t> entry(kKey, fill);
    PutKeyWord(entry.data() + kKeyLengthOffset, kKey);
    for (int i = 0; i < count; ++i) node.InsertEntry(i, entry.data());
    node.Write();
    return address;
  };
  const uint32_t full = node_of(0xAB, 100);
  const uint32_t small = node_of(0x11, 3);

  TNode node(&io, 4096, kKey);
  node.Load(full);
  node.Load(small);
  ASSERT_EQ(node.Count(), 3);
  std::vector<uint8_t> entry(kKey, 0x22);
  PutKeyWord(entry.data() + kKeyLengthOffset, kKey);
  for (int i = 3; i < 73; ++i) node.InsertEntry(i, entry.data());  // over half: written whole
  node.Write();

  std::vector<uint8_t> stored(4096);
  io.ReadBlock(small, 4096, stored.data());
  EXPECT_EQ(GetKeyDWord(stored.data() + kNodeUsedOffset), 73u * kKey);
  EXPECT_EQ(stored[kNodeHeaderSize + 2 * kKey + 2], 0x11);
  EXPECT_EQ(stored[kNodeHeaderSize + 72 * kKey + 2], 0x22);
  const auto tail = stored.begin() + kNodeHeaderSize + 73 * kKey;
  EXPECT_TRUE(std::all_of(tail, stored.end(), [](uint8_t b) { return b == 0; }))
      << "bytes after the entries are zero";
}

// An internal node's total follows its entries' counts as they are rewritten, inserted and
// deleted.
TEST(BTreeNode, TotalFollowsRewrittenInsertedAndDeletedEntries) {
  TMemoryBlockStore store;
  constexpr int kKey = 32;
  TNode node(&store.IO(), 4096, kKey);
  node.Clear(0, false);
  auto entry_of = [](uint32_t count) {
    std::vector<uint8_t> entry(kKey, 0);
    PutKeyWord(entry.data() + kKeyLengthOffset, kKey);
    PutKeyDWord(entry.data() + kKeyCountOffset, count);
    return entry;
  };
  for (int i = 0; i < 5; ++i) node.InsertEntry(i, entry_of(10).data());
  EXPECT_EQ(node.Total(), 50u);
  node.RewriteEntry(2, entry_of(0).data(), 7, 0x2000);
  EXPECT_EQ(node.Total(), 47u);
  EXPECT_EQ(GetKeyDWord(node.Entry(2) + kKeyCountOffset), 7u);
  EXPECT_EQ(GetKeyDWord(node.Entry(2) + kKeyAddressOffset), 0x2000u);
  node.RewriteEntry(0, entry_of(0).data(), 12, 0x3000);
  EXPECT_EQ(node.Total(), 49u);
  node.DeleteEntry(2);
  EXPECT_EQ(node.Total(), 42u);
  node.InsertEntry(0, entry_of(8).data());
  EXPECT_EQ(node.Total(), 50u);
  PutKeyDWord(node.MutableEntry(1) + kKeyCountOffset, 2);
  EXPECT_EQ(node.Total(), 40u);
}

TEST(BTreeErrors, CorruptNodesAndMisuseAreReported) {
  IndexTable table(10);
  TMemoryBlockStore store;
  Index index(table, store.IO());
  index.tree.SetCollation(nullptr);
  try {
    index.root = 1;
    index.depth = 1;
    index.tree.Open();
    ADD_FAILURE();
  } catch (const EQvoDatabaseError& error) {
    EXPECT_EQ(error.CustomMessage(), "No sort order function assigned");
  }
  index.tree.SetCollation(CompareAsciiKeyText);
  index.Create();
  EXPECT_THROW(index.tree.GetCurrentKeyBuf(), EQvoDatabaseError);
  EXPECT_THROW(index.tree.DeleteKey(), EQvoDatabaseError);
  EXPECT_THROW(index.tree.CopyKey(nullptr, nullptr), EQvoDatabaseError);

  // A root block whose used bytes are not whole entries is refused.
  std::vector<uint8_t> block(4096, 0);
  store.IO().ReadBlock(index.root, 4096, block.data());
  PutKeyDWord(&block[4], 7);
  store.IO().WriteBlock(index.root, 4096, block.data());
  index.tree.ResetNodes();
  EXPECT_THROW(index.tree.GetRecordCount(), EQvoDatabaseError);
}

}  // namespace

namespace {

// TNotingIO that also notes each batch of blocks asked for ahead of their reads (and tells
// them all not held).
class TAskNotingIO : public TNotingIO {
 public:
  using TNotingIO::TNotingIO;
  size_t AskBlocksAhead(const TPieceRead* pieces, size_t count) override {
    asked.emplace_back();
    for (size_t i = 0; i < count; ++i) asked.back().push_back(pieces[i].address);
    return count;
  }
  std::vector<std::vector<uint32_t>> asked;
};

// An index of the even numbers 2 to 400, each with 1 to 7 entries (100 with 70, more than a
// leaf holds), in nodes of 32 entries at most: three levels.
struct TNumberRuns {
  IndexTable table{100};
  TMemoryBlockStore store;
  TAskNotingIO io{store.IO()};
  Index index{table, io};
  std::map<uint32_t, int> number_of;  // record address -> number
  TNumberRuns() {
    index.Create();
    uint32_t recno = 1;
    for (int number = 2; number <= 400; number += 2)
      for (int k = 0; k < (number == 100 ? 70 : 1 + number % 7); ++k, ++recno) {
        index.Add(number, "", recno, recno * 16);
        number_of[recno * 16] = number;
      }
  }
  // The range of one number, as a look-up of the number alone takes it.
  TAheadRange Range(int number) {
    TAheadRange range;
    index.tree.BuildKeyFromVariants(Variant(number), range.From);
    range.FromModes = {kModeCompare, kModeLow, kModeLow};
    range.FromFields = 1;
    range.To = range.From;
    range.ToModes = {kModeCompare, kModeHigh, kModeHigh};
    range.ToFields = 1;
    return range;
  }
  // Puts the cursor on the first entry of number (or where it would be); false when none is
  // at or after it.
  bool SeekFirst(int number) {
    index.tree.SetSearchKeyFromVariants(Variant(number), {});
    TSearchModifier first_field;
    first_field.SetActive(true);
    first_field.SetKeyFieldCount(1);
    return index.tree.SeekKey(stFirstAtOrAbove, &first_field) == 0;
  }
};

}  // namespace

// A batch of look-ups asks, level by level, for just the blocks the searches then read below
// the root, and for the leaf after one its range runs on into; it lists the record addresses
// of each range's entries in the leaf its search reaches; the cursor stays where it was.
TEST(BTreeAskAhead, BatchAsksForTheBlocksItsSearchesReadAndListsTheirEntries) {
  TNumberRuns runs;
  Index& index = runs.index;
  ASSERT_EQ(index.depth, 3u);
  struct Case {
    const char* what;
    std::vector<int> numbers;
  };
  const Case cases[] = {
      {"one key", {250}},
      {"keys spread over the index", {2, 50, 120, 198, 300, 400}},
      {"keys given twice", {30, 30, 32, 30}},
      {"keys the index does not hold", {1, 33, 401, 1000}},
      {"a key whose entries run over several leaves", {100, 98, 102}},
      {"keys out of order", {388, 4, 200, 96}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The searches one by one, each from a path read anew: the blocks they read and the
    // entries of each number in the leaf its search reaches.
    std::multiset<uint32_t> expected_records;
    std::set<uint32_t> searched;
    std::set<uint32_t> onward;  // the leaves the ranges run on into
    for (int number : c.numbers) {
      index.tree.ResetNodes();
      runs.io.read.clear();
      const bool found = runs.SeekFirst(number);
      for (uint32_t block : runs.io.read)
        if (block != index.root) searched.insert(block);
      if (!found) continue;
      const uint32_t leaf = index.tree.LeafAddress();
      bool more = true;
      while (more && runs.number_of[index.tree.GetCurrentRecAddr()] == number &&
             index.tree.LeafAddress() == leaf) {
        expected_records.insert(index.tree.GetCurrentRecAddr());
        more = index.tree.Next();
      }
      // A range that reaches the end of its leaf may go on in the next one.
      if (more && index.tree.LeafAddress() != leaf) onward.insert(index.tree.LeafAddress());
    }
    // The cursor on an entry of its own before the batch.
    ASSERT_TRUE(runs.SeekFirst(300));
    const uint32_t cursor = index.tree.GetCurrentRecAddr();
    std::vector<TAheadRange> ranges;
    for (int number : c.numbers) ranges.push_back(runs.Range(number));
    runs.io.asked.clear();
    std::vector<uint32_t> records;
    const size_t not_held = index.tree.AskRangesAhead(ranges, records, 10000);

    std::set<uint32_t> asked;
    size_t asked_count = 0;
    for (const auto& batch : runs.io.asked) {
      EXPECT_TRUE(std::is_sorted(batch.begin(), batch.end()));
      EXPECT_EQ(std::set<uint32_t>(batch.begin(), batch.end()).size(), batch.size())
          << "each block once in a batch";
      asked.insert(batch.begin(), batch.end());
      asked_count += batch.size();
    }
    // One batch for the level below the root, one for the leaves, one for the leaves the
    // ranges may run on into.
    EXPECT_GE(runs.io.asked.size(), 2u);
    EXPECT_LE(runs.io.asked.size(), 3u);
    std::set<uint32_t> expected_asked = searched;
    expected_asked.insert(onward.begin(), onward.end());
    EXPECT_EQ(asked, expected_asked);
    EXPECT_EQ(not_held, asked_count);
    EXPECT_EQ(std::multiset<uint32_t>(records.begin(), records.end()), expected_records);
    // The cursor steps on from where it stood.
    EXPECT_EQ(index.tree.GetCurrentRecAddr(), cursor);
    ASSERT_TRUE(index.tree.Next());
    EXPECT_EQ(runs.number_of[index.tree.GetCurrentRecAddr()], 300);
  }
}

// The records listed stop at the most asked for; no batch asks for nothing.
TEST(BTreeAskAhead, RecordsStopAtTheMostAndAnEmptyBatchAsksNothing) {
  TNumberRuns runs;
  std::vector<uint32_t> records;
  EXPECT_EQ(runs.index.tree.AskRangesAhead({}, records, 100), 0u);
  EXPECT_TRUE(runs.io.asked.empty());
  EXPECT_TRUE(records.empty());
  runs.index.tree.AskRangesAhead({runs.Range(100), runs.Range(6)}, records, 5);
  EXPECT_EQ(records.size(), 5u);
}

// A bound longer than the index's keys ends the advice quietly as well, whichever range of the
// batch holds it.
TEST(BTreeAskAhead, BoundLongerThanTheKeysEndsTheAdviceQuietly) {
  TNumberRuns runs;
  for (bool in_to : {false, true}) {
    SCOPED_TRACE(in_to ? "last key" : "first key");
    TAheadRange long_bound = runs.Range(250);
    std::vector<uint8_t>& bound = in_to ? long_bound.To : long_bound.From;
    PutKeyWord(bound.data() + kKeyLengthOffset, 0x7FFF);
    std::vector<uint32_t> records;
    EXPECT_NO_THROW(runs.index.tree.AskRangesAhead({long_bound, runs.Range(4)}, records, 100));
  }
}

// Advice never reports a damaged node: the search that meets it does.
TEST(BTreeAskAhead, DamagedNodeEndsTheAdviceQuietlyAndTheSearchReportsIt) {
  TNumberRuns runs;
  Index& index = runs.index;
  ASSERT_TRUE(runs.SeekFirst(250));
  const uint32_t leaf = index.tree.LeafAddress();
  std::vector<uint8_t> block(4096);
  runs.store.IO().ReadBlock(leaf, 4096, block.data());
  PutKeyDWord(&block[kNodeKindOffset], 7);
  runs.store.IO().WriteBlock(leaf, 4096, block.data());
  index.tree.ResetNodes();
  std::vector<uint32_t> records;
  EXPECT_NO_THROW(index.tree.AskRangesAhead({runs.Range(250), runs.Range(4)}, records, 100));
  index.tree.ResetNodes();
  EXPECT_THROW(runs.SeekFirst(250), EQvoDatabaseError);
}
