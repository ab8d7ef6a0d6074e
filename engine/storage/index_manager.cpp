// Index manager: joins a table's stored index definitions and key fields into working
// B-trees, and keeps their roots and depths in step with the table header. It sits on the
// B-tree and the block interfaces and below the table definitions' users, the datasets.
#include "engine/storage/index_manager.h"

#include "engine/storage/block_io.h"
#include "engine/storage/table_header.h"
#include "platform/core/exception.h"
#include "platform/core/string_list.h"

namespace {
// Turns index definitions and key fields into working B-trees, with one TIndexItem wrapping one
// tree and TIndexManager owning the items. Definitions are assigned first, then key fields are
// dealt out to them by index name; Open loads roots and depths from the table header and opens the
// trees. A tree works on its item's Root and Depth through references, so changed values reach the
// header only through SaveRoots. For bulk fills an item can hold keys back in a buffer and hand
// them to its tree together.
const char kIndexManagerUnit[] = "index_manager";
}  // namespace

// ---------------------------------------------------------------------------------------
// TIndexItem

TIndexItem::TIndexItem(TIndexManager* manager)
    : manager_(manager), tree_(std::make_unique<TBTree>()) {}

TIndexItem::~TIndexItem() = default;

// Root and Depth are left alone, as a definition carries neither; LoadRoots or CreateEmpty sets
// them. The key fields are emptied for AssignKeyFields to fill.
void TIndexItem::Assign(const TInternalIndexDef& def) {
  Hidden = def.Hidden;
  Primary = def.Primary;
  Unique = def.Unique;
  IndexName = def.IndexName;
  Maintained = def.Maintained;
  Memory = def.Memory;
  IndexPageSize = def.IndexPageSize;
  MaximumKeySize = def.MaximumKeySize;
  KeyDataOffset = def.KeyDataOffset;
  IndexSequence = def.IndexSequence;
  IndexKeyType = def.IndexKeyType;
  KeyFields.Clear();
}

// Copies the description with root, depth and key fields, but not the tree's state, the key buffer
// or any deferred keys. The copy has to be opened on its own.
void TIndexItem::Assign(const TIndexItem& source) {
  if (&source == this) return;
  Hidden = source.Hidden;
  Primary = source.Primary;
  Unique = source.Unique;
  IndexName = source.IndexName;
  Maintained = source.Maintained;
  Memory = source.Memory;
  Root = source.Root;
  Depth = source.Depth;
  KeyFields.Assign(source.KeyFields);
  IndexPageSize = source.IndexPageSize;
  MaximumKeySize = source.MaximumKeySize;
  KeyDataOffset = source.KeyDataOffset;
  IndexSequence = source.IndexSequence;
  IndexKeyType = source.IndexKeyType;
}

void TIndexItem::Open() {
  if (!manager_->IOInterface())
    RaiseEngineError(8581, "TIndexItem.Open", "IO Interface is unassigned", manager_);
  // A root or depth of 0 means that neither LoadRoots nor CreateEmpty has supplied a tree yet.
  if (Root == 0 || Depth == 0) RaiseEngineError(8581, "TIndexItem.Open", "Not initialized", manager_);
  // The bitmap size goes into the key fields before the tree is given them.
  KeyFields.SetNullBitmapSize(KeyDataOffset);
  tree_->SetKeyFields(KeyFields);
  tree_->SetMaxKeySize(MaximumKeySize);
  tree_->SetNodeSize(static_cast<int>(IndexPageSize));
  tree_->SetCollation(manager_->Collation());
  tree_->SetIOInterface(manager_->IOInterface());
  // The tree keeps references to these two members, so the item must stay at one address while the
  // tree uses them.
  tree_->SetRootRefs(&Root, &Depth);
  key_buffer_.assign(static_cast<size_t>(MaximumKeySize) + 1, 0);
  tree_->Open();
}

// Deferred keys are dropped here, not added, so AddDeferredKeys must run first if they are to be
// kept. The key fields go too: opening the item again needs them assigned anew.
void TIndexItem::Close() {
  defer_keys_ = false;
  deferred_.clear();
  deferred_.shrink_to_fit();
  tree_->Close();
  tree_->SetKeyFields(TKeyFields());
  KeyFields.Clear();
  key_buffer_.clear();
  key_buffer_.shrink_to_fit();
}

