// The B-tree of an index: node blocks, positioning by seek type, stepping in key order, and
// insertion and deletion with split, rebalance, merge and collapse. Nodes are read and
// written through the index's block I/O interface; the key entries and their comparison
// come from key_entry. Counting and the leaf walks are in btree_walk.cpp.
//
// A search descends with the decoded search key to the lower bound (the first entry at or
// above the key) or the upper bound (the first entry above it), so that under a partial key
// with duplicates every seek type lands on the entry it names. The path (one node per level
// with the slot taken at each) stays valid between operations, and stepping across leaves
// moves along the path rather than re-searching.
#include "engine/storage/btree.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/engine_errors.h"
#include "engine/storage/block_io.h"
#include "engine/storage/cache_mgr.h"
#include "platform/core/exception.h"

namespace {
const char kBtreeUnit[] = "btree";
constexpr uint32_t kMaxDepth = 32;  // far beyond any real tree; more means a corrupt header
constexpr size_t kRecentNodes = 32;  // node copies kept beside the path (128 KiB per tree)
}  // namespace

// ---------------------------------------------------------------------------------------
// TNode

TNode::TNode(TBaseIOInterface* io, int node_size, int key_size)
    : io_(io), node_size_(node_size), key_size_(key_size),
      buffer_(static_cast<size_t>(node_size), 0) {}

void TNode::Load(uint32_t address, bool force) {
  if (!force && address != 0 && address == address_) return;
  address_ = 0;
  total_known_ = false;
  MarkUnchanged();
  const auto size = static_cast<uint32_t>(node_size_);
  // In place, the header is asked for first and then the entries: an enciphered page is
  // deciphered as far as it is asked, and a node is often half empty.
  const uint8_t* block = io_->ReadsByRef(address, size)
                             ? io_->ReadBlockByRef(address, static_cast<uint32_t>(kNodeHeaderSize))
                             : nullptr;
  const uint8_t* header = block ? block : buffer_.data();
  if (!block) {
    io_->ReadBlock(address, size, buffer_.data());
    zero_from_ = node_size_;
  }
  const uint32_t kind = GetKeyDWord(header + kNodeKindOffset);
  const auto used = static_cast<int>(GetKeyDWord(header + kNodeUsedOffset));
  if (kind > 1 || used < 0 || used % key_size_ != 0 || used > node_size_ - kNodeHeaderSize)
    RaiseDamageError(kErrCorruptIndex, "TNode.Load", io_->Label(), address, "node is corrupt");
  if (block) {
    // Only its header and entries are copied. The bytes after the entries are zero in every
    // node written, and are made zero here.
    const int length = kNodeHeaderSize + used;
    block = io_->ReadBlockByRef(address, static_cast<uint32_t>(length));
    std::memcpy(buffer_.data(), block, static_cast<size_t>(length));
    if (zero_from_ > length)
      std::memset(buffer_.data() + length, 0, static_cast<size_t>(zero_from_ - length));
    zero_from_ = length;
  }
  address_ = address;
}

void TNode::Write() {
  Assert(address_ != 0, "Node has no block address", kBtreeUnit);
  const auto size = static_cast<uint32_t>(node_size_);
  const int changed = changed_to_ - changed_from_;
  if (changed > node_size_ / 2) {
    io_->WriteBlock(address_, size, buffer_.data());
  } else {
    // A key removed or rewritten changes a few entries of a 4 KB block: only those go into
    // the page, which saves copying the block on every change of the index. A changed
    // header goes with them in one write from the block's start: the bytes between are
    // what the page holds, and copying them costs less than a second write.
    if (header_changed_ && changed > 0)
      io_->WriteBlockPart(address_, size, 0, static_cast<uint32_t>(changed_to_), buffer_.data());
    else if (header_changed_)
      io_->WriteBlockPart(address_, size, 0, kNodeHeaderSize, buffer_.data());
    else if (changed > 0)
      io_->WriteBlockPart(address_, size, static_cast<uint32_t>(changed_from_),
                          static_cast<uint32_t>(changed), buffer_.data() + changed_from_);
  }
  MarkUnchanged();
}

void TNode::MarkChanged(int from, int to, bool header) {
  header_changed_ = header_changed_ || header;
  from = std::max(from, kNodeHeaderSize);
  to = std::min(to, node_size_);
  if (from >= to) return;
  if (changed_from_ == changed_to_) {
    changed_from_ = from;
    changed_to_ = to;
  } else {
    changed_from_ = std::min(changed_from_, from);
    changed_to_ = std::max(changed_to_, to);
  }
}

void TNode::Clear(uint32_t address, bool leaf) {
  std::fill(buffer_.begin(), buffer_.end(), 0);
  zero_from_ = 0;
  address_ = address;
  total_known_ = false;
  SetLeaf(leaf);
  MarkChanged(0, node_size_);
}

void TNode::CopyContentFrom(const TNode& other) {
  std::memcpy(buffer_.data(), other.buffer_.data(), static_cast<size_t>(node_size_));
  zero_from_ = other.zero_from_;
  total_known_ = false;
  MarkChanged(0, node_size_);
}

void TNode::SetLeaf(bool leaf) {
  PutKeyDWord(buffer_.data() + kNodeKindOffset, leaf ? 1 : 0);
  total_known_ = false;
  header_changed_ = true;
}
void TNode::SetUsed(int used) {
  PutKeyDWord(buffer_.data() + kNodeUsedOffset, static_cast<uint32_t>(used));
  zero_from_ = std::max(zero_from_, kNodeHeaderSize + used);
  total_known_ = false;
  header_changed_ = true;
}
uint32_t TNode::NextLeaf() const { return GetKeyDWord(buffer_.data() + kNodeNextOffset); }
uint32_t TNode::PriorLeaf() const { return GetKeyDWord(buffer_.data() + kNodePriorOffset); }
void TNode::SetNextLeaf(uint32_t address) {
  PutKeyDWord(buffer_.data() + kNodeNextOffset, address);
  header_changed_ = true;
}
void TNode::SetPriorLeaf(uint32_t address) {
  PutKeyDWord(buffer_.data() + kNodePriorOffset, address);
  header_changed_ = true;
}

void TNode::RaiseSlotOutOfRange(const char* context) {
  RaiseEngineError(8581, context, "Node cursor out of range");
}

