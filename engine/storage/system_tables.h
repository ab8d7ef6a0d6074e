// The engine's own tables in a database file: the two master tables holding every table's
// stored definition, the object-id and generator tables and the four security tables, with
// their fixed layouts. A connected TQvoDataBase holds them open in a TSystemTables.
#pragma once

#include <memory>
#include <string>

class TQvoDataBase;
class TQvoTable;
class TTableDef;

// Table names.
inline constexpr const char* kUserMasterTable = "$MSTRTBLUSER";
inline constexpr const char* kSystemMasterTable = "$MSTRTBLSYSTEM";
inline constexpr const char* kObjectIDTable = "$SYSTBL_OBJECTIDREF";
inline constexpr const char* kGeneratorTable = "$SYSTBL_INTGENERATOR";
inline constexpr const char* kSecGroupsTable = "$SYSTBL_SECGROUPS";
inline constexpr const char* kSecUsersTable = "$SYSTBL_SECUSERS";
inline constexpr const char* kSecObjPrivTable = "$SYSTBL_SECOBJPRIV";
inline constexpr const char* kSecSysPrivTable = "$SYSTBL_SECSYSPRIV";
// TableIDs of the master tables.
inline constexpr int kUserMasterTableID = 1024;
inline constexpr int kSystemMasterTableID = 1025;
// Generator of object ids.
inline constexpr const char* kObjectIDGenerator = "$INTGEN_OBJID";

// Kinds of the engine's own tables.
enum class TSystemTableKind { Master, System, Security, None };
// The kind of a table name (names compare ignoring case).
TSystemTableKind SystemTableKind(const std::string& name);

// Builds the definition of a system ("$SYSTBL_...") table of kind System or Security into
// def, encrypted strongly when encrypted. REQUIRES: the name is one of them.
void BuildSystemTableDef(const std::string& name, bool encrypted, TTableDef& def);

// The open datasets of the engine's own tables; any may be null (not open / not present).
struct TSystemTables {
  TSystemTables();
  ~TSystemTables();

  std::unique_ptr<TQvoTable> UserMaster;
  std::unique_ptr<TQvoTable> SystemMaster;
  std::unique_ptr<TQvoTable> ObjectIDs;
  std::unique_ptr<TQvoTable> Generators;
  std::unique_ptr<TQvoTable> Groups;
  std::unique_ptr<TQvoTable> Users;
  std::unique_ptr<TQvoTable> ObjectPrivileges;
  std::unique_ptr<TQvoTable> SystemPrivileges;

  // Whether def is the definition of one of these datasets.
  bool Owns(const TTableDef& def) const;
  // Creates, names and opens one of them on database (internal, ReadOnly as the database).
  static std::unique_ptr<TQvoTable> OpenTable(TQvoDataBase& database, const std::string& name);
};
