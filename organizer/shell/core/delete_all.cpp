// Delete-all of an area.
#include "organizer/shell/core/delete_all.h"

#include <vector>

#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/table_use.h"

namespace {

using M = TdbMod;

const TDeleteAllArea kAreas[] = {
    {"Calendar", etAppointment, "Delete all Calendar items?", "Calendar entries have been deleted",
     &M::tblEventMaster, &M::tblEventDetail, "EventMasterID", false},
    {"Tasks", etTask, "Delete all Tasks?", "Tasks have been deleted", &M::tblTasks, nullptr, "",
     false},
    {"Contacts", etContact, "Delete all Contacts?", "Contacts have been deleted", &M::tblContacts,
     nullptr, "", false},
    {"Planner", etPlannerEvent, "Delete all Planner items?", "Planner entries have been deleted",
     &M::tblPlannerMaster, &M::tblPlannerDetail, "PlannerMasterID", true},
    {"Anniversary", etAnniversary, "Delete all Anniversaries?", "Anniversaries have been deleted",
     &M::tblAnniversaryMaster, &M::tblAnniversaryDetail, "AnniversaryMasterID", false},
    {"Expenses", etExpense, "Delete all Expenses?", "Expenses have been deleted",
     &M::tblExpenseMaster, &M::tblExpenseDetail, "ExpenseMasterID", false},
};

}  // namespace

const TDeleteAllArea* FindDeleteAllArea(const std::string& name) {
  for (const TDeleteAllArea& area : kAreas)
    if (name == area.Name) return &area;
  return nullptr;
}

void DeleteUserRows(TQvoTable& table) {
  DeleteRangeRowsMatching(table, "ByResource", {Variant(Globals.ResourceID)},
                          [](TDataSet&) { return true; });
}

void DeleteUserAreaRows(TQvoTable& table, int area) {
  DeleteRangeRowsMatching(table, "ByResource", {Variant(Globals.ResourceID)}, [area](TDataSet& row) {
    const TField& entity = row.FieldByName("EntityTypeID");
    return !entity.IsNull() && entity.AsInteger() == area;
  });
}

void DeleteAreaAlarms(int area) { DeleteUserAreaRows(dbMod->tblAlarms, area); }

void DeleteAreaCategoryLinks(int area) {
  DeleteRangeRowsMatching(dbMod->tblCategoriesLookup, "ByEntity",
                          {Variant(area), Variant(Globals.ResourceID)},
                          [](TDataSet&) { return true; });
}

void DeleteContactImages() {
  // Images has no index led by the user; pictures are few beside the other tables' rows.
  DeleteRowsMatching(dbMod->tblImages, [](TDataSet& row) {
    const TField& user = row.FieldByName("ResourceID");
    const TField& entity = row.FieldByName("EntityTypeID");
    return !user.IsNull() && user.AsInteger() == Globals.ResourceID && !entity.IsNull() &&
           entity.AsInteger() == etContact;
  });
}

std::vector<int> UserRowIDs(TQvoTable& master) {
  std::vector<int> ids;
  TIndexRange rows(master, "ByResource", {Variant(Globals.ResourceID)});
  TField& id = rows->FieldByName("ID");
  for (; !rows->Eof(); rows->Next()) ids.push_back(id.AsInteger());
  return ids;
}

void DeleteAreaDetails(const std::string& index, const std::vector<int>& masters, TQvoTable& detail) {
  if (masters.empty()) return;
  TIndexRange rows(detail, index, {Variant(masters.front())});
  for (int master : masters) {
    rows.MoveTo({Variant(master)});
    DeleteRangeRowsMatching(rows, [](TDataSet&) { return true; });
  }
}

void DeleteAllOfArea(const TDeleteAllArea& area) {
  TQvoDataBase& database = dbMod->dbMain;
  const bool own_transaction = !database.InTransaction();
  if (own_transaction) database.StartTransaction();
  try {
    TQvoTable& master = dbMod->*area.Master;
    // Open for the whole deletion: each master row deleted takes its alarm with it (the data
    // module's rule), which would otherwise open and close the table for every alarm.
    TTableUse alarms(dbMod->tblAlarms);
    // Each table is read through the index that holds the user's rows (or one item's): the
    // cost follows the user's items, not every user's.
    const std::vector<int> items = UserRowIDs(master);
    if (area.Detail) DeleteAreaDetails("ByMaster", items, dbMod->*area.Detail);
    // Deleting a master row also deletes the alarm it links to (the data module's rule).
    DeleteUserRows(master);
    if (area.Entity == etContact) DeleteContactImages();
    DeleteAreaAlarms(area.Entity);
    DeleteAreaCategoryLinks(area.Entity);
    if (own_transaction) database.Commit();
  } catch (...) {
    if (own_transaction) database.Rollback();
    throw;
  }
}