uint8_t* TNode::MutableEntry(int slot) {
  CheckSlot(slot, "TNode.GetCurrentKey");
  const int at = kNodeHeaderSize + slot * key_size_;
  MarkChanged(at, at + key_size_, false);
  total_known_ = false;
  return buffer_.data() + at;
}

void TNode::RewriteEntry(int slot, const uint8_t* child_first_entry, uint32_t count,
                         uint32_t address) {
  const bool known = total_known_;
  const uint32_t total = total_;
  uint8_t* entry = MutableEntry(slot);
  const uint32_t old_count = GetKeyDWord(entry + kKeyCountOffset);
  std::memcpy(entry + kKeyHeaderSize, child_first_entry + kKeyHeaderSize,
              static_cast<size_t>(key_size_ - kKeyHeaderSize));
  PutKeyWord(entry + kKeyLengthOffset, static_cast<uint16_t>(key_size_));
  PutKeyDWord(entry + kKeyCountOffset, count);
  PutKeyDWord(entry + kKeyAddressOffset, address);
  if (known) {
    total_ = total - old_count + count;
    total_known_ = true;
  }
}

const uint8_t* TNode::Entry(int slot) const {
  CheckSlot(slot, "TNode.GetCurrentKey");
  return buffer_.data() + kNodeHeaderSize + slot * key_size_;
}

uint32_t TNode::Total() const {
  const int count = Count();
  if (IsLeaf()) return static_cast<uint32_t>(count);
  if (total_known_) return total_;
  uint32_t total = 0;
  for (int slot = 0; slot < count; ++slot)
    total += GetKeyDWord(EntryUnchecked(slot) + kKeyCountOffset);
  total_ = total;
  total_known_ = true;
  return total;
}

void TNode::InsertEntry(int slot, const uint8_t* entry) {
  const int used = Used();
  if (used + key_size_ + kNodeHeaderSize > node_size_)
    RaiseEngineError(8581, "TNode.InsertKey", "Node is overfull");
  Assert(slot >= 0 && slot <= Count(), "Insert position out of range", kBtreeUnit);
  uint8_t* at = buffer_.data() + kNodeHeaderSize + slot * key_size_;
  std::memmove(at + key_size_, at, static_cast<size_t>(used - slot * key_size_));
  std::memcpy(at, entry, static_cast<size_t>(key_size_));
  SetUsed(used + key_size_);
  MarkChanged(kNodeHeaderSize + slot * key_size_, kNodeHeaderSize + used + key_size_);
}

void TNode::DeleteEntry(int slot) {
  uint8_t* at = MutableEntry(slot);
  const int length = GetKeyWord(at + kKeyLengthOffset);
  if (length == 0 || length > key_size_)
    RaiseEngineErrorFmt(8581, "TNode.DeleteKey", nullptr, "Invalid key size in Delete key: %d",
                        length);
  const int used = Used();
  const int after = used - (slot + 1) * key_size_;
  std::memmove(at, at + key_size_, static_cast<size_t>(after));
  std::memset(buffer_.data() + kNodeHeaderSize + used - key_size_, 0,
              static_cast<size_t>(key_size_));
  SetUsed(used - key_size_);
  MarkChanged(kNodeHeaderSize + slot * key_size_, kNodeHeaderSize + used);
}

void TNode::CheckRoom(int bytes) const {
  if (Used() + bytes + kNodeHeaderSize > node_size_)
    RaiseEngineErrorFmt(8581, "TNode.MergeNodes", nullptr,
                        "Invalid parameters for MergeNodes (size too large): size1 %d size2 %d "
                        "key %d",
                        Used(), bytes, key_size_);
}

void TNode::MoveHeadTo(int count, TNode& other) {
  const int bytes = count * key_size_;
  const int used = Used();
  other.CheckRoom(bytes);
  uint8_t* from = buffer_.data() + kNodeHeaderSize;
  std::memcpy(other.buffer_.data() + kNodeHeaderSize + other.Used(), from,
              static_cast<size_t>(bytes));
  other.MarkChanged(kNodeHeaderSize + other.Used(), kNodeHeaderSize + other.Used() + bytes);
  other.SetUsed(other.Used() + bytes);
  std::memmove(from, from + bytes, static_cast<size_t>(used - bytes));
  std::memset(from + used - bytes, 0, static_cast<size_t>(bytes));
  SetUsed(used - bytes);
  MarkChanged(kNodeHeaderSize, kNodeHeaderSize + used);
}

void TNode::MoveTailToFront(int count, TNode& other) {
  const int bytes = count * key_size_;
  const int used = Used();
  other.CheckRoom(bytes);
  uint8_t* to = other.buffer_.data() + kNodeHeaderSize;
  std::memmove(to + bytes, to, static_cast<size_t>(other.Used()));
  uint8_t* tail = buffer_.data() + kNodeHeaderSize + used - bytes;
  std::memcpy(to, tail, static_cast<size_t>(bytes));
  other.SetUsed(other.Used() + bytes);
  other.MarkChanged(kNodeHeaderSize, kNodeHeaderSize + other.Used());
  std::memset(tail, 0, static_cast<size_t>(bytes));
  SetUsed(used - bytes);
  MarkChanged(kNodeHeaderSize + used - bytes, kNodeHeaderSize + used);
}

// ---------------------------------------------------------------------------------------
// TBTree: configuration

TBTree::TBTree() = default;
TBTree::~TBTree() = default;

void TBTree::SetKeyFields(const TKeyFields& fields) { key_fields_.Assign(fields); }

void TBTree::SetMaxKeySize(int key_size) {
  Assert(key_size > kKeyHeaderSize, "MaxKeySize is 0", kBtreeUnit);
  key_size_ = key_size;
  search_key_.assign(static_cast<size_t>(key_size) + 1, 0);
  second_key_.assign(static_cast<size_t>(key_size) + 1, 0);
  work_key_.assign(static_cast<size_t>(key_size) + 1, 0);
}

void TBTree::SetRootRefs(uint32_t* root, uint32_t* depth) {
  ++changes_;
  root_ = root;
  depth_ = depth;
}

