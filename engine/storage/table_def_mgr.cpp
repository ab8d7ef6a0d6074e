// Table-definition managers. They sit above the table headers and block interfaces and
// below the database component: the database asks them to create, open, close, delete and
// restructure tables, and they keep one managed definition per open table, which owns the
// table's block interfaces while datasets borrow them.
#include "engine/storage/table_def_mgr.h"

#include "engine/storage/block_io.h"
#include "engine/storage/common_routines.h"
#include "engine/storage/global_header.h"
#include "engine/storage/map_page_mgr.h"
#include "engine/storage/table_header.h"
#include "platform/core/exception.h"
#include "platform/core/string_list.h"

namespace {

const char kTableDefMgrUnit[] = "table_def_mgr";

// Size of the zero-filled block that InitHeaderMgr allocates as the map of a memory manager. A
// disk manager is given the address of its map instead.
constexpr uint32_t kMapBlockSize = 8192;

// Relies on the declaration order of TRestructureStatus: rsNewItem and every value above it count
// as a structural change, which makes RestructureTableDef rebuild index roots.
bool ChangedInStructure(TRestructureStatus status) { return status >= rsNewItem; }

}  // namespace

// ---------------------------------------------------------------------------------------
// TBaseTableDefMgr

TBaseTableDefMgr::~TBaseTableDefMgr() = default;

void TBaseTableDefMgr::ClearAll() { defs_.clear(); }

// An unknown name gives 0, the same answer as a managed table that no dataset has open.
int TBaseTableDefMgr::GetOpenCount(const std::string& name) const {
  const int index = IndexOfName(name);
  return index < 0 ? 0 : defs_[static_cast<size_t>(index)]->OpenCount();
}

void TBaseTableDefMgr::GetTableNames(TStringList& list) const {
  for (const auto& def : defs_) list.Add(def->TableName());
}

int TBaseTableDefMgr::IndexOfTableID(int table_id) const {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (defs_[i]->TableID() == table_id) return static_cast<int>(i);
  return -1;
}

// Names match without regard to case, so AddManagedDef refuses "ORDERS" when "Orders" is already
// managed.
int TBaseTableDefMgr::IndexOfName(const std::string& name) const {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (SameText(defs_[i]->TableName(), name)) return static_cast<int>(i);
  return -1;
}

TTableDef* TBaseTableDefMgr::GetItem(int index) const {
  Assert(index >= 0 && index < Count(), "List index out of bounds", kTableDefMgrUnit);
  return defs_[static_cast<size_t>(index)].get();
}

// Never returns null: an unknown number raises 8579 under the caller's context. The pointer stays
// valid while other definitions are added, because defs_ holds each one through its own pointer.
TTableDef* TBaseTableDefMgr::ManagedByID(int table_id, const char* context) const {
  const int index = IndexOfTableID(table_id);
  if (index < 0) RaiseEngineError(8579, context, std::to_string(table_id), this);
  return defs_[static_cast<size_t>(index)].get();
}

// The name is checked before AddTable, so a refused duplicate takes no table number. Assign also
// copies the source's name and TableID, so the new values must be set after it. Number and
// OwnerFlag are written back to source for the caller: table 5 gets flag 80. Neither the header
// nor the interfaces are opened here.
TTableDef* TBaseTableDefMgr::AddManagedDef(const std::string& name, TTableDef& source,
                                           const char* context) {
  if (IndexOfName(name) >= 0) RaiseEngineError(8580, context, name, this);
  Assert(header_mgr_ != nullptr, "Table header manager is not set up", kTableDefMgrUnit);
  auto def = std::make_unique<TTableDef>();
  def->Assign(source);
  def->SetTableName(name);
  const int table_id = static_cast<int>(header_mgr_->AddTable(source.InternalIndexDefs().Count()));
  def->SetTableID(table_id);
  def->SetOwnerFlag(static_cast<uint32_t>(table_id) * 16);
  def->SetManagerOwned(true);
  source.SetTableID(table_id);
  source.SetOwnerFlag(def->OwnerFlag());
  defs_.push_back(std::move(def));
  return defs_.back().get();
}

// The interfaces are closed explicitly because the definition's destructor would do it only at the
// erase, after the header is gone. The open count is not looked at here, and erasing shifts the
// indexes of later definitions.
void TBaseTableDefMgr::FreeManagedDef(int index) {
  TTableDef& def = *defs_[static_cast<size_t>(index)];
  def.CloseObjects();
  if (def.TableHeader() && header_mgr_) header_mgr_->CloseTable(def.TableHeader());
  def.SetTableHeader(nullptr);
  defs_.erase(defs_.begin() + index);
}

