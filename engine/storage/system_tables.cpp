// The engine's own tables and the database-wide maintenance built on them. Every disk
// table's definition is a row of a master table (name and definition text); the master
// tables themselves have a layout fixed in code. This unit creates a database file with
// those tables, reads, writes, lists and deletes stored definitions, hands out generator
// values and object ids, and copies the database file. It sits on the table component and
// the table-definition managers and is reached through TQvoDataBase.
#include "engine/storage/system_tables.h"

#include <sys/stat.h>

#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/storage/common_routines.h"
#include "engine/storage/disk_mgr.h"
#include "engine/storage/engine_errors.h"
#include "engine/storage/qvo_database.h"
#include "engine/storage/qvo_table.h"
#include "engine/storage/restructure_defs.h"
#include "engine/storage/security_manager.h"
#include "engine/storage/system_header.h"
#include "engine/storage/table_def_mgr.h"
#include "engine/storage/table_header.h"
#include "engine/storage/table_maintenance.h"
#include "platform/core/string_list.h"
#include "platform/core/system_info.h"

namespace {

// A change to a stored definition takes one path: a public method checks the connection and the
// rights, THeaderLockScope holds the header lock, the table-definition manager changes the file,
// and InternalUpdateTableDef writes the definition text to a master table and the name to the
// object id table. InternalGetTableDef reads the text back, with two caches to save work. These
// methods share the open tables in TSystemTables and the counter structure_changes_, which
// outdates cached definitions. CreateDatabase has to build in order, master tables first, because
// the later tables are stored as rows in them.
constexpr TIndexOptions kUniqueCaseIns = ixUnique | ixCaseInsensitive;  // 10
constexpr TIndexOptions kCaseIns = ixCaseInsensitive;                    // 8

struct TSysField {
  const char* name;
  TFieldType type;
  int size;
};
struct TSysIndex {
  const char* name;
  const char* fields;
  TIndexOptions options;
};
// The layout of one engine table as data, which BuildSystemTableDef turns into a TTableDef. The
// master tables have no entry, since SetMasterTableDef lays them out. kind is what SystemTableKind
// reports, and DeleteTable refuses the Security ones.
struct TSysTable {
  const char* name;
  TSystemTableKind kind;
  std::vector<TSysField> fields;
  std::vector<TSysIndex> indexes;
};

// Built on the first call and not changed afterwards, so the pointers FindSysTable hands out stay
// valid. Index fields are separated by semicolons and must match field names of the same entry.
const std::vector<TSysTable>& SysTables() {
  static const std::vector<TSysTable> tables = {
      {kObjectIDTable, TSystemTableKind::System,
       {{"ObjectID", ftInteger, 0}, {"ObjectName", ftString, 40}},
       {{"ixObjectID", "ObjectID", kUniqueCaseIns}, {"ixObjectName", "ObjectName", kUniqueCaseIns}}},
      {kGeneratorTable, TSystemTableKind::System,
       {{"GeneratorName", ftString, 20}, {"GeneratorValue", ftInteger, 0},
        {"GeneratorStep", ftInteger, 0}, {"GeneratorResetValue", ftInteger, 0}},
       {{"ixGenName", "GeneratorName", kUniqueCaseIns}}},
      {kSecGroupsTable, TSystemTableKind::Security,
       {{"GroupID", ftAutoInc, 0}, {"GroupName", ftString, 30}},
       {{"ixGroupName", "GroupName", kUniqueCaseIns}, {"ixGroupID", "GroupID", kUniqueCaseIns}}},
      {kSecUsersTable, TSystemTableKind::Security,
       {{"UserID", ftAutoInc, 0}, {"UserName", ftString, 30}, {"Pwd0", ftInteger, 0},
        {"Pwd1", ftInteger, 0}, {"Pwd2", ftInteger, 0}, {"Pwd3", ftInteger, 0},
        {"Pwd4", ftInteger, 0}, {"GroupID", ftInteger, 0}, {"DateCreated", ftDateTime, 0},
        {"DateLastModified", ftDateTime, 0}, {"DateLastPWordChange", ftDateTime, 0}},
       {{"ixUserName", "UserName", kUniqueCaseIns},
        {"ixGroupUsers", "GroupID;UserName", kCaseIns},
        {"ixPasswordAge", "DateLastPWordChange", kCaseIns}}},
      {kSecObjPrivTable, TSystemTableKind::Security,
       {{"GroupID", ftInteger, 0}, {"ObjectType", ftInteger, 0}, {"ObjectID", ftInteger, 0},
        {"PrivilegeID", ftInteger, 0}, {"ALL", ftBoolean, 0}, {"FieldsShort", ftString, 100},
        {"FieldsLong", ftMemo, 0}, {"GrantOption", ftBoolean, 0}},
       {{"ixGroupPriv", "GroupID;ObjectType;ObjectID;PrivilegeID", kUniqueCaseIns}}},
      {kSecSysPrivTable, TSystemTableKind::Security,
       {{"GroupID", ftInteger, 0}, {"PrivilegeID", ftInteger, 0}, {"GrantOption", ftBoolean, 0}},
       {{"ixGroupPriv", "GroupID;PrivilegeID", kUniqueCaseIns}}},
  };
  return tables;
}

const TSysTable* FindSysTable(const std::string& name) {
  for (const TSysTable& table : SysTables())
    if (SameText(table.name, name)) return &table;
  return nullptr;
}

// stat follows symbolic links, so a link to a regular file counts. A folder gives false, and so
// does a path that stat cannot reach for whatever reason.
bool RegularFileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The length is counted in bytes, so a character that takes several bytes uses up several of the
// kMaxTableNameLength places.
void CheckTableNameLength(const std::string& name, const char* context, const TErrorSender* sender) {
  if (name.empty() || static_cast<int>(name.size()) > kMaxTableNameLength)
    RaiseEngineErrorFmt(10039, context, sender, kLengthDetail, name.c_str(), 1, kMaxTableNameLength);
}


// Takes the header lock for its lifetime unless the database already holds it. Giving it
// back ends the structural change made under it, which may fail to reach the file: that
// failure is raised, unless another error is on its way already.
class THeaderLockScope {
 public:
  // Scopes may nest: an inner one finds the lock held, leaves taken_ false and gives nothing back.
  // InternalUpdateTableDef relies on this when CreateTable or UpdateTableDef already holds the
  // lock, which then lasts until the outer scope ends.
  explicit THeaderLockScope(TQvoDataBase& database)
      : database_(database), exceptions_(std::uncaught_exceptions()) {
    if (!database_.HeaderLocked()) {
      database_.SetHeaderLock(true);
      taken_ = true;
    }
  }
  // noexcept(false) is needed because a destructor is noexcept by default and an error from
  // SetHeaderLock would end the program. Comparing with the count taken on entry, instead of with
  // zero, keeps the test right for a scope opened while some earlier exception is already being
  // unwound.
  ~THeaderLockScope() noexcept(false) {
    if (!taken_) return;
    if (std::uncaught_exceptions() == exceptions_) {
      database_.SetHeaderLock(false);
      return;
    }
    try {
      database_.SetHeaderLock(false);
    } catch (...) {
    }
  }