void TBTree::CheckRootRefs() const {
  Assert(root_ != nullptr && depth_ != nullptr, "BTree root is not assigned", kBtreeUnit);
  Assert(io_ != nullptr && key_size_ > kKeyHeaderSize, "BTree is not configured", kBtreeUnit);
}

void TBTree::Open() {
  ++changes_;
  if (collation_ == nullptr)
    RaiseEngineError(8581, "TBTree.Open", "No sort order function assigned");
  CheckRootRefs();
  Close();
  spare_ = std::make_unique<TNode>(io_, node_size_, key_size_);
  const uint32_t depth = std::min(*depth_, kMaxDepth);
  for (uint32_t level = 0; level < depth; ++level)
    path_.push_back(std::make_unique<TNode>(io_, node_size_, key_size_));
  positions_.assign(path_.size(), 0);
}

void TBTree::Close() {
  ++changes_;
  path_.clear();
  positions_.clear();
  recent_.clear();
  spare_.reset();
  ahead_.reset();
  positioned_ = false;
}

void TBTree::ResetNodes() {
  ++changes_;
  for (auto& node : path_) node->Forget();
  for (auto& node : recent_) node->Forget();
  if (spare_) spare_->Forget();
  positioned_ = false;
  after_delete_ = false;
}

void TBTree::ForgetCached(uint32_t address) {
  ++changes_;
  after_delete_ = false;
  for (auto& node : path_)
    if (node->Address() == address) node->Forget();
  for (auto& node : recent_)
    if (node->Address() == address) node->Forget();
  if (spare_ && spare_->Address() == address) spare_->Forget();
}

uint32_t TBTree::AllocateNode(const uint8_t* data) {
  const uint32_t address = io_->AllocateNewAddress(static_cast<uint32_t>(node_size_), data);
  Assert(address != 0, "Node allocation returned no address", kBtreeUnit);
  ForgetCached(address);
  return address;
}

void TBTree::ReleaseNode(uint32_t address) {
  ForgetCached(address);
  io_->ReleaseBlock(address, static_cast<uint32_t>(node_size_));
}

void TBTree::RelinkLeaf(uint32_t address, bool prior_link, uint32_t target) {
  uint8_t header[kNodeHeaderSize];
  io_->ReadBlockHeader(address, kNodeHeaderSize, header);
  PutKeyDWord(header + (prior_link ? kNodePriorOffset : kNodeNextOffset), target);
  io_->WriteBlockHeader(address, kNodeHeaderSize, header);
  ForgetCached(address);
}

void TBTree::CreateRoot() {
  ++changes_;
  CheckRootRefs();
  if (!spare_) spare_ = std::make_unique<TNode>(io_, node_size_, key_size_);
  spare_->Clear(0, true);
  const uint32_t address = AllocateNode(spare_->Buffer());
  spare_->SetAddress(address);
  *root_ = address;
  *depth_ = 1;
  positions_.assign(path_.size(), 0);
  modes_.clear();
  positioned_ = false;
}

// ---------------------------------------------------------------------------------------
// Search keys and comparison

void TBTree::DecodeSearchKey(const TModeList& modes) {
  modes_ = modes;
  optimized_.BuildFromKey(key_fields_, search_key_.data(), modes_);
}

void TBTree::SetSearchKeyFromRecord(const uint8_t* record, const TModeList& modes) {
  ConstructKeyBuf(key_fields_, key_size_, record, search_key_.data());
  DecodeSearchKey(modes);
}

void TBTree::SetSearchKeyFromKeyBuf(const uint8_t* key, const TModeList& modes) {
  CopyKey(key, nullptr);
  DecodeSearchKey(modes);
}

void TBTree::SetSearchKeyFromVariants(const Variant& values, const TModeList& modes) {
  ConstructKeyBufFromVariants(key_fields_, key_size_, values, search_key_.data(), &full_texts_);
  DecodeSearchKey(modes);
  for (int i = 0; i < static_cast<int>(full_texts_.size()); ++i)
    if (!full_texts_[static_cast<size_t>(i)].empty())
      optimized_.SetFullText(i, full_texts_[static_cast<size_t>(i)]);
}

void TBTree::BuildKeyFromRecord(uint8_t* destination, const uint8_t* record) const {
  ConstructKeyBuf(key_fields_, key_size_, record, destination);
}

void TBTree::BuildKeyFromVariants(const Variant& values, std::vector<uint8_t>& destination) const {
  destination.assign(static_cast<size_t>(key_size_) + 1, 0);
  ConstructKeyBufFromVariants(key_fields_, key_size_, values, destination.data(), nullptr);
}

