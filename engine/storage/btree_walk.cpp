// Counting and leaf walks of the B-tree: the record count, the RecNo of the cursor and the
// record address at a RecNo (one descent each, through the counts of the internal entries),
// the collection of a key range into a record list, and the hashing of one key field over
// the leaves. Walks follow the leaf links with the spare node and leave the path alone.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/storage/base_hash.h"
#include "engine/storage/block_io.h"
#include "engine/storage/btree.h"
#include "engine/storage/engine_lists.h"
#include "engine/storage/read_ahead_buffer.h"
#include "platform/core/exception.h"

namespace {

// The pointer lists carry record addresses and RecNos as pointer-sized numbers; the result is a
// plain value and must not be dereferenced.
void* AsPointer(uint32_t value) { return reinterpret_cast<void*>(static_cast<uintptr_t>(value)); }

// Swaps from both ends towards the middle. With no entry or one, i is not below j at the start, so
// nothing moves.
void ReverseList(TPointerList& list) {
  for (int i = 0, j = list.Count() - 1; i < j; ++i, --j) {
    void* first = list.Items(i);
    list.Put(i, list.Items(j));
    list.Put(j, first);
  }
}

// Appends the read-ahead item of entry, numbered recno.
TReadAheadBufferItem* AddReadAheadItem(TReadAheadBuffer& buffer, const uint8_t* entry,
                                              uint32_t recno, int key_size) {
  TReadAheadBufferItem* item = buffer.AddItem();
  item->RecordAddress = GetKeyDWord(entry + kKeyAddressOffset);
  item->LogicalRecNo = recno;
  std::memcpy(item->KeyBuffer, entry, static_cast<size_t>(key_size));
  return item;
}

}  // namespace

// Returns null at the end of the chain, otherwise the spare node. The next call loads another leaf
// into that same node, so a caller must be done with the entries of one leaf before it follows the
// link.
const TNode* TBTree::FollowLeafLink(const TNode& node, bool backward, uint32_t start) {
  // Address and link are read before the load because node may be the spare node itself, whose
  // content the load replaces.
  const uint32_t from = node.Address();
  const uint32_t link = backward ? node.PriorLeaf() : node.NextLeaf();
  if (link == 0) return nullptr;
  // Each leaf reached must link back to the one before it, so a circle can only close at the
  // leaf the walk started from.
  if (link == start) RaiseBrokenChain(link);
  spare_->Load(link, true);
  const uint32_t back = backward ? spare_->NextLeaf() : spare_->PriorLeaf();
  // An empty leaf reached over a link counts as a broken chain too, so walkers may rely on at
  // least one entry in the leaf they get.
  if (!spare_->IsLeaf() || back != from || spare_->Count() == 0) RaiseBrokenChain(link);
  return spare_.get();
}

uint32_t TBTree::GetRecordCount(bool reload) {
  // A positioned cursor answers from the path it holds unless reload is set; even then the path is
  // loaded again only if the root has moved.
  if (path_.empty() || ((!positioned_ || reload) && path_[0]->Address() != *root_)) LoadPath();
  const TNode& root = *path_[0];
  return root.Count() == 0 ? 0 : root.Total();
}

// Returns 0 for "nothing kept", which cannot be mistaken for a RecNo because those start at 1. The
// path must not be empty, as positions_.back() is read at once.
uint32_t TBTree::KeptRecNo() const {
  const bool holds = kept_changes_ == changes_ && kept_slot_ == positions_.back() &&
                     kept_leaf_ == Leaf().Address() && OnEntry();
  return holds ? kept_recno_ : 0;
}

// Stores the change counter, leaf and slot with the number; KeptRecNo compares all three, so a
// moved cursor or a changed tree makes the number void by itself.
void TBTree::KeepRecNo(uint32_t recno) const {
  kept_changes_ = changes_;
  kept_recno_ = recno;
  kept_leaf_ = Leaf().Address();
  kept_slot_ = positions_.back();
}

// Adds the record counts of the entries left of the path on each internal level, then the place in
// the leaf. With root counts 10, 12, 9, the path at root slot 2 and leaf slot 3, that is 10 + 12 +
// 3 + 1 = 26.
uint32_t TBTree::GetRecNo() const {
  if (path_.empty()) return 0;
  if (const uint32_t kept = KeptRecNo()) return kept;
  if (!OnEntry()) return 0;
  uint32_t recno = 0;
  for (int level = 0; level < LeafLevel(); ++level) {
    const TNode& node = *path_[static_cast<size_t>(level)];
    const int end = positions_[static_cast<size_t>(level)];
    if (end > 0) node.Entry(end - 1);  // checks the path once; the slots before it are valid
    const int count = node.Count();
    if (end > count / 2) {
      // Past the middle the node's kept total less the records from the slot on is shorter.
      uint32_t after = 0;
      for (int slot = end; slot < count; ++slot)
        after += GetKeyDWord(node.EntryUnchecked(slot) + kKeyCountOffset);
      recno += node.Total() - after;
    } else {
      for (int slot = 0; slot < end; ++slot)
        recno += GetKeyDWord(node.EntryUnchecked(slot) + kKeyCountOffset);
    }
  }
  recno += static_cast<uint32_t>(positions_.back()) + 1;
  KeepRecNo(recno);
  return recno;
}