 private:
  TQvoDataBase& database_;
  int exceptions_;  // uncaught exceptions on entry
  bool taken_ = false;
};

// Structural changes of the engine's own tables run under the header lock only.
void RequireHeaderLock(const TQvoDataBase& database, const char* context) {
  if (!database.HeaderLocked())
    RaiseEngineError(8581, context, "Database header not locked prior to system change", &database);
}

}  // namespace

// On success the table stands on the row found, and callers go straight on to Edit, Delete or
// FieldByName. The chosen index stays selected afterwards; a caller that shares the table and
// cares about its index has to restore it, as GetObjectID does.
bool SeekExact(TQvoTable& table, const std::string& index_name, const std::vector<Variant>& key) {
  if (table.GetIndexName() != index_name) table.SetIndexName(index_name);
  return table.FindKey(key);
}

// The caller must have called Append or Edit first. If filling or posting fails, Cancel takes the
// table out of its editing state so the next user of this shared table does not inherit a
// half-filled row. An error from Cancel is dropped so that the first error is the one rethrown.
void PostRow(TQvoTable& table, const std::function<void()>& fill) {
  try {
    fill();
    table.Post();
  } catch (...) {
    try {
      table.Cancel();
    } catch (...) {
    }
    throw;
  }
}

// Names are compared without regard to case. The master tables are tested by name because
// SysTables does not list them; a name known to neither test gives None.
TSystemTableKind SystemTableKind(const std::string& name) {
  if (SameText(name, kUserMasterTable) || SameText(name, kSystemMasterTable))
    return TSystemTableKind::Master;
  const TSysTable* table = FindSysTable(name);
  return table ? table->kind : TSystemTableKind::None;
}

void BuildSystemTableDef(const std::string& name, bool encrypted, TTableDef& def) {
  const TSysTable* table = FindSysTable(name);
  Assert(table != nullptr, "Unknown system table");
  TRestructureFieldDefs fields;
  for (const TSysField& field : table->fields) fields.AddFieldDef(field.name, field.type, field.size);
  TRestructureIndexDefs indexes;
  for (const TSysIndex& index : table->indexes) indexes.AddIndexDef(index.name, index.fields, index.options);
  TTableDefSettings settings;
  settings.TableName = table->name;
  settings.EncryptionLevel = encrypted ? encStrong : encNone;
  def.SetInternalTable(true);
  SetTableDefFromRSDefs(def, settings, fields, indexes);
  // Set again so that def leaves as an internal table whatever the call above did to it.
  // GetMasterTable and GetTableDefMgr choose by this flag.
  def.SetInternalTable(true);
}

TSystemTables::TSystemTables() = default;
TSystemTables::~TSystemTables() = default;

// The slots keep ownership, so the pointers are good only until a slot is reset. A table still
// being opened is included, because OpenTable fills its slot first.
std::vector<TQvoTable*> TSystemTables::Open() const {
  std::vector<TQvoTable*> open;
  for (const auto* table : {&UserMaster, &SystemMaster, &ObjectIDs, &Generators, &Groups, &Users,
                            &ObjectPrivileges, &SystemPrivileges})
    if (*table) open.push_back(table->get());
  return open;
}