size_t TBTree::AskRangesAhead(const std::vector<TAheadRange>& ranges,
                              std::vector<uint32_t>& records, size_t most) {
  if (ranges.empty() || io_ == nullptr || root_ == nullptr || depth_ == nullptr || *root_ == 0 ||
      *depth_ == 0 || *depth_ > kMaxDepth)
    return 0;
  if (!ahead_) ahead_ = std::make_unique<TNode>(io_, node_size_, key_size_);
  TNode& node = *ahead_;
  const uint32_t leaf_level = *depth_ - 1;
  // The block each range's search stands at on the current level, and the ranges in the
  // order of those blocks, so that each block is read once for all the ranges in it.
  std::vector<uint32_t> at(ranges.size(), *root_);
  std::vector<size_t> order(ranges.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  node.Forget();
  std::vector<TPieceRead> asked;
  size_t not_held = 0;
  auto ask = [&](std::vector<uint32_t> blocks) {
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    asked.clear();
    for (uint32_t block : blocks)
      if (block != 0) asked.push_back({nullptr, static_cast<uint32_t>(node_size_), block});
    if (!asked.empty()) not_held += io_->AskBlocksAhead(asked.data(), asked.size());
  };
  // Each range's bounds decoded once, at their first comparison, for all the comparisons of
  // its searches on every level.
  struct TDecoded {
    TOptimizedSearchKey key;
    bool built = false;
  };
  std::vector<TDecoded> from_keys(ranges.size()), to_keys(ranges.size());
  auto compare = [&](const std::vector<uint8_t>& key, const TModeList& modes, TDecoded& decoded,
                     const uint8_t* entry, int n) {
    if (!decoded.built) {
      DecodeKey(key.data(), modes, decoded.key);  // a bound longer than the keys raises
      decoded.built = true;
    }
    return CompareDecodedKey(decoded.key, entry, n);
  };
  // The slots of the entries the range's first key sorts after (at or after when exclusive).
  auto lower_bound = [&](size_t i) {
    const TAheadRange& range = ranges[i];
    int low = 0, high = node.Count();
    while (low < high) {
      const int middle = (low + high) / 2;
      const int r = compare(range.From, range.FromModes, from_keys[i], node.EntryUnchecked(middle),
                            range.FromFields);
      if (r > 0 || (range.FromExclusive && r == 0))
        low = middle + 1;
      else
        high = middle;
    }
    return low;
  };
  std::vector<uint32_t> next;
  try {
    for (uint32_t level = 0; level <= leaf_level; ++level) {
      std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return at[a] < at[b]; });
      next.clear();
      for (size_t k = 0; k < order.size(); ++k) {
        const size_t i = order[k];
        if (at[i] == 0) continue;
        if (node.Address() != at[i]) node.Load(at[i], true);
        if (node.IsLeaf() != (level == leaf_level) || node.Count() == 0) {
          at[i] = 0;
          continue;
        }
        const TAheadRange& range = ranges[i];
        const int low = lower_bound(i);
        if (level < leaf_level) {
          at[i] = GetKeyDWord(node.EntryUnchecked(std::max(low - 1, 0)) + kKeyAddressOffset);
          continue;
        }
        int slot = low;
        for (; slot < node.Count() && records.size() < most; ++slot) {
          const uint8_t* entry = node.EntryUnchecked(slot);
          const int r = compare(range.To, range.ToModes, to_keys[i], entry, range.ToFields);
          if (r < 0 || (r == 0 && range.ToExclusive)) break;
          records.push_back(GetKeyDWord(entry + kKeyAddressOffset));
        }
        if (slot == node.Count()) next.push_back(node.NextLeaf());
      }
      if (level < leaf_level) next.assign(at.begin(), at.end());
      ask(next);
    }
  } catch (const EQvoDatabaseError&) {
    // Left to the search, which reports what it finds.
  }
  node.Forget();
  return not_held;
}

void TBTree::SetRecAddr(uint32_t address) {
  PutKeyDWord(search_key_.data() + kKeyAddressOffset, address);
}

void TBTree::CopyKey(const uint8_t* source, uint8_t* destination) {
  if (source == nullptr) RaiseEngineError(8581, "TBTree.CopyKey", "SrcBuf is unassigned");
  const int length = GetKeyWord(source + kKeyLengthOffset);
  if (length == 0 || length > key_size_)
    RaiseEngineError(8581, "TBTree.CopyKey", "KeySize out of range");
  uint8_t* target = destination ? destination : search_key_.data();
  std::memcpy(target, source, static_cast<size_t>(length));
}

int TBTree::CompareKeys(const uint8_t* s, const TModeList& s_modes, const uint8_t* e,
                        const TModeList* e_modes, int n) const {
  return ::CompareKeys(key_fields_, key_size_, s, e, n, s_modes, e_modes, collation_);
}

int TBTree::CompareCurrentKey(const TModeList& modes, const uint8_t* key) const {
  return CompareKeys(key, modes, GetCurrentKeyBuf(), nullptr);
}

int TBTree::CompareSearchKey(const uint8_t* entry, int n) const {
  if (n <= 0) return 0;  // no field takes part: every entry matches
  return optimized_.Plain() ? optimized_.ComparePlain(key_size_, entry, n)
                            : optimized_.Compare(key_fields_, key_size_, entry, n, collation_);
}

int TBTree::SearchFieldCount(const TSearchModifier* modifier) const {
  const int all = key_fields_.Count();
  if (modifier == nullptr || !modifier->Active()) return all;
  if (modifier->KeyFieldCount() > 0) return std::min(modifier->KeyFieldCount(), all);
  int leading = 0;
  while (leading < all && !key_fields_.GetItem(leading)->Hidden) ++leading;
  return leading;
}

// ---------------------------------------------------------------------------------------
// Searching and stepping

void TBTree::LoadLevel(size_t level, uint32_t address) {
  std::unique_ptr<TNode>& node = path_[level];
  if (address != 0 && node->Address() == address) return;
  // The block is read into the path: a copy in the spare would be a second one.
  if (spare_ && address != 0 && spare_->Address() == address) spare_->Forget();
  if (address != 0)
    for (auto& kept : recent_)
      if (kept->Address() == address) {
        std::swap(node, kept);  // the path's former block stays kept in its place
        CheckNodeKind(level);
        return;
      }
  if (node->Address() != 0 && !node->IsLeaf()) {
    // An inner block leaves the path but stays at hand (leaves are too many to keep); the
    // oldest kept copy makes room.
    std::unique_ptr<TNode> reader;
    if (recent_.size() < kRecentNodes) {
      reader = std::make_unique<TNode>(io_, node_size_, key_size_);
    } else {
      reader = std::move(recent_.front());
      recent_.erase(recent_.begin());
    }
    recent_.push_back(std::move(node));
    node = std::move(reader);
  }
  node->Load(address);
  CheckNodeKind(level);
}

void TBTree::CheckNodeKind(size_t level) const {
  const TNode& node = *path_[level];
  if (node.IsLeaf() != (static_cast<int>(level) == LeafLevel()))
    RaiseDamageError(kErrCorruptIndex, "TBTree.Search", io_->Label(), node.Address(),
                     "node does not match the index depth");
}

void TBTree::RaiseBrokenChain(uint32_t address) const {
  RaiseDamageError(kErrCorruptIndex, "TBTree.Next", io_->Label(), address,
                   "the chain of index leaves is broken");
}

void TBTree::CountLeafStep(bool forward) {
  if (forward != leaf_steps_forward_) {
    leaf_steps_forward_ = forward;
    leaf_steps_ = 0;
  }
  // A walk in one direction meets every leaf once; more steps than the file has blocks
  // means the leaves are reached more than once.
  if ((++leaf_steps_ & 1023) == 0 && leaf_steps_ > io_->BlockLimit()) RaiseBrokenChain(Leaf().Address());
}

