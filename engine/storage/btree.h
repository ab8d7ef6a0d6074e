// The B-tree of one index: a counted B+-tree of fixed-size key entries in node blocks of the
// table's index I/O interface.
//
// Node block (node size bytes, 4096 for every index the engine creates): dword node kind
// (1 leaf, 0 internal), dword used bytes, dword next leaf, dword previous leaf, then the
// entries packed from offset 16, each K bytes. Leaf entries carry a record address; internal
// entries carry the first key of a child, the child's address and the number of records
// below it, so a key position turns into a RecNo and back in one descent. The root keeps its
// block address for the life of the index; the root address and the depth live in the
// index item (and the table header) and the tree holds references to them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/key_entry.h"
#include "engine/storage/key_fields.h"

class TBaseIOInterface;
class TCompoundList;
class TQvoBaseHash;
class TReadAheadBuffer;

// Offsets of the node header.
inline constexpr int kNodeKindOffset = 0;   // 1 = leaf, 0 = internal
inline constexpr int kNodeUsedOffset = 4;   // used bytes of the entry area
inline constexpr int kNodeNextOffset = 8;   // leaves: next leaf in key order
inline constexpr int kNodePriorOffset = 12; // leaves: previous leaf
inline constexpr int kNodeHeaderSize = 16;

// Seek types of TBTree::SeekKey.
enum TSeekType : int {
  stLastBelow = 0,     // the last entry below the key
  stLastAtOrBelow = 1, // the last entry at or below the key
  stExact = 2,         // the first entry equal to the key
  stFirstAtOrAbove = 3,// the first entry at or above the key
  stFirstAbove = 4,    // the first entry above the key
  stNearest = 5,       // the first at or above, else the last entry
};

class TBTree;

// One node block in memory. Owns its buffer; the I/O interface is the tree's. The node knows
// which of its bytes changed since it was loaded or last written: Write writes only those.
class TNode {
 public:
  TNode(TBaseIOInterface* io, int node_size, int key_size);
  TNode(const TNode&) = delete;
  TNode& operator=(const TNode&) = delete;

  // Reads the block at address unless this node already holds it (force: read anyway).
  void Load(uint32_t address, bool force = false);
  // Writes the bytes changed since the block was loaded or last written (the whole node when
  // most of it changed) to its address.
  void Write();
  // Forgets the block held, so the next Load reads again.
  void Forget() {
    address_ = 0;
    total_known_ = false;
    MarkUnchanged();
  }
  // Makes this an empty node of the given kind at address (nothing written yet).
  void Clear(uint32_t address, bool leaf);

  uint32_t Address() const { return address_; }
  // Takes address as the block held (the buffer was just written there whole).
  void SetAddress(uint32_t address) {
    address_ = address;
    MarkUnchanged();
  }
  bool IsLeaf() const { return GetKeyDWord(buffer_.data() + kNodeKindOffset) == 1; }
  void SetLeaf(bool leaf);
  int Used() const { return static_cast<int>(GetKeyDWord(buffer_.data() + kNodeUsedOffset)); }
  int Count() const { return Used() / key_size_; }
  uint32_t NextLeaf() const;
  uint32_t PriorLeaf() const;
  void SetNextLeaf(uint32_t address);
  void SetPriorLeaf(uint32_t address);
  // REQUIRES: 0 <= slot < Count() (engine error 8581 "Node cursor out of range").
  const uint8_t* Entry(int slot) const;
  // The entry at slot for changing it in place; it counts as changed.
  uint8_t* MutableEntry(int slot);
  // The entry at slot without the range check. REQUIRES: 0 <= slot < Count().
  const uint8_t* EntryUnchecked(int slot) const {
    return buffer_.data() + kNodeHeaderSize + slot * key_size_;
  }
  // Records below this node: the entry count of a leaf, the sum of an internal node's counts
  // (summed once, then kept up to date by RewriteEntry until the entries change otherwise).
  uint32_t Total() const;
  // Rewrites the internal entry at slot for a child: its first key (the key bytes after the
  // entry header), the records below it and its address.
  void RewriteEntry(int slot, const uint8_t* child_first_entry, uint32_t count,
                    uint32_t address);

