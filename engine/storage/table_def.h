// TTableDef: the definition of one table — identity and descriptive properties, the record
// layout (InternalFields), the key fields of all indexes (KeyFields) and the index
// definitions (InternalIndexDefs).
//
// A definition is stored as component text ("object TTableDef" ... "end") in the database's
// table of table definitions and read back whenever a dataset opens the table. While a
// table is open its definition also carries run-time state that is never stored: the open
// table header, the three block I/O interfaces (index nodes, blobs, records), the open count
// and the current user's rights. A definition owned by a table-definition manager owns its
// interfaces; a dataset's copy only borrows them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/engine_errors.h"
#include "engine/storage/internal_index_defs.h"
#include "engine/storage/key_entry.h"
#include "engine/storage/key_fields.h"
#include "engine/storage/record_layout.h"
#include "platform/core/date_time.h"

class TTableHeader;
class TTableDef;
class TBaseIOInterface;
class TDiskMgr;

// Key collation of a table.
enum TSortOrder : uint8_t { soANSI = 0, soASCII = 1 };
// Block encryption of a table.
enum TEncryptionLevel : uint8_t { encNone = 0, encWeak = 1, encStrong = 2 };

// Identifiers of the two enumerations as written in definition text.
const std::vector<std::string>& SortOrderIdents();
const std::vector<std::string>& EncryptionLevelIdents();

// The collation of a sort order: CompareAnsiKeyText for soANSI, CompareAsciiKeyText for
// soASCII.
TKeyCompareFunc SortOrderCollation(TSortOrder order);

// The AltName of a table: for an encrypted table the name scrambled byte by byte with the
// weak page key and salt 0 (every byte kept), otherwise the name itself.
std::string TableAltName(const std::string& table_name, TEncryptionLevel level,
                         const std::string& weak_key);

// Page flags of a table's blocks: 1 plain, 3 weak, 5 strong.
uint8_t EncryptionFlags(TEncryptionLevel level);

// Node size of every index the engine creates.
inline constexpr uint32_t kIndexNodeSize = 4096;
// An empty leaf node block: node_size zero bytes with the node kind 1.
std::vector<uint8_t> EmptyLeafNode(uint32_t node_size);

// Fills key from field (name, type, size, offsets, FieldNo) for index index_name at
// position key_index of its key; the case and descending flags are left as they are.
void SetKeyFieldFromField(TKeyFieldItem& key, const TInternalFieldItem& field,
                          const std::string& index_name, int key_index);

// Checks a definition read from a database file before any of it is used: field types and
// sizes, the record layout (offsets as the layout rule gives them, within RecordSize), key
// fields that match their record fields, index definitions with key sizes, node size and
// sequences a table can hold, the blob block size and the TableID. Raises engine error 8962
// naming the table and what is wrong.
void CheckStoredTableDef(const TTableDef& def);

// Engine version written into new definitions.
inline constexpr const char* kEngineVersion = "1.41.02";

class TTableDef : public TErrorSender {
 public:
  // Empty collections, DefaultBlobSize 512.
  TTableDef();
  // Closes the interfaces (CloseObjects).
  ~TTableDef() override;
  TTableDef(const TTableDef&) = delete;
  TTableDef& operator=(const TTableDef&) = delete;

  std::string ClassName() const override { return "TTableDef"; }

  // Resets identity, descriptive texts, flags, the three collections and the run-time
  // state (SortOrder, AltName, LastModDate, SecurityLevel and InternalTable keep their
  // values). A manager-owned definition raises 8577 "TTableDef.Clear".
  void Clear();
  // Copies TableID, TableName, Version, OS, CreationDate, CreatedBy, Encrypted,
  // EncryptionLevel, Password, Memory, the three collections, RecordSize, UsesBlobs,
  // DefaultBlobSize, SortOrder, AltName and TableRights; not OwnerFlag, LastModDate,
  // SecurityLevel, InternalTable or any other run-time state.
  void Assign(const TTableDef& source);

  // When some index definition has no key field naming it, key fields naming no existing
  // index definition are given such an index's name: the orphan key fields of the k-th
  // unknown name go to the k-th index without key fields, and when there is only one such
  // index all of them go to it. Returns true.
  bool RepairKeyIndexNames();

  // Fills a fixed sample definition (indexes "one" and "two", fields "Int1", "Str1",
  // "Date1", five key fields). Nothing in the engine calls it.
  void DebugSetDefs();

  // The stored text form: "object TTableDef", one line per stored property, "end".
  std::string SaveToText() const;
  // Clears the definition and reads text into it. Malformed text or an unknown property
  // raises EComponentTextError.
  void LoadFromText(const std::string& text);

  // Creates the block interfaces of a manager-owned definition whose table header is open:
  // memory interfaces (disk_mgr null, memory table: with an empty root per index recorded in
  // the header) or disk interfaces on disk_mgr. A definition that is not manager-owned is
  // left alone. Without a table header raises 8576 "<TableName>TableDef.InternalOpen".
  void InternalOpen(TDiskMgr* disk_mgr);
  // Closes and frees the interfaces of a manager-owned definition, or only forgets borrowed
  // ones.
  void CloseObjects();
  // Lends owner's table header and interfaces to this definition (not owned here).
  void BorrowObjects(const TTableDef& owner);

  // The block interfaces while open (null otherwise); owned only by a manager's definition.
  TBaseIOInterface* IndexIO() const { return index_io_; }
  TBaseIOInterface* BlobIO() const { return blob_io_; }
  TBaseIOInterface* RecordIO() const { return record_io_; }