// Unlike the leaf walks, this moves the cursor's path. A recno below 1 is taken as 1, and one past
// the end leads to the last entry.
uint32_t TBTree::GetAddrOfRecNo(int recno) {
  LoadPath();
  if (path_[0]->Count() == 0) return 0;
  int64_t wanted = std::max(recno, 1);
  for (int level = 0; level <= LeafLevel(); ++level) {
    TNode& node = *path_[static_cast<size_t>(level)];
    const bool leaf = level == LeafLevel();
    int64_t before = 0;
    int slot = 0;
    // The last slot is not tested but takes whatever remains. For RecNo 15 and counts 10, 12, 9,
    // slot 0 is passed (10 < 15), slot 1 is chosen (22 >= 15), and the child is searched for its
    // record 5.
    for (; slot < node.Count() - 1; ++slot) {
      const int64_t total = leaf ? 1 : GetKeyDWord(node.Entry(slot) + kKeyCountOffset);
      if (before + total >= wanted) break;
      before += total;
    }
    wanted -= before;
    positions_[static_cast<size_t>(level)] = slot;
    const uint32_t address = GetKeyDWord(node.Entry(slot) + kKeyAddressOffset);
    if (address == 0) {
      RaiseDamageError(kErrCorruptIndex, "TBTree.GetAddrOfRecNo", io_->Label(), node.Address(),
                       "an index entry without address");
    }
    if (leaf) {
      // The path no longer stands where the cursor was: the position is given up, and the new
      // change count voids the kept RecNo.
      positioned_ = false;
      ++changes_;
      return address;
    }
    LoadLevel(static_cast<size_t>(level) + 1, address);
  }
  return 0;
}

// Adds record address and RecNo pairs from the cursor's entry onward, or backward for the two
// stLast modes. Without a current entry the list stays as it came.
void TBTree::CollectKeyRange(const uint8_t* bound, int n, TCompoundList& list, bool reverse,
                             int t, uint32_t stop_address) {
  if (!OnEntry()) return;
  // Zero or a negative n compares all key fields; a larger n than the key has is cut to its field
  // count.
  const int fields = n <= 0 ? key_fields_.Count() : std::min(n, key_fields_.Count());
  CopyKey(bound ? bound : GetCurrentKeyBuf(), second_key_.data());
  TOptimizedSearchKey bound_key;
  bound_key.BuildFromKey(key_fields_, second_key_.data(), TModeList());
  auto compare = [&](const uint8_t* entry) {
    return bound_key.Compare(key_fields_, key_size_, entry, fields, collation_);
  };

  const bool backward = t == stLastBelow || t == stLastAtOrBelow;
  // Only the starting entry is checked against the bound for the range modes, since key order
  // settles the rest. stExact instead compares each entry in the loop.
  const int c = compare(GetCurrentKeyBuf());
  if (backward && c > 0) return;
  if ((t == stFirstAtOrAbove || t == stFirstAbove) && c < 0) return;

  // Taken once from the cursor, then counted along with the walk, which saves a descent for each
  // entry.
  uint32_t recno = GetRecNo();
  const TNode* node = &Leaf();
  int slot = positions_.back();
  const uint32_t start = node->Address();
  const int step = backward ? -1 : 1;
  for (bool ended = false; !ended;) {
    // The leaf's entries from slot on (its count taken once: entries are many, leaves few).
    const int count = node->Count();
    for (; slot >= 0 && slot < count; slot += step) {
      const uint8_t* entry = node->EntryUnchecked(slot);
      if (t == stExact && compare(entry) != 0) {
        ended = true;
        break;
      }
      const uint32_t address = GetKeyDWord(entry + kKeyAddressOffset);
      list.Add(AsPointer(address), AsPointer(recno));
      recno = backward ? recno - 1 : recno + 1;
      // Tested after the entry was added, so the record at stop_address is part of the result.
      if (address == stop_address) {
        ended = true;
        break;
      }
    }
    if (ended) break;
    node = FollowLeafLink(*node, backward, start);
    if (node == nullptr) break;
    // A backward walk enters the next leaf at its last entry, a forward one at its first.
    slot = backward ? node->Count() - 1 : 0;
  }
  // Both lists are turned so that each address keeps its RecNo: 7, 6, 5 becomes 5, 6, 7. Entries
  // already in the list before the call would be moved too.
  if (reverse && backward) {
    ReverseList(list.Items());
    ReverseList(list.Companions());
  }
}