void TBTree::LoadPath() {
  ++changes_;
  CheckRootRefs();
  if (*root_ == 0 || *depth_ == 0 || *depth_ > kMaxDepth)
    RaiseDamageError(kErrCorruptIndex, "TBTree.Search", io_->Label(), *root_,
                     "index root %u depth %u is not valid", *root_, *depth_);
  positioned_ = false;
  on_inserted_ = false;
  after_delete_ = false;
  if (!spare_) spare_ = std::make_unique<TNode>(io_, node_size_, key_size_);
  path_.resize(*depth_);
  for (auto& node : path_)
    if (!node) node = std::make_unique<TNode>(io_, node_size_, key_size_);
  positions_.assign(path_.size(), 0);
  spare_->Forget();
  leaf_steps_ = 0;
  LoadLevel(0, *root_);
}

int TBTree::Search(int n, bool upper_bound) {
  const uint64_t changes_before = changes_;
  ++changes_;
  // While the path leads to the cursor's leaf (after a search, a step, an insert or a delete
  // that kept every node in place), a key whose lower bound lies inside that leaf, after its
  // first entry, is sought there alone: keys sought one after another mostly are. So is a key
  // sorting after every entry of the last leaf (the path to it runs through the last entry of
  // every level): keys added in ascending order (record numbers, counters) go there.
  if (!upper_bound && n > 0 && (positioned_ || after_delete_) && !path_.empty()) {
    TNode& leaf = Leaf();
    const int count = leaf.Count();
    // A record number kept for the cursor's entry gives every other entry's in the leaf.
    const bool kept = positioned_ && kept_changes_ == changes_before &&
                      kept_leaf_ == leaf.Address() && kept_slot_ == positions_.back();
    // The cursor settles at slot of the leaf it stands in.
    auto settle = [&](int slot) {
      const int64_t recno = int64_t{kept_recno_} + slot - kept_slot_;
      positions_.back() = slot;
      if (kept && slot < count) KeepRecNo(static_cast<uint32_t>(recno));
      positioned_ = true;
      on_inserted_ = false;
      after_delete_ = false;
      leaf_steps_ = 0;
    };
    const bool searchable = count >= 2 && leaf.IsLeaf();
    const int last = searchable ? CompareSearchKey(leaf.EntryUnchecked(count - 1), n) : 0;
    if (searchable && last > 0 && leaf.NextLeaf() == 0) {
      settle(count);
      return 1;
    }
    if (searchable && last <= 0 && CompareSearchKey(leaf.EntryUnchecked(0), n) > 0) {
      // The lower bound lies in slots 1 .. count - 1. Keys sought one after another mostly
      // land at the cursor's slot (the entry after one just deleted) or the one after it
      // (the next key of a run): those are tried before the halving.
      const int at = std::max(positions_.back(), 1);
      if (at < count && CompareSearchKey(leaf.EntryUnchecked(at - 1), n) > 0) {
        for (int slot = at; slot <= at + 1 && slot < count; ++slot) {
          const int r = CompareSearchKey(leaf.EntryUnchecked(slot), n);
          if (r <= 0) {
            settle(slot);
            return r;
          }
        }
      }
      int low = 1, high = count - 1;
      while (low < high) {
        const int middle = (low + high) / 2;
        if (CompareSearchKey(leaf.EntryUnchecked(middle), n) > 0)
          low = middle + 1;
        else
          high = middle;
      }
      settle(low);
      return CompareSearchKey(leaf.EntryUnchecked(low), n);
    }
  }
  LoadPath();
  const int leaf = LeafLevel();
  for (int level = 0; level <= leaf; ++level) {
    TNode& node = *path_[static_cast<size_t>(level)];
    const int count = node.Count();
    if (count == 0) {
      if (level > 0 || leaf > 0)
        RaiseDamageError(kErrCorruptIndex, "TBTree.Search", io_->Label(), node.Address(),
                         "node is empty");
      positions_[0] = 0;
      positioned_ = true;
      return -1;
    }
    // Number of leading slots that sort before the key (upper bound: at or before it). Keys
    // given in ascending order (record numbers, counters) sort after every entry: the last
    // entry is compared first, which settles that at once.
    int low = 0, high = count;
    const int last = CompareSearchKey(node.EntryUnchecked(count - 1), n);
    if (last > 0 || (upper_bound && last == 0))
      low = count;
    else
      high = count - 1;
    while (low < high) {
      const int middle = (low + high) / 2;
      const int r = CompareSearchKey(node.EntryUnchecked(middle), n);
      if (r > 0 || (upper_bound && r == 0))
        low = middle + 1;
      else
        high = middle;
    }
    if (level < leaf) {
      // Descend into the last child whose first key sorts before the key (at or before for
      // the upper bound): entries equal to the key may start in that child.
      const int child = std::max(low - 1, 0);
      positions_[static_cast<size_t>(level)] = child;
      LoadLevel(static_cast<size_t>(level) + 1,
                GetKeyDWord(node.EntryUnchecked(child) + kKeyAddressOffset));
    } else {
      positions_[static_cast<size_t>(level)] = low;
    }
  }
  positioned_ = true;
  const int slot = positions_.back();
  return slot < Leaf().Count() ? CompareSearchKey(Leaf().Entry(slot), n) : 1;
}

bool TBTree::OnEntry() const {
  return positioned_ && !path_.empty() && positions_.back() >= 0 &&
         positions_.back() < Leaf().Count();
}

bool TBTree::StepLeafForward() {
  // The path's next leaf must be the one the leaf links name, each naming the other.
  const uint32_t from = Leaf().Address(), link = Leaf().NextLeaf();
  int level = LeafLevel() - 1;
  while (level >= 0 && positions_[static_cast<size_t>(level)] + 1 >=
                           path_[static_cast<size_t>(level)]->Count())
    --level;
  if (level < 0) {
    if (link != 0) RaiseBrokenChain(from);
    return false;
  }
  ++positions_[static_cast<size_t>(level)];
  for (; level < LeafLevel(); ++level) {
    TNode& node = *path_[static_cast<size_t>(level)];
    LoadLevel(static_cast<size_t>(level) + 1,
              GetKeyDWord(node.Entry(positions_[static_cast<size_t>(level)]) + kKeyAddressOffset));
    positions_[static_cast<size_t>(level) + 1] = 0;
  }
  if (Leaf().Address() != link || Leaf().PriorLeaf() != from || Leaf().Count() == 0)
    RaiseBrokenChain(Leaf().Address());
  CountLeafStep(true);
  return true;
}

