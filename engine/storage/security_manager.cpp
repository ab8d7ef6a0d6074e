// Security manager: users, groups and rights of a secured database, kept in the engine's
// security tables. It sits on the table component and the system tables; the database
// component owns it, logs the user on through it when connecting, and turns the group's
// rights into the rights masks that the datasets check before every read and write.
#include "engine/storage/security_manager.h"

#include "engine/storage/binary_le.h"
#include "engine/storage/common_routines.h"
#include "engine/storage/engine_errors.h"
#include "engine/storage/qvo_database.h"
#include "engine/storage/qvo_table.h"
#include "engine/storage/sha1.h"
#include "engine/storage/system_tables.h"
#include "engine/storage/table_maintenance.h"
#include "platform/core/exception.h"
#include "platform/core/string_list.h"

namespace {

// Counted in bytes, since ValidateName takes name.size(), so a character of several bytes uses up
// several of the 30. The limit itself is allowed: 30 bytes pass, 31 raise 9605.
constexpr int kMaxSecurityNameLength = 30;

// The field-number list of a rights row: FieldsShort, or FieldsLong when that is null.
std::vector<std::string> RowFieldNumbers(TQvoTable& rights) {
  // Only a null FieldsShort leads to FieldsLong; an empty one that is not null is taken as it
  // stands. The parts are field numbers still in text form, which GetPrivileges turns into names.
  TField& short_list = rights.FieldByName("FieldsShort");
  return SplitNameList(short_list.IsNull() ? rights.FieldByName("FieldsLong").AsString()
                                           : short_list.AsString(),
                       ',');
}

// Accepts only text that is a number to its end: for "12x" stoi reads 12 but uses 2 of 3
// characters, so the result is 0. Empty text and numbers too large for an int make stoi throw,
// which also ends as 0.
int ToIntOrZero(const std::string& text) {
  try {
    size_t used = 0;
    const int value = std::stoi(text, &used);
    return used == text.size() ? value : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace

// A right has two forms: a kind, counted from 1 as the loops below do, and a mask, the form that
// the PrivilegeID column holds. These four functions convert between them for object and system
// rights.
uint32_t ObjPrivKindToMask(int kind) { return ObjectPrivilegeMask(kind); }
int ObjPrivMaskToKind(uint32_t mask) { return ObjectPrivilegeIndex(mask); }
uint32_t SysPrivKindToMask(int kind) { return SystemPrivilegeMask(kind); }
int SysPrivMaskToKind(uint32_t mask) { return SystemPrivilegeIndex(mask); }

// Needs type, kind and name to match, and returns the first such entry. The pointer leads into the
// list itself, so do not keep it across a change to the list.
const TObjectPrivilege* TObjectPrivileges::Find(int object_type, const std::string& object_name,
                                                int kind) const {
  for (const TObjectPrivilege& item : items_) {
    if (item.ObjectType == object_type && item.PrivilegeKind == kind &&
        SameText(item.ObjectName, object_name))
      return &item;
  }
  return nullptr;
}

// Ignores the kind: one entry of whatever right is enough. FindWithFallback needs this to tell a
// table without entries of its own from one that merely lacks the right asked for.
bool TObjectPrivileges::HasObject(int object_type, const std::string& object_name) const {
  for (const TObjectPrivilege& item : items_)
    if (item.ObjectType == object_type && SameText(item.ObjectName, object_name)) return true;
  return false;
}

const TSystemPrivilege* TSystemPrivileges::Find(int kind) const {
  for (const TSystemPrivilege& item : items_)
    if (item.PrivilegeKind == kind) return &item;
  return nullptr;
}

const TObjectPrivilege* TPrivileges::FindWithFallback(const std::string& table_name,
                                                      int kind) const {
  if (const TObjectPrivilege* found = ObjectPrivileges.Find(kObjectTypeTable, table_name, kind))
    return found;
  // A table's own entries replace those of "ALL" completely; the two are not merged. If "ALL"
  // grants kinds 1 and 2 and a table has an entry for kind 1 only, asking for kind 2 on that table
  // ends here with null.
  if (ObjectPrivileges.HasObject(kObjectTypeTable, table_name)) return nullptr;
  return ObjectPrivileges.Find(kObjectTypeTable, "ALL", kind);
}

// ---- TSecurityManager

TSecurityManager::TSecurityManager() : sha1_(std::make_unique<TSha1Stream>()) {}

TSecurityManager::~TSecurityManager() { Close(); }

// Only stores the pointers; CheckIsOpen tests them later, at the start of each operation.
// object_ids may be null, in which case GetObjectNameFromID answers with an empty name.
void TSecurityManager::Open(TQvoDataBase* database, TQvoTable* groups, TQvoTable* users,
                            TQvoTable* object_rights, TQvoTable* system_rights,
                            TQvoTable* object_ids) {
  database_ = database;
  groups_ = groups;
  users_ = users;
  object_rights_ = object_rights;
  system_rights_ = system_rights;
  object_ids_ = object_ids;
  active_ = true;
}

// Forgets the tables without closing or deleting them; that stays with whoever passed them to
// Open. Calling it again, as the destructor does after an explicit Close, does no harm.
void TSecurityManager::Close() {
  ClearLogon();
  active_ = false;
  database_ = nullptr;
  groups_ = users_ = object_rights_ = system_rights_ = object_ids_ = nullptr;
}

// Emptying the group name matters as much as clearing the rights, because IsAdministrator looks at
// nothing else.
void TSecurityManager::ClearLogon() {
  user_name_.clear();
  group_name_.clear();
  group_id_ = 0;
  logged_on_ = false;
  internal_.Clear();
}

void TSecurityManager::CheckIsOpen() const {
  if (!active_)
    RaiseEngineError(8581, "TSecurityManager.CheckIsOpen", "The security manager is not active");
  // object_ids_ is left out on purpose of this test, as the one table the manager can work
  // without.
  Assert(database_ && groups_ && users_ && object_rights_ && system_rights_,
         "Security tables missing");
}

// Rests on the group's name alone, not on its id or on stored rights. Logon depends on this when
// it creates the first administrator before a group row exists.
bool TSecurityManager::IsAdministrator() const { return SameText(group_name_, kAdministratorsGroup); }

void TSecurityManager::Digest(const std::string& password, int32_t words[5]) {
  // The one hash stream serves every call, so it has to start empty; otherwise the result would
  // depend on what was hashed before.
  sha1_->Reset();
  sha1_->Write(password.data(), static_cast<int64_t>(password.size()));
  uint8_t digest[20];
  sha1_->Final(digest);
  // Cuts the 20 bytes of the SHA-1 digest into five little-endian words, one for each password
  // column: bytes 01 02 03 04 become 0x04030201. Changing the byte order would make every stored
  // password fail to match.
  for (int i = 0; i < 5; ++i) words[i] = static_cast<int32_t>(GetLE32(digest + 4 * i));
  sha1_->Reset();
}

// Fills Pwd0 to Pwd4 of the current users row. The row must already be in append or edit state,
// and the caller posts it; AddUser and ChangePassword call this inside PostRow.
void TSecurityManager::SetPassword(const std::string& password) {
  int32_t words[5];
  Digest(password, words);
  for (int i = 0; i < 5; ++i) users_->FieldByName("Pwd" + std::to_string(i)).SetAsInteger(words[i]);
}

// Compares with the row users_ stands on, so the caller must have found the user first, as Logon
// does.
bool TSecurityManager::CheckPassword(const std::string& password) {
  int32_t words[5];
  Digest(password, words);
  for (int i = 0; i < 5; ++i)
    if (users_->FieldByName("Pwd" + std::to_string(i)).AsInteger() != words[i]) return false;
  return true;
}

bool TSecurityManager::Logon(const std::string& user_name, const std::string& password,
                             const std::string& database_name) {
  static const char kContext[] = "TSecurityManager.Logon";
  CheckIsOpen();
  // Comes before the checks, so that a refused logon does not leave the previous user's name and
  // rights in force.
  ClearLogon();
  if (!SeekExact(*users_, "ixUserName", {Variant(user_name)})) {
    // The first logon of a new secured database creates its administrator, but only with
    // the configured default password.
    if (user_name != kAdministratorUser || SeekExact(*groups_, "ixGroupName", {Variant(kAdministratorsGroup)}) ||
        password != database_->DefaultAdminPassword())
      RaiseEngineError(10036, kContext);
    // Both names must be set before the two calls below: AddGroup and AddUser demand an
    // administrator or an edit right, and ClearLogon has just taken both away.
    user_name_ = kAdministratorUser;
    group_name_ = kAdministratorsGroup;
    try {
      // The group has to come first, because AddUser looks it up by name and raises 8579 when it
      // is not there.
      group_id_ = AddGroup(kAdministratorsGroup);
      AddUser(kAdministratorUser, password, kAdministratorsGroup);
    } catch (...) {
      // Takes back the administrator standing assumed above, which would otherwise outlast the
      // failed logon.
      ClearLogon();
      throw;
    }
  } else {
    // Raises the same error as an unknown user name, so the caller cannot tell which of the two
    // was wrong.
    if (!CheckPassword(password)) RaiseEngineError(10036, kContext);
    group_id_ = users_->FieldByName("GroupID").AsInteger();
    group_name_ = GetGroupNameFromID(group_id_);
  }
  user_name_ = user_name;
  database_name_ = database_name;
  logged_on_ = true;
  // Needs group_id_ and group_name_, so it can run only after both branches above have settled
  // them.
  LoadGroupPrivileges();
  return true;
}

void TSecurityManager::LoadGroupPrivileges() {
  // Administrators get no rows loaded: the checks in this class ask IsAdministrator before they
  // look at the mask.
  if (IsAdministrator()) return;
  internal_.Clear();
  object_rights_->SetIndexName("ixGroupPriv");
  // The same key as start and end limits the loop to the rows of this group. GetPrivileges uses
  // longer keys on the same index to narrow the rows further.
  object_rights_->SetRange({Variant(group_id_)}, {Variant(group_id_)});
  for (object_rights_->First(); !object_rights_->Eof(); object_rights_->Next()) {
    TInternalObjPriv& priv = internal_.ObjPrivs.emplace_back();
    priv.GrantOption = object_rights_->FieldByName("GrantOption").AsBoolean();
    priv.PrivilegeID = object_rights_->FieldByName("PrivilegeID").AsInteger();
    priv.ObjectID = object_rights_->FieldByName("ObjectID").AsInteger();
    priv.All = object_rights_->FieldByName("ALL").AsBoolean();
    priv.ObjectType = object_rights_->FieldByName("ObjectType").AsInteger();
    priv.Fields = RowFieldNumbers(*object_rights_);
  }
  // The table object is shared with the other methods; with the range left on, they would go on
  // seeing this group's rows only.
  object_rights_->CancelRange();
  system_rights_->SetIndexName("ixGroupPriv");
  system_rights_->SetRange({Variant(group_id_)}, {Variant(group_id_)});
  for (system_rights_->First(); !system_rights_->Eof(); system_rights_->Next()) {
    TInternalSysPriv& priv = internal_.SysPrivs.emplace_back();
    priv.GrantOption = system_rights_->FieldByName("GrantOption").AsBoolean();
    priv.PrivilegeID = system_rights_->FieldByName("PrivilegeID").AsInteger();
    // Each row holds one right as a bit, and the mask gathers them: rows with 1 and 4 give 5.
    // AddGroup, AddUser, ChangePassword and GetPrivileges test this mask.
    internal_.SysMask |= static_cast<uint32_t>(priv.PrivilegeID);
  }
  system_rights_->CancelRange();
}

int TSecurityManager::AddGroup(const std::string& group_name) {
  CheckIsOpen();
  // The right is checked before the name, so a user without it learns nothing about which groups
  // exist.
  if (!IsAdministrator() && (internal_.SysMask & kSysPrivEditGroups) == 0)
    RaiseEngineError(10624, "TSecurityManager.AddGroup");
  ValidateGroupName(group_name);
  if (SeekExact(*groups_, "ixGroupName", {Variant(group_name)}))
    RaiseEngineError(8580, "TSecurityManager.AddGroup", group_name);
  groups_->Append();
  PostRow(*groups_, [&] { groups_->FieldByName("GroupName").SetAsString(group_name); });
  // GroupID is not set when the row is posted, so the row is sought again by its name to read the
  // id it was stored with.
  Assert(SeekExact(*groups_, "ixGroupName", {Variant(group_name)}), "Group row not found after post");
  return groups_->FieldByName("GroupID").AsInteger();
}

int TSecurityManager::AddUser(const std::string& user_name, const std::string& password,
                              const std::string& group_name) {
  static const char kContext[] = "TSecurityManager.AddUser";
  CheckIsOpen();
  if (!IsAdministrator() && (internal_.SysMask & kSysPrivEditUsers) == 0)
    RaiseEngineError(10624, kContext);
  ValidateUserName(user_name);
  if (SeekExact(*users_, "ixUserName", {Variant(user_name)})) RaiseEngineError(8580, kContext, user_name);
  if (!SeekExact(*groups_, "ixGroupName", {Variant(group_name)})) RaiseEngineError(8579, kContext, group_name);
  // Read while groups_ still stands on the row that the check above found.
  const int group_id = groups_->FieldByName("GroupID").AsInteger();
  // Taken once, so that the three dates of a new user are equal.
  const TDateTime now = database_->CurrentTime();
  users_->Append();
  PostRow(*users_, [&] {
    users_->FieldByName("UserName").SetAsString(user_name);
    users_->FieldByName("GroupID").SetAsInteger(group_id);
    SetPassword(password);
    users_->FieldByName("DateCreated").SetAsDateTime(now);
    users_->FieldByName("DateLastModified").SetAsDateTime(now);
    users_->FieldByName("DateLastPWordChange").SetAsDateTime(now);
  });
  // The result carries no information: every failure is raised as an error.
  return 0;
}

int TSecurityManager::ChangePassword(const std::string& user_name, const std::string& new_password) {
  static const char kContext[] = "TSecurityManager.ChangePassword";
  CheckIsOpen();
  // Any one of three is enough: being an administrator, changing one's own password, or holding
  // the right to edit users. DateCreated is left alone below, unlike in AddUser.
  if (!IsAdministrator() && user_name != user_name_ && (internal_.SysMask & kSysPrivEditUsers) == 0)
    RaiseEngineError(10624, kContext);
  if (!SeekExact(*users_, "ixUserName", {Variant(user_name)})) RaiseEngineError(8579, kContext, user_name);
  const TDateTime now = database_->CurrentTime();
  users_->Edit();
  PostRow(*users_, [&] {
    SetPassword(new_password);
    users_->FieldByName("DateLastModified").SetAsDateTime(now);
    users_->FieldByName("DateLastPWordChange").SetAsDateTime(now);
  });
  return 0;
}

void TSecurityManager::GetPrivileges(int object_type, const std::string& object_name,
                                     TPrivileges& privileges) {
  (void)object_type;
  CheckIsOpen();
  // An empty name, "*" and "ALL" all ask for the group's rights on every table.
  const std::string name = object_name.empty() || object_name == "*" ? "ALL" : object_name;
  // The group asked about travels in privileges itself. Members may look at their own group; for
  // another one they need the right to view groups.
  if (!IsAdministrator() && !SameText(privileges.GroupName(), group_name_) &&
      (internal_.SysMask & kSysPrivViewGroups) == 0)
    RaiseEngineError(10624, "TSecurityManager.GetPrivileges");
  // Must leave the group name in place, since the lines below still read it.
  privileges.Clear();
  // The administrators' rights are not read from the tables but made up here: all eight object
  // kinds on all fields, and all four system kinds.
  if (SameText(privileges.GroupName(), kAdministratorsGroup)) {
    for (int kind = 1; kind <= 8; ++kind) {
      TObjectPrivilege& item = privileges.ObjectPrivileges.Add();
      item.ObjectName = name;
      item.PrivilegeKind = static_cast<uint8_t>(kind);
      item.Fields = "ALL";
    }
    for (int kind = 1; kind <= 4; ++kind)
      privileges.SystemPrivileges.Add().PrivilegeKind = static_cast<uint8_t>(kind);
    return;
  }
  const int group_id = GetGroupIDFromName(privileges.GroupName());
  std::vector<TObjectField> fields;
  std::string fields_of;  // the table whose fields are loaded
  // With two parts the key covers the group's rows for all tables; adding an object id as the
  // third part narrows it to one table.
  std::vector<Variant> key = {Variant(group_id), Variant(kObjectTypeTable)};
  if (!SameText(name, "ALL")) {
    // One call does two jobs: it fills fields for the loop below and returns the table's id for
    // the key.
    key.push_back(Variant(GetObjectFields(name, fields)));
    fields_of = name;
  }
  object_rights_->SetIndexName("ixGroupPriv");
  object_rights_->SetRange(key, key);
  // Rows are gathered first: looking up object names moves other tables only.
  for (object_rights_->First(); !object_rights_->Eof(); object_rights_->Next()) {
    TObjectPrivilege& item = privileges.ObjectPrivileges.Add();
    const int object_id = object_rights_->FieldByName("ObjectID").AsInteger();
    // Object id 0 stands for all tables, matching GetObjectIDFromName, which gives 0 for "ALL".
    item.ObjectName = object_id == 0 ? "ALL" : GetObjectNameFromID(object_id);
    item.PrivilegeKind = static_cast<uint8_t>(
        ObjPrivMaskToKind(static_cast<uint32_t>(object_rights_->FieldByName("PrivilegeID").AsInteger())));
    item.GrantOption = object_rights_->FieldByName("GrantOption").AsBoolean();
    if (object_rights_->FieldByName("ALL").AsBoolean()) {
      item.Fields = "ALL";
      continue;
    }
    // Loads a table's fields only when the row belongs to another table than the last one loaded,
    // so neighbouring rows of one table share a single load.
    if (object_id != 0 && !SameText(item.ObjectName, fields_of) && !item.ObjectName.empty()) {
      GetObjectFields(item.ObjectName, fields);
      fields_of = item.ObjectName;
    }
    std::string list;
    for (const std::string& number : RowFieldNumbers(*object_rights_)) {
      const int id = ToIntOrZero(number);
      for (const TObjectField& field : fields) {
        // Turns stored field numbers into names. A number without a field is dropped: "3,9" in a
        // table where 3 is NAME and 9 does not exist gives "NAME".
        if (field.second != id) continue;
        list += (list.empty() ? "" : ",") + field.first;
        break;
      }
    }
    item.Fields = list;
  }
  object_rights_->CancelRange();
  system_rights_->SetIndexName("ixGroupPriv");
  system_rights_->SetRange({Variant(group_id)}, {Variant(group_id)});
  for (system_rights_->First(); !system_rights_->Eof(); system_rights_->Next()) {
    TSystemPrivilege& item = privileges.SystemPrivileges.Add();
    item.PrivilegeKind = static_cast<uint8_t>(
        SysPrivMaskToKind(static_cast<uint32_t>(system_rights_->FieldByName("PrivilegeID").AsInteger())));
    item.GrantOption = system_rights_->FieldByName("GrantOption").AsBoolean();
  }
  system_rights_->CancelRange();
}

// Leaves groups_ on the row it found. An unknown name raises 8579 rather than returning a special
// id.
int TSecurityManager::GetGroupIDFromName(const std::string& group_name) {
  CheckIsOpen();
  if (!SeekExact(*groups_, "ixGroupName", {Variant(group_name)}))
    RaiseEngineError(8579, "TSecurityManager.GetGroupIDFromName", group_name);
  return groups_->FieldByName("GroupID").AsInteger();
}

std::string TSecurityManager::GetGroupNameFromID(int group_id) {
  CheckIsOpen();
  const std::string previous = groups_->GetIndexName();
  const bool found = SeekExact(*groups_, "ixGroupID", {Variant(group_id)});
  const std::string name = found ? groups_->FieldByName("GroupName").AsString() : std::string();
  // Put back before the error is raised, so that the caller's index survives a failed search too.
  // The name was read earlier, while groups_ still stood on the row.
  groups_->SetIndexName(previous);
  if (!found)
    RaiseEngineError(8579, "TSecurityManager.GetGroupNameFromID", std::to_string(group_id));
  return name;
}

int TSecurityManager::GetObjectIDFromName(const std::string& object_name) {
  CheckIsOpen();
  if (SameText(object_name, "ALL")) return 0;
  return database_->GetObjectID(object_name);
}

// Unlike the group lookups, this does not raise for an unknown id: it returns an empty name, which
// GetPrivileges tests for.
std::string TSecurityManager::GetObjectNameFromID(int object_id) {
  CheckIsOpen();
  if (object_id == 0) return "ALL";
  if (!object_ids_ || !SeekExact(*object_ids_, "ixObjectID", {Variant(object_id)})) return "";
  return object_ids_->FieldByName("ObjectName").AsString();
}

int TSecurityManager::GetObjectFields(const std::string& object_name,
                                      std::vector<TObjectField>& fields) {
  CheckIsOpen();
  TTableDef def;
  database_->GetTableDef(object_name, false, def);
  fields.clear();
  for (int i = 0; i < def.InternalFields().Count(); ++i) {
    const TInternalFieldItem& item = *def.InternalFields().GetItem(i);
    // Pairs the upper-case name with the number that rights rows use for the field; GetPrivileges
    // matches on the second and lists the first.
    fields.emplace_back(UpperCase(item.FieldName), item.FieldGeneratorID);
  }
  return GetObjectIDFromName(object_name);
}

void TSecurityManager::ValidateName(const std::string& name, int min_length, const char* context) const {
  const int length = static_cast<int>(name.size());
  // Both limits are allowed lengths: with a minimum of 3, names of 3 to 30 bytes pass.
  if (length < min_length || length > kMaxSecurityNameLength)
    RaiseEngineErrorFmt(9605, context, nullptr, kLengthDetail, name.c_str(), min_length,
                        kMaxSecurityNameLength);
}

void TSecurityManager::ValidateGroupName(const std::string& name) const {
  ValidateName(name, min_group_name_length_, "TSecurityManager.ValidateGroupName");
}

void TSecurityManager::ValidateUserName(const std::string& name) const {
  ValidateName(name, min_user_name_length_, "TSecurityManager.ValidateUserName");
}
// ---- rights of the database's logged-on group

bool TQvoDataBase::QueryObjectPrivilegeExists(int object_type, const std::string& object_name,
                                              uint32_t mask) {
  static const char kContext[] = "TQvoDataBase.QueryObjectPrivilegeExists";
  // Below the secured level rights are not looked at, and even an unknown object name gets a yes.
  if (system_header_.SecurityLevel < kSecuritySecured) return true;
  if (object_type != kObjectTypeTable) RaiseEngineError(8579, kContext, object_name, this);
  if (!SameText(object_name, "ALL") && GetObjectID(object_name) == 0)
    RaiseEngineError(8579, kContext, object_name, this);
  // The mask should hold a single right, because it is turned into one kind before the lookup;
  // several bits are not tested one by one.
  return privileges_->FindWithFallback(object_name, ObjPrivMaskToKind(mask)) != nullptr;
}

void TQvoDataBase::InternalCheckCanOpenDataObject(int object_type, const std::string& object_name) {
  static const char kContext[] = "TQvoDataBase.InternalCheckCanOpenDataObject";
  if (system_header_.SecurityLevel < kSecuritySecured) return;
  // An unknown table raises 8579 and a missing right 10624, so callers can tell the two apart.
  if (object_type != kObjectTypeTable || GetObjectID(object_name) == 0)
    RaiseEngineError(8579, kContext, object_name, this);
  if (!privileges_->FindWithFallback(object_name, ObjPrivMaskToKind(kPrivOpenObject)))
    RaiseEngineError(10624, kContext, object_name, this);
}

void TQvoDataBase::InternalSetTablePrivileges(TTableDef& def, bool full) {
  TInternalFields& fields = def.InternalFields();
  // Full rights skip the lookup of the table and of the group's entries altogether.
  if (full) {
    def.SetTableRights(kFullRights);
    for (int i = 0; i < fields.Count(); ++i) fields.GetItem(i)->FieldRights = static_cast<int>(kFullRights);
    return;
  }
  if (GetObjectID(def.TableName()) == 0)
    RaiseEngineError(8579, "TQvoDataBase.InternalSetTablePrivileges", def.TableName(), this);
  uint32_t table_rights = 0;
  std::vector<uint32_t> field_rights(static_cast<size_t>(fields.Count()), 0);
  for (int kind = 1; kind <= 8; ++kind) {
    const TObjectPrivilege* right = privileges_->FindWithFallback(def.TableName(), kind);
    if (!right) continue;
    const uint32_t mask = ObjPrivKindToMask(kind);
    // The table gets the right even when it covers only some fields, so the field masks have to be
    // consulted as well.
    table_rights |= mask;
    const bool all = SameText(right->Fields, "ALL");
    const std::vector<std::string> names = SplitNameList(right->Fields, ',');
    for (int i = 0; i < fields.Count(); ++i) {
      bool covered = all;
      for (const std::string& name : names) covered = covered || SameText(name, fields.GetItem(i)->FieldName);
      // A right with mask 4 and the fields "Name,City" adds 4 to those two fields and leaves the
      // others without it; "ALL" adds it to each field.
      if (covered) field_rights[static_cast<size_t>(i)] |= mask;
    }
  }
  // Overwrites whatever rights the definition held before; a field that no right covers ends with
  // 0.
  def.SetTableRights(table_rights);
  for (int i = 0; i < fields.Count(); ++i)
    fields.GetItem(i)->FieldRights = static_cast<int>(field_rights[static_cast<size_t>(i)]);
}
