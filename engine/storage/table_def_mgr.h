// Table-definition managers: the open definitions of a database, and the storage side of
// creating, opening, closing, deleting and restructuring a table.
//
// A manager owns one TTableDef per table it has created or opened ("managed" definitions),
// and a TTableHeaderMgr with the table-id map of its kind of tables. Opening a table's
// "connection" gives the dataset's own definition the managed definition's table header and
// block interfaces (borrowed) and counts the connection. TDiskTableDefMgr keeps tables in
// the database file (the database has one for user tables and one for system tables);
// TMemoryTableDefMgr keeps memory tables, whose blocks live on the heap.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/engine_errors.h"
#include "engine/storage/restructure_defs.h"
#include "engine/storage/table_def.h"

class TBaseIOInterface;
class TMemoryIOInterface;
class TTableHeader;
class TTableHeaderMgr;
class TStringList;

// What a restructure hands to the definition manager besides the new definition. The
// lists are not owned. Each Set flag chooses the value beside it over the header's.
struct TRestructureDetails {
  TRestructureFieldDefs* NewFieldDefs = nullptr;  // with their overall status
  TRestructureIndexDefs* NewIndexDefs = nullptr;  // with their overall status
  TFieldDefs* DestFieldDefs = nullptr;
  TIndexDefs* DestIndexDefs = nullptr;
  bool SetAutoIncValue = false;
  int32_t AutoIncValue = 0;        // last auto-increment value handed out
  bool SetBlobSize = false;
  int32_t BlobSize = 0;
  bool SetSortOrder = false;
  TSortOrder SortOrder = soANSI;
  bool SetReserved28 = false;      // table header item 28
  int32_t Reserved28 = 0;
  bool SetReserved32 = false;      // table header item 32
  int32_t Reserved32 = 0;
};

// The list of managed definitions and the operations every manager has. The base class's
// operations do nothing (CreateTableDef returns -1).
class TBaseTableDefMgr : public TErrorSender {
 public:
  // system_tables: TableIDs from 1024 instead of 1.
  explicit TBaseTableDefMgr(bool system_tables = false) : system_tables_(system_tables) {}
  ~TBaseTableDefMgr() override;
  TBaseTableDefMgr(const TBaseTableDefMgr&) = delete;
  TBaseTableDefMgr& operator=(const TBaseTableDefMgr&) = delete;

  std::string ClassName() const override { return "TBaseTableDefMgr"; }

  // Writes an empty index root per index of def into its table header.
  virtual void CreateIndexRoots(TTableDef& def) { (void)def; }
  // Creates table name from def: a new managed definition, a header and a map entry (and
  // empty index roots on disk); def receives the new TableID. Returns 0.
  virtual int CreateTableDef(const std::string& name, TTableDef& def) {
    (void)name;
    (void)def;
    return -1;
  }
  // One dataset connection of table_id ends.
  virtual void CloseTableDefConnection(int table_id) { (void)table_id; }
  // Opens the managed definition of name for a dataset whose definition is def; def
  // borrows its header and interfaces.
  virtual void OpenTableDefConnection(const std::string& name, TTableDef& def) {
    (void)name;
    (void)def;
  }
  // Deletes the table of def: its managed definition, header and map entry.
  virtual void DeleteTableDef(TTableDef& def) { (void)def; }
  // Applies the storage side of a restructure of def.
  virtual void RestructureTableDef(TTableDef& def, const TRestructureDetails& details) {
    (void)def;
    (void)details;
  }
  // Clears everything and sets the header manager up again (on connect).
  virtual void Reset() {}
  // Frees every managed definition (on disconnect).
  virtual void ClearAll();
  // After a change of the file was undone: frees the managed definitions no dataset uses,
  // so that a table the change made or altered is read from the file again when opened.
  // REQUIRES: their headers hold nothing that must still be written.
  void ForgetUnusedDefs();