  // Inserts entry at slot, shifting the later entries right.
  void InsertEntry(int slot, const uint8_t* entry);
  // Removes the entry at slot. An entry length of 0 or above K raises engine error 8581
  // "Invalid key size in Delete key: ".
  void DeleteEntry(int slot);
  // Moves the first count entries to the end of other.
  void MoveHeadTo(int count, TNode& other);
  // Moves the last count entries to the front of other.
  void MoveTailToFront(int count, TNode& other);

  const uint8_t* Buffer() const { return buffer_.data(); }
  // Takes the content of other's block (kind, links and entries), all of it changed.
  void CopyContentFrom(const TNode& other);

 private:
  void SetUsed(int used);
  // Counts the bytes [from, to) of the entry area as changed; the header too when header.
  void MarkChanged(int from, int to, bool header = true);
  void MarkUnchanged() {
    header_changed_ = false;
    changed_from_ = changed_to_ = 0;
  }
  // Raises engine error 8581 when bytes more would not fit.
  void CheckRoom(int bytes) const;
  void CheckSlot(int slot, const char* context) const {
    if (slot < 0 || slot >= Count()) RaiseSlotOutOfRange(context);
  }
  [[noreturn]] static void RaiseSlotOutOfRange(const char* context);

  TBaseIOInterface* io_;         // not owned
  int node_size_;
  int key_size_;                 // K
  std::vector<uint8_t> buffer_;  // the node block
  uint32_t address_ = 0;         // block held, 0 = none
  // Changed since loaded or written: the header, and the bytes [changed_from_, changed_to_)
  // of the block (within the entry area; empty when equal).
  bool header_changed_ = false;
  int changed_from_ = 0;
  int changed_to_ = 0;
  // Every byte of the buffer from here on is zero.
  int zero_from_ = 0;
  // Total() of an internal node, when total_known_.
  mutable uint32_t total_ = 0;
  mutable bool total_known_ = false;
};

// One range of entries a look-up is about to read (TBTree::AskRangesAhead): from the first
// entry at or after From (after it when FromExclusive) over its first FromFields key fields,
// to the last one at or before To (before it when ToExclusive) over ToFields. Keys as
// BuildKeyFromVariants builds them (K + 1 bytes), compared under their modes.
struct TAheadRange {
  std::vector<uint8_t> From;
  TModeList FromModes;
  int FromFields = 0;
  bool FromExclusive = false;
  std::vector<uint8_t> To;
  TModeList ToModes;
  int ToFields = 0;
  bool ToExclusive = false;
};

// The B-tree of one index.
class TBTree {
 public:
  TBTree();
  ~TBTree();
  TBTree(const TBTree&) = delete;
  TBTree& operator=(const TBTree&) = delete;

  // Configuration, before Open. The key fields are copied with their bitmap size.
  void SetKeyFields(const TKeyFields& fields);
  const TKeyFields& KeyFields() const { return key_fields_; }
  // Sets K and allocates the three key buffers (K + 1 bytes each).
  void SetMaxKeySize(int key_size);
  int MaxKeySize() const { return key_size_; }
  void SetNodeSize(int node_size) { node_size_ = node_size; }
  void SetCollation(TKeyCompareFunc collation) { collation_ = collation; }
  // The index I/O interface; not owned.
  void SetIOInterface(TBaseIOInterface* io) { io_ = io; }
  // The index item's root address and depth; not owned, must outlive the tree's use.
  void SetRootRefs(uint32_t* root, uint32_t* depth);

  // Creates the node objects. Without a collation raises engine error 8581 "TBTree.Open"
  // "No sort order function assigned".
  void Open();
  // Frees the node objects.
  void Close();
  // Forgets every cached node block, so the next search re-reads them.
  void ResetNodes();
  // Allocates and writes an empty leaf root; root := its address, depth := 1.
  void CreateRoot();

  // Search key setters; each also decodes the key for the binary searches.
  void SetSearchKeyFromRecord(const uint8_t* record, const TModeList& modes);
  void SetSearchKeyFromKeyBuf(const uint8_t* key, const TModeList& modes);
  void SetSearchKeyFromVariants(const Variant& values, const TModeList& modes);
  // Builds the key of record into destination (K bytes).
  void BuildKeyFromRecord(uint8_t* destination, const uint8_t* record) const;
  // Builds a key from values as SetSearchKeyFromVariants does into destination (K + 1
  // bytes; texts cut to their field's size), leaving the search key as it is.
  void BuildKeyFromVariants(const Variant& values, std::vector<uint8_t>& destination) const;

