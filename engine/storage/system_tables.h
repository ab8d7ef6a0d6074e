// The engine's own tables in a database file: the two master tables holding every table's
// stored definition, the object-id and generator tables and the four security tables, with
// their fixed layouts. A connected TQvoDataBase holds them open in a TSystemTables.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/variant.h"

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

// Exact search for the leading key values in the named index of an open table ("" is an
// unnamed first index); true when a row was found and made current.
bool SeekExact(TQvoTable& table, const std::string& index_name, const std::vector<Variant>& key);
// Runs fill on a row in insert or edit state and posts it; a failure cancels the row before
// the error travels on, so no half-written row stays.
void PostRow(TQvoTable& table, const std::function<void()>& fill);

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

  // The datasets that are open, in declaration order.
  std::vector<TQvoTable*> Open() const;
  // Tells each open one that what it cached of its table may be gone (a transaction or a
  // change it was written in was undone).
  void InvalidateIndexCursors() const;
  // Whether def is the definition of one of these datasets.
  bool Owns(const TTableDef& def) const;
  // Creates one of them in slot and opens it on database (internal, ReadOnly as the
  // database); slot is emptied again when the open fails.
  static void OpenTable(TQvoDataBase& database, const std::string& name,
                        std::unique_ptr<TQvoTable>& slot);
};
