// The database component: connecting to a database file or to the in-memory database,
// the system header, the master key and login, transactions and the locks the datasets ask
// for. It sits above the disk manager and the table definitions and below the datasets,
// which register as its clients.

#include "engine/storage/qvo_database.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <vector>

#include "engine/storage/block_io.h"
#include "engine/storage/common_routines.h"
#include "engine/storage/disk_mgr.h"
#include "engine/storage/global_header.h"
#include "engine/storage/security_manager.h"
#include "engine/storage/system_tables.h"
#include "engine/storage/table_def_mgr.h"
#include "engine/storage/table_header.h"
#include "engine/storage/utf8_decode.h"
#include "platform/core/format.h"

namespace {

// The page maps of the two table managers are addressed in units of this size: page 1 (byte 4096)
// for system tables and page 3 (byte 12288) for user tables. Another value would look for both
// maps at the wrong place in existing files.
constexpr uint32_t kPageSize = 4096;

// A dataset inside its Open (dsOpening) has no cursor and no record window yet: there is
// nothing to refresh, and its own Open reads the state the rollback left.
bool IsFullyOpen(const TDataSet& dataset) {
  return dataset.Active() && dataset.State() != TDataSetState::dsOpening;
}

// Counts decoded characters, not bytes, so a key of four two-byte letters counts as 4 although its
// size is 8. The loop ends only because each decoded character moves the position on by at least
// one byte.
int CharacterCount(const std::string& text) {
  int count = 0;
  size_t at = 0;
  while (at < text.size()) {
    char32_t ignored;
    at += static_cast<size_t>(DecodeUtf8Char(reinterpret_cast<const uint8_t*>(text.data()) + at,
                                             text.size() - at, &ignored));
    ++count;
  }
  return count;
}

// True for a regular file only, so a folder of that name does not count. A failing stat of any
// kind, a path that may not be searched included, reads as "no such file".
bool DatabaseFileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

TQvoDataBase::TQvoDataBase()
    : memory_table_mgr_(std::make_unique<TMemoryTableDefMgr>()),
      now_([] { return Now(); }),
      security_manager_(std::make_unique<TSecurityManager>()),
      privileges_(std::make_unique<TPrivileges>()) {
  InitSystemHeader();
}

// The disconnect has to run here, while this class's overrides and members still exist; the base
// destructor could no longer reach DoDisconnect. The clients are told last, once nothing of the
// connection is left to close.
TQvoDataBase::~TQvoDataBase() {
  try {
    SetConnected(false);
  } catch (...) {
  }
  for (TQvoDataBaseClient* client : EngineClients()) client->DataBaseFreed();
}

// ---- properties

void TQvoDataBase::SetExclusive(bool value) {
  CheckNotConnected();
  exclusive_ = value;
}

void TQvoDataBase::BeginExclusiveUse() {
  CheckConnected(true);
  // A connection that is exclusive already returns without setting exclusive_use_, so a later
  // EndExclusiveUse does not take away what SetExclusive asked for. Calls do not nest: after two
  // of them, one EndExclusiveUse gives the shared use back.
  if (exclusive_ || memory_) return;
  if (!disk_mgr_ || !disk_mgr_->SetExclusiveUse(true))
    RaiseEngineError(10121, "TQvoDataBase.BeginExclusiveUse",
                     "Another connection has the database open", this);
  exclusive_ = true;
  exclusive_use_ = true;
}

void TQvoDataBase::EndExclusiveUse() {
  if (!exclusive_use_) return;
  // Going back to shared use cannot be refused: the file is this connection's alone.
  if (connected_ && disk_mgr_) disk_mgr_->SetExclusiveUse(false);
  exclusive_ = false;
  exclusive_use_ = false;
}

void TQvoDataBase::SetReadOnly(bool value) {
  CheckNotConnected();
  read_only_ = value;
}

void TQvoDataBase::SetDirectory(const std::string& value) {
  CheckNotConnected();
  directory_ = AddTrailingBackslash(value);
}

void TQvoDataBase::SetDataBaseName(const std::string& value) {
  CheckNotConnected();
  // "data/shop.db" sets the folder "data/" and the name "shop.db"; a plain "shop.db" leaves the
  // folder set before. A value ending in a slash leaves the name empty, which DoConnect refuses
  // with 10118.
  const size_t slash = value.rfind('/');
  if (slash == std::string::npos) {
    database_name_ = value;
    return;
  }
  SetDirectory(value.substr(0, slash + 1));
  database_name_ = value.substr(slash + 1);
}

void TQvoDataBase::SetDefaultSortOrder(TSortOrder value) {
  CheckNotConnected();
  default_sort_order_ = value;
}

void TQvoDataBase::SetLockRetryMaximum(int value) {
  // Kept here as well as passed on, because the disk manager may not exist yet;
  // InternalOpenDiskConnections hands the stored value over at every file connection. The flush
  // setting and the retry interval work the same way.
  lock_retry_maximum_ = value;
  if (disk_mgr_) disk_mgr_->SetLockRetryMaximum(value);
}

void TQvoDataBase::SetFlushToDisk(bool value) {
  flush_to_disk_ = value;
  if (disk_mgr_) disk_mgr_->SetFlushToDisk(value);
}

void TQvoDataBase::SetLockRetryInterval(int milliseconds) {
  lock_retry_interval_ = milliseconds;
  if (disk_mgr_) disk_mgr_->SetLockRetryInterval(static_cast<uint32_t>(milliseconds));
}

void TQvoDataBase::SetMasterKey(const std::string& value) {
  CheckNotConnected();
  // The length is checked before anything is stored, so a refused key leaves the previous one in
  // place. Length 0 passes and clears the key.
  const int length = CharacterCount(value);
  if (length != 0 && (length < kMinMasterKeyLength || length > kMaxMasterKeyLength)) {
    // The key itself never goes into an error text or the log.
    RaiseEngineErrorFmt(9602, "TQvoDataBase.SetMasterKey", this,
                        "A key of %d characters is not a valid value (min. length %d, max. "
                        "length %d)",
                        length, kMinMasterKeyLength, kMaxMasterKeyLength);
  }
  master_key_ = value;
}

// ---- checks

void TQvoDataBase::CheckConnected(bool allow_memory) const {
  if (!connected_) RaiseEngineError(10113, "TQvoDataBase.CheckConnected", "", this);
  if (memory_ && !allow_memory) RaiseEngineError(10880, "TQvoDataBase.CheckConnected", "", this);
}

void TQvoDataBase::CheckNotConnected() const {
  if (connected_) RaiseEngineError(10120, "TQvoDataBase.CheckNotConnected", "", this);
}

void TQvoDataBase::CheckExclusive() const {
  if (!exclusive_) RaiseEngineError(10121, "TQvoDataBase.CheckExclusive", "", this);
}

void TQvoDataBase::CheckConnectedExclusive(bool need_connected, bool need_exclusive) const {
  if (need_connected)
    CheckConnected(false);
  else
    CheckNotConnected();
  if (need_exclusive) CheckExclusive();
}

void TQvoDataBase::CheckMinorVersion(int needed) const {
  if (version_.Minor < needed) {
    RaiseEngineErrorFmt(12041, "TQvoDataBase.CheckMinorVersion", this,
                        "This database version does not support this operation %d", needed);
  }
}

// ---- system header

void TQvoDataBase::InitSystemHeader() {
  system_header_ = NewSystemHeader(database_name_, now_());
  // The encoded bytes are renewed together with the structure, since CheckSystemHeaderCRC looks at
  // the bytes and not at the fields.
  EncodeSystemHeader(system_header_, header_bytes_);
}

// Takes over one header image in all its forms: raw bytes for the checksum test, decoded fields
// and parsed version numbers. Reading and writing both end here, so the three stay in step.
void TQvoDataBase::ApplyHeaderFlags(const uint8_t bytes[kSystemHeaderSize]) {
  std::copy(bytes, bytes + kSystemHeaderSize, header_bytes_);
  system_header_ = DecodeSystemHeader(bytes);
  version_ = ParseDatabaseVersion(system_header_.Version);
}

void TQvoDataBase::ReadSystemHeader() {
  uint8_t bytes[kSystemHeaderSize];
  disk_mgr_->ReadBytes(0, kSystemHeaderSize, bytes, 0, 0);
  ApplyHeaderFlags(bytes);
  default_sort_order_ = system_header_.SortOrder == 0 ? soANSI : soASCII;
  // The levels build on each other: level 2 sets both flags, level 1 only encrypted_, level 0
  // neither. What the setters chose before connecting is replaced by what the file says.
  secured_ = system_header_.SecurityLevel >= kSecuritySecured;
  encrypted_ = system_header_.SecurityLevel >= kSecurityEncrypted;
}

void TQvoDataBase::WriteSystemHeader() {
  uint8_t bytes[kSystemHeaderSize];
  // The checksum is computed over an image whose own checksum field is 0, so the header is encoded
  // twice: once to compute the sum, once to carry it. Leaving the old sum in the field would
  // change the result.
  system_header_.Checksum = 0;
  EncodeSystemHeader(system_header_, bytes);
  system_header_.Checksum = SystemHeaderChecksum(bytes);
  EncodeSystemHeader(system_header_, bytes);
  disk_mgr_->WriteBytes(0, kSystemHeaderSize, bytes, 0, 0);
  ApplyHeaderFlags(bytes);
}

bool TQvoDataBase::CheckSystemHeaderCRC() const {
  return SystemHeaderChecksumValid(header_bytes_);
}

// ---- connection

void TQvoDataBase::InternalCreateDiskInterfaces() {
  const char* context = "TQvoDataBase.InternalCreateDiskInterfaces";
  // These objects are built together once and kept across disconnects, as CloseDiskConnections
  // closes but does not free them. Building over an existing one would leave others pointing at a
  // freed disk manager, hence the checks.
  if (disk_mgr_) RaiseEngineError(8580, context, "TDiskMgr", this);
  if (system_hdr_disk_interface_) RaiseEngineError(8580, context, "FSystemHdrDiskInterface", this);
  if (table_hdr_disk_interface_) RaiseEngineError(8580, context, "FTableHdrDiskInterface", this);
  if (system_table_mgr_) RaiseEngineError(8580, context, "FSystemTableMgr", this);
  if (user_table_mgr_) RaiseEngineError(8580, context, "FUserTableMgr", this);
  disk_mgr_ = std::make_unique<TDiskMgr>();
  disk_mgr_->SetPageSize(kPageSize);
  // A change made outside a transaction that could not be written is undone.
  disk_mgr_->SetOnChangesLost([this] { ForgetTransactionState(); });
  // Both header interfaces differ only in the header item that starts their list of empty blocks.
  // They keep a plain pointer to the disk manager, which therefore has to outlive them; the order
  // of the members in the class sees to that on destruction.
  auto header_interface = [&](uint32_t header_item) {
    auto io = std::make_unique<TDiskIOInterface>();
    io->SetBlockSize(256);
    io->SetHeaderItem(header_item);
    io->SetDiskMgr(disk_mgr_.get());
    io->SetTableNumber(0);
    io->SetFlags(0);
    io->SetUsage(1);
    return io;
  };
  system_hdr_disk_interface_ = header_interface(kHdrSystemHdrFirstEmpty);
  table_hdr_disk_interface_ = header_interface(kHdrUserHdrFirstEmpty);
  system_table_mgr_ = std::make_unique<TDiskTableDefMgr>(true);
  system_table_mgr_->SetHeaderIOInterface(system_hdr_disk_interface_.get());
  system_table_mgr_->SetMapAddress(1 * kPageSize);
  user_table_mgr_ = std::make_unique<TDiskTableDefMgr>(false);
  user_table_mgr_->SetHeaderIOInterface(table_hdr_disk_interface_.get());
  user_table_mgr_->SetMapAddress(3 * kPageSize);
}

void TQvoDataBase::InternalOpenDiskConnections() {
  const std::string path = directory_ + database_name_;
  if (!DatabaseFileExists(path)) {
    RaiseEngineError(9988, "TQvoDataBase.InternalOpenDiskConnections", path, this);
  }
  // The disk manager is reused from one connection to the next, so every setting is handed over
  // again before Open; name, folder, read-only and exclusive mode may have changed in between.
  disk_mgr_->SetPageSize(kPageSize);
  disk_mgr_->SetFileName(path);
  disk_mgr_->SetOpenMode((read_only_ ? kOpenReadOnly : kOpenReadWrite) |
                         (exclusive_ ? kOpenExclusive : kOpenShared));
  disk_mgr_->SetLockRetryMaximum(lock_retry_maximum_);
  disk_mgr_->SetLockRetryInterval(static_cast<uint32_t>(lock_retry_interval_));
  disk_mgr_->SetFlushToDisk(flush_to_disk_);
  disk_mgr_->Open();
  // The interfaces and managers may still hold what they cached of the file connected before. The
  // first-empty position is marked invalid and the definitions are reset so that nothing of it is
  // applied to this file.
  system_hdr_disk_interface_->SetFirstEmptyValid(false);
  system_hdr_disk_interface_->Open();
  system_table_mgr_->Reset();
  table_hdr_disk_interface_->SetFirstEmptyValid(false);
  table_hdr_disk_interface_->Open();
  user_table_mgr_->Reset();
}

void TQvoDataBase::CloseDiskConnections() {
  table_lock_holders_.clear();  // the file's locks go with it
  // Each step runs in its own try block, so one that fails does not keep the file open. The disk
  // manager closes last because the managers and interfaces work through it. The steps touch the
  // members only when run, which is after the null check below.
  const std::vector<std::function<void()>> steps = {
      [&] { system_table_mgr_->ClearAll(); },
      [&] { system_hdr_disk_interface_->Close(); },
      [&] { user_table_mgr_->ClearAll(); },
      [&] { table_hdr_disk_interface_->Close(); },
      [&] { disk_mgr_->Close(); },
  };
  if (!disk_mgr_) return;
  for (const auto& step : steps) {
    try {
      step();
    } catch (...) {
    }
  }
}

// Returns a fresh list, so callers can go through it while clients unregister. Registered datasets
// that do not implement the client interface are left out.
std::vector<TQvoDataBaseClient*> TQvoDataBase::EngineClients() const {
  std::vector<TQvoDataBaseClient*> clients;
  for (int i = 0; i < DataSetCount(); ++i) {
    if (auto* client = dynamic_cast<TQvoDataBaseClient*>(DataSets(i))) clients.push_back(client);
  }
  return clients;
}

// ---- table definitions

void TQvoDataBase::OpenTableDef(const std::string& name, TTableDef& def) {
  // The definition comes from one of four sources: the memory manager, the fixed master layout,
  // the master tables once they are open, or TableDefReader for a file without them. Only then is
  // the connection opened, in the manager that matches the kind of table.
  CheckConnected(true);
  if (def.Memory()) {
    memory_table_mgr_->OpenTableDefConnection(name, def);
  } else {
    // Memory tables can be opened on any connection, but a disk table needs a file: on the
    // in-memory database this raises 10880.
    CheckConnected(false);
    if (SystemTableKind(name) == TSystemTableKind::Master) {
      // The master tables' layout is fixed; they hold everybody else's.
      def.SetTableName(SameText(name, kUserMasterTable) ? kUserMasterTable : kSystemMasterTable);
      def.SetTableID(SameText(name, kUserMasterTable) ? kUserMasterTableID : kSystemMasterTableID);
      SetMasterTableDef(def);
    } else if (system_tables_) {
      // The definition is read before the access checks, because Owns and InternalTable can only
      // judge a filled def.
      InternalGetTableDef(name, def);
      // The security tables are read and written by the security manager only.
      if (secured_ && SystemTableKind(name) == TSystemTableKind::Security && !system_tables_->Owns(def))
        RaiseEngineError(10624, "TQvoDataBase.OpenTableDef", name, this);
      if (secured_ && !def.InternalTable()) InternalCheckCanOpenDataObject(kObjectTypeTable, name);
    } else if (!TableDefReader || !TableDefReader(name, def)) {
      RaiseEngineError(10024, "TQvoDataBase.OpenTableDef", name, this);
    }
    def.SetMemory(false);
    TDiskTableDefMgr& manager = def.InternalTable() ? *system_table_mgr_ : *user_table_mgr_;
    manager.OpenTableDefConnection(name, def);
  }
  // The group's rights apply only to user tables on disk in a secured database; every other table
  // gets all rights.
  InternalSetTablePrivileges(def, !secured_ || def.InternalTable() || def.Memory());
}

void TQvoDataBase::CloseTableDef(TTableDef& def) {
  // After a disconnect the managers have been cleared, so a dataset closing late has nothing to
  // give back. During DoDisconnect connected_ is still true, and closing datasets do end their
  // connections here.
  if (def.TableID() == 0 || !connected_) return;
  if (def.Memory()) {
    memory_table_mgr_->CloseTableDefConnection(def.TableID());
  } else if (disk_mgr_) {
    TDiskTableDefMgr& manager = def.InternalTable() ? *system_table_mgr_ : *user_table_mgr_;
    manager.CloseTableDefConnection(def.TableID());
  }
}

void TQvoDataBase::DoConnect() {
  if (connected_) return;
  if (database_name_.empty()) {
    RaiseEngineError(10118, "TQvoDataBase.DoConnect", directory_ + database_name_, this);
  }
  if (database_name_ == kMemoryDatabaseName) {
    // The in-memory database opens no file and asks for no login. secured_ is reset because an
    // earlier file connection may have left it set.
    memory_table_mgr_->Reset();
    InitSystemHeader();
    secured_ = false;
    memory_ = true;
    connected_ = true;
    return;
  }
  memory_ = false;
  memory_table_mgr_->Reset();
  if (!disk_mgr_) InternalCreateDiskInterfaces();
  try {
    InternalOpenDiskConnections();
  } catch (...) {
    // DoDisconnect would return at once here, as connected_ is still false, so the half-opened
    // file is closed directly.
    CloseDiskConnections();
    throw;
  }
  // Set before ConnectFile, because the steps inside it may need a connected database and because
  // DoDisconnect, which cleans up after a failure, does nothing without it.
  connected_ = true;
  try {
    ConnectFile();
  } catch (...) {
    DoDisconnect();
    throw;
  }
}

void TQvoDataBase::ConnectFile() {
  ReadSystemHeader();
  // Checked before the login, so nobody is asked for a password to a file that will be refused
  // anyway. Only the release number is compared.
  if (version_.Release > kDatabaseFormatRelease) {
    RaiseEngineErrorFmt(12041, "TQvoDataBase.DoConnect", this,
                        "Current database disk format is %s", system_header_.Version.c_str());
  }

  // Bit 0 asks for the master key, bit 1 for user name and password.
  int mode = 0;
  // Secured without a key gives 3 (key and user), secured with a key 2 (user only), encrypted
  // without a key 1 (key only). In all other cases mode stays 0 and neither BeforeLogin nor
  // LoginDialog runs.
  if (secured_)
    mode = master_key_.empty() ? 3 : 2;
  else if (encrypted_ && master_key_.empty())
    mode = 1;
  std::string master_key = master_key_;
  std::string user_name;
  std::string password;
  if (mode != 0) {
    if (BeforeLogin) {
      BeforeLogin(*this, user_name, password, master_key);
    } else if (!LoginDialog ||
               !LoginDialog(database_name_, mode, master_key, user_name, password)) {
      RaiseEngineError(10015, "TQvoDataBase.DoConnect", "", this);
    }
    // The handler and the dialog work on a copy of the key. It is taken over only when the key was
    // asked for: in mode 2 the key already set stays, whatever they wrote into the copy.
    if (mode != 2) master_key_ = master_key;
  }

  // The disk manager needs the key before the security header and the system tables are read.
  disk_mgr_->SetMasterKey(master_key_);
  uint8_t security_header[kSecurityHeaderSize];
  if (encrypted_ || secured_) {
    try {
      disk_mgr_->ReadSecurityHeader(security_header);
    } catch (...) {
      master_key_.clear();
      throw;
    }
  } else {
    // Only a database with a master key has a security header.
    disk_mgr_->ReadBytes(kSecurityHeaderOffset, kSecurityHeaderSize, security_header, 0, 0);
    if (std::any_of(security_header, security_header + kSecurityHeaderSize,
                    [](uint8_t b) { return b != 0; }))
      RaiseEngineError(8961, "TQvoDataBase.DoConnect",
                       "The header of an open database holds a master key", this);
  }

  // The logon comes last because the security manager works on the security tables, which have to
  // be open by then. An error in any of these steps makes DoConnect disconnect again.
  OpenSystemTables();
  if (!CheckSystemHeaderCRC()) RaiseEngineError(8961, "TQvoTable.DoConnect", "", this);

  if (secured_) LogonUser(user_name, password, master_key);
}

void TQvoDataBase::LogonUser(std::string user_name, std::string password, std::string master_key) {
  // Without BeforeLogin the user is asked again after every failed logon, until a logon
  // succeeds or the dialog is cancelled.
  for (;;) {
    try {
      // Only an EQvoDatabaseError leads to another attempt; other exceptions end the connect. With
      // BeforeLogin assigned the first failure is final, as asking the same handler again could
      // repeat it forever.
      security_manager_->Logon(user_name, password, database_name_);
      break;
    } catch (const EQvoDatabaseError& error) {
      if (BeforeLogin) throw;
      if (ShowLoginError) ShowLoginError(error.what());
      if (!LoginDialog || !LoginDialog(database_name_, 2, master_key, user_name, password))
        RaiseEngineError(10015, "TQvoDataBase.DoConnect", "", this);
    }
  }
  privileges_->SetGroupName(security_manager_->GroupName());
  security_manager_->GetPrivileges(kObjectTypeTable, "ALL", *privileges_);
}

void TQvoDataBase::DoDisconnect() {
  if (!connected_) return;
  try {
    // The header lock goes first, while the file is still open, because releasing it may write the
    // header.
    SetHeaderLock(false);
  } catch (...) {
  }
  header_locked_ = false;
  std::vector<TDataSet*> clients;
  // Walks a copy, since closing a dataset may change the list of registered ones. They close
  // before the managers are cleared because CloseTableDef still needs those.
  for (int i = 0; i < DataSetCount(); ++i) clients.push_back(DataSets(i));
  for (TDataSet* dataset : clients) {
    try {
      dataset->Close();
    } catch (...) {
    }
  }
  for (TQvoDataBaseClient* client : EngineClients()) {
    try {
      client->DataBaseClosing();
    } catch (...) {
    }
  }
  if (!memory_) {
    CloseSystemTables();
    CloseDiskConnections();
  }
  privileges_->Clear();
  privileges_->SetGroupName("");
  try {
    memory_table_mgr_->ClearAll();
  } catch (...) {
  }
  // The key does not outlast the connection: the next connect to an encrypted or secured file
  // needs it set or asked for again.
  master_key_.clear();
  InitSystemHeader();
  connected_ = false;
  // Moves the count on so that definitions cached for this file are not taken for those of the
  // next one; the parsed definitions are dropped for the same reason.
  ++structure_changes_;
  parsed_table_defs_.clear();
  memory_ = false;
  // Exclusive use taken while connected ends with the connection.
  if (exclusive_use_) exclusive_ = exclusive_use_ = false;
}

// ---- transactions

void TQvoDataBase::StartTransaction() {
  CheckConnected(false);
  disk_mgr_->StartTransaction();
}

void TQvoDataBase::Commit() {
  if (!disk_mgr_ || !disk_mgr_->IsOpen()) return;
  // Asked before the commit, because a failed one may already have ended the transaction. Outside
  // a transaction the disk manager's changes-lost callback does the forgetting, so it is not
  // repeated here.
  const bool transaction = disk_mgr_->InTransaction();
  try {
    disk_mgr_->Commit();
  } catch (...) {
    if (transaction) ForgetTransactionState();
    throw;
  }
}

void TQvoDataBase::ForgetTransactionState() {
  // Both managers are null until the first file connection, and Rollback comes here on the
  // in-memory database too.
  for (TDiskTableDefMgr* manager : {system_table_mgr_.get(), user_table_mgr_.get()}) {
    if (!manager || !manager->HeaderMgr()) continue;
    manager->HeaderMgr()->ForgetUpdateCounters();
    try {
      manager->ForgetUnusedDefs();
    } catch (...) {
    }
  }
  for (TQvoDataBaseClient* client : EngineClients()) {
    try {
      client->InvalidateIndexCursors();
    } catch (...) {
    }
  }
  // The engine's own tables are no clients, but may have been written as well.
  if (system_tables_) system_tables_->InvalidateIndexCursors();
}

void TQvoDataBase::Rollback() {
  // The order matters: the pages are dropped first, then the caches built on them, and only then
  // are datasets cancelled and refreshed, so that they read the restored state.
  if (disk_mgr_ && disk_mgr_->IsOpen()) disk_mgr_->Rollback();
  ForgetTransactionState();
  std::vector<TDataSet*> clients;
  for (int i = 0; i < DataSetCount(); ++i) clients.push_back(DataSets(i));
  for (TDataSet* dataset : clients) {
    try {
      if (dataset->State() == TDataSetState::dsEdit ||
          dataset->State() == TDataSetState::dsInsert)
        dataset->Cancel();
    } catch (...) {
    }
  }
  // The outer Rollback refreshes the clients; one run from inside a refresh leaves them.
  if (refreshing_clients_) return;
  refreshing_clients_ = true;
  for (TDataSet* dataset : clients) {
    // A client's refresh may free others (a query that runs its statement again replaces
    // its table readers): only datasets still registered are refreshed.
    bool registered = false;
    // Compares pointers only, so a dataset freed by an earlier refresh is recognised without being
    // touched.
    for (int i = 0; i < DataSetCount() && !registered; ++i) registered = DataSets(i) == dataset;
    if (!registered) continue;
    try {
      if (IsFullyOpen(*dataset)) dataset->Refresh();
    } catch (...) {
    }
  }
  refreshing_clients_ = false;
}

void TQvoDataBase::EndTableChange(const TTableDef& def) {
  if (!def.Memory() && disk_mgr_ && disk_mgr_->IsOpen())
    disk_mgr_->EndTableChange(static_cast<uint32_t>(def.TableID()));
}

bool TQvoDataBase::ChangesPending() const {
  return disk_mgr_ && disk_mgr_->IsOpen() && disk_mgr_->ChangesPending();
}

void TQvoDataBase::DiscardChanges() {
  if (disk_mgr_ && disk_mgr_->IsOpen()) disk_mgr_->DiscardChanges();
}

bool TQvoDataBase::InTransaction() const {
  return disk_mgr_ && disk_mgr_->IsOpen() && disk_mgr_->InTransaction();
}

uint64_t TQvoDataBase::HeldLocksSerial() const {
  return disk_mgr_ && disk_mgr_->IsOpen() ? disk_mgr_->HeldLocksSerial() : 0;
}

// ---- locks

void TQvoDataBase::SetHeaderLock(bool locked) {
  // The disk manager is called only when the state really changes. If taking the lock fails, the
  // exception leaves before the assignment at the end, and the flag stays false.
  if (locked != header_locked_ && disk_mgr_ && disk_mgr_->IsOpen()) {
    CheckConnected(false);
    if (locked) {
      disk_mgr_->LockHeaderForWrite();
    } else {
      // The release ends the change made under the lock, which may fail to be written;
      // the lock is gone either way.
      header_locked_ = false;
      disk_mgr_->UnlockHeader();
    }
  }
  header_locked_ = locked;
}

std::vector<TQvoDataBase::TTableLockHolder>::iterator TQvoDataBase::FindLockHolder(
    int32_t table, const TTableDef* def) {
  // The table alone is not enough: several datasets may hold the same table, each under its own
  // definition, and the running statement holds it under nullptr.
  return std::find_if(table_lock_holders_.begin(), table_lock_holders_.end(),
                      [&](const TTableLockHolder& h) { return h.table == table && h.def == def; });
}

bool TQvoDataBase::TableLockHeld(int32_t table) const {
  return std::any_of(table_lock_holders_.begin(), table_lock_holders_.end(),
                     [&](const TTableLockHolder& h) { return h.table == table; });
}

bool TQvoDataBase::LockTable(const TTableDef& def, int mode) {
  if (def.Memory()) return false;
  // The lock is taken before the holder is entered, so a refused lock leaves no entry behind.
  // Locking again adds no second entry: a read followed by a write is one entry with write set,
  // and one UnlockTable ends it.
  disk_mgr_->LockTable(static_cast<uint32_t>(def.TableID()), mode);
  const auto holder = FindLockHolder(def.TableID(), &def);
  if (holder == table_lock_holders_.end())
    table_lock_holders_.push_back({def.TableID(), &def, mode == kLockWrite});
  else
    holder->write = holder->write || mode == kLockWrite;
  // The system tables read on the way (table definitions) are not the statement's data; a
  // commit takes their locks last, and holding them on would make it wait in a circle.
  if (statement_locks_ > 0 && def.TableID() < kUserMasterTableID &&
      FindLockHolder(def.TableID(), nullptr) == table_lock_holders_.end())
    table_lock_holders_.push_back({def.TableID(), nullptr, false});
  return true;
}

void TQvoDataBase::EndStatementLocks() {
  // Only the outermost call goes on: after two BeginStatementLocks the first end lowers the count
  // to 1 and returns, the second reaches 0 and releases. A call without a matching begin does
  // nothing.
  if (statement_locks_ == 0 || --statement_locks_ > 0) return;
  // The statement lets go of its tables; those it alone held are unlocked, in table order.
  std::vector<int32_t> released;
  // All the statement's entries are removed first, and only then are tables still held by a
  // dataset taken off the list. With table 5 held by a dataset and the statement and table 7 by
  // the statement alone, only 7 is unlocked.
  for (auto holder = table_lock_holders_.begin(); holder != table_lock_holders_.end();) {
    if (holder->def != nullptr) {
      ++holder;
      continue;
    }
    released.push_back(holder->table);
    holder = table_lock_holders_.erase(holder);
  }
  released.erase(std::remove_if(released.begin(), released.end(),
                                [&](int32_t table) { return TableLockHeld(table); }),
                 released.end());
  std::sort(released.begin(), released.end());
  std::exception_ptr failure;
  // A failing unlock does not stop the others; the first error is kept and raised once all tables
  // have been tried.
  for (const int32_t table : released) {
    try {
      if (disk_mgr_ && disk_mgr_->IsOpen()) disk_mgr_->UnlockTable(static_cast<uint32_t>(table));
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

bool TQvoDataBase::UnlockTable(const TTableDef& def) {
  if (def.Memory()) return false;
  // Another dataset of this program still reading the table (a statement walking it while a
  // sub-query reads it too) keeps the lock: giving it back would let other programs change
  // the table under that dataset's walk.
  const auto holder = FindLockHolder(def.TableID(), &def);
  // Read before the entry is erased, because erasing makes the iterator invalid.
  const bool wrote = holder != table_lock_holders_.end() && holder->write;
  if (holder != table_lock_holders_.end()) table_lock_holders_.erase(holder);
  // If a dataset wrote a table the statement also holds, its change ends here but the lock stays
  // until EndStatementLocks. Only the last holder gets as far as the real unlock below.
  if (TableLockHeld(def.TableID())) {
    if (wrote) EndTableChange(def);
    return true;
  }
  disk_mgr_->UnlockTable(static_cast<uint32_t>(def.TableID()));
  return true;
}

bool TQvoDataBase::LockRecord(const TTableDef& def, uint32_t record_address) {
  if (def.Memory()) return false;
  // Record locks are not entered in table_lock_holders_: each call goes straight to the disk
  // manager, so datasets do not share them the way they share a table lock.
  disk_mgr_->LockRecord(record_address, static_cast<uint32_t>(def.TableID()));
  return true;
}

bool TQvoDataBase::UnlockRecord(const TTableDef& def, uint32_t record_address) {
  if (def.Memory()) return false;
  disk_mgr_->UnlockRecord(record_address);
  return true;
}