// Errors are caught per table, so one that fails does not keep the rest from being invalidated.
void TSystemTables::InvalidateIndexCursors() const {
  for (TQvoTable* table : Open()) {
    try {
      table->InvalidateIndexCursors();
    } catch (...) {
    }
  }
}

// Compares addresses, not names: another TQvoTable opened on the same engine table has its own
// definition object and is not owned.
bool TSystemTables::Owns(const TTableDef& def) const {
  for (const TQvoTable* table : Open())
    if (&table->TableDef() == &def) return true;
  return false;
}

void TSystemTables::OpenTable(TQvoDataBase& database, const std::string& name,
                              std::unique_ptr<TQvoTable>& slot) {
  // The slot is filled first: opening asks Owns whether this is the database's own table.
  slot = std::make_unique<TQvoTable>();
  slot->TableDef().SetInternalTable(true);
  slot->SetDataBase(&database);
  slot->SetTableName(name);
  slot->SetReadOnly(database.ReadOnly());
  try {
    slot->Open();
  } catch (...) {
    // An empty slot is how the other methods recognise a table that is not open, so one that
    // failed to open must not stay in it.
    slot.reset();
    throw;
  }
}

// ---- TQvoDataBase: the engine's own tables

void TQvoDataBase::SetMasterTableDef(TTableDef& def) {
  const std::string name = def.TableName();
  // Kept so that the table id def came with can be put back after SetTableDefFromRSDefs has filled
  // def from the settings.
  const int table_id = def.TableID();
  TRestructureFieldDefs fields;
  fields.AddFieldDef("AutoID", ftAutoInc, 0);
  fields.AddFieldDef("Name", ftString, kMaxTableNameLength);
  fields.AddFieldDef("TableDef", ftBlob, 0);
  TRestructureIndexDefs indexes;
  indexes.AddIndexDef("", "Name", ixPrimary | ixUnique | ixCaseInsensitive);
  TTableDefSettings settings;
  settings.TableName = name;
  settings.DefaultBlobSize = 1024;
  settings.EncryptionLevel = encrypted_ ? encStrong : encNone;
  SetTableDefFromRSDefs(def, settings, fields, indexes);
  def.SetTableID(table_id);
  def.SetOwnerFlag(0);
  def.SetInternalTable(true);
}

void TQvoDataBase::SetEncrypted(bool value) {
  CheckNotConnected();
  encrypted_ = value;
  // A secured database is also an encrypted one. Turning encryption off therefore drops secured_,
  // and SetSecured(true) turns encryption on; SetSecured(false) leaves encrypted_ as it was.
  if (!value) secured_ = false;
}

void TQvoDataBase::SetSecured(bool value) {
  CheckNotConnected();
  secured_ = value;
  if (value) encrypted_ = true;
}

// Builds the file and leaves the object disconnected, on success as on failure after the build has
// begun; the database still has to be opened for use. The steps depend on each other: file, disk
// connections, header lock, system header, master tables, then the tables recorded in the system
// master.
void TQvoDataBase::CreateDatabase() {
  CheckNotConnected();
  if (database_name_.empty()) RaiseEngineError(10118, "TQvoTable.CreateDatabase", "", this);
  if (encrypted_ && static_cast<int>(master_key_.size()) < kMinMasterKeyLength) {
    // The key itself never goes into an error text.
    RaiseEngineErrorFmt(10015, "TQvoDataBase.CreateDatabase", this, kLengthDetail, "The master key",
                        kMinMasterKeyLength, kMaxMasterKeyLength);
  }
  {
    // The inner block ends creator before InternalOpenDiskConnections opens the same file through
    // disk_mgr_.
    TDiskMgr creator;
    creator.SetPageSize(4096);
    creator.SetFileName(directory_ + database_name_);
    creator.CreateNewFile(true);
  }
  // Kept in locals because InitSystemHeader runs at the end. Both exits write them back after it,
  // so the caller's choice of encryption and security outlasts the call.
  const bool secured = secured_;
  const bool encrypted = encrypted_ || secured;
  system_header_ = NewSystemHeader(database_name_, now_());
  system_header_.SortOrder = default_sort_order_ == soASCII ? 1 : 0;
  system_header_.SecurityLevel = secured ? kSecuritySecured : encrypted ? kSecurityEncrypted : kSecurityOpen;
  system_header_.Checksum = 0;

  // The object counts as connected while the tables are built, since the steps below work on it as
  // on an open database. Both exits take this back.
  connected_ = true;
  memory_ = false;
  try {
    if (!disk_mgr_) InternalCreateDiskInterfaces();
    InternalOpenDiskConnections();
    disk_mgr_->SetMasterKey(master_key_);
    SetHeaderLock(true);
    WriteSystemHeader();
    if (encrypted) {
      uint8_t security_header[kSecurityHeaderSize];
      disk_mgr_->WriteSecurityHeader(security_header);
    }
    CreateMasterTables();
    system_tables_ = std::make_unique<TSystemTables>();
    // InternalCreateTable records each further table as a row in this one, so it must be open
    // first. Those tables are all internal, so the user master is not needed here.
    TSystemTables::OpenTable(*this, kSystemMasterTable, system_tables_->SystemMaster);
    if (version_.Minor > 1) CreateSystemTables();
    if (secured) CreateSecurityTables();
  } catch (...) {
    system_tables_.reset();
    try {
      SetHeaderLock(false);
    } catch (...) {
    }
    // SetHeaderLock may have thrown before it cleared the flag. Left at true, it would make a
    // later THeaderLockScope believe the lock is held and skip taking it.
    header_locked_ = false;
    CloseDiskConnections();
    connected_ = false;
    InitSystemHeader();
    encrypted_ = encrypted;
    secured_ = secured;
    throw;
  }
  system_tables_.reset();
  SetHeaderLock(false);
  CloseDiskConnections();
  connected_ = false;
  InitSystemHeader();
  encrypted_ = encrypted;
  secured_ = secured;
}