// Runs from the end because FreeManagedDef erases the entry; going upward would skip the
// definition that moves into the freed place.
void TBaseTableDefMgr::ForgetUnusedDefs() {
  for (int i = Count() - 1; i >= 0; --i)
    if (defs_[static_cast<size_t>(i)]->OpenCount() <= 0) FreeManagedDef(i);
}

// Only the managed definition counts connections; def receives the borrowed header and interfaces.
void TBaseTableDefMgr::Connect(TTableDef& managed, TTableDef& def) {
  def.BorrowObjects(managed);
  managed.SetOpenCount(managed.OpenCount() + 1);
}

// One open connection is allowed, that of the caller itself: a count of 1 leaves 0 and passes, a
// count of 2 leaves 1 and raises 8578. A table without a managed definition goes straight to
// DeleteTable. The TableID of def is needed until then, so it is zeroed last.
void TBaseTableDefMgr::DeleteManagedTable(TTableDef& def, const char* context) {
  const int index = IndexOfTableID(def.TableID());
  if (index >= 0) {
    TTableDef& managed = *defs_[static_cast<size_t>(index)];
    if (managed.OpenCount() - 1 > 0) RaiseEngineError(8578, context, managed.TableName(), this);
    FreeManagedDef(index);
  }
  header_mgr_->DeleteTable(def.TableID());
  def.SetTableHeader(nullptr);
  def.SetTableID(0);
}

// ---------------------------------------------------------------------------------------
// TMemoryTableDefMgr

TMemoryTableDefMgr::TMemoryTableDefMgr(bool system_tables) : TBaseTableDefMgr(system_tables) {}

// The base class ClearAll would only drop the definitions; this one also closes the header manager
// and then the memory blocks it works on.
TMemoryTableDefMgr::~TMemoryTableDefMgr() { TMemoryTableDefMgr::ClearAll(); }

// Does nothing once a header manager exists, so CreateTableDef can call it every time. The map
// block must be allocated before the header manager opens, since that needs the map's address.
void TMemoryTableDefMgr::InitHeaderMgr() {
  if (header_mgr_) return;
  memory_io_ = std::make_unique<TMemoryIOInterface>();
  memory_io_->SetBlockSize(kIndexNodeSize);
  memory_io_->Open();
  header_mgr_ = std::make_unique<TTableHeaderMgr>();
  const std::vector<uint8_t> map(kMapBlockSize, 0);
  header_mgr_->SetMapAddress(memory_io_->AllocateNewAddress(kMapBlockSize, map.data()));
  header_mgr_->SetTableIDBase(TableIDBase());
  header_mgr_->Open(memory_io_.get());
}

// No index roots are made here, unlike on disk; InternalOpen creates them when the table is first
// opened.
int TMemoryTableDefMgr::CreateTableDef(const std::string& name, TTableDef& def) {
  static const char kContext[] = "MemoryTableDefMgr.CreateTableDef";
  if (!def.Memory()) RaiseEngineError(8577, kContext, name, this);
  InitHeaderMgr();
  AddManagedDef(name, def, kContext);
  return 0;
}

// The definition stays at count 0 with its interfaces open, because the rows of a memory table
// exist nowhere else. The count never drops below 0 here.
void TMemoryTableDefMgr::CloseTableDefConnection(int table_id) {
  TTableDef* managed = ManagedByID(table_id, "MemoryTableDefMgr.CloseTableDefConnection");
  if (managed->OpenCount() > 0) managed->SetOpenCount(managed->OpenCount() - 1);
}

void TMemoryTableDefMgr::OpenTableDefConnection(const std::string& name, TTableDef& def) {
  const int index = IndexOfName(name);
  if (index < 0) RaiseEngineError(8579, "TMemoryTableDefMgr.OpenTableDefConnection", name, this);
  TTableDef& managed = *defs_[static_cast<size_t>(index)];
  // True only for the first open after creation, since closing a connection leaves the interfaces
  // open; later opens find the same rows.
  if (!managed.InterfacesOpen()) {
    if (!managed.TableHeader()) managed.SetTableHeader(header_mgr_->OpenTable(managed.TableID()));
    managed.InternalOpen(nullptr);
  }
  // The managed definition is the authority here, so the caller's copy is overwritten. Assign
  // leaves out run-time state, which Connect then lends.
  def.Assign(managed);
  Connect(managed, def);
}

void TMemoryTableDefMgr::DeleteTableDef(TTableDef& def) {
  DeleteManagedTable(def, "TMemoryTableDefMgr.DeleteTableDef");
}

void TMemoryTableDefMgr::RestructureTableDef(TTableDef& def, const TRestructureDetails& details) {
  (void)details;
  RaiseEngineError(10766, "TMemoryTableDefMgr.RestructureTableDef", def.TableName(), this);
}