  // For a batch of look-ups about to run one after another, each a search down the tree to
  // its range's first entry and a walk over the range: goes down the tree for all of them
  // together, level by level, and before reading a level's blocks asks the I/O interface for
  // those not held all at once (TBaseIOInterface::AskBlocksAhead), so that the searches find
  // them read instead of waiting for each in turn. Appends to records the record addresses of
  // the entries within each range in the leaf its search reaches (at most most in all), for
  // the caller to ask for the records' pages the same way; a range going on past its leaf has
  // the next leaf asked for too. The cursor, the path and the search key stay as they were.
  // Advice only: a node that cannot be read or is damaged ends the walk quietly (the search
  // reports it). Returns how many blocks were asked for that the page cache did not hold.
  size_t AskRangesAhead(const std::vector<TAheadRange>& ranges, std::vector<uint32_t>& records,
                        size_t most);
  // The record address carried by the search key when it is inserted.
  void SetRecAddr(uint32_t address);
  const uint8_t* SearchKey() const { return search_key_.data(); }

  // Comparison of key s with entry e over n key fields (n <= 0: all): negative when s sorts
  // first. The mode lists apply to s and (when given) e.
  int CompareKeys(const uint8_t* s, const TModeList& s_modes, const uint8_t* e,
                  const TModeList* e_modes, int n = 0) const;
  // The same for many entries e with one key s, decoded once into decoded (which s must
  // outlive) by DecodeKey.
  void DecodeKey(const uint8_t* s, const TModeList& s_modes, TOptimizedSearchKey& decoded) const {
    DecodeKeyForCompare(key_fields_, key_size_, s, s_modes, decoded);
  }
  int CompareDecodedKey(const TOptimizedSearchKey& decoded, const uint8_t* e, int n = 0) const {
    return decoded.Compare(key_fields_, key_size_, e, n, collation_, nullptr, true);
  }
  // Compares key with the cursor entry under modes.
  int CompareCurrentKey(const TModeList& modes, const uint8_t* key) const;

  // Positions on the entry the seek type names for the search key: 0 when positioned on
  // it, non-zero when there is no such entry (always for an empty index). With an active
  // modifier only the leading key fields count (see TSearchModifier). After a non-zero
  // result of stExact the tree stays at the position where the key belongs, for InsertKey.
  int SeekKey(int seek_type, const TSearchModifier* modifier = nullptr);
  // Step the cursor one entry in key order; false (cursor kept) at the end.
  bool Next();
  bool Prior();

  // Inserts the search key with its record address at the position of the last search of
  // that key (a stExact seek over all key fields). Raises engine error 8581 when no search
  // went before. REQUIRES: that search was the last tree operation. Afterwards the cursor
  // stands on the new entry when the leaf took it without a split, else it is not positioned.
  void InsertKey();
  // Adds keys given in any order: K bytes each as BuildKeyFromRecord builds them, with their
  // record addresses, no two equal and none in the index yet (a key found there, or given
  // twice, raises engine error 8581). They are sorted into key order first. An empty index
  // is then built from them bottom-up: full nodes, level by level, the top one in the root
  // block; otherwise each is inserted in turn. Afterwards the cursor is not positioned.
  void AddKeys(std::vector<const uint8_t*>& keys);
  // Deletes the entry at the cursor. REQUIRES: positioned on an entry by a search.
  // Afterwards the cursor is not positioned; but when no node left the tree, the next
  // search may still look in the deleted entry's leaf first (see Search).
  void DeleteKey();
  // Right after a DeleteKey that kept every node in the tree: puts the cursor on the entry
  // that followed the deleted one when it is still in the same leaf (a seek of the deleted
  // key for the first entry at or above it lands there, the entries of an index being
  // unique over all their fields). False, and nothing changed, otherwise. A record number
  // of the deleted entry still kept at the delete is kept as the new cursor's.
  bool StayAfterDelete();

