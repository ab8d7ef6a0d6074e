// Users, groups and rights of a secured database. TSecurityManager keeps them in the four
// security tables, stores each password only as its SHA-1 digest (five 32-bit words), logs
// one user on when the database connects and reads a group's rights. TPrivileges is the form
// in which the database holds the logged-on group's rights and turns them into the rights
// masks of opened tables and their fields.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TQvoDataBase;
class TQvoTable;
class TSha1Stream;

// Object privilege kinds 1..8 and their masks.
inline constexpr uint32_t kPrivCreateObject = 2;   // kind 1, asked with the object "ALL"
inline constexpr uint32_t kPrivDeleteObject = 4;   // kind 2
inline constexpr uint32_t kPrivOpenObject = 8;     // kind 3
inline constexpr uint32_t kPrivAlterObject = 16;   // kind 4
// Kinds 5..8 are kPrivInsertData, kPrivDeleteData, kPrivReadData and kPrivUpdateData.
// System privilege masks.
inline constexpr uint32_t kSysPrivViewUsers = 1;
inline constexpr uint32_t kSysPrivEditUsers = 2;
inline constexpr uint32_t kSysPrivViewGroups = 8;
inline constexpr uint32_t kSysPrivEditGroups = 16;
// The only object type in use: tables.
inline constexpr int kObjectTypeTable = 1;
// Every right is held by this group without rows in the rights tables.
inline constexpr const char* kAdministratorsGroup = "administrators";
inline constexpr const char* kAdministratorUser = "administrator";
// Rights mask meaning "everything".
inline constexpr uint32_t kFullRights = 2147483647u;

// Kind <-> mask conversions (0 for anything outside the tables).
uint32_t ObjPrivKindToMask(int kind);
int ObjPrivMaskToKind(uint32_t mask);
uint32_t SysPrivKindToMask(int kind);
int SysPrivMaskToKind(uint32_t mask);

// One right of a group on a table (or on "ALL" tables).
struct TObjectPrivilege {
  bool GrantOption = false;
  std::string Fields;      // "ALL" or a comma list of upper-case field names
  std::string ObjectName;  // a table name or "ALL"
  uint8_t PrivilegeKind = 0;  // 1..8
  uint8_t ObjectType = kObjectTypeTable;
};

class TObjectPrivileges {
 public:
  TObjectPrivilege& Add() { return items_.emplace_back(); }
  int Count() const { return static_cast<int>(items_.size()); }
  const TObjectPrivilege& operator[](int i) const { return items_[static_cast<size_t>(i)]; }
  void Clear() { items_.clear(); }
  // The first item of that type, kind and name (names compare ignoring case), or null.
  const TObjectPrivilege* Find(int object_type, const std::string& object_name, int kind) const;
  // Whether any item has that type and name (ignoring case).
  bool HasObject(int object_type, const std::string& object_name) const;

 private:
  std::vector<TObjectPrivilege> items_;
};

// One right of a group on the security data.
struct TSystemPrivilege {
  bool GrantOption = false;
  uint8_t PrivilegeKind = 0;  // 1..4
};

class TSystemPrivileges {
 public:
  TSystemPrivilege& Add() { return items_.emplace_back(); }
  int Count() const { return static_cast<int>(items_.size()); }
  void Clear() { items_.clear(); }
  const TSystemPrivilege* Find(int kind) const;

 private:
  std::vector<TSystemPrivilege> items_;
};

// The rights of the group GroupName.
class TPrivileges {
 public:
  TSystemPrivileges SystemPrivileges;
  TObjectPrivileges ObjectPrivileges;
  const std::string& GroupName() const { return group_name_; }
  void SetGroupName(const std::string& name) { group_name_ = name; }
  void Clear() {
    SystemPrivileges.Clear();
    ObjectPrivileges.Clear();
  }
  // The right of kind on table_name; when the rights name that table nowhere, the right of
  // kind on "ALL". Null when neither exists.
  const TObjectPrivilege* FindWithFallback(const std::string& table_name, int kind) const;

 private:
  std::string group_name_;
};