void TQvoDataBase::CreateMasterTables() {
  RequireHeaderLock(*this, "TQvoDataBase.CreateMasterTables");
  for (const char* name : {kUserMasterTable, kSystemMasterTable}) {
    TTableDef def;
    def.SetTableName(name);
    SetMasterTableDef(def);
    // Goes straight to the manager, not through InternalCreateTable, because no master table
    // exists yet that could hold a row for these two.
    system_table_mgr_->CreateTableDef(name, def);
  }
}

void TQvoDataBase::CreateSystemTables() {
  RequireHeaderLock(*this, "TQvoDataBase.CreateSystemTables");
  // CreateDatabase has only the system master open at this point, so ObjectIDs is empty and
  // InternalUpdateTableDef gives these tables no object id. That is what allows the object id and
  // generator tables to be created before they can be used.
  for (const char* name : {kObjectIDTable, kGeneratorTable}) {
    TTableDef def;
    BuildSystemTableDef(name, encrypted_, def);
    InternalCreateTable(def);
  }
}

void TQvoDataBase::CreateSecurityTables() {
  RequireHeaderLock(*this, "TQvoDataBase.CreateSecurityTables");
  for (const char* name : {kSecGroupsTable, kSecUsersTable, kSecObjPrivTable, kSecSysPrivTable}) {
    TTableDef def;
    BuildSystemTableDef(name, true, def);
    InternalCreateTable(def);
  }
}

void TQvoDataBase::OpenSystemTables() {
  // A file without master tables has no stored definitions to open.
  int position = 0;
  if (!system_table_mgr_->HeaderMgr() ||
      !system_table_mgr_->HeaderMgr()->FindMapEntry(kUserMasterTableID, &position))
    return;
  system_tables_ = std::make_unique<TSystemTables>();
  TSystemTables& tables = *system_tables_;
  TSystemTables::OpenTable(*this, kUserMasterTable, tables.UserMaster);
  // Whether the database is secured does not rest on the header alone: the system master
  // table, which every database file has and which is encrypted with the master key in an
  // encrypted one, lists the security tables of a secured database.
  if (!system_table_mgr_->HeaderMgr()->FindMapEntry(kSystemMasterTableID, &position))
    RaiseEngineError(8961, "TQvoDataBase.OpenSystemTables", "The system master table is missing", this);
  TSystemTables::OpenTable(*this, kSystemMasterTable, tables.SystemMaster);
  // Refuses a mismatch either way: a header that says secured without a users table in the list,
  // and a header that says otherwise although the table is listed.
  if (SeekExact(*tables.SystemMaster, "", {Variant(kSecUsersTable)}) != secured_) {
    RaiseEngineError(8961, "TQvoDataBase.OpenSystemTables",
                     "The security level of the header does not match the system tables", this);
  }
  if (version_.Minor > 1) {
    TSystemTables::OpenTable(*this, kObjectIDTable, tables.ObjectIDs);
    TSystemTables::OpenTable(*this, kGeneratorTable, tables.Generators);
  } else {
    // For these older formats the system master was needed only for the check above. From here on
    // GetMasterTable returns null for internal tables, and InternalUpdateTableDef raises 8576 for
    // them.
    tables.SystemMaster->Close();
    tables.SystemMaster.reset();
  }
  if (secured_) {
    TSystemTables::OpenTable(*this, kSecGroupsTable, tables.Groups);
    TSystemTables::OpenTable(*this, kSecUsersTable, tables.Users);
    TSystemTables::OpenTable(*this, kSecObjPrivTable, tables.ObjectPrivileges);
    TSystemTables::OpenTable(*this, kSecSysPrivTable, tables.SystemPrivileges);
    security_manager_->Open(this, tables.Groups.get(), tables.Users.get(),
                            tables.ObjectPrivileges.get(), tables.SystemPrivileges.get(),
                            tables.ObjectIDs.get());
  }
}