  // The open count of the managed definition of name; 0 when there is none.
  int GetOpenCount(const std::string& name) const;
  // Appends the name of every managed definition.
  void GetTableNames(TStringList& list) const;
  // Position of the managed definition of table_id / of name (ignoring case); -1 if none.
  int IndexOfTableID(int table_id) const;
  int IndexOfName(const std::string& name) const;
  int Count() const { return static_cast<int>(defs_.size()); }
  // REQUIRES: 0 <= index < Count().
  TTableDef* GetItem(int index) const;
  bool SystemTables() const { return system_tables_; }
  TTableHeaderMgr* HeaderMgr() const { return header_mgr_.get(); }

 protected:
  // Adds a managed definition assigned from source and numbered by the header manager.
  TTableDef* AddManagedDef(const std::string& name, TTableDef& source, const char* context);
  // Closes the interfaces and header of the managed definition at index, frees it.
  void FreeManagedDef(int index);
  // Gives def the managed definition's header and interfaces and counts the connection.
  void Connect(TTableDef& managed, TTableDef& def);
  // The common part of DeleteTableDef; context names the caller.
  void DeleteManagedTable(TTableDef& def, const char* context);
  // The managed definition of table_id, or engine error 8579 with context.
  TTableDef* ManagedByID(int table_id, const char* context) const;
  int TableIDBase() const { return system_tables_ ? 1024 : 1; }

  std::vector<std::unique_ptr<TTableDef>> defs_;  // managed definitions; owned
  bool system_tables_;
  std::unique_ptr<TTableHeaderMgr> header_mgr_;   // owned
};

// Memory tables: definitions, headers, map and blocks on the heap.
class TMemoryTableDefMgr : public TBaseTableDefMgr {
 public:
  explicit TMemoryTableDefMgr(bool system_tables = false);
  ~TMemoryTableDefMgr() override;

  std::string ClassName() const override { return "TMemoryTableDefMgr"; }

  int CreateTableDef(const std::string& name, TTableDef& def) override;
  // Lowers the open count (not below 0); the definition stays open.
  void CloseTableDefConnection(int table_id) override;
  // 8579 when name is unknown; def is assigned from the managed definition.
  void OpenTableDefConnection(const std::string& name, TTableDef& def) override;
  // 8578 while another connection is open.
  void DeleteTableDef(TTableDef& def) override;
  // Memory tables cannot be restructured: 10766 with the table name.
  void RestructureTableDef(TTableDef& def, const TRestructureDetails& details) override;
  void Reset() override;
  // Frees every definition and every block of the manager.
  void ClearAll() override;

 private:
  void InitHeaderMgr();

  std::unique_ptr<TMemoryIOInterface> memory_io_;  // holds the headers and the map; owned
};

// Tables in the database file.
class TDiskTableDefMgr : public TBaseTableDefMgr {
 public:
  explicit TDiskTableDefMgr(bool system_tables = false);
  ~TDiskTableDefMgr() override;

  std::string ClassName() const override { return "TDiskTableDefMgr"; }

  // The interface of the 256-byte header blocks (not owned) and the map's file address;
  // both before Reset.
  void SetHeaderIOInterface(TBaseIOInterface* io) { header_io_ = io; }
  TBaseIOInterface* HeaderIOInterface() const { return header_io_; }
  void SetMapAddress(uint32_t address) { map_address_ = address; }
  uint32_t MapAddress() const { return map_address_; }

  void CreateIndexRoots(TTableDef& def) override;
  int CreateTableDef(const std::string& name, TTableDef& def) override;
  // At the last connection the interfaces and the header are closed and the managed
  // definition freed.
  void CloseTableDefConnection(int table_id) override;
  // Makes a managed definition from def (just read from the system table) when there is
  // none yet.
  void OpenTableDefConnection(const std::string& name, TTableDef& def) override;
  void DeleteTableDef(TTableDef& def) override;
  void RestructureTableDef(TTableDef& def, const TRestructureDetails& details) override;
  void Reset() override;
  void ClearAll() override;

 private:
  void InternalInitHeaderMgr();
  // The disk manager of the header interface.
  TDiskMgr* DiskMgr() const;
  // Allocates an empty leaf root per index of def from the file-wide index chain and
  // records it in header with depth 1.
  void AllocateIndexRoots(const TTableDef& def, TTableHeader& header);

  TBaseIOInterface* header_io_ = nullptr;  // not owned
  uint32_t map_address_ = 0;
};