bool TBTree::StepLeafBackward() {
  const uint32_t from = Leaf().Address(), link = Leaf().PriorLeaf();
  int level = LeafLevel() - 1;
  while (level >= 0 && positions_[static_cast<size_t>(level)] == 0) --level;
  if (level < 0) {
    if (link != 0) RaiseBrokenChain(from);
    return false;
  }
  --positions_[static_cast<size_t>(level)];
  for (; level < LeafLevel(); ++level) {
    TNode& node = *path_[static_cast<size_t>(level)];
    LoadLevel(static_cast<size_t>(level) + 1,
              GetKeyDWord(node.Entry(positions_[static_cast<size_t>(level)]) + kKeyAddressOffset));
    positions_[static_cast<size_t>(level) + 1] = path_[static_cast<size_t>(level) + 1]->Count() - 1;
  }
  if (Leaf().Address() != link || Leaf().NextLeaf() != from || Leaf().Count() == 0)
    RaiseBrokenChain(Leaf().Address());
  CountLeafStep(false);
  return true;
}

bool TBTree::Next() {
  if (!OnEntry()) return false;
  int& slot = positions_.back();
  if (slot + 1 < Leaf().Count()) {
    if (kept_changes_ == changes_ && kept_slot_ == slot) {
      ++kept_recno_;
      ++kept_slot_;
    }
    ++slot;
    return true;
  }
  const uint32_t recno = KeptRecNo();
  ++changes_;  // a failed or broken step leaves no kept RecNo behind
  if (!StepLeafForward()) return false;
  if (recno != 0) KeepRecNo(recno + 1);
  return true;
}

bool TBTree::Prior() {
  if (!positioned_ || path_.empty() || Leaf().Count() == 0) return false;
  int& slot = positions_.back();
  if (slot > 0) {
    if (kept_changes_ == changes_ && kept_slot_ == slot) {
      --kept_recno_;
      --kept_slot_;
    }
    slot = std::min(slot, Leaf().Count()) - 1;
    return true;
  }
  const uint32_t recno = KeptRecNo();
  ++changes_;
  if (!StepLeafBackward()) return false;
  if (recno > 1) KeepRecNo(recno - 1);
  return true;
}

int TBTree::SeekKey(int seek_type, const TSearchModifier* modifier) {
  const int fields = SearchFieldCount(modifier);
  const bool upper = seek_type == stLastAtOrBelow || seek_type == stFirstAbove;
  int r = Search(fields, upper);
  if (r == -1 && LeafLevel() == 0 && Leaf().Count() == 0) return r;  // empty index
  bool on = OnEntry();
  if (!on && StepLeafForward()) {  // the bound is the first entry of the next leaf
    on = true;
    r = CompareSearchKey(Leaf().Entry(positions_.back()), fields);
  }
  switch (seek_type) {
    case stLastBelow:
    case stLastAtOrBelow:
      return Prior() ? 0 : -1;
    case stExact:
      return on ? r : 1;
    case stFirstAtOrAbove:
    case stFirstAbove:
      return on ? 0 : 1;
    case stNearest:
      return on || Prior() ? 0 : 1;
    default:
      return r;
  }
}

uint32_t TBTree::GetCurrentRecAddr() const {
  if (!path_.empty() && !Leaf().IsLeaf())
    RaiseEngineError(8581, "TBTree.GetCurrentRecAddr",
                     "Attempt to read record address from non-leaf node");
  return GetKeyDWord(GetCurrentKeyBuf() + kKeyAddressOffset);
}

const uint8_t* TBTree::GetCurrentKeyBuf() const {
  if (!OnEntry())
    RaiseEngineError(8581, "TBTree.GetCurrentKeyBuf", "CurrentKeyCursor is invalid");
  return Leaf().Entry(positions_.back());
}

// ---------------------------------------------------------------------------------------
// Insertion

void TBTree::RewriteParentEntry(TNode& parent, int slot, const TNode& child) {
  parent.RewriteEntry(slot, child.Entry(0), child.Total(), child.Address());
}

uint32_t TBTree::SplitNode(TNode& node) {
  if (node.Count() == 0) RaiseEngineError(8581, "TNode.SplitNode", "Node is empty");
  const int split = (node.Used() / 2) / key_size_;
  TNode& right = *spare_;
  right.Clear(0, node.IsLeaf());
  node.MoveTailToFront(node.Count() - split, right);
  if (node.IsLeaf()) {
    right.SetNextLeaf(node.NextLeaf());
    right.SetPriorLeaf(node.Address());
  }
  const uint32_t address = AllocateNode(right.Buffer());
  right.SetAddress(address);
  if (node.IsLeaf()) {
    if (node.NextLeaf() != 0) RelinkLeaf(node.NextLeaf(), true, address);
    node.SetNextLeaf(address);
  }
  return address;
}