  // The record address of the cursor entry.
  uint32_t GetCurrentRecAddr() const;
  // The cursor entry (K bytes, valid until the tree moves). Without one raises engine error
  // 8581 "TBTree.GetCurrentKeyBuf" "CurrentKeyCursor is invalid".
  const uint8_t* GetCurrentKeyBuf() const;
  // Copies a key entry by its length word into destination, or into the search key when
  // destination is null.
  void CopyKey(const uint8_t* source, uint8_t* destination);
  bool Positioned() const { return positioned_; }
  // The block of the leaf the cursor is in; 0 when none is loaded.
  uint32_t LeafAddress() const { return path_.empty() ? 0 : Leaf().Address(); }
  // Positioned on an entry of a loaded leaf.
  bool OnEntry() const;

  // --- Counting and leaf walks (btree_walk.cpp) ---
  // Records in the index: the root's total (0 for an empty index). The root is read when
  // not positioned or, with reload, when level 0 holds another block than the stored root.
  uint32_t GetRecordCount(bool reload = false);
  // The 1-based position of the cursor entry in key order; 0 when not on an entry.
  uint32_t GetRecNo() const;
  // The record address of the entry at recno (1-based; a larger number gives the last
  // entry, 0 or less the first); 0 for an empty index. Leaves the tree not positioned.
  uint32_t GetAddrOfRecNo(int recno);
  // Collects record addresses from the cursor entry in the direction of seek type t
  // (backward for 0 and 1) into list, with their RecNos as companions; t = 2 only while
  // entries equal bound over n fields. Stops after the entry at stop_address. bound null =
  // the cursor entry's key. With reverse and a backward walk the lists come out ascending.
  void CollectKeyRange(const uint8_t* bound, int n, TCompoundList& list, bool reverse, int t,
                       uint32_t stop_address);
  // Appends read-ahead items for entries of the cursor's leaf: mode 1 up to count entries
  // ending with the cursor entry, mode 3 up to count div 2 before it and count div 2 from
  // it, other modes up to count from it. Each item gets the entry's record address, its
  // RecNo and a copy of the entry. Returns the number of items; 0 when not positioned.
  // REQUIRES: the buffer's key buffers hold K bytes.
  int FillReadAhead(int mode, int count, TReadAheadBuffer& buffer);
  // As FillReadAhead forward (up to count entries from the cursor entry on), going on into
  // the following leaves when the cursor's leaf ends first; the cursor stays where it is.
  int FillReadAheadOnward(int count, TReadAheadBuffer& buffer);
  // Adds the value of key field field_no of every entry from the cursor's leaf to the last
  // leaf (where present) to hash, with the entry's record address as data.
  void HashKeyField(int field_no, TQvoBaseHash& hash);

 private:
  // Loads the root into level 0 and sizes the path to the depth.
  void LoadPath();
  // Makes path level hold the block at address: kept as it is, swapped in from the recent
  // copies, or read (the block it held then joins the recent copies).
  void LoadLevel(size_t level, uint32_t address);
  // Descends for the search key over n fields to the lower bound (first entry >= key) or
  // the upper bound (first entry > key). Returns the comparison of the key with the entry
  // at the leaf position (1 past the end, -1 for an empty root).
  int Search(int n, bool upper_bound);
  // Moves the path to the first entry of the next leaf / last entry of the previous leaf.
  // Raise 8965 when the leaf reached is not the one the leaf links name.
  bool StepLeafForward();
  bool StepLeafBackward();
  // Raises 8965 unless the node at path level has the kind of its level.
  void CheckNodeKind(size_t level) const;
  [[noreturn]] void RaiseBrokenChain(uint32_t address) const;
  // Counts a step from leaf to leaf; raises 8965 when a walk in one direction took more
  // steps than the index can have leaves.
  void CountLeafStep(bool forward);
  // The leaf after (before) node by its link, loaded into the spare, checked like a step
  // of the path: a leaf that links back to node and is not start, the leaf the walk began
  // at. Null at the end of the chain.
  const TNode* FollowLeafLink(const TNode& node, bool backward, uint32_t start);
  int LeafLevel() const { return static_cast<int>(path_.size()) - 1; }
  TNode& Leaf() const { return *path_.back(); }
  // Rewrites internal entry slot of parent with child's first key, address and total.
  void RewriteParentEntry(TNode& parent, int slot, const TNode& child);
  uint32_t AllocateNode(const uint8_t* data);
  void ReleaseNode(uint32_t address);
  // Makes every node object that holds address read it again on its next load.
  void ForgetCached(uint32_t address);
  // Points the prior (or next) link of the leaf at address to target.
  void RelinkLeaf(uint32_t address, bool prior_link, uint32_t target);
  // Builds the empty index from keys in ascending order (see AddKeys).
  void BuildFromSortedKeys(const std::vector<const uint8_t*>& keys);
  // Splits node into a new right node held by the spare; returns its address.
  uint32_t SplitNode(TNode& node);
  // A node a delete leaves under a third full is rebalanced with a sibling: the two merge
  // when their entries fill at most this many bytes of a node (header included), and are
  // otherwise shared out evenly, leaving each over three eighths full. A node between a
  // third and a half full stays as it is, so that a run of deletes does not move entries
  // between the same two nodes at every step.
  int MergeLimit() const { return node_size_ * 3 / 4; }
  // Rebalances the under-full node at level with a sibling; returns the parent slot whose
  // entry is to be deleted (a merged-away sibling), or -1. shift (when given) gets the number
  // of slots the node's entries moved by without a merge: up when it took entries from a
  // sibling before it, down when it gave its first ones to that sibling.
  int Rebalance(int level, int* shift = nullptr);
  // Rebuilds the decoded search key from the search key buffer.
  void DecodeSearchKey(const TModeList& modes);
  // Number of key fields a search compares with the modifier.
  int SearchFieldCount(const TSearchModifier* modifier) const;
  int CompareSearchKey(const uint8_t* entry, int n) const;
  void CheckRootRefs() const;