  // --- stored (published) properties, in stream order ---
  int TableID() const { return table_id_; }
  void SetTableID(int id) { table_id_ = id; }
  uint32_t OwnerFlag() const { return owner_flag_; }
  void SetOwnerFlag(uint32_t flag) { owner_flag_ = flag; }
  const std::string& TableName() const { return table_name_; }
  void SetTableName(const std::string& name) { table_name_ = name; }
  const std::string& AltName() const { return alt_name_; }
  void SetAltName(const std::string& name) { alt_name_ = name; }
  const std::string& Version() const { return version_; }
  void SetVersion(const std::string& version) { version_ = version; }
  const std::string& OS() const { return os_; }
  void SetOS(const std::string& os) { os_ = os; }
  TDateTime CreationDate() const { return creation_date_; }
  void SetCreationDate(TDateTime date) { creation_date_ = date; }
  TDateTime LastModDate() const { return last_mod_date_; }
  void SetLastModDate(TDateTime date) { last_mod_date_ = date; }
  const std::string& CreatedBy() const { return created_by_; }
  void SetCreatedBy(const std::string& user) { created_by_ = user; }
  const std::string& Password() const { return password_; }
  void SetPassword(const std::string& password) { password_ = password; }
  bool Encrypted() const { return encrypted_; }
  void SetEncrypted(bool value) { encrypted_ = value; }
  int SecurityLevel() const { return security_level_; }
  void SetSecurityLevel(int level) { security_level_ = level; }
  bool Memory() const { return memory_; }
  void SetMemory(bool value) { memory_ = value; }
  int RecordSize() const { return record_size_; }
  void SetRecordSize(int size) { record_size_ = size; }
  int DefaultBlobSize() const { return default_blob_size_; }
  void SetDefaultBlobSize(int size) { default_blob_size_ = size; }
  bool UsesBlobs() const { return uses_blobs_; }
  void SetUsesBlobs(bool value) { uses_blobs_ = value; }
  TSortOrder SortOrder() const { return sort_order_; }
  void SetSortOrder(TSortOrder order) { sort_order_ = order; }
  bool InternalTable() const { return internal_table_; }
  void SetInternalTable(bool value) { internal_table_ = value; }
  TEncryptionLevel EncryptionLevel() const { return encryption_level_; }
  void SetEncryptionLevel(TEncryptionLevel level) { encryption_level_ = level; }
  TKeyFields& KeyFields() { return key_fields_; }
  const TKeyFields& KeyFields() const { return key_fields_; }
  TInternalFields& InternalFields() { return internal_fields_; }
  const TInternalFields& InternalFields() const { return internal_fields_; }
  TInternalIndexDefs& InternalIndexDefs() { return internal_index_defs_; }
  const TInternalIndexDefs& InternalIndexDefs() const { return internal_index_defs_; }

  // --- run-time state, never stored ---
  uint32_t TableRights() const { return table_rights_; }
  void SetTableRights(uint32_t rights) { table_rights_ = rights; }
  int OpenCount() const { return open_count_; }
  void SetOpenCount(int count) { open_count_ = count; }
  bool ManagerOwned() const { return manager_owned_; }
  void SetManagerOwned(bool value) { manager_owned_ = value; }
  bool InterfacesOpen() const { return interfaces_open_; }
  void SetInterfacesOpen(bool value) { interfaces_open_ = value; }
  TTableHeader* TableHeader() const { return table_header_; }
  void SetTableHeader(TTableHeader* header) { table_header_ = header; }

 private:
  int table_id_ = 0;                // number in the table-id map; 0 = none
  uint32_t owner_flag_ = 0;         // TableID * 16
  std::string table_name_;
  std::string alt_name_;            // name as stored for the encryption check
  std::string version_;             // engine version that created the table
  std::string os_;                  // operating system at creation
  TDateTime creation_date_ = 0;
  TDateTime last_mod_date_ = 0;
  std::string created_by_;
  std::string password_;            // kept, not checked
  bool encrypted_ = false;          // EncryptionLevel is not encNone
  int security_level_ = 0;
  bool memory_ = false;             // memory table
  int record_size_ = 0;             // the layout's record size
  int default_blob_size_ = 512;     // blob block size in bytes
  bool uses_blobs_ = false;
  TSortOrder sort_order_ = soANSI;
  bool internal_table_ = false;     // system table, exempt from rights checks
  TEncryptionLevel encryption_level_ = encNone;
  TKeyFields key_fields_;
  TInternalFields internal_fields_;
  TInternalIndexDefs internal_index_defs_;

  uint32_t table_rights_ = 0;          // current user's rights mask on the table
  int open_count_ = 0;                 // dataset connections (managed definitions)
  bool manager_owned_ = false;         // belongs to a manager, which owns its interfaces
  bool interfaces_open_ = false;
  TTableHeader* table_header_ = nullptr;  // open header; not owned
  TBaseIOInterface* index_io_ = nullptr;   // index nodes; owned_ holds it when owned
  TBaseIOInterface* blob_io_ = nullptr;    // blob blocks
  TBaseIOInterface* record_io_ = nullptr;  // record blocks
  std::unique_ptr<TBaseIOInterface> owned_index_io_;   // manager-owned definitions only
  std::unique_ptr<TBaseIOInterface> owned_blob_io_;
  std::unique_ptr<TBaseIOInterface> owned_record_io_;
};