// Starts a new tree from root and depth 0; CreateRoot works on both through the references, and
// the manager's SaveRoots then stores them. The tree is closed again at the end, so Open is still
// needed before use.
void TIndexItem::CreateEmpty() {
  Root = 0;
  Depth = 0;
  tree_->SetIOInterface(manager_->IOInterface());
  tree_->SetNodeSize(static_cast<int>(IndexPageSize));
  tree_->SetRootRefs(&Root, &Depth);
  tree_->CreateRoot();
  tree_->Close();
}

void TIndexItem::SetSearchKeyFromRecord(const uint8_t* record, const TModeList& modes) {
  tree_->SetSearchKeyFromRecord(record, modes);
}

void TIndexItem::SetSearchKeyFromKeyBuf(const uint8_t* key, const TModeList& modes) {
  tree_->SetSearchKeyFromKeyBuf(key, modes);
}

void TIndexItem::SetSearchKeyFromVariants(const Variant& values, const TModeList& modes) {
  tree_->SetSearchKeyFromVariants(values, modes);
}

void TIndexItem::BuildKeyFromRecord(uint8_t* destination, const uint8_t* record) const {
  tree_->BuildKeyFromRecord(destination, record);
}

int TIndexItem::CompareKeys(const uint8_t* s, const TModeList& s_modes, const uint8_t* e,
                            const TModeList* e_modes, int n) const {
  return tree_->CompareKeys(s, s_modes, e, e_modes, n);
}

int TIndexItem::CompareCurrentKey(const TModeList& modes, const uint8_t* key) const {
  return tree_->CompareCurrentKey(modes, key);
}

int TIndexItem::SeekKey(int seek_type, const TSearchModifier* modifier) {
  return tree_->SeekKey(seek_type, modifier);
}

bool TIndexItem::Next() { return tree_->Next(); }

bool TIndexItem::Prior() { return tree_->Prior(); }

// A positive count steps forward, a negative one back, and 0 succeeds without moving. The first
// failing step ends the walk, and the steps already made are not undone: with two keys ahead,
// MoveBy(3) takes both and returns false.
bool TIndexItem::MoveBy(int count) {
  for (; count > 0; --count)
    if (!tree_->Next()) return false;
  for (; count < 0; ++count)
    if (!tree_->Prior()) return false;
  return true;
}

uint32_t TIndexItem::RecordCount(bool reload) { return tree_->GetRecordCount(reload); }

uint32_t TIndexItem::RecNo() const { return tree_->GetRecNo(); }

uint32_t TIndexItem::AddrOfRecNo(int recno) { return tree_->GetAddrOfRecNo(recno); }

uint32_t TIndexItem::CurrentRecAddr() const { return tree_->GetCurrentRecAddr(); }

const uint8_t* TIndexItem::CurrentKey() const { return tree_->GetCurrentKeyBuf(); }

void TIndexItem::InsertKey(uint32_t record_address) {
  tree_->SetRecAddr(record_address);
  tree_->InsertKey();
}

void TIndexItem::DeleteKey() { tree_->DeleteKey(); }

void TIndexItem::CollectKeyRange(const uint8_t* bound, int n, TCompoundList& list, bool reverse,
                                 int t, uint32_t stop_address) {
  tree_->CollectKeyRange(bound, n, list, reverse, t, stop_address);
}

int TIndexItem::FillReadAhead(int mode, int count, TReadAheadBuffer& buffer) {
  return tree_->FillReadAhead(mode, count, buffer);
}

int TIndexItem::FillReadAheadOnward(int count, TReadAheadBuffer& buffer) {
  return tree_->FillReadAheadOnward(count, buffer);
}

void TIndexItem::HashKeyField(int field_no, TQvoBaseHash& hash) {
  tree_->HashKeyField(field_no, hash);
}

void TIndexItem::ResetNodes() { tree_->ResetNodes(); }

// Held-back keys are not in the tree, so a duplicate among them could not be found there when its
// record is added; hence unique and primary indexes are refused.
void TIndexItem::DeferKeys() {
  Assert(!Unique && !Primary, "Keys of a unique index are added one by one", kIndexManagerUnit);
  defer_keys_ = true;
}

