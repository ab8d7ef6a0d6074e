// Test support for the B-tree tests: block stores on the heap and in a database file, and a
// checker that reads every node of a tree through its block interface and reports the first
// structural fault (wrong counts, stale first keys, broken leaf links, entries out of order).
#pragma once

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/storage/block_io.h"
#include "engine/storage/btree.h"
#include "engine/storage/disk_mgr.h"
#include "engine/storage/key_entry.h"

// Index nodes on the heap.
class TMemoryBlockStore {
 public:
  TMemoryBlockStore() {
    io_.SetBlockSize(4096);
    io_.Open();
  }
  TBaseIOInterface& IO() { return io_; }
  int BlockCount() const { return io_.BlockCount(); }

 private:
  TMemoryIOInterface io_;
};

// Index nodes in a database file (created new or opened), table 1, usage 8, free list head
// in the global header, as a table's index interface has them.
class TDiskBlockStore {
 public:
  TDiskBlockStore(const std::string& file, bool create) {
    disk_.SetFileName(file);
    disk_.SetPageSize(4096);
    disk_.SetOpenMode(kOpenReadWrite | kOpenExclusive);
    disk_.SetFlushToDisk(false);  // every block write is a commit of its own here
    if (create) disk_.CreateNewFile(true);
    disk_.Open();
    io_.SetDiskMgr(&disk_);
    io_.SetBlockSize(4096);
    io_.SetUsage(8);
    io_.SetTableNumber(1);
    io_.SetHeaderItem(36);
    io_.SetFlags(1);
    io_.Open();
  }
  ~TDiskBlockStore() {
    io_.Close();
    disk_.Close();
  }
  TBaseIOInterface& IO() { return io_; }

 private:
  TDiskMgr disk_;
  TDiskIOInterface io_;
};

// What CheckTree saw.
struct TreeShape {
  uint32_t entries = 0;   // leaf entries
  int nodes = 0;          // node blocks reachable from the root
  std::string fault;      // empty when the tree is sound
};

namespace btree_check {

struct Walker {
  TBaseIOInterface& io;
  const TBTree& tree;
  int key_size;
  TreeShape shape;
  std::vector<uint32_t> leaves;
  std::vector<std::vector<uint8_t>> leaf_blocks;
  std::vector<uint8_t> last_entry;

  void Fail(const std::string& text) {
    if (shape.fault.empty()) shape.fault = text;
  }

  // Returns the subtree's record count; first_key receives the first entry.
  uint32_t Visit(uint32_t address, uint32_t level, uint32_t depth, std::vector<uint8_t>& first) {
    std::vector<uint8_t> block(4096);
    io.ReadBlock(address, 4096, block.data());
    ++shape.nodes;
    const bool leaf = GetKeyDWord(&block[0]) == 1;
    const int used = static_cast<int>(GetKeyDWord(&block[4]));
    const int count = used / key_size;
    const std::string where = "node " + std::to_string(address) + ": ";
    if (leaf != (level + 1 == depth)) Fail(where + "kind does not match its level");
    if (used % key_size != 0 || used + kNodeHeaderSize > 4096) Fail(where + "bad used size");
    if (count == 0 && level > 0) Fail(where + "empty node below the root");
    if (count > 0)
      first.assign(block.begin() + kNodeHeaderSize, block.begin() + kNodeHeaderSize + key_size);
    uint32_t total = 0;
    for (int slot = 0; slot < count; ++slot) {
      const uint8_t* entry = &block[static_cast<size_t>(kNodeHeaderSize + slot * key_size)];
      if (GetKeyWord(entry) != key_size) Fail(where + "entry length is not K");
      if (leaf) {
        ++total;
        if (!last_entry.empty() && tree.CompareKeys(last_entry.data(), {}, entry, nullptr) >= 0)
          Fail(where + "entries out of order");
        last_entry.assign(entry, entry + key_size);
        continue;
      }
      std::vector<uint8_t> child_first;
      const uint32_t below = Visit(GetKeyDWord(entry + kKeyAddressOffset), level + 1, depth,
                                   child_first);
      if (below != GetKeyDWord(entry + kKeyCountOffset)) Fail(where + "stale record count");
      if (child_first.size() == static_cast<size_t>(key_size) &&
          std::memcmp(child_first.data() + kKeyHeaderSize, entry + kKeyHeaderSize,
                      static_cast<size_t>(key_size - kKeyHeaderSize)) != 0)
        Fail(where + "internal entry does not carry its child's first key");
      total += below;
    }
    if (leaf) {
      leaves.push_back(address);
      leaf_blocks.push_back(block);
    }
    return total;
  }
};

}  // namespace btree_check

// Reads the whole tree and checks it.
inline TreeShape CheckTree(TBaseIOInterface& io, const TBTree& tree, uint32_t root,
                           uint32_t depth) {
  btree_check::Walker walker{io, tree, tree.MaxKeySize(), {}, {}, {}, {}};
  std::vector<uint8_t> first;
  walker.shape.entries = walker.Visit(root, 0, depth, first);
  const size_t n = walker.leaves.size();
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* block = walker.leaf_blocks[i].data();
    const uint32_t next = i + 1 < n ? walker.leaves[i + 1] : 0;
    const uint32_t prior = i > 0 ? walker.leaves[i - 1] : 0;
    if (GetKeyDWord(block + kNodeNextOffset) != next) walker.Fail("next-leaf link broken");
    if (GetKeyDWord(block + kNodePriorOffset) != prior) walker.Fail("previous-leaf link broken");
  }
  return walker.shape;
}

// The record counts of the root's entries.
inline std::vector<uint32_t> ChildCounts(TBaseIOInterface& io, uint32_t root) {
  std::vector<uint8_t> block(4096);
  io.ReadBlock(root, 4096, block.data());
  std::vector<uint32_t> counts;
  const int used = static_cast<int>(GetKeyDWord(&block[4]));
  const int key_size = GetKeyWord(&block[kNodeHeaderSize]);
  for (int slot = 0; key_size > 0 && slot < used / key_size; ++slot)
    counts.push_back(GetKeyDWord(&block[static_cast<size_t>(kNodeHeaderSize + slot * key_size +
                                                            kKeyCountOffset)]));
  return counts;
}