// Takes the rest of the cursor's leaf first, then tops up from the leaves after it. With count 5
// and RecNos 41 to 43 left in the leaf, the next leaf supplies 44 and 45.
int TBTree::FillReadAheadOnward(int count, TReadAheadBuffer& buffer) {
  int added = FillReadAhead(2, count, buffer);
  if (added == 0 || added >= count) return added;
  // The following leaves are read into the spare node: the cursor's path stays as it is.
  uint32_t address = buffer.Last()->RecordAddress;
  uint32_t recno = buffer.Last()->LogicalRecNo + 1;
  const uint32_t start = Leaf().Address();
  for (const TNode* node = FollowLeafLink(Leaf(), false, start); node != nullptr && added < count;
       node = FollowLeafLink(*node, false, start)) {
    for (int slot = 0; slot < node->Count() && added < count; ++slot, ++added, ++recno) {
      const TReadAheadBufferItem* item = AddReadAheadItem(buffer, node->Entry(slot), recno, key_size_);
      // The address compared is that of the entry just before, carried across leaf borders, so a
      // repeat at the start of a new leaf is caught as well.
      if (item->RecordAddress == address)
        RaiseDamageError(kErrCorruptIndex, "TBTree.FillReadAheadOnward", io_->Label(),
                         node->Address(), "two index entries lead to record %u", address);
      address = item->RecordAddress;
    }
  }
  return added;
}

// Stays within the cursor's leaf and returns the number of items added, which may be below count.
// With the cursor at slot 10 of a long leaf and count 8, mode 1 takes slots 3 to 10, mode 3 slots
// 6 to 13, and other modes 10 to 17.
int TBTree::FillReadAhead(int mode, int count, TReadAheadBuffer& buffer) {
  if (!OnEntry() || count <= 0) return 0;
  const int cursor = positions_.back();
  const int last = Leaf().Count() - 1;
  int first = cursor, end = std::min(last, cursor + count - 1);
  if (mode == 1) {
    first = std::max(0, cursor - count + 1);
    end = cursor;
  } else if (mode == 3) {
    first = std::max(0, cursor - count / 2);
    end = std::min(last, cursor + count / 2 - 1);
  }
  // Steps back from the cursor's RecNo to that of the first slot: cursor slot 10 with RecNo 50 and
  // first slot 6 give 46.
  const uint32_t first_recno = GetRecNo() - static_cast<uint32_t>(cursor - first);
  int added = 0;
  for (int slot = first; slot <= end; ++slot) {
    const uint8_t* entry = Leaf().Entry(slot);
    const TReadAheadBufferItem* previous = buffer.Last();
    const TReadAheadBufferItem* item = AddReadAheadItem(
        buffer, entry, first_recno + static_cast<uint32_t>(slot - first), key_size_);
    // The buffer may still hold items from an earlier fill, so only items added by this call are
    // compared with each other.
    if (previous != nullptr && added > 0) {
      if (previous->RecordAddress == item->RecordAddress) {
        RaiseDamageError(kErrCorruptIndex, "TBTree.FillReadAhead", io_->Label(), Leaf().Address(),
                         "two index entries lead to record %u", item->RecordAddress);
      }
      Assert(previous->LogicalRecNo + 1 == item->LogicalRecNo,
             "Read ahead buffer recno's are out of sync", "btree");
    }
    ++added;
  }
  Assert(positions_.back() == cursor, "CursorPos invalid", "btree");
  return added;
}

// Starts at slot 0 of the cursor's leaf, whatever the cursor's slot, and runs to the last leaf.
// Leaves before it are not visited, so covering the whole index needs a cursor in the first leaf.
void TBTree::HashKeyField(int field_no, TQvoBaseHash& hash) {
  if (!positioned_ || path_.empty()) return;
  Assert(field_no >= 0 && field_no < key_fields_.Count(), "Key field out of range", "btree");
  const uint32_t start = Leaf().Address();
  for (const TNode* node = &Leaf(); node != nullptr; node = FollowLeafLink(*node, false, start)) {
    for (int slot = 0; slot < node->Count(); ++slot) {
      const uint8_t* entry = node->Entry(slot);
      int offset = 0, length = 0;
      // Entries for which no field value is located are left out of the hash; the others go in
      // with their record address.
      if (LocateKeyFieldValue(key_fields_, key_size_, entry, field_no, &offset, &length))
        hash.Add(entry + offset, length, AsPointer(GetKeyDWord(entry + kKeyAddressOffset)));
    }
  }
}