void TMemoryTableDefMgr::Reset() {
  ClearAll();
  InitHeaderMgr();
}

// Tears down from the top: definitions, then the header manager, then the memory interface it was
// opened on. The null checks allow a call before InitHeaderMgr or a second call.
void TMemoryTableDefMgr::ClearAll() {
  while (!defs_.empty()) FreeManagedDef(static_cast<int>(defs_.size()) - 1);
  if (header_mgr_) header_mgr_->CloseAll();
  // The blocks of memory tables go with their definitions.
  header_mgr_.reset();
  if (memory_io_) memory_io_->Close();
  memory_io_.reset();
}

// ---------------------------------------------------------------------------------------
// TDiskTableDefMgr

TDiskTableDefMgr::TDiskTableDefMgr(bool system_tables) : TBaseTableDefMgr(system_tables) {}

// An exception leaving a destructor would end the program, so it stops here.
TDiskTableDefMgr::~TDiskTableDefMgr() {
  try {
    TDiskTableDefMgr::ClearAll();
  } catch (const Exception&) {
    // Writing a dirty header at the end failed; the file reports it on its next open.
  }
}

TDiskMgr* TDiskTableDefMgr::DiskMgr() const { return header_io_ ? header_io_->DiskMgr() : nullptr; }

// Needs the header interface and a nonzero map address. An existing header manager is reopened
// rather than replaced, because ClearAll closes it but keeps the object.
void TDiskTableDefMgr::InternalInitHeaderMgr() {
  static const char kContext[] = "TDiskTableDefMgr.InternalInitHeaderMgr";
  if (!header_io_) RaiseEngineError(8579, kContext, std::string(), this);
  if (map_address_ == 0) RaiseEngineError(8576, kContext, std::string(), this);
  if (!header_mgr_) header_mgr_ = std::make_unique<TTableHeaderMgr>();
  header_mgr_->SetMapAddress(map_address_);
  header_mgr_->SetTableIDBase(TableIDBase());
  header_mgr_->Open(header_io_);
}

// Changes the header only in memory; the caller must call WriteHeader afterwards.
void TDiskTableDefMgr::AllocateIndexRoots(const TTableDef& def, TTableHeader& header) {
  TDiskIOInterface index_io;
  index_io.SetDiskMgr(DiskMgr());
  index_io.SetBlockSize(kIndexNodeSize);
  index_io.SetUsage(kUsageIndex);
  index_io.SetHeaderItem(kHdrIndexFirstEmpty);
  index_io.SetTableNumber(static_cast<uint16_t>(def.TableID()));
  index_io.SetFlags(EncryptionFlags(def.EncryptionLevel()));
  index_io.Open();
  try {
    const std::vector<uint8_t> leaf = EmptyLeafNode(kIndexNodeSize);
    for (int i = 0; i < def.InternalIndexDefs().Count(); ++i) {
      // Roots are filed under IndexSequence, not list position: a definition at position 0 with
      // sequence 2 sets root 2. Depth 1 means the root is itself a leaf.
      const int sequence = def.InternalIndexDefs().GetItem(i)->IndexSequence;
      header.SetIndexRoot(sequence, index_io.AllocateNewAddress(kIndexNodeSize, leaf.data()));
      header.SetIndexDepth(sequence, 1);
    }
  } catch (...) {
    index_io.Close();
    throw;
  }
  index_io.Close();
}

// The header is open only for this step and is closed on both paths; OpenTableDefConnection opens
// it again for use.
void TDiskTableDefMgr::CreateIndexRoots(TTableDef& def) {
  TTableHeader* header = header_mgr_->OpenTable(def.TableID());
  try {
    AllocateIndexRoots(def, *header);
    header->WriteHeader();
  } catch (...) {
    header_mgr_->CloseTable(header);
    throw;
  }
  header_mgr_->CloseTable(header);
}

int TDiskTableDefMgr::CreateTableDef(const std::string& name, TTableDef& def) {
  static const char kContext[] = "TDiskTableDefMgr.CreateTableDef";
  if (def.Memory()) RaiseEngineError(8577, kContext, name, this);
  if (!header_mgr_) InternalInitHeaderMgr();
  CreateIndexRoots(*AddManagedDef(name, def, kContext));
  return 0;
}

void TDiskTableDefMgr::CloseTableDefConnection(int table_id) {
  TTableDef* managed = ManagedByID(table_id, "TDiskTableDefMgr.CloseTableDefConnection");
  managed->SetOpenCount(managed->OpenCount() - 1);
  // Unlike a memory table, the definition is dropped with its last connection; the next open
  // builds a new one from the caller's definition.
  if (managed->OpenCount() <= 0) FreeManagedDef(IndexOfTableID(table_id));
}