void TQvoDataBase::CloseSystemTables() {
  // The security manager works with plain pointers to tables owned by system_tables_, so it has to
  // let go before they are destroyed.
  security_manager_->Close();
  if (!system_tables_) return;
  TSystemTables& tables = *system_tables_;
  // The master tables come last, after the tables whose definitions they hold. Each error is
  // dropped, so that every slot is emptied even if one table fails to close.
  for (auto* table : {&tables.ObjectIDs, &tables.Generators, &tables.Groups, &tables.Users,
                      &tables.ObjectPrivileges, &tables.SystemPrivileges, &tables.SystemMaster,
                      &tables.UserMaster}) {
    try {
      if (*table) (*table)->Close();
    } catch (...) {
    }
    table->reset();
  }
  system_tables_.reset();
}

// Null when the system tables are not open or the slot is empty, so callers test the result. It
// must be paired with GetTableDefMgr for the same def: both choose by InternalTable, which keeps a
// table's row and its manager on the same side.
TQvoTable* TQvoDataBase::GetMasterTable(const TTableDef& def) const {
  if (!system_tables_) return nullptr;
  return def.InternalTable() ? system_tables_->SystemMaster.get() : system_tables_->UserMaster.get();
}

TDiskTableDefMgr* TQvoDataBase::GetTableDefMgr(const TTableDef& def) const {
  return def.InternalTable() ? system_table_mgr_.get() : user_table_mgr_.get();
}

// ---- stored definitions

void TQvoDataBase::CreateTable(TTableDef& def) {
  CheckConnected(def.Memory());
  // A memory table lives only in this connection (query results, scratch tables) and is
  // used with full rights, so creating one, like deleting one, needs no right.
  if (!def.Memory() && !def.InternalTable() &&
      !QueryObjectPrivilegeExists(kObjectTypeTable, "ALL", kPrivCreateObject))
    RaiseEngineError(10624, "TQvoDataBase.CreateTable", def.TableName(), this);
  if (def.Memory()) {
    // A memory table changes nothing in the file, so no header lock is taken.
    InternalCreateTable(def);
    return;
  }
  THeaderLockScope lock(*this);
  InternalCreateTable(def);
}

// Checks no rights, which lets CreateDatabase use it before there are users; CreateTable does that
// check. A creator already named in def is kept, while engine version, system and dates are
// stamped anew.
void TQvoDataBase::InternalCreateTable(TTableDef& def) {
  CheckTableNameLength(def.TableName(), "TQvoDataBase.InternalCreateTable", this);
  def.SetVersion(kEngineVersion);
  def.SetOS(GetOSVersionText());
  def.SetCreationDate(now_());
  if (def.CreatedBy().empty()) def.SetCreatedBy(GetLoginUserName());
  def.SetLastModDate(now_());
  if (def.Memory())
    memory_table_mgr_->CreateTableDef(def.TableName(), def);
  else
    InternalUpdateTableDef(def.TableName(), def, true);
}

// def carries the present name and new_name the wanted one; with is_new the present name is used
// and new_name only has its length checked. Creates or rewrites the row in the master table and,
// where object ids are kept, the matching row there.
void TQvoDataBase::InternalUpdateTableDef(const std::string& new_name, TTableDef& def, bool is_new) {
  static const char kContext[] = "TQvoDataBase.InternalUpdateTableDef";
  THeaderLockScope lock(*this);
  CheckTableNameLength(def.TableName(), kContext, this);
  CheckTableNameLength(new_name, kContext, this);
  if (def.Memory()) RaiseEngineError(10766, kContext, def.TableName(), this);
  // Makes InternalGetTableDef drop its cached definitions on the next read. Counting before the
  // work is done costs no more than a needless reload if a later step fails.
  ++structure_changes_;
  // Names that differ only in case count as equal, so such a change skips the duplicate test, the
  // rename and the object id row.
  const bool name_changed = !SameText(new_name, def.TableName());
  TQvoTable* master = GetMasterTable(def);
  if (!master) RaiseEngineError(8576, kContext, "The master tables are not open", this);
  TDiskTableDefMgr& manager = *GetTableDefMgr(def);

  if (!is_new && name_changed && SeekExact(*master, "", {Variant(new_name)}))
    RaiseEngineError(13060, kContext, new_name, this);
  const std::string old_name = def.TableName();
  // This seek has to come after the one for new_name, as both move the same cursor: Edit below
  // must act on the row of the old name.
  const bool found = SeekExact(*master, "", {Variant(old_name)});
  int object_id = 0;
  const bool track_ids = version_.Minor > 1 && system_tables_->ObjectIDs;
  if (is_new) {
    if (found) RaiseEngineError(13060, kContext, old_name, this);
    manager.CreateTableDef(old_name, def);
    if (track_ids) object_id = InternalGetGenerator(kObjectIDGenerator, true);
  } else {
    if (!found) RaiseEngineError(10024, kContext, old_name, this);
    if (name_changed) def.SetTableName(new_name);
  }

  // Taken only now so that the text includes what CreateTableDef put into def, or the new name
  // after a rename.
  const std::string text = def.SaveToText();
  if (is_new)
    master->Append();
  else
    master->Edit();
  PostRow(*master, [&] {
    master->FieldByName("Name").SetAsString(def.TableName());
    master->FieldByName("TableDef").SetAsString(text);
  });

  if (track_ids && (is_new || name_changed)) {
    TQvoTable& ids = *system_tables_->ObjectIDs;
    const bool row = SeekExact(ids, "ixObjectName", {Variant(old_name)});
    if (row)
      ids.Edit();
    else
      ids.Append();
    PostRow(ids, [&] {
      // An existing row is found by the old name and keeps its id, so whatever refers to the table
      // by id still finds it after a rename.
      if (!row) ids.FieldByName("ObjectID").SetAsInteger(object_id);
      ids.FieldByName("ObjectName").SetAsString(def.TableName());
    });
  }
}

