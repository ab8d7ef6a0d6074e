// Test support for the data module: an organizer database in a temporary folder with a data
// module connected to it (and installed as dbMod), sample rows for every area, and a run of
// every table and query component.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/storage/storage_test_util.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/shell_test_support.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/date_time.h"
#include "platform/core/string_list.h"

namespace shell_test {

// Makes module the data module for the length of a scope.
class TModuleScope {
 public:
  explicit TModuleScope(TdbMod& module) : saved_(dbMod) { dbMod = &module; }
  ~TModuleScope() { dbMod = saved_; }
  TModuleScope(const TModuleScope&) = delete;
  TModuleScope& operator=(const TModuleScope&) = delete;

 private:
  TdbMod* saved_;
};

// Points the module's connection at name in folder, with short lock waits and commits that
// are not flushed to the disk (they still go through the journal).
inline void AttachModule(TdbMod& module, const std::string& folder, const std::string& name) {
  module.dbMain.SetDirectory(folder);
  module.dbMain.SetDataBaseName(name);
  module.dbMain.SetFlushToDisk(false);
  module.dbMain.SetLockRetryMaximum(20);
  module.dbMain.SetLockRetryInterval(5);
}

// A data module installed as dbMod, and Globals for one user, for the length of a scope.
class TModuleSession {
 public:
  TModuleSession(int resource_id, const std::string& settings_file)
      : globals_(resource_id, settings_file), scope_(module) {}

 private:
  TGlobalsScope globals_;

 public:
  TdbMod module;

 private:
  TModuleScope scope_;
};

// An unsecured organizer database "Kestrum.qvo" with every table in a temporary folder, and
// a session whose data module is connected to it.
class TOrganizerDatabase {
 public:
  explicit TOrganizerDatabase(int resource_id = 7)
      : session(resource_id, folder.File("Settings.ini")), module(session.module) {
    {
      TQvoDataBase database;
      database.SetDirectory(folder.Path());
      database.SetDataBaseName("Kestrum.qvo");
      database.CreateDatabase();
      database.Open();
      CreateOrganizerTables(database);
    }
    AttachModule(module, folder.Path(), "Kestrum.qvo");
    module.dbMain.Open();
  }