void TIndexItem::DeferKey(const uint8_t* record, uint32_t record_address) {
  Assert(defer_keys_, "Index keys are not deferred", kIndexManagerUnit);
  // Bounds the memory of a very large fill: the keys kept so far go in, later ones join them
  // by insertion.
  constexpr size_t kDeferredKeyBytes = 8u << 20;
  const auto size = static_cast<size_t>(MaximumKeySize);
  // With keys of 100 bytes, 83886 of them (8388600 bytes) fit under the limit of 8388608; the next
  // one first sends those to the tree.
  if (deferred_.size() + size > kDeferredKeyBytes) {
    AddDeferredKeys();
    // AddDeferredKeys has just switched deferring off, and the fill is still going on.
    defer_keys_ = true;
  }
  deferred_.resize(deferred_.size() + size);
  // Taken after the resize, which may move the buffer.
  uint8_t* key = deferred_.data() + deferred_.size() - size;
  tree_->BuildKeyFromRecord(key, record);
  // The key is built from the record alone, so its record address is filled in separately.
  PutKeyDWord(key + kKeyAddressOffset, record_address);
}

// Takes back the key deferred last. DeferKey empties a full buffer before it appends, so the
// newest key is still here right after that call. With nothing held back this does nothing.
void TIndexItem::DropLastDeferredKey() {
  const auto size = static_cast<size_t>(MaximumKeySize);
  if (deferred_.size() >= size) deferred_.resize(deferred_.size() - size);
}

// Ends deferring even when no key was kept. The buffer is cut into keys of MaximumKeySize bytes:
// 300 bytes at size 100 give pointers to 0, 100 and 200.
void TIndexItem::AddDeferredKeys() {
  defer_keys_ = false;
  if (deferred_.empty()) return;
  const auto size = static_cast<size_t>(MaximumKeySize);
  std::vector<const uint8_t*> keys;
  keys.reserve(deferred_.size() / size);
  for (size_t at = 0; at < deferred_.size(); at += size) keys.push_back(deferred_.data() + at);
  try {
    // The pointers lead into deferred_, which must not change until this returns.
    tree_->AddKeys(keys);
  } catch (...) {
    // After a failure the keys are dropped, so a later call does not offer them again.
    deferred_.clear();
    throw;
  }
  deferred_.clear();
}

// ---------------------------------------------------------------------------------------
// TIndexManager

TIndexItem* TIndexManager::Add() {
  // Items live on the heap, so pointers to them, and the trees' references to Root and Depth,
  // survive growth of the list.
  items_.push_back(std::make_unique<TIndexItem>(this));
  return items_.back().get();
}

TIndexItem* TIndexManager::GetItem(int index) const {
  Assert(index >= 0 && index < Count(), "List index out of bounds", kIndexManagerUnit);
  return items_[static_cast<size_t>(index)].get();
}

TIndexItem* TIndexManager::FindIndex(const std::string& name) const {
  // Asked for the same index (the current one) on every row: the one found last is tried
  // first, by its exact name.
  if (last_found_ != nullptr && last_found_->IndexName == name) return last_found_;
  for (const auto& item : items_)
    if (SameText(item->IndexName, name)) {
      last_found_ = item.get();
      return last_found_;
    }
  return nullptr;
}

void TIndexManager::Assign(const TIndexManager& source) {
  if (&source == this) return;
  // Cleared along with the items, or FindIndex would read a destroyed one.
  last_found_ = nullptr;
  items_.clear();
  for (const auto& item : source.items_) Add()->Assign(*item);
}

void TIndexManager::Assign(const TInternalIndexDefs& defs) {
  last_found_ = nullptr;
  items_.clear();
  for (int i = 0; i < defs.Count(); ++i) Add()->Assign(*defs.GetItem(i));
}

