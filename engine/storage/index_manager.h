// The working indexes of an open table: TIndexManager holds one TIndexItem per index
// definition, each with its own B-tree over the table's index I/O interface.
//
// A dataset that opens a table assigns the manager from the definition's InternalIndexDefs,
// gives every index its key fields from the definition's KeyFields (AssignKeyFields), sets
// the I/O interface, the table header and the collation, and opens it; the roots and depths
// of the trees live in the table header, which the manager loads and saves around each
// table lock. The items' thin operations are the only way the dataset touches a tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/btree.h"
#include "engine/storage/engine_errors.h"
#include "engine/storage/internal_index_defs.h"
#include "engine/storage/key_entry.h"
#include "engine/storage/key_fields.h"

class TBaseIOInterface;
class TTableHeader;
class TIndexManager;

// One working index.
class TIndexItem {
 public:
  explicit TIndexItem(TIndexManager* manager);
  ~TIndexItem();
  TIndexItem(const TIndexItem&) = delete;
  TIndexItem& operator=(const TIndexItem&) = delete;

  // Copies the ten definition fields and IndexKeyType; clears KeyFields.
  void Assign(const TInternalIndexDef& def);
  // Copies everything, KeyFields, Root and Depth included.
  void Assign(const TIndexItem& source);

  // Configures the tree from this item and the manager and opens it. Engine error 8581
  // "TIndexItem.Open" "IO Interface is unassigned" without the manager's I/O interface,
  // "Not initialized" while Root or Depth is 0.
  void Open();
  // Closes the tree, clears the tree's and the item's key fields, frees the key buffer.
  void Close();
  // Writes an empty leaf root through the manager's I/O interface: Root := its address,
  // Depth := 1; the tree's nodes are closed again.
  void CreateEmpty();

  // --- thin operations on the tree (REQUIRES: Open) ---
  void SetSearchKeyFromRecord(const uint8_t* record, const TModeList& modes = {});
  void SetSearchKeyFromKeyBuf(const uint8_t* key, const TModeList& modes = {});
  void SetSearchKeyFromVariants(const Variant& values, const TModeList& modes = {});
  // Builds the key of record into destination (MaximumKeySize bytes).
  void BuildKeyFromRecord(uint8_t* destination, const uint8_t* record) const;
  int CompareKeys(const uint8_t* s, const TModeList& s_modes, const uint8_t* e,
                  const TModeList* e_modes, int n = 0) const;
  int CompareCurrentKey(const TModeList& modes, const uint8_t* key) const;
  // 0 when positioned on the entry the seek type names (TSeekType).
  int SeekKey(int seek_type, const TSearchModifier* modifier = nullptr);
  bool Next();
  bool Prior();
  // count Next steps (Prior steps when negative); true when every step moved. 0 is true.
  bool MoveBy(int count);
  uint32_t RecordCount(bool reload = false);
  uint32_t RecNo() const;
  uint32_t AddrOfRecNo(int recno);
  uint32_t CurrentRecAddr() const;
  const uint8_t* CurrentKey() const;
  // Sets the search key's record address and inserts the search key.
  void InsertKey(uint32_t record_address);
  // Deletes the entry at the cursor.
  void DeleteKey();
  void CollectKeyRange(const uint8_t* bound, int n, TCompoundList& list, bool reverse, int t,
                       uint32_t stop_address);
  // Fills buffer with entries of the cursor's leaf (mode 1: ending at the cursor, 3: around
  // it, else from it on); returns their number.
  int FillReadAhead(int mode, int count, TReadAheadBuffer& buffer);
  // Fills buffer with up to count entries from the cursor's on, across leaves.
  int FillReadAheadOnward(int count, TReadAheadBuffer& buffer);
  void HashKeyField(int field_no, TQvoBaseHash& hash);
  void ResetNodes();

  // --- keys added at once (REQUIRES: Open) ---
  // From now on DeferKey keeps the keys of added records, until AddDeferredKeys puts them
  // into the tree together (sorted, see TBTree::AddKeys). Only for an index that is neither
  // unique nor primary: its keys differ by the record number, so no two records clash.
  void DeferKeys();
  bool KeysDeferred() const { return defer_keys_; }
  // Keeps the key of record with its record address. Past a few megabytes of kept keys,
  // those kept so far go into the tree first.
  void DeferKey(const uint8_t* record, uint32_t record_address);
  // Forgets the key DeferKey kept last.
  void DropLastDeferredKey();
  // Puts the kept keys into the tree and stops keeping them.
  void AddDeferredKeys();