// Every stored property of from into to (Assign leaves some of them out).
static void CopyStoredTableDef(const TTableDef& from, TTableDef& to) {
  // A stored property that Assign leaves out must be added here, or a definition from a cache
  // would differ from one read from its text.
  to.Assign(from);
  to.SetOwnerFlag(from.OwnerFlag());
  to.SetLastModDate(from.LastModDate());
  to.SetSecurityLevel(from.SecurityLevel());
}

// The result is 0 on every normal return; failures are raised. For a memory table the connection
// is opened just to fill def and closed again at once.
int TQvoDataBase::InternalGetTableDef(const std::string& name, TTableDef& def) {
  static const char kContext[] = "TQvoDataBase.InternalGetTableDef";
  if (def.Memory()) {
    memory_table_mgr_->OpenTableDefConnection(name, def);
    memory_table_mgr_->CloseTableDefConnection(def.TableID());
    return 0;
  }
  // A leading $ marks an engine table. The flag must be settled before GetMasterTable, which picks
  // the table to search by it.
  if (!def.InternalTable()) def.SetInternalTable(!name.empty() && name[0] == '$');
  const bool internal = def.InternalTable();
  // The digit keeps an internal and a user table of the same name apart, and upper case makes the
  // key follow the case-blind names: user table Orders gets "0ORDERS".
  const std::string key = (internal ? "1" : "0") + UpperCase(name);
  std::string cache_key;
  if (table_def_cache_users_ > 0) {
    // While someone uses this cache, a hit avoids even reading the master row. That holds only as
    // long as structure_changes_ stands still; any counted change empties the whole map.
    if (table_def_cache_structure_ != structure_changes_) {
      table_def_cache_.clear();
      table_def_cache_structure_ = structure_changes_;
    }
    cache_key = key;
    const auto cached = table_def_cache_.find(cache_key);
    if (cached != table_def_cache_.end()) {
      // What reading the text again would give, without parsing and checking it again.
      def.Clear();
      CopyStoredTableDef(*cached->second, def);
      def.SetInternalTable(internal);
      return 0;
    }
  }
  TQvoTable* master = GetMasterTable(def);
  if (!master || !SeekExact(*master, "", {Variant(name)})) RaiseEngineError(10024, kContext, name, this);
  std::string text;
  try {
    text = master->FieldByName("TableDef").AsString();
  } catch (const Exception&) {
    RaiseEngineError(8581, kContext, "Internal error - the table definition could not be read", this);
  }
  // The second cache works without registered users. The row is still read each time, so a text
  // changed by another connection is noticed, and only the parsing is saved when the text is the
  // same.
  TParsedTableDef& parsed = parsed_table_defs_[key];
  if (parsed.def && parsed.text == text) {
    // The text as read last: what parsing it gave then, without parsing it again.
    def.Clear();
    CopyStoredTableDef(*parsed.def, def);
  } else {
    // Dropped before parsing, so a text that fails to load leaves no older definition behind to be
    // matched against later.
    parsed.def.reset();
    try {
      def.LoadFromText(text);
    } catch (const Exception& error) {
      RaiseEngineErrorFmt(8581, kContext, this,
                          "Internal error - the table definition could not be read: %s: %s",
                          name.c_str(), error.what());
    }
  }
  def.SetInternalTable(internal);
  def.SetMemory(false);
  CheckStoredTableDef(def);
  // Kept only after CheckStoredTableDef has accepted the definition. The caches hold copies of
  // their own because the caller is free to change def.
  if (!parsed.def) {
    parsed.text = std::move(text);
    parsed.def = std::make_unique<TTableDef>();
    CopyStoredTableDef(def, *parsed.def);
  }
  if (!cache_key.empty()) {
    auto kept = std::make_unique<TTableDef>();
    CopyStoredTableDef(def, *kept);
    table_def_cache_[cache_key] = std::move(kept);
  }
  return 0;
}

// Uses are counted, and the map is emptied when the last one ends. A call without a matching user
// does nothing.
void TQvoDataBase::EndTableDefCache() {
  if (table_def_cache_users_ > 0 && --table_def_cache_users_ == 0) table_def_cache_.clear();
}

void TQvoDataBase::GetTableDef(const std::string& name, bool memory, TTableDef& def) {
  CheckConnected(memory);
  def.SetMemory(memory);
  InternalGetTableDef(name, def);
}