// Deals the fields out by index name, keeping their order within an index. An unknown index name
// raises 9997; a string field without a size marker offset, or an index left without fields,
// raises 8581. A raise midway leaves the fields assigned so far in place.
void TIndexManager::AssignKeyFields(const TKeyFields& key_fields) {
  for (const auto& item : items_) item->KeyFields.Clear();
  for (int i = 0; i < key_fields.Count(); ++i) {
    const TKeyFieldItem* key = key_fields.GetItem(i);
    TIndexItem* item = FindIndex(key->IndexName);
    if (!item) RaiseEngineError(9997, "TIndexManager.AssignKeyFields", key->IndexName, this);
    if (key->DataType == ftString && key->SizeMarkerOffset == 0)
      RaiseEngineError(8581, "TIndexManager.AssignKeyFields", "KeyBuffers invalid", this);
    item->KeyFields.Add()->Assign(*key);
  }
  for (const auto& item : items_)
    if (item->KeyFields.Count() == 0)
      RaiseEngineError(8581, "TIndexManager.AssignKeyFields", "KeyBuffers invalid", this);
}

void TIndexManager::Open() {
  if (!collation_) RaiseEngineError(8581, "TIndexManager.Open", "Sort function not assinged", this);
  // Comes before the items are opened, since an item refuses to open with root or depth 0.
  LoadRoots(true);
  visible_count_ = 0;
  for (const auto& item : items_) {
    item->Open();
    if (!item->Hidden) ++visible_count_;
  }
}

void TIndexManager::LoadRoots(bool reset) {
  if (items_.empty()) return;
  Assert(table_header_ != nullptr, "IndexManager table header = nil", kIndexManagerUnit);
  if (reset) ResetAllNodes();
  for (const auto& item : items_) {
    // The header's entry is chosen by IndexSequence, not by the item's place in the list.
    item->Root = table_header_->IndexRoot(item->IndexSequence);
    item->Depth = table_header_->IndexDepth(item->IndexSequence);
  }
}

void TIndexManager::SaveRoots() {
  if (items_.empty()) return;
  Assert(table_header_ != nullptr, "IndexManager table header = nil", kIndexManagerUnit);
  for (const auto& item : items_) {
    table_header_->SetIndexRoot(item->IndexSequence, item->Root);
    table_header_->SetIndexDepth(item->IndexSequence, static_cast<uint16_t>(item->Depth));
  }
}

void TIndexManager::CreateEmptyIndexes() {
  // A disk file's index nodes come from the file-wide chain: take its current head.
  if (auto* disk_io = dynamic_cast<TDiskIOInterface*>(io_)) {
    disk_io->LoadFirstEmpty();
    disk_io->SetFirstEmptyValid(true);
  }
  for (const auto& item : items_) item->CreateEmpty();
  // The new roots stand only in the items until this puts them into the table header.
  SaveRoots();
}

// If one index fails, the exception leaves the indexes after it still deferring.
void TIndexManager::AddDeferredKeys() {
  for (const auto& item : items_)
    if (item->KeysDeferred()) item->AddDeferredKeys();
}

// Destroys the items and forgets the block interface, so definitions, key fields and interface
// must all be set again before the next Open.
void TIndexManager::CloseAll() {
  for (const auto& item : items_) item->Close();
  last_found_ = nullptr;
  items_.clear();
  visible_count_ = 0;
  io_ = nullptr;
}

void TIndexManager::ResetAllNodes() {
  for (const auto& item : items_) item->ResetNodes();
}

TIndexItem* TIndexManager::CurrentIndex() const {
  TIndexItem* item = FindIndex(current_index_name_);
  if (!item) RaiseEngineError(9997, "TIndexManager.CurrentIndex", current_index_name_, this);
  return item;
}

// Matches the leading key fields in order: names A, B fit an index on A, B, C but not one on B, A.
// A case-sensitive request rejects case-insensitive fields, while the other kind accepts both. The
// first fit in list order wins, and an empty list of names fits the first index.
TIndexItem* TIndexManager::FindIndexByFields(const std::vector<std::string>& names,
                                             bool case_sensitive) const {
  for (const auto& item : items_) {
    if (item->KeyFields.Count() < static_cast<int>(names.size())) continue;
    bool match = true;
    for (size_t i = 0; match && i < names.size(); ++i) {
      const TKeyFieldItem* key = item->KeyFields.GetItem(static_cast<int>(i));
      match = SameText(key->FieldName, names[i]) && !(case_sensitive && key->CaseInsensitive);
    }
    if (match) return item.get();
  }
  return nullptr;
}