  TBTree& Tree() { return *tree_; }
  TIndexManager* Manager() const { return manager_; }
  // The item's key buffer (MaximumKeySize + 1 bytes while open, else empty).
  uint8_t* KeyBuffer() { return key_buffer_.empty() ? nullptr : key_buffer_.data(); }

  bool Hidden = false;
  bool Primary = false;
  bool Unique = false;
  std::string IndexName;
  bool Maintained = false;
  bool Memory = false;
  uint32_t Root = 0;            // root node address; the tree refers to it
  uint32_t Depth = 0;           // levels, 1 = the root is a leaf; the tree refers to it
  TKeyFields KeyFields;         // this index's key fields in key order
  uint32_t IndexPageSize = 0;
  int MaximumKeySize = 0;
  int KeyDataOffset = 0;
  int IndexSequence = 0;        // slot in the table header
  TIndexKeyType IndexKeyType = ikFixed;

 private:
  TIndexManager* manager_;               // owner; not owned
  std::unique_ptr<TBTree> tree_;         // owned
  std::vector<uint8_t> key_buffer_;      // MaximumKeySize + 1 bytes while open
  bool defer_keys_ = false;
  std::vector<uint8_t> deferred_;        // kept keys, MaximumKeySize bytes each
};

// The working indexes of one open table. Owns its items; the I/O interface and the table
// header are borrowed from the open table definition.
class TIndexManager : public TErrorSender {
 public:
  TIndexManager() = default;
  TIndexManager(const TIndexManager&) = delete;
  TIndexManager& operator=(const TIndexManager&) = delete;

  std::string ClassName() const override { return "TIndexManager"; }

  TIndexItem* Add();
  int Count() const { return static_cast<int>(items_.size()); }
  // REQUIRES: 0 <= index < Count().
  TIndexItem* GetItem(int index) const;
  // The first item whose IndexName equals name ignoring case, or null.
  TIndexItem* FindIndex(const std::string& name) const;

  // Clear and one item per source item (each assigned as TIndexItem::Assign does).
  void Assign(const TIndexManager& source);
  void Assign(const TInternalIndexDefs& defs);
  // Gives every item its key fields from the table's KeyFields, by IndexName, in order.
  // A key field naming no item: engine error 9997 with the index name; a ftString key field
  // without a size marker, or an item left without key fields: 8581 "KeyBuffers invalid".
  void AssignKeyFields(const TKeyFields& key_fields);

  // Without a collation raises 8581 "TIndexManager.Open" "Sort function not assinged";
  // loads the roots (resetting the nodes), opens every item, counts the visible indexes.
  void Open();
  // Root and Depth of every item from the table header (reset: forget cached nodes first).
  // Asserts "IndexManager table header = nil" without a header when there are items.
  void LoadRoots(bool reset);
  // Root and Depth of every item into the table header.
  void SaveRoots();
  // A new empty root for every index, recorded in the table header.
  void CreateEmptyIndexes();
  // Closes every item, clears the list, forgets the I/O interface.
  void CloseAll();
  void ResetAllNodes();
  // Every index that keeps its keys back puts them into its tree (TIndexItem::AddDeferredKeys).
  void AddDeferredKeys();

  // The item named by the current index name; engine error 9997 with the name when none.
  TIndexItem* CurrentIndex() const;
  // The first item whose leading key fields are names (in order, ignoring case); with
  // case_sensitive those key fields must compare with case. Null when none.
  TIndexItem* FindIndexByFields(const std::vector<std::string>& names, bool case_sensitive) const;

  TBaseIOInterface* IOInterface() const { return io_; }
  void SetIOInterface(TBaseIOInterface* io) { io_ = io; }
  TTableHeader* TableHeader() const { return table_header_; }
  void SetTableHeader(TTableHeader* header) { table_header_ = header; }
  const std::string& CurrentIndexName() const { return current_index_name_; }
  void SetCurrentIndexName(const std::string& name) { current_index_name_ = name; }
  TKeyCompareFunc Collation() const { return collation_; }
  void SetCollation(TKeyCompareFunc collation) { collation_ = collation; }
  // Indexes that are not hidden, counted by Open.
  int VisibleCount() const { return visible_count_; }

 private:
  std::vector<std::unique_ptr<TIndexItem>> items_;  // owned, in IndexSequence order
  TBaseIOInterface* io_ = nullptr;                  // index node blocks; not owned
  int visible_count_ = 0;
  TTableHeader* table_header_ = nullptr;            // not owned
  std::string current_index_name_;
  mutable TIndexItem* last_found_ = nullptr;  // the item FindIndex found last; in items_
  TKeyCompareFunc collation_ = nullptr;
};