void TDiskTableDefMgr::OpenTableDefConnection(const std::string& name, TTableDef& def) {
  if (!header_mgr_) InternalInitHeaderMgr();
  // The table's number identifies it even when its name or structure changed since the
  // managed definition was made.
  int index = def.TableID() != 0 ? IndexOfTableID(def.TableID()) : IndexOfName(name);
  if (index < 0) {
    auto managed = std::make_unique<TTableDef>();
    // Opened before the definition joins defs_, so a failure here leaves the list unchanged.
    managed->SetTableHeader(header_mgr_->OpenTable(def.TableID()));
    managed->Assign(def);
    managed->SetManagerOwned(true);
    defs_.push_back(std::move(managed));
    index = Count() - 1;
  }
  TTableDef& managed = *defs_[static_cast<size_t>(index)];
  // If datasets already use the table, the managed definition is left as it is and def only
  // borrows from it.
  if (!managed.InterfacesOpen()) {
    // Nobody uses it yet: take the definition as just read from storage.
    managed.Assign(def);
    if (!managed.TableHeader()) managed.SetTableHeader(header_mgr_->OpenTable(managed.TableID()));
    managed.InternalOpen(DiskMgr());
  }
  Connect(managed, def);
}

void TDiskTableDefMgr::DeleteTableDef(TTableDef& def) {
  DeleteManagedTable(def, "TDiskTableDefMgr.DeleteTableDef");
}

void TDiskTableDefMgr::RestructureTableDef(TTableDef& def, const TRestructureDetails& details) {
  if (def.Memory()) RaiseEngineError(8577, "TDiskTableDefMgr.RestructureTableDef", def.TableName(), this);
  const int index_count = def.InternalIndexDefs().Count();
  const int header_size = TableHeaderSize(index_count);
  const bool fields_changed = details.NewFieldDefs && ChangedInStructure(details.NewFieldDefs->Status());
  const bool indexes_changed = details.NewIndexDefs && ChangedInStructure(details.NewIndexDefs->Status());

  TTableHeader* header = header_mgr_->OpenTable(def.TableID());
  try {
    // The three counters are read before ResizeHeader and written back after it. Without
    // SetAutoIncValue, a last value of 41 stays 41 through the restructure.
    const uint32_t auto_inc = details.SetAutoIncValue ? static_cast<uint32_t>(details.AutoIncValue)
                                                      : header->LastAutoIncValue();
    const uint32_t reserved28 = details.SetReserved28 ? static_cast<uint32_t>(details.Reserved28)
                                                      : header->Reserved1();
    const uint32_t reserved32 = details.SetReserved32 ? static_cast<uint32_t>(details.Reserved32)
                                                      : header->Reserved2();
    if (fields_changed || indexes_changed) {
      header->ResizeHeader(header_size, fields_changed);
      // A table without indexes still gets a count of 1.
      header->SetIndexCount(std::max(index_count, 1));
      header->SetTableID(static_cast<uint32_t>(def.TableID()));
    }
    header->SetLastAutoIncValue(auto_inc);
    header->SetReserved1(reserved28);
    header->SetReserved2(reserved32);
    if (fields_changed) {
      // The rows are copied back by the caller into an empty record store.
      TDiskIOInterface record_io;
      record_io.SetDiskMgr(DiskMgr());
      record_io.SetBlockSize(static_cast<uint32_t>(std::max(def.RecordSize(), 1)));
      record_io.SetUsage(kUsageRecords);
      record_io.SetFlags(EncryptionFlags(def.EncryptionLevel()));
      record_io.SetTableNumber(static_cast<uint16_t>(def.TableID()));
      record_io.Open();
      record_io.Empty(true);
      record_io.Close();
      // The old record blocks have just been emptied, so the chain must start from nothing.
      header->SetRecordChainHead(0);
    }
    // Runs after the resize, which fits the header to the new index count. Every index gets an
    // empty root, even if only one changed, so all of them have to be filled again.
    if (fields_changed || indexes_changed) AllocateIndexRoots(def, *header);
    header->WriteHeader();
  } catch (...) {
    header_mgr_->CloseTable(header);
    throw;
  }
  header_mgr_->CloseTable(header);
}

void TDiskTableDefMgr::Reset() {
  ClearAll();
  InternalInitHeaderMgr();
}

// Keeps the closed header manager object. The checks in CreateTableDef and OpenTableDefConnection
// test only for null, so Reset is what opens it again.
void TDiskTableDefMgr::ClearAll() {
  while (!defs_.empty()) FreeManagedDef(static_cast<int>(defs_.size()) - 1);
  if (header_mgr_) header_mgr_->CloseAll();
}
