// TQvoDataBase: the engine's connection component. One instance names one database: a file
// in a folder, or the in-memory database "MEMORY".
//
// Connecting opens the file through the disk manager, reads and checks the system header
// (system_header.h) and its format version, obtains the master key and, for a secured
// database, a user name and password (handed over by BeforeLogin, or asked for by the login
// dialog plugged in as LoginDialog), and verifies the key against the security header.
// While connected the component is the entry point for what concerns the database as a
// whole: transactions, the header lock that guards structural changes, table and record
// locks on behalf of the datasets and the flag that tells datasets a query is running.
// Engine datasets register as its clients (TCustomConnection).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/engine_errors.h"
#include "engine/storage/system_header.h"
#include "engine/storage/table_def.h"  // TSortOrder, TTableDef
#include "platform/core/date_time.h"
#include "platform/db/custom_connection.h"

class TBaseIOInterface;
class TDiskMgr;
class TDiskTableDefMgr;
class TMemoryTableDefMgr;
class TQvoDataBase;
class TPrivileges;
class TQvoDataSet;
class TQvoTable;
class TSecurityManager;
class TStringList;
struct TRestructureDetails;
struct TSystemTables;

// Implemented by the engine's datasets, which register as clients: the database tells them
// when it disconnects and when a rollback made their cached index nodes stale.
class TQvoDataBaseClient {
 public:
  virtual ~TQvoDataBaseClient() = default;
  // Closes the client's table and frees its buffers.
  virtual void DataBaseClosing() = 0;
  // Marks every cached B-tree node of the client's indexes stale, and makes the client's
  // next table lock treat the table as changed.
  virtual void InvalidateIndexCursors() = 0;
  // The database is being destroyed: the client forgets it.
  virtual void DataBaseFreed() = 0;
};

// Hands over user name, password and master key before a login (values may be changed).
using TBeforeLoginEvent = std::function<void(TQvoDataBase& sender, std::string& user_name,
                                             std::string& password, std::string& master_key)>;
// Progress of long operations; stored only, the database never fires it.
using TUpdateProgressProc = std::function<void(int percent_done, bool& cancel)>;
// The interactive login: asks for what mode says (bit 0 master key, bit 1 user name and
// password) about database_name; false when the user cancelled.
// Reads the stored definition of a disk table name into def (fields, keys, indexes,
// TableID); false when there is no such table.
using TTableDefReader = std::function<bool(const std::string& name, TTableDef& def)>;
using TLoginDialogFunc =
    std::function<bool(const std::string& database_name, int mode, std::string& master_key,
                       std::string& user_name, std::string& password)>;

// Name of the in-memory database (compared case-sensitively).
inline constexpr const char* kMemoryDatabaseName = "MEMORY";
// Bounds of a non-empty master key, in characters.
inline constexpr int kMinMasterKeyLength = 4;
inline constexpr int kMaxMasterKeyLength = 100;

class TQvoDataBase : public TCustomConnection, public TErrorSender {
 public:
  TQvoDataBase();
  // Disconnects (errors swallowed) and tells the engine clients that it is gone.
  ~TQvoDataBase() override;

  std::string Name() const override { return TCustomConnection::Name(); }
  std::string ClassName() const override { return "TQvoDataBase"; }