void TQvoDataBase::UpdateTableDef(TTableDef& def, const TRestructureDetails& details) {
  CheckConnected(def.Memory());
  CheckExclusive();
  if (!def.InternalTable() && !def.Memory() &&
      !QueryObjectPrivilegeExists(kObjectTypeTable, def.TableName(), kPrivAlterObject))
    RaiseEngineError(10624, "TQvoDataBase.UpdateTableDef", def.TableName(), this);
  // A memory table cannot be restructured (10766).
  if (def.Memory()) memory_table_mgr_->RestructureTableDef(def, details);
  // The table's header and its stored definition change together.
  THeaderLockScope lock(*this);
  GetTableDefMgr(def)->RestructureTableDef(def, details);
  def.SetLastModDate(now_());
  // Passing the present name makes this a plain rewrite of the row, with no rename and no change
  // to the object ids. The lock taken above still covers it.
  InternalUpdateTableDef(def.TableName(), def, false);
}

void TQvoDataBase::DeleteTable(const std::string& name, bool memory) {
  static const char kContext[] = "TQvoDataBase.DeleteTable";
  CheckConnected(memory);
  if (!memory) {
    CheckExclusive();
    // The security tables stay the security manager's.
    if (SystemTableKind(name) == TSystemTableKind::Security ||
        !QueryObjectPrivilegeExists(kObjectTypeTable, name, kPrivDeleteObject))
      RaiseEngineError(10624, kContext, name, this);
  }
  TTableDef def;
  def.SetMemory(memory);
  InternalGetTableDef(name, def);
  if (memory) {
    if (memory_table_mgr_->GetOpenCount(name) > 0)
      RaiseEngineErrorFmt(10053, kContext, this, "The table %s is in use", name.c_str());
    memory_table_mgr_->DeleteTableDef(def);
    return;
  }
  THeaderLockScope lock(*this);
  ++structure_changes_;
  TDiskTableDefMgr& manager = *GetTableDefMgr(def);
  if (manager.GetOpenCount(name) > 0)
    RaiseEngineErrorFmt(10053, kContext, this, "The table %s is in use", name.c_str());
  // Read before DeleteTableDef gets def, because the pages are released by this id afterwards.
  const int table_id = def.TableID();
  manager.DeleteTableDef(def);
  disk_mgr_->ReleaseTablePages(static_cast<uint32_t>(table_id), 0, false);
  TQvoTable& master = *GetMasterTable(def);
  if (!SeekExact(master, "", {Variant(name)}))
    RaiseEngineError(8581, kContext, "Unable to delete internal table definition: " + name, this);
  master.Delete();
  // A row left behind would be found again by InternalUpdateTableDef when a table of the same name
  // is created, and the new table would take over the old id.
  if (version_.Minor > 1 && system_tables_->ObjectIDs &&
      SeekExact(*system_tables_->ObjectIDs, "ixObjectName", {Variant(name)}))
    system_tables_->ObjectIDs->Delete();
}

void TQvoDataBase::GetTableNames(TStringList& list, bool memory) {
  CheckConnected(memory);
  if (memory) {
    memory_table_mgr_->GetTableNames(list);
    return;
  }
  // Without an open user master the list stays as it is and no error is raised. Names are appended
  // to what list already holds, and the engine's own tables are not among them.
  if (!system_tables_ || !system_tables_->UserMaster) return;
  TQvoTable& master = *system_tables_->UserMaster;
  if (!master.GetIndexName().empty()) master.SetIndexName("");
  for (master.First(); !master.Eof(); master.Next()) list.Add(master.FieldByName("Name").AsString());
}

bool TQvoDataBase::HasTable(const std::string& name, bool memory) {
  CheckConnected(memory);
  if (memory) return memory_table_mgr_->IndexOfName(name) >= 0;
  if (!system_tables_ || !system_tables_->UserMaster) return false;
  // Such a name cannot have passed CheckTableNameLength when a table was created, so the answer is
  // known without a seek.
  if (name.empty() || static_cast<int>(name.size()) > kMaxTableNameLength) return false;
  // The names' index holds each name once, its letters' case aside: the one entry a seek
  // finds is the only one that can be the same text.
  TQvoTable& master = *system_tables_->UserMaster;
  return SeekExact(master, "", {Variant(name)}) &&
         SameText(master.FieldByName("Name").AsString(), name);
}

// Gives 0 for "ALL", for an unknown name and for a database without object ids alike. It does not
// clash with a table's id from a fresh generator, which starts at 1.
int TQvoDataBase::GetObjectID(const std::string& name) {
  CheckConnected(false);
  if (SameText(name, "ALL") || !system_tables_ || !system_tables_->ObjectIDs) return 0;
  TQvoTable& ids = *system_tables_->ObjectIDs;
  // The security manager works on this same table object, so the index selected before is put back
  // after the seek.
  const std::string previous = ids.GetIndexName();
  const bool found = SeekExact(ids, "ixObjectName", {Variant(name)});
  const int id = found ? ids.FieldByName("ObjectID").AsInteger() : 0;
  if (previous != ids.GetIndexName()) ids.SetIndexName(previous);
  return id;
}

