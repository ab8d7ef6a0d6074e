// Delete-all of an area.
#include "organizer/shell/core/delete_all.h"

#include <unordered_set>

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

bool OfUser(TDataSet& row) {
  const TField& user = row.FieldByName("ResourceID");
  return !user.IsNull() && user.AsInteger() == Globals.ResourceID;
}

}  // namespace

const TDeleteAllArea* FindDeleteAllArea(const std::string& name) {
  for (const TDeleteAllArea& area : kAreas)
    if (name == area.Name) return &area;
  return nullptr;
}

void DeleteUserRows(TDataSet& table) { DeleteRowsWhere(table, "ResourceID", Globals.ResourceID); }

void DeleteUserAreaRows(TDataSet& table, int area) {
  DeleteRowsMatching(table, [area](TDataSet& row) {
    const TField& entity = row.FieldByName("EntityTypeID");
    return OfUser(row) && !entity.IsNull() && entity.AsInteger() == area;
  });
}

void DeleteAreaAlarms(int area) { DeleteUserAreaRows(dbMod->tblAlarms, area); }

void DeleteAreaCategoryLinks(int area) { DeleteUserAreaRows(dbMod->tblCategoriesLookup, area); }

void DeleteAreaDetails(const std::string& link_field, TDataSet& master, TDataSet& detail) {
  // The user's master IDs first, then one walk of the details: the cost grows with the sum of
  // the two tables, not with their product.
  std::unordered_set<int> masters;
  {
    TTableUse rows(master);
    for (rows->First(); !rows->Eof(); rows->Next())
      if (OfUser(*rows)) masters.insert(rows->FieldByName("ID").AsInteger());
  }
  if (masters.empty()) return;
  DeleteRowsMatching(detail, [&](TDataSet& row) {
    const TField& link = row.FieldByName(link_field);
    return !link.IsNull() && masters.count(link.AsInteger()) > 0;
  });
}

void DeleteAllOfArea(const TDeleteAllArea& area) {
  TQvoDataBase& database = dbMod->dbMain;
  const bool own_transaction = !database.InTransaction();
  if (own_transaction) database.StartTransaction();
  try {
    TQvoTable& master = dbMod->*area.Master;
    // Details before their masters, so that the masters still tell which ones are the user's.
    if (area.Detail) DeleteAreaDetails(area.LinkField, master, dbMod->*area.Detail);
    // Deleting a master row also deletes the alarm it links to (the data module's rule).
    DeleteUserRows(master);
    if (area.Entity == etContact) DeleteUserAreaRows(dbMod->tblImages, etContact);
    DeleteAreaAlarms(area.Entity);
    DeleteAreaCategoryLinks(area.Entity);
    if (own_transaction) database.Commit();
  } catch (...) {
    if (own_transaction) database.Rollback();
    throw;
  }
}