  // ---- published properties; the setters marked "refused" raise 10120 while connected.
  bool Exclusive() const { return exclusive_; }
  void SetExclusive(bool value);  // refused
  // Exclusive use of the connected database file without reconnecting: open datasets and
  // memory tables stay as they are, and Exclusive is True until EndExclusiveUse gives the
  // shared use back. 10121 when another connection has the file open; 10113 when not
  // connected. The in-memory database is one program's alone: nothing to take there.
  void BeginExclusiveUse();
  void EndExclusiveUse();
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value);  // refused
  const std::string& Directory() const { return directory_; }
  // Refused; a non-empty folder gets a trailing path separator.
  void SetDirectory(const std::string& value);
  const std::string& DataBaseName() const { return database_name_; }
  // Refused; keeps the file-name part and hands a folder part, when there is one, to
  // SetDirectory.
  void SetDataBaseName(const std::string& value);
  TSortOrder DefaultSortOrder() const { return default_sort_order_; }
  void SetDefaultSortOrder(TSortOrder value);  // refused
  // Always "1.41.02"; writing is accepted and ignored.
  std::string Version() const { return kDatabaseFormatVersion; }
  void SetVersion(const std::string&) {}
  // Passed on to the disk manager at once when there is one; allowed while connected.
  int LockRetryMaximum() const { return lock_retry_maximum_; }
  void SetLockRetryMaximum(int value);
  int LockRetryInterval() const { return lock_retry_interval_; }
  void SetLockRetryInterval(int milliseconds);
  // Whether commits flush the database file and its journal to the disk (True): a commit
  // then survives the machine stopping, not only the program. False is faster; the journal
  // is written either way. Passed on to the disk manager at once; allowed while connected.
  bool FlushToDisk() const { return flush_to_disk_; }
  void SetFlushToDisk(bool value);
  TBeforeLoginEvent BeforeLogin;
  TUpdateProgressProc OnUpdateProgress;
  // Runs when a login is needed and BeforeLogin is not assigned; unassigned means the login
  // is cancelled (10015).
  TLoginDialogFunc LoginDialog;
  // Source of the stored definitions of disk tables in a file without master tables.
  TTableDefReader TableDefReader;
  // Shows the message of a failed logon before the login dialog asks again; may be empty.
  std::function<void(const std::string& message)> ShowLoginError;

  // ---- security (secured databases)
  // Password with which the first logon as "administrator" creates that user and the group
  // "administrators" in a secured database that has no such group. Never logged or shown.
  const std::string& DefaultAdminPassword() const { return default_admin_password_; }
  void SetDefaultAdminPassword(const std::string& value) { default_admin_password_ = value; }
  TSecurityManager& SecurityManager() const { return *security_manager_; }
  // The rights of the logged-on group on all tables; empty while disconnected.
  TPrivileges& Privileges() const { return *privileges_; }
  // True below security level 2; otherwise whether the logged-on group holds the right mask
  // on the table (its own rows, else the rows for all tables). 8579 for an object type other
  // than tables or a table without object id.
  bool QueryObjectPrivilegeExists(int object_type, const std::string& object_name, uint32_t mask);
  // 10624 when the Open object right on the table is missing (secured databases only).
  void InternalCheckCanOpenDataObject(int object_type, const std::string& object_name);
  // Sets def's table and field rights masks: every right when full, else the group's.
  void InternalSetTablePrivileges(TTableDef& def, bool full);
  // The clock the database stamps rows and definitions with.
  TDateTime CurrentTime() const { return now_(); }

  // ---- master key. Refused while connected; a non-empty key must have 4 to 100 characters
  // (9602, the detail gives the key's length, never the key). Empty means no master key.
  void SetMasterKey(const std::string& value);
  const std::string& MasterKey() const { return master_key_; }

  // ---- checks
  // 10113 when not connected; 10880 when connected to "MEMORY" and !allow_memory.
  void CheckConnected(bool allow_memory) const;
  // 10120 when connected.
  void CheckNotConnected() const;
  // 10121 when not Exclusive.
  void CheckExclusive() const;
  void CheckConnectedExclusive(bool need_connected, bool need_exclusive) const;
  // 12041 "...not support this operation <needed>" when the minor version is below needed.
  void CheckMinorVersion(int needed) const;
  bool IsSecured() const { return system_header_.SecurityLevel == kSecuritySecured; }
  bool Encrypted() const { return encrypted_; }
  bool Secured() const { return secured_; }
  // The level CreateDatabase writes (reading a header replaces both). Refused while
  // connected; Secured implies Encrypted.
  void SetEncrypted(bool value);
  void SetSecured(bool value);
  bool IsMemoryDatabase() const { return connected_ && memory_; }

  // ---- transactions (the page file keeps changed pages until Commit or Rollback)
  // REQUIRES: connected to a file database (CheckConnected(false)).
  void StartTransaction();
  // A commit that fails leaves the file as before the transaction and, like Rollback, makes
  // every open table header and client forget what they cached of the transaction.
  void Commit();
  // Drops the transaction's pages and makes every open table header and client forget what
  // they cached of the file (the transaction's header counters may come back as another
  // program's); then every client dataset in edit or insert state is
  // cancelled and every fully open client refreshed, errors of single datasets ignored.
  // A client still inside its Open is not refreshed, and a Rollback run by a client's
  // refresh only drops pages and cancels: it never starts another round of refreshes.
  void Rollback();
  bool InTransaction() const;
  // The disk manager's HeldLocksSerial; 0 without an open file.
  uint64_t HeldLocksSerial() const;
  // Outside a transaction, every change is a transaction of its own that ends when its
  // write locks are given back. This ends the change made under def's write lock now,
  // keeping the lock, unless it is part of a larger one (other write locks or the header
  // lock are held). Nothing inside a transaction or for a memory table. A failure raises
  // like Commit, with the changes undone and forgotten by every table header and client.
  void EndTableChange(const TTableDef& def);
  // Whether changes made outside a transaction have not reached the file yet (a change is
  // under way); False on the in-memory database.
  bool ChangesPending() const;
  // Forgets the changes under way outside a transaction, as a failed commit would: they
  // never reach the file, and table headers and clients forget them. REQUIRES: they are
  // all the caller's own (none were pending when it began).
  void DiscardChanges();

  // ---- header lock and locks forwarded for datasets
  // Takes (the global header read again) or releases (written back when changed) the
  // exclusive header lock; the flag is stored in every case.
  void SetHeaderLock(bool locked);
  bool HeaderLocked() const { return header_locked_; }
  // Memory tables: nothing, false. Disk tables: forwarded to the disk manager, true.
  // mode is kLockRead (1) or kLockWrite (4). The datasets of one table share the
  // connection's one lock of it: def (the dataset's own definition) names the holder, and
  // the lock is given back when its last holder unlocks. A holder that unlocks a write lock
  // while others still hold the table ends its change at once (EndTableChange); the lock
  // stays a write lock until the last holder lets go.
  bool LockTable(const TTableDef& def, int mode);
  bool UnlockTable(const TTableDef& def);
  // Between these two (they nest) every lock of a user table a dataset takes is held on for
  // the statement too, and given back (unless a dataset still holds it) when the outermost
  // EndStatementLocks runs: a statement's reads, its sub-queries' included, see one state of
  // each table even where its datasets lock and unlock a table many times. EndStatementLocks
  // raises the first failure of the unlocks after giving back every lock.
  void BeginStatementLocks() { ++statement_locks_; }
  void EndStatementLocks();
  bool LockRecord(const TTableDef& def, uint32_t record_address);
  bool UnlockRecord(const TTableDef& def, uint32_t record_address);

  void SetQueryInProgress(bool value) { query_in_progress_ = value; }
  bool QueryInProgress() const { return query_in_progress_; }

  // ---- table definitions for the datasets
  // Fills def for table name and opens its connection: memory tables (def.Memory()) from
  // the memory manager, disk tables through TableDefReader and the user or system tables'
  // manager. Without enforced rights every right is granted on the table and its fields.
  // Raises 10024 "No such table" for an unknown disk table.
  void OpenTableDef(const std::string& name, TTableDef& def);
  // Ends the connection opened by OpenTableDef; nothing when def has no TableID.
  void CloseTableDef(TTableDef& def);
  // The managers (owned): memory tables always; disk ones from the first file connection.
  TMemoryTableDefMgr* MemoryTableMgr() const { return memory_table_mgr_.get(); }
  TDiskTableDefMgr* SystemTableMgr() const { return system_table_mgr_.get(); }
  TDiskTableDefMgr* UserTableMgr() const { return user_table_mgr_.get(); }

  // ---- database maintenance and the engine's own tables (system_tables.cpp)
  // Creates the file Directory + DataBaseName (replacing one of that name) with its header,
  // security header, master tables, object-id and generator tables and, when Secured, the
  // security tables; leaves the component disconnected. 10118 without a name, 10015 when
  // Encrypted with a master key under 4 characters.
  void CreateDatabase();
  // REQUIRES: the header lock (8581 otherwise). Create the tables of their kind.
  void CreateMasterTables();
  void CreateSystemTables();
  void CreateSecurityTables();
  // Opened by connect, closed by disconnect.
  void OpenSystemTables();
  void CloseSystemTables();
  // Fills def with the layout shared by both master tables (TableName and TableID are the
  // caller's).
  void SetMasterTableDef(TTableDef& def);
  // Creates the table of def: memory tables in the memory manager, disk tables under the
  // header lock with a definition row in their master table.
  void CreateTable(TTableDef& def);
  void InternalCreateTable(TTableDef& def);
  // Writes def's definition row (is_new: appends it and creates the table's storage;
  // otherwise rewrites it, renamed to new_name). 10039 bad names, 10766 memory tables,
  // 13060 a name already taken.
  void InternalUpdateTableDef(const std::string& new_name, TTableDef& def, bool is_new);
  // Reads the stored definition of name into def; 10024 when there is none. Returns 0.
  int InternalGetTableDef(const std::string& name, TTableDef& def);
  void GetTableDef(const std::string& name, bool memory, TTableDef& def);
  // Stores the definition of a restructured table. REQUIRES: exclusive access.
  void UpdateTableDef(TTableDef& def, const TRestructureDetails& details);
  // Deletes a table with its data and definition; 10053 while a dataset uses it.
  void DeleteTable(const std::string& name, bool memory);
  // Grows whenever this connection creates, changes, renames, rebuilds or deletes a disk
  // table, and when it disconnects: what was read of the disk tables' structure at an equal
  // count still holds (other programs change structure only with the file to themselves).
  uint64_t StructureChanges() const { return structure_changes_; }
  // While at least one of these is open, each stored definition of a disk table read is kept
  // (read and checked) and copied from memory again until StructureChanges moves; the last End
  // forgets them all.
  // For one statement's run, whose correlated sub-queries open the same tables again for
  // every outer row.
  void BeginTableDefCache() { ++table_def_cache_users_; }
  void EndTableDefCache();
  // Appends the user tables' names in case-insensitive order (memory: the memory tables).
  void GetTableNames(TStringList& list, bool memory);
  // Whether a user table (memory: a memory table) has name, letters compared as SameText
  // compares them: what GetTableNames would list, without reading every name.
  bool HasTable(const std::string& name, bool memory);
  // The object id of a table; 0 for "ALL" and unknown names.
  int GetObjectID(const std::string& name);
  // The generator's next value (stepping it on); a missing one is created when
  // create_if_missing (first value 1), else 8579.
  int InternalGetGenerator(const std::string& name, bool create_if_missing);
  void AddGenerator(const std::string& name, int value, int step);
  // Copies the database file to dest_file_name; 9344 onto itself or when the copy fails,
  // 9988 without a source, 13060 when dest exists and !overwrite.
  void CopyDatabase(const std::string& dest_file_name, bool overwrite);
  // Refills a table from the same-named table of the database file source_file_name (its
  // records copied, fields matched by the target's source-field texts); target null: the
  // table itself, emptied first. Returns the copy's error count. 10031 when the table is
  // open elsewhere. REQUIRES: exclusive access.
  int RebuildTable(const std::string& table_name, const std::string& source_file_name,
                   TQvoDataSet* target);
  // The master table and definition manager of def's kind of table.
  TQvoTable* GetMasterTable(const TTableDef& def) const;
  TDiskTableDefMgr* GetTableDefMgr(const TTableDef& def) const;
  // The engine's own table datasets while connected (null otherwise); owned.
  TSystemTables* SystemTables() const { return system_tables_.get(); }

  // ---- system header
  const TSystemHeader& SystemHeader() const { return system_header_; }
  TSystemHeader& SystemHeader() { return system_header_; }
  // A fresh header for DataBaseName on this machine at the clock's now.
  void InitSystemHeader();
  // REQUIRES: the disk manager is open. Reads the 254 bytes at offset 0; takes the sort
  // order, the Secured and Encrypted flags and the version numbers from them.
  void ReadSystemHeader();
  // REQUIRES: the disk manager is open. Writes the header with its checksum at offset 0.
  void WriteSystemHeader();
  // True when the stored checksum of the header read matches its bytes.
  bool CheckSystemHeaderCRC() const;
  int MajorVersion() const { return version_.Major; }
  int MinorVersion() const { return version_.Minor; }
  int ReleaseVersion() const { return version_.Release; }

  // The disk manager; null before the first file connection. Owned.
  TDiskMgr* DiskMgr() const { return disk_mgr_.get(); }
  // Clock of the creation date of new headers (tests fix it).
  void SetNow(TNowFunction now) { now_ = std::move(now); }

 protected:
  bool GetConnected() override { return connected_; }
  void DoConnect() override;
  void DoDisconnect() override;

 private:
  void ConnectFile();
  // Logs the user on through the security manager (the retry loop of the login dialog) and
  // loads the group's rights.
  void LogonUser(std::string user_name, std::string password, std::string master_key);
  void InternalCreateDiskInterfaces();
  void InternalOpenDiskConnections();
  void CloseDiskConnections();
  void ApplyHeaderFlags(const uint8_t bytes[kSystemHeaderSize]);
  // Every registered client that is an engine dataset.
  std::vector<TQvoDataBaseClient*> EngineClients() const;
  // After a transaction (or a change made outside one) ended without its changes: open
  // table headers, table definitions no dataset uses, clients and the engine's own tables
  // forget what they cached. Errors of single clients are ignored.
  void ForgetTransactionState();

  TSystemHeader system_header_;           // mirror of the file's system header
  uint8_t header_bytes_[kSystemHeaderSize] = {};  // the header as last read or written
  std::unique_ptr<TMemoryTableDefMgr> memory_table_mgr_;  // owned
  std::unique_ptr<TDiskMgr> disk_mgr_;    // owned; built by the first file connection
  std::unique_ptr<TBaseIOInterface> system_hdr_disk_interface_;  // owned; system headers
  std::unique_ptr<TBaseIOInterface> table_hdr_disk_interface_;   // owned; user headers
  std::unique_ptr<TDiskTableDefMgr> system_table_mgr_;  // owned
  std::unique_ptr<TDiskTableDefMgr> user_table_mgr_;    // owned
  std::string database_name_;
  std::string directory_;
  bool exclusive_ = false;
  bool exclusive_use_ = false;            // BeginExclusiveUse made the connection exclusive
  bool connected_ = false;
  bool memory_ = false;                   // connected to "MEMORY"
  bool secured_ = false;                  // security level 2 (set when a header is read)
  bool encrypted_ = false;                // security level 1 or 2 (set when a header is read)
  TSortOrder default_sort_order_ = soANSI;
  bool read_only_ = false;
  bool header_locked_ = false;
  int lock_retry_interval_ = 200;
  int lock_retry_maximum_ = 10;
  bool flush_to_disk_ = true;
  std::string master_key_;                // never logged or shown
  TDatabaseVersion version_;              // parsed from the header's version text
  bool query_in_progress_ = false;
  // Who holds each disk table's lock: the definition of a dataset holding it (not owned;
  // every holder unlocks before its dataset goes), with whether it holds it for writing. The
  // statement of BeginStatementLocks holds a table as the holder nullptr. One entry per
  // table and holder; a short list, as a program holds a few tables at a time, searched in
  // place so that a lock taken and given back per row allocates nothing.
  struct TTableLockHolder {
    int32_t table;
    const TTableDef* def;
    bool write;
  };
  std::vector<TTableLockHolder> table_lock_holders_;
  // The entry of table and def in table_lock_holders_, or its end.
  std::vector<TTableLockHolder>::iterator FindLockHolder(int32_t table, const TTableDef* def);
  bool TableLockHeld(int32_t table) const;
  int statement_locks_ = 0;  // BeginStatementLocks not yet ended
  uint64_t structure_changes_ = 0;        // see StructureChanges
  int table_def_cache_users_ = 0;         // open BeginTableDefCache calls
  // Stored definitions kept for BeginTableDefCache, by "<internal flag><upper name>", read at
  // StructureChanges table_def_cache_structure_.
  std::map<std::string, std::unique_ptr<TTableDef>> table_def_cache_;
  uint64_t table_def_cache_structure_ = 0;
  // The stored definition text of each disk table read while connected, by the same key, with
  // what parsing it gave: a text read again unchanged is not parsed again.
  struct TParsedTableDef {
    std::string text;
    std::unique_ptr<TTableDef> def;
  };
  std::map<std::string, TParsedTableDef> parsed_table_defs_;
  bool refreshing_clients_ = false;       // Rollback is refreshing the client datasets
  TNowFunction now_;                      // clock of new headers
  std::unique_ptr<TSystemTables> system_tables_;  // owned; open while connected to a file
  std::unique_ptr<TSecurityManager> security_manager_;  // owned; created with the database
  std::unique_ptr<TPrivileges> privileges_;             // owned; the logged-on group's rights
  std::string default_admin_password_ = "secret";       // never logged or shown
};

// Keeps stored table definitions for its life (TQvoDataBase::BeginTableDefCache).
class TTableDefCacheScope {
 public:
  explicit TTableDefCacheScope(TQvoDataBase& database) : database_(database) {
    database_.BeginTableDefCache();
  }
  ~TTableDefCacheScope() { database_.EndTableDefCache(); }
  TTableDefCacheScope(const TTableDefCacheScope&) = delete;
  TTableDefCacheScope& operator=(const TTableDefCacheScope&) = delete;

 private:
  TQvoDataBase& database_;
};