void TBTree::InsertKey() {
  ++changes_;
  after_delete_ = false;
  if (!positioned_ || on_inserted_ || path_.empty())
    RaiseEngineError(8581, "TBTree.InsertKey", "Insert without a search of the key");
  uint8_t* pending = work_key_.data();
  std::memcpy(pending, search_key_.data(), static_cast<size_t>(key_size_));
  PutKeyWord(pending + kKeyLengthOffset, static_cast<uint16_t>(key_size_));
  PutKeyDWord(pending + kKeyCountOffset, 0);

  const int leaf = LeafLevel();
  int slot = std::min(positions_.back(), Leaf().Count());
  const int leaf_slot = slot;
  bool has_pending = true;
  bool leaf_split = false;
  uint32_t right_address = 0;
  for (int level = leaf; level >= 0; --level) {
    TNode& node = *path_[static_cast<size_t>(level)];
    if (level < leaf)
      RewriteParentEntry(node, positions_[static_cast<size_t>(level)],
                         *path_[static_cast<size_t>(level) + 1]);
    if (!has_pending) {
      // Above the levels that took an entry only the child's entry changed.
      node.Write();
      continue;
    }
    node.InsertEntry(slot, pending);
    if (node.Used() + key_size_ + kNodeHeaderSize >= node_size_) {
      right_address = SplitNode(node);
      leaf_split = leaf_split || level == leaf;
      TNode& right = *spare_;
      right.Write();
      std::memcpy(pending, right.Entry(0), static_cast<size_t>(key_size_));
      PutKeyDWord(pending + kKeyCountOffset, right.Total());
      PutKeyDWord(pending + kKeyAddressOffset, right_address);
      if (level > 0) slot = positions_[static_cast<size_t>(level) - 1] + 1;
    } else {
      has_pending = false;
    }
    if (level > 0 || !has_pending) node.Write();
  }

  if (has_pending) {
    // The root split: its left half moves to a new block and the root block becomes an
    // internal node over the two halves, so the root address never changes.
    TNode& root = *path_[0];
    const uint32_t left = AllocateNode(root.Buffer());
    if (root.IsLeaf()) {
      spare_->SetPriorLeaf(left);
      spare_->Write();
    }
    uint8_t* first = second_key_.data();
    std::memcpy(first, root.Entry(0), static_cast<size_t>(key_size_));
    PutKeyWord(first + kKeyLengthOffset, static_cast<uint16_t>(key_size_));
    PutKeyDWord(first + kKeyCountOffset, root.Total());
    PutKeyDWord(first + kKeyAddressOffset, left);
    root.Clear(root.Address(), false);
    root.InsertEntry(0, first);
    root.InsertEntry(1, pending);
    root.Write();
    ++*depth_;
  }
  // Without a split of the leaf every node of the path is still the one in the tree, so
  // the cursor stays on the new entry; after a split the new entry may have moved away.
  positioned_ = !leaf_split;
  on_inserted_ = positioned_;
  if (positioned_) positions_.back() = leaf_slot;
}

void TBTree::AddKeys(std::vector<const uint8_t*>& keys) {
  ++changes_;
  const char* context = "TBTree.AddKeys";
  after_delete_ = false;
  positioned_ = false;
  if (keys.empty()) return;
  for (const uint8_t* key : keys)
    if (GetKeyWord(key + kKeyLengthOffset) != key_size_ || GetKeyDWord(key + kKeyCountOffset) != 0)
      RaiseEngineError(8581, context, "KeySize out of range");
  if (!TKeyEntryOrder(key_fields_, key_size_, collation_).Sort(keys))
    RaiseEngineError(8581, context, "Key given twice");
  LoadPath();
  if (LeafLevel() == 0 && Leaf().Count() == 0) {
    BuildFromSortedKeys(keys);
    return;
  }
  for (const uint8_t* key : keys) {
    SetSearchKeyFromKeyBuf(key, {});
    if (SeekKey(stExact) == 0) RaiseEngineError(8581, context, "Key already in the index");
    InsertKey();
  }
  positioned_ = false;
}

void TBTree::BuildFromSortedKeys(const std::vector<const uint8_t*>& keys) {
  // As many entries as a node keeps without splitting at its next insert.
  const int capacity = (node_size_ - kNodeHeaderSize - 1) / key_size_ - 1;
  Assert(capacity >= 2, "Index nodes too small for their keys", kBtreeUnit);
  TNode node(io_, node_size_, key_size_);
  TNode prior(io_, node_size_, key_size_);  // the leaf before, written again for its link
  std::vector<const uint8_t*> entries = keys;
  std::vector<uint8_t> built;    // the entries of the internal level being built
  std::vector<uint8_t> parents;  // one entry per node of the level being built
  bool leaf = true;
  uint32_t depth = 1;
  while (entries.size() > static_cast<size_t>(capacity)) {
    // Nodes of the level, as full as they can be with their entries shared out evenly, so
    // that each holds at least half of what it can.
    const size_t n = entries.size();
    const size_t nodes = (n + static_cast<size_t>(capacity) - 1) / static_cast<size_t>(capacity);
    parents.assign(nodes * static_cast<size_t>(key_size_), 0);
    uint32_t prior_address = 0;
    for (size_t j = 0; j < nodes; ++j) {
      node.Clear(0, leaf);
      for (size_t e = n * j / nodes; e < n * (j + 1) / nodes; ++e)
        node.InsertEntry(node.Count(), entries[e]);
      if (leaf) node.SetPriorLeaf(prior_address);
      const uint32_t address = AllocateNode(node.Buffer());
      uint8_t* parent = parents.data() + j * static_cast<size_t>(key_size_);
      std::memcpy(parent, node.Entry(0), static_cast<size_t>(key_size_));
      PutKeyDWord(parent + kKeyCountOffset, node.Total());
      PutKeyDWord(parent + kKeyAddressOffset, address);
      if (!leaf) continue;
      if (prior_address != 0) {
        prior.SetNextLeaf(address);
        prior.Write();
      }
      prior.CopyContentFrom(node);
      prior.SetAddress(address);
      prior_address = address;
    }
    built.swap(parents);
    entries.resize(nodes);
    for (size_t j = 0; j < nodes; ++j) entries[j] = built.data() + j * static_cast<size_t>(key_size_);
    leaf = false;
    ++depth;
  }
  // The top level fits one node: the root block's, which keeps its address.
  node.Clear(*root_, leaf);
  for (const uint8_t* entry : entries) node.InsertEntry(node.Count(), entry);
  node.Write();
  *depth_ = depth;
  ResetNodes();
}

// ---------------------------------------------------------------------------------------
// Deletion