  TTempFolder folder;
  TModuleSession session;
  TdbMod& module;
};

// Appends a row to table with the given column values and returns its ID column's value
// (0 for tables without one).
inline int AddRow(TQvoTable& table, const std::vector<std::pair<std::string, Variant>>& values) {
  const bool was_open = table.Active();
  if (!was_open) table.Open();
  table.Append();
  for (const auto& [name, value] : values) table.FieldByName(name).SetValue(value);
  table.Post();
  const TField* id = table.FindField("ID");
  const int result = id ? id->AsInteger() : 0;
  if (!was_open) table.Close();
  return result;
}

// The ID of every row of table, in table order.
inline std::vector<int> IDs(TQvoTable& table) {
  std::vector<int> ids;
  TTableUse rows(table);
  for (rows->First(); !rows->Eof(); rows->Next()) ids.push_back(rows->FieldByName("ID").AsInteger());
  return ids;
}

inline int RowCount(TQvoTable& table) {
  TTableUse rows(table);
  int count = 0;
  for (rows->First(); !rows->Eof(); rows->Next()) ++count;
  return count;
}

// The value of field in the row of table whose ID is id; Null when there is no such row.
inline Variant RowValue(TQvoTable& table, int id, const std::string& field) {
  TTableUse row(table);
  if (!row.Find("ID", Variant(id))) return Variant::Null();
  return row->FieldByName(field).Value();
}

// (entity, category) of every category link of entity_type, sorted.
inline std::vector<std::pair<int, int>> CategoryLinks(TdbMod& module, int entity_type) {
  std::vector<std::pair<int, int>> links;
  TTableUse rows(module.tblCategoriesLookup);
  for (rows->First(); !rows->Eof(); rows->Next())
    if (rows->FieldByName("EntityTypeID").AsInteger() == entity_type)
      links.emplace_back(rows->FieldByName("EntityID").AsInteger(),
                         rows->FieldByName("CategoryID").AsInteger());
  std::sort(links.begin(), links.end());
  return links;
}

inline Variant Day(int year, int month, int day) {
  return Variant::FromDateTime(EncodeDate(year, month, day));
}

// One item of every area for user, with detail rows, a legend, a category link and a
// contact, all in March 2026 (no users row). The first master and detail rows of each kind
// get ID 1.
inline void AddSampleRows(TdbMod& m, int user) {
  const Variant u(user);
  const int event = AddRow(m.tblEventMaster, {{"ResourceID", u}, {"EventDate", Day(2026, 3, 2)},
                                              {"StartTime", Variant::FromDateTime(0.375)},
                                              {"Duration", Variant(30)},
                                              {"Description", Variant("Dentist")},
                                              {"Notes", Variant("Bring the card")},
                                              {"IconIndex", Variant(-1)},
                                              {"FromOutlook", Variant(false)},
                                              {"Repeating", Variant(true)}});
  for (int day : {2, 9})
    AddRow(m.tblEventDetail, {{"EventMasterID", Variant(event)}, {"EventDate", Day(2026, 3, day)}});
  AddRow(m.tblTasks, {{"ResourceID", u}, {"Description", Variant("Taxes")},
                      {"StartDate", Day(2026, 3, 1)}, {"DueDate", Day(2026, 3, 20)},
                      {"CompleteDate", Day(2026, 3, 15)}, {"Priority", Variant(1)},
                      {"PercentComplete", Variant(100)}, {"FromOutlook", Variant(false)}});
  AddRow(m.tblTasks, {{"ResourceID", u}, {"Description", Variant("Garden")},
                      {"StartDate", Day(2026, 3, 2)}, {"DueDate", Day(2026, 3, 10)},
                      {"Priority", Variant(2)}, {"PercentComplete", Variant(50)},
                      {"FromOutlook", Variant(false)}});
  AddRow(m.tblContacts, {{"ResourceID", u}, {"FirstName", Variant("Ada")},
                         {"LastName", Variant("Byron")}, {"CompanyName", Variant("Engines")},
                         {"Business", Variant(false)}, {"FromOutlook", Variant(false)}});
  AddRow(m.tblPlannerLegend, {{"ResourceID", u}, {"LegendID", Variant(2)},
                              {"LegendDescription", Variant("Trip")}});
  const int planner = AddRow(m.tblPlannerMaster, {{"ResourceID", u}, {"LegendID", Variant(2)},
                                                  {"StartDate", Day(2026, 3, 4)},
                                                  {"EndDate", Day(2026, 3, 5)},
                                                  {"Repeating", Variant(false)}});
  for (int day : {4, 5})
    AddRow(m.tblPlannerDetail, {{"PlannerMasterID", Variant(planner)}, {"EventDate", Day(2026, 3, day)},
                                {"StartDate", Day(2026, 3, 4)}, {"EndDate", Day(2026, 3, 5)},
                                {"InstanceID", Variant(day - 3)}, {"ParentID", Variant(-1)}});
  const int anniversary = AddRow(m.tblAnniversaryMaster, {{"ResourceID", u},
                                                          {"Title", Variant("Birthday")},
                                                          {"StartDate", Day(1990, 3, 6)},
                                                          {"IconIndex", Variant(3)},
                                                          {"CalculateAge", Variant(true)}});
  AddRow(m.tblAnniversaryDetail, {{"AnniversaryMasterID", Variant(anniversary)},
                                  {"EventDate", Day(2026, 3, 6)}});
  const int expense = AddRow(m.tblExpenseMaster, {{"ResourceID", u},
                                                  {"ExpenseDate", Day(2026, 3, 1)},
                                                  {"Description", Variant("Rent")},
                                                  {"Reference", Variant("R1")},
                                                  {"Vendor", Variant("Landlord")},
                                                  {"Amount", Variant(500.0)},
                                                  {"Repeating", Variant(true)}});
  for (int month : {3, 4})
    AddRow(m.tblExpenseDetail, {{"ExpenseMasterID", Variant(expense)},
                                {"ExpenseDate", Day(2026, month, 1)}});
  AddRow(m.tblCategories, {{"ResourceID", u}, {"CategoryName", Variant("Health")}});
  AddRow(m.tblCategoriesLookup, {{"EntityTypeID", Variant(1)}, {"ResourceID", u},
                                 {"EntityID", Variant(event)}, {"CategoryID", Variant(1)}});
}

// The column a parameter is compared with in the statement ("m.ResourceID >= :parm2" gives
// "m.ResourceID" and ">=").
inline void ParamColumn(const std::string& sql, const std::string& param, std::string& column,
                        std::string& op) {
  const size_t at = sql.find(":" + param);
  size_t end = sql.find_last_not_of(' ', at - 1);
  size_t op_start = end;
  while (op_start > 0 && std::string("<>=").find(sql[op_start - 1]) != std::string::npos) --op_start;
  op = sql.substr(op_start, end - op_start + 1);
  end = sql.find_last_not_of(' ', op_start - 1);
  size_t start = end;
  while (start > 0 && sql[start - 1] != ' ' && sql[start - 1] != '(') --start;
  column = sql.substr(start, end - start + 1);
}

// Parameter values that select the sample rows of user: user ids for ResourceID, the year
// 2026 for dates, 0 to 1000 for amounts and percentages, 1 for other ids.
inline void SetSampleParams(TQvoQuery& query, int user) {
  const std::string sql = query.SQL().Text();
  for (int i = 0; i < query.ParamCount(); ++i) {
    TParam& param = query.Params()[i];
    std::string column, op;
    ParamColumn(sql, param.Name(), column, op);
    const bool low = op == ">=";
    if (column.find("ResourceID") != std::string::npos)
      param.SetAsInteger(user);
    else if (column.find("Date") != std::string::npos)
      param.SetAsDateTime(low ? EncodeDate(2026, 1, 1) : EncodeDate(2026, 12, 31));
    else if (column.find("Amount") != std::string::npos || column.find("Percent") != std::string::npos)
      param.SetAsFloat(low ? 0 : 1000);
    else
      param.SetAsInteger(1);
  }
}

inline bool IsRunTimeQuery(TQvoQuery& query) {
  const std::string sql = Trim(query.SQL().Text());
  return sql.empty() || sql == "a";
}

inline bool IsDelete(TQvoQuery& query) {
  return SameText(query.SQL().Text().substr(0, 6), "delete");
}

// Opens and closes every table component, then opens every SELECT of the module (walking its
// rows) and afterwards runs every DELETE, each with the sample parameters of user. Returns
// the rows each SELECT gave, by query name.
inline std::vector<std::pair<std::string, int>> RunEveryComponent(TdbMod& module, int user) {
  for (TQvoTable* table : module.Tables()) {
    SCOPED_TRACE(table->Name());
    EXPECT_NO_THROW(table->Open());
    EXPECT_TRUE(table->Active());
    table->Close();
  }
  std::vector<std::pair<std::string, int>> rows;
  for (TQvoQuery* query : module.Queries()) {
    if (IsRunTimeQuery(*query) || IsDelete(*query)) continue;
    SCOPED_TRACE(query->Name());
    SetSampleParams(*query, user);
    int count = 0;
    try {
      query->Open();
      for (query->First(); !query->Eof(); query->Next()) ++count;
      query->Close();
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
    }
    rows.emplace_back(query->Name(), count);
  }
  for (TQvoQuery* query : module.Queries()) {
    if (!IsDelete(*query)) continue;
    SCOPED_TRACE(query->Name());
    SetSampleParams(*query, user);
    EXPECT_NO_THROW(query->ExecSQL());
  }
  return rows;
}

}  // namespace shell_test