  TBaseIOInterface* io_ = nullptr;       // not owned
  std::vector<std::unique_ptr<TNode>> path_;  // one node per level, root first
  std::vector<int> positions_;           // per level: the slot of the path; at the leaf the
                                         // cursor (Count() = past the leaf's last entry)
  TModeList modes_;                      // compare modes of the current search key
  std::unique_ptr<TNode> spare_;         // for splits, merges and siblings; a block it
                                         // holds is held by no other node object
  // Inner blocks lately on the path, each held by no path node, so that a search through
  // other children does not read them again. A block changes only through the one node object
  // holding it; ForgetCached and ResetNodes drop these copies like the path's.
  std::vector<std::unique_ptr<TNode>> recent_;
  std::unique_ptr<TNode> ahead_;         // AskRangesAhead's node; read anew for each use
  int node_size_ = 4096;
  uint32_t* root_ = nullptr;             // the index item's root address; not owned
  uint32_t* depth_ = nullptr;            // the index item's depth; not owned
  TKeyFields key_fields_;                // owned copy, with the bitmap size
  int key_size_ = 0;                     // K
  std::vector<uint8_t> search_key_;      // K + 1 bytes
  std::vector<uint8_t> second_key_;      // K + 1 bytes
  std::vector<uint8_t> work_key_;        // K + 1 bytes
  std::vector<std::string> full_texts_;  // over-long texts of the last key from values
  bool positioned_ = false;              // the path matches the cursor
  // The cursor's RecNo as last computed, carried along by single Next/Prior steps, searches
  // that stay in the cursor's leaf and the stay after a delete. It holds only while changes_
  // and the cursor's leaf and slot are the ones it was taken at; every other move of the path
  // and every change of the nodes counts in changes_.
  uint64_t changes_ = 0;
  mutable uint64_t kept_changes_ = ~uint64_t{0};
  mutable uint32_t kept_recno_ = 0;
  mutable uint32_t kept_leaf_ = 0;
  mutable int kept_slot_ = -1;
  // The kept RecNo when it still holds for the cursor, else 0.
  uint32_t KeptRecNo() const;
  void KeepRecNo(uint32_t recno) const;
  uint64_t leaf_steps_ = 0;              // leaf steps in one direction since the last search
  bool leaf_steps_forward_ = true;       // their direction
  bool on_inserted_ = false;             // the cursor is on the entry InsertKey added
  // After a DeleteKey that kept every node in the tree: the path still leads to the leaf of
  // the deleted entry, though the cursor is not positioned.
  bool after_delete_ = false;
  // Then the slot of the entry that followed the deleted one (outside the leaf when it
  // moved to a sibling or there was none), and its record number when the deleted entry's
  // was kept (else 0).
  int following_slot_ = -1;
  uint32_t following_recno_ = 0;
  TKeyCompareFunc collation_ = nullptr;
  TOptimizedSearchKey optimized_;        // the search key decoded
};