// The logged-on group's rights as stored (field lists as FieldGeneratorID numbers).
struct TInternalObjPriv {
  bool GrantOption = false;
  int PrivilegeID = 0;
  int ObjectID = 0;
  bool All = false;
  std::vector<std::string> Fields;
  int ObjectType = kObjectTypeTable;
};
struct TInternalSysPriv {
  bool GrantOption = false;
  int PrivilegeID = 0;
};
struct TInternalPrivileges {
  std::vector<TInternalObjPriv> ObjPrivs;
  std::vector<TInternalSysPriv> SysPrivs;
  uint32_t SysMask = 0;  // OR of every system PrivilegeID
  void Clear() {
    ObjPrivs.clear();
    SysPrivs.clear();
    SysMask = 0;
  }
};

// A field of a table with its FieldGeneratorID, as rights rows name it.
using TObjectField = std::pair<std::string, int>;  // upper-case name, generator id

class TSecurityManager {
 public:
  TSecurityManager();
  ~TSecurityManager();
  TSecurityManager(const TSecurityManager&) = delete;
  TSecurityManager& operator=(const TSecurityManager&) = delete;

  // Keeps the database and its open security and object-id tables (none owned).
  void Open(TQvoDataBase* database, TQvoTable* groups, TQvoTable* users, TQvoTable* object_rights,
            TQvoTable* system_rights, TQvoTable* object_ids);
  void Close();
  // Forgets the logged-on user and the group's rights.
  void ClearLogon();
  // 8581 "The security manager is not active" before Open.
  void CheckIsOpen() const;

  // Logs user_name on with password; 10036 for an unknown user or a wrong password. The
  // user "administrator" on a database without the group "administrators" is created
  // together with that group when password is the database's default administrator
  // password.
  bool Logon(const std::string& user_name, const std::string& password,
             const std::string& database_name);
  // Returns the new GroupID. 10624 without the Edit groups right, 9605 for a bad name,
  // 8580 for an existing group.
  int AddGroup(const std::string& group_name);
  // 10624 without the Edit users right, 9605 bad name, 8580 existing user, 8579 no group.
  int AddUser(const std::string& user_name, const std::string& password,
              const std::string& group_name);
  // Own password always; another user's needs the Edit users right (10624). 8579 unknown
  // user.
  int ChangePassword(const std::string& user_name, const std::string& new_password);
  // Fills privileges for the group it names, for object_name ("ALL" for every object).
  // Another group's rights need the View groups right (10624).
  void GetPrivileges(int object_type, const std::string& object_name, TPrivileges& privileges);

  int GetGroupIDFromName(const std::string& group_name);
  std::string GetGroupNameFromID(int group_id);
  int GetObjectIDFromName(const std::string& object_name);
  std::string GetObjectNameFromID(int object_id);
  // The object id of a table and its fields; 10024 for a missing table.
  int GetObjectFields(const std::string& object_name, std::vector<TObjectField>& fields);
  // 9605 for names outside 2..30 characters.
  void ValidateGroupName(const std::string& name) const;
  void ValidateUserName(const std::string& name) const;
  // Digest of password into / compared with Pwd0..Pwd4 of the users table's current row.
  void SetPassword(const std::string& password);
  bool CheckPassword(const std::string& password);

  bool Active() const { return active_; }
  bool LoggedOn() const { return logged_on_; }
  const std::string& UserName() const { return user_name_; }
  const std::string& GroupName() const { return group_name_; }
  int GroupID() const { return group_id_; }
  const TInternalPrivileges& InternalPrivileges() const { return internal_; }

 private:
  void LoadGroupPrivileges();
  // 9605 unless name has min_length to 30 characters.
  void ValidateName(const std::string& name, int min_length, const char* context) const;
  bool IsAdministrator() const;
  void Digest(const std::string& password, int32_t words[5]);

  bool active_ = false;
  TQvoDataBase* database_ = nullptr;      // not owned
  TQvoTable* groups_ = nullptr;           // not owned
  TQvoTable* users_ = nullptr;            // not owned
  TQvoTable* object_rights_ = nullptr;    // not owned
  TQvoTable* system_rights_ = nullptr;    // not owned
  TQvoTable* object_ids_ = nullptr;       // not owned
  std::string user_name_;
  int group_id_ = 0;
  std::string group_name_;
  std::string database_name_;
  bool logged_on_ = false;
  TInternalPrivileges internal_;
  int min_group_name_length_ = 2;
  int min_user_name_length_ = 2;
  std::unique_ptr<TSha1Stream> sha1_;  // owned
};