int TBTree::Rebalance(int level, int* shift) {
  TNode& node = *path_[static_cast<size_t>(level)];
  TNode& parent = *path_[static_cast<size_t>(level) - 1];
  const int p = positions_[static_cast<size_t>(level) - 1];
  const int before = p - 1, after = p + 1;
  int s;
  if (before < 0) {
    s = after;
  } else if (after >= parent.Count()) {
    s = before;
  } else {
    const uint32_t count_before = GetKeyDWord(parent.Entry(before) + kKeyCountOffset);
    const uint32_t count_after = GetKeyDWord(parent.Entry(after) + kKeyCountOffset);
    s = count_before < count_after ? before : after;
  }
  const bool sibling_left = s < p;
  if (node.IsLeaf()) {
    // A leaf's entry in its parent counts the leaf's entries: when the two leaves neither
    // merge nor move an entry, the sibling is not read (nor written back unchanged).
    const uint32_t count = GetKeyDWord(parent.Entry(s) + kKeyCountOffset);
    if (count <= static_cast<uint32_t>((node_size_ - kNodeHeaderSize) / key_size_)) {
      const int left_count = sibling_left ? static_cast<int>(count) : node.Count();
      const int right_count = sibling_left ? node.Count() : static_cast<int>(count);
      if ((left_count + right_count) * key_size_ + kNodeHeaderSize > MergeLimit() &&
          left_count == (left_count + right_count) / 2)
        return -1;
    }
  }
  TNode& sibling = *spare_;
  const uint32_t sibling_address = GetKeyDWord(parent.Entry(s) + kKeyAddressOffset);
  // Deletes one after another in a leaf mostly rebalance it with the same sibling, which the
  // spare then still holds as written: no other node object holds a block the spare holds.
  if (sibling_address == 0 || sibling.Address() != sibling_address) {
    ForgetCached(sibling_address);  // the spare becomes the one copy that is written
    sibling.Load(sibling_address, true);
  }
  TNode& left = sibling_left ? sibling : node;
  TNode& right = sibling_left ? node : sibling;

  if (left.Used() + right.Used() + kNodeHeaderSize <= MergeLimit()) {
    // Merge: the node takes the sibling's entries and outer leaf link; the sibling goes.
    if (sibling_left) {
      sibling.MoveTailToFront(sibling.Count(), node);
      if (node.IsLeaf()) {
        node.SetPriorLeaf(sibling.PriorLeaf());
        if (sibling.PriorLeaf() != 0) RelinkLeaf(sibling.PriorLeaf(), false, node.Address());
      }
    } else {
      sibling.MoveHeadTo(sibling.Count(), node);
      if (node.IsLeaf()) {
        node.SetNextLeaf(sibling.NextLeaf());
        if (sibling.NextLeaf() != 0) RelinkLeaf(sibling.NextLeaf(), true, node.Address());
      }
    }
    ReleaseNode(sibling.Address());
    return s;
  }
  const int want_left = (left.Count() + right.Count()) / 2;
  const int moved = left.Count() - want_left;  // from the left node to the right one
  if (moved == 0) return -1;
  if (moved > 0)
    left.MoveTailToFront(moved, right);
  else
    right.MoveHeadTo(-moved, left);
  if (shift && sibling_left) *shift = moved;
  sibling.Write();
  RewriteParentEntry(parent, s, sibling);
  return -1;
}

void TBTree::DeleteKey() {
  // The entry that follows the deleted one takes its record number.
  const uint32_t recno = OnEntry() ? KeptRecNo() : 0;
  ++changes_;
  after_delete_ = false;
  if (!OnEntry()) RaiseEngineError(8581, "TBTree.DeleteKey", "Node cursor out of range");
  const int leaf = LeafLevel();
  int pending = positions_.back();
  int following = pending;  // the entry after the deleted one slides into its slot
  bool child_released = false;
  // Whether every node stays in the tree, so that the path still leads to the leaf.
  bool kept_in_place = true;
  for (int level = leaf; level >= 0; --level) {
    TNode& node = *path_[static_cast<size_t>(level)];
    if (level < leaf && !child_released)
      RewriteParentEntry(node, positions_[static_cast<size_t>(level)],
                         *path_[static_cast<size_t>(level) + 1]);
    child_released = false;
    int next_pending = -1;
    if (pending >= 0) {
      node.DeleteEntry(pending);
      if (level > 0) {
        TNode& parent = *path_[static_cast<size_t>(level) - 1];
        if (node.Count() == 0) {
          // An emptied node leaves the tree; its leaf neighbours are linked to each other.
          if (node.IsLeaf()) {
            if (node.PriorLeaf() != 0) RelinkLeaf(node.PriorLeaf(), false, node.NextLeaf());
            if (node.NextLeaf() != 0) RelinkLeaf(node.NextLeaf(), true, node.PriorLeaf());
          }
          ReleaseNode(node.Address());
          child_released = true;
          kept_in_place = false;
          next_pending = positions_[static_cast<size_t>(level) - 1];
        } else if (parent.Count() > 1 && node.Used() + kNodeHeaderSize < node_size_ / 3) {
          int shift = 0;
          next_pending = Rebalance(level, &shift);
          if (next_pending >= 0) kept_in_place = false;  // merged
          if (level == leaf) following += shift;
        }
      }
    }
    if (!child_released) node.Write();
    pending = next_pending;
  }

  // Collapse: a root over a single child takes the child's contents.
  TNode& root = *path_[0];
  if (*depth_ > 1 && root.Count() <= 1) kept_in_place = false;
  while (*depth_ > 1 && root.Count() <= 1) {
    if (root.Count() == 0) {  // nothing left below: an empty leaf root
      root.Clear(root.Address(), true);
      root.Write();
      *depth_ = 1;
      break;
    }
    const uint32_t child = GetKeyDWord(root.Entry(0) + kKeyAddressOffset);
    spare_->Load(child, true);
    root.CopyContentFrom(*spare_);
    if (root.IsLeaf()) {
      root.SetNextLeaf(0);
      root.SetPriorLeaf(0);
    }
    root.Write();
    ReleaseNode(child);
    --*depth_;
    // Every level moved up by one: the path's nodes below the root stand at levels they no
    // longer have, and one of them would become a second copy of a block its new level
    // loads (and changes) afresh. They read their blocks again when the path is next walked.
    for (size_t level = 1; level < path_.size(); ++level) path_[level]->Forget();
  }
  path_.resize(std::max<uint32_t>(*depth_, 1));
  positioned_ = false;
  after_delete_ = kept_in_place;
  following_slot_ = following;
  following_recno_ = recno;
}

bool TBTree::StayAfterDelete() {
  ++changes_;
  if (!after_delete_ || path_.empty() || following_slot_ < 0 ||
      following_slot_ >= Leaf().Count())
    return false;
  positions_.back() = following_slot_;
  positioned_ = true;
  on_inserted_ = false;
  after_delete_ = false;
  leaf_steps_ = 0;
  if (following_recno_ != 0) KeepRecNo(following_recno_);
  return true;
}