// GeneratorValue holds the next value to hand out. A missing generator is added with value 2 and
// step 1 and the call returns 1; the next call returns 2 and stores 3. Without create_if_missing a
// missing name raises 8579.
int TQvoDataBase::InternalGetGenerator(const std::string& name, bool create_if_missing) {
  CheckConnected(false);
  CheckMinorVersion(2);
  TQvoTable& generators = *system_tables_->Generators;
  // Held from the read to the write, so that two connections cannot read the same value and hand
  // it out twice.
  generators.SetTableWriteLock(true);
  try {
    int result;
    if (SeekExact(generators, "ixGenName", {Variant(name)})) {
      result = generators.FieldByName("GeneratorValue").AsInteger();
      generators.Edit();
      PostRow(generators, [&] {
        generators.FieldByName("GeneratorValue")
            .SetAsInteger(result + generators.FieldByName("GeneratorStep").AsInteger());
      });
    } else {
      if (!create_if_missing)
        RaiseEngineError(8579, "TQvoDataBase.InternalGetGenerator", name, this);
      AddGenerator(name, 2, 1);
      result = 1;
    }
    generators.SetTableWriteLock(false);
    return result;
  } catch (...) {
    try {
      generators.SetTableWriteLock(false);
    } catch (...) {
    }
    throw;
  }
}

// Takes no lock itself; InternalGetGenerator calls it with the table's write lock held. value is
// the next one to be handed out, so a caller that uses up a number at once passes the one after
// it.
void TQvoDataBase::AddGenerator(const std::string& name, int value, int step) {
  TQvoTable& generators = *system_tables_->Generators;
  generators.Append();
  PostRow(generators, [&] {
    generators.FieldByName("GeneratorName").SetAsString(name);
    generators.FieldByName("GeneratorValue").SetAsInteger(value);
    generators.FieldByName("GeneratorStep").SetAsInteger(step);
    generators.FieldByName("GeneratorResetValue").SetAsInteger(value);
  });
}

void TQvoDataBase::CopyDatabase(const std::string& dest_file_name, bool overwrite) {
  static const char kContext[] = "TQvoDataBase.CopyDatabase";
  const std::string source = directory_ + database_name_;
  if (source == dest_file_name) RaiseEngineError(9344, kContext, source, this);
  if (!RegularFileExists(source)) RaiseEngineError(9988, kContext, source, this);
  if (!overwrite && RegularFileExists(dest_file_name)) RaiseEngineError(9344, kContext, dest_file_name, this);
  // Only an exclusive connection copies through its own disk manager. In the other cases the file
  // is copied as it stands on disk.
  if (connected_ && exclusive_ && disk_mgr_) {
    disk_mgr_->CopyDatabaseFile(dest_file_name);
  } else {
    // With an error code, copy_file reports a failure here and it can be raised as an engine
    // error. Without overwrite, the option none also refuses a destination that appeared after the
    // test above.
    std::error_code error;
    std::filesystem::copy_file(source, dest_file_name,
                               overwrite ? std::filesystem::copy_options::overwrite_existing
                                         : std::filesystem::copy_options::none,
                               error);
    if (error) RaiseEngineError(9344, kContext, source + "." + error.message(), this);
  }
  if (!RegularFileExists(dest_file_name)) RaiseEngineError(9344, kContext, source, this);
}

// Refills a table from the table of the same name in another database file and returns what
// CopyRawTableData reports. With a target the rows go there and nothing is emptied here; without
// one the table itself is opened and emptied first.
int TQvoDataBase::RebuildTable(const std::string& table_name, const std::string& source_file_name,
                               TQvoDataSet* target) {
  static const char kContext[] = "TQvoDataBase.RebuildTable";
  CheckConnected(false);
  CheckExclusive();
  ++structure_changes_;
  const int open_count = user_table_mgr_->GetOpenCount(table_name);
  // A target may itself be the one open use of the table, so one is allowed then and none
  // otherwise.
  if (target ? open_count > 1 : open_count > 0)
    RaiseEngineErrorFmt(10031, kContext, this, "The table %s is in use", table_name.c_str());
  TQvoDataBase source_database;
  source_database.SetExclusive(true);
  source_database.SetDataBaseName(source_file_name);
  // The source is opened with this database's master key and login handlers, so it must accept the
  // same key and can ask for a login in the same way.
  source_database.SetMasterKey(master_key_);
  source_database.BeforeLogin = BeforeLogin;
  source_database.LoginDialog = LoginDialog;
  source_database.SetDefaultAdminPassword(default_admin_password_);
  source_database.Open();
  // Declared after source_database so that it is destroyed first, as it refers to that object.
  TQvoTable source;
  source.SetDataBase(&source_database);
  source.SetTableName(table_name);
  source.Open();
  TQvoTable own_target;  // the table itself when no target is given
  try {
    if (!target) {
      own_target.SetDataBase(this);
      own_target.SetTableName(table_name);
      own_target.Open();
      // Comes after source.Open, so a source that cannot be opened raises its error while the old
      // rows are still in place.
      own_target.EmptyTableData();
      target = &own_target;
    }
    const int errors = source.CopyRawTableData(*target);
    source.Close();
    own_target.Close();
    return errors;
  } catch (...) {
    source.Close();
    own_target.Close();
    throw;
  }
}
