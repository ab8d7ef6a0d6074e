// Rows of the expenses area.
#include "organizer/areas/expenses/expense_records.h"

#include <utility>

#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/table_use.h"

namespace {
// Stores and reads expenses and the user's filter through the tables of the data module. Master
// rows and the filter row are handled field by field, and WriteValues is the one place that sets
// an expense's own fields, whether the row is appended, rewritten or already being edited by a
// caller. Occurrences, lookups and deletions go to the shared item routines, which learn the
// expenses' tables and queries from ExpenseRows. The routines rely on dbMod and, for the owner, on
// Globals.ResourceID, so both must be set before a call. The clock is shared by the whole program.
TNowFunction expenses_clock;  // empty: the system clock
}  // namespace

TDateTime ExpensesNow() { return expenses_clock ? expenses_clock() : Now(); }

// After the swap the parameter holds the previous clock, so a caller can keep the result and pass
// it in again to restore it.
TNowFunction SetExpensesClock(TNowFunction Clock) {
  std::swap(expenses_clock, Clock);
  return Clock;
}

namespace {

// The row must already be in append or edit mode, and the caller posts it. ID, ResourceID and
// AlarmID are not touched, so rewriting an expense keeps its owner. DateOf drops the time, because
// occurrences are compared by whole days.
void WriteValues(TDataSet& master, const TExpenseValues& Values, bool Repeating) {
  master.FieldByName("ExpenseDate").SetAsDateTime(DateOf(Values.Date));
  master.FieldByName("Description").SetAsString(Values.Description);
  master.FieldByName("Reference").SetAsString(Values.Reference);
  master.FieldByName("Vendor").SetAsString(Values.Vendor);
  master.FieldByName("Amount").SetAsFloat(Values.Amount);
  master.FieldByName("Notes").SetAsString(Values.Notes);
  master.FieldByName("Repeating").SetAsBoolean(Repeating);
}

// A null AlarmID becomes -1, the value for an expense without an alarm.
int AlarmIDOf(TDataSet& master) {
  const TField& field = master.FieldByName("AlarmID");
  return field.IsNull() ? -1 : field.AsInteger();
}

}  // namespace

int AppendExpense(const TExpenseValues& Values, bool Repeating) {
  TTableUse master(dbMod->tblExpenseMaster);
  master->Append();
  master->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
  WriteValues(*master, Values, Repeating);
  master->Post();
  // Read while the posted row is still the current one, before master goes out of scope and closes
  // the table.
  return master->FieldByName("ID").AsInteger();
}

bool WriteExpense(int MasterID, const TExpenseValues& Values, bool Repeating) {
  TTableUse master(dbMod->tblExpenseMaster);
  if (!master.Find("ID", Variant(MasterID))) return false;
  master->Edit();
  WriteValues(*master, Values, Repeating);
  master->Post();
  return true;
}

void WriteExpenseRow(TDataSet& row, const TExpenseValues& Values, bool Repeating) {
  WriteValues(row, Values, Repeating);
}

// The outputs are assigned after the row has been found, so they keep their old values when the
// result is false.
bool ReadExpense(int MasterID, TExpenseValues& Values, bool& Repeating, int& AlarmID) {
  TTableUse master(dbMod->tblExpenseMaster);
  if (!master.Find("ID", Variant(MasterID))) return false;
  Values.Date = DateOf(master->FieldByName("ExpenseDate").AsDateTime());
  Values.Description = master->FieldByName("Description").AsString();
  Values.Vendor = master->FieldByName("Vendor").AsString();
  Values.Amount = master->FieldByName("Amount").AsFloat();
  Values.Reference = master->FieldByName("Reference").AsString();
  Values.Notes = master->FieldByName("Notes").AsString();
  Repeating = master->FieldByName("Repeating").AsBoolean();
  AlarmID = AlarmIDOf(*master);
  return true;
}

// The values go by position, so their order must match the fields of TItemRows. The pointers lead
// into the current dbMod and are built anew on each call; keep none of them beyond the life of
// that data module.
TItemRows ExpenseRows() {
  return {&dbMod->tblExpenseMaster,       &dbMod->tblExpenseDetail,       "ExpenseMasterID",
          "ExpenseDate",                  &dbMod->qryExpenseBreakCount,   &dbMod->qryExpenseGetLatestDate,
          &dbMod->qryDeleteExpenseDetail, &dbMod->qryDeleteExpenseMaster, etExpense};
}

void AppendExpenseDetail(int MasterID, TDateTime Day) { AppendItemDetail(ExpenseRows(), MasterID, Day); }
void DeleteExpenseDetails(int MasterID) { DeleteItemDetails(ExpenseRows(), MasterID); }
int ExpenseDetailCount(int MasterID) { return ItemDetailCount(ExpenseRows(), MasterID); }
int ExpenseMasterIDOfDetail(int DetailID) { return ItemMasterIDOfDetail(ExpenseRows(), DetailID); }
TDateTime ExpenseDetailDate(int DetailID) { return ItemDetailDate(ExpenseRows(), DetailID); }
bool IsExpenseRepeating(int MasterID) { return IsItemRepeating(ExpenseRows(), MasterID); }
void ExpenseDescription(int MasterID, std::string& Text) { Text = ItemDescription(ExpenseRows(), MasterID); }
bool IsFirstExpenseOccurrence(int DetailID, int MasterID) {
  return IsFirstItemOccurrence(ExpenseRows(), DetailID, MasterID);
}
TDateTime ExpenseLatestDate(int MasterID) { return ItemLatestDate(ExpenseRows(), MasterID); }
void DeleteSingleExpense(int MasterID) { DeleteSingleItem(ExpenseRows(), MasterID); }
void DeleteExpenseMaster(int MasterID) { DeleteItemMaster(ExpenseRows(), MasterID); }

bool ReadExpenseFilter(TExpenseFilterValues& Values) {
  TTableUse filter(dbMod->tblExpenseFilter);
  if (!filter.Find("ResourceID", Variant(Globals.ResourceID))) return false;
  Values.Filtered = filter->FieldByName("Filtered").AsBoolean();
  Values.FromDate = DateOf(filter->FieldByName("FromDate").AsDateTime());
  Values.ToDate = DateOf(filter->FieldByName("ToDate").AsDateTime());
  Values.AmountType = filter->FieldByName("AmountType").AsInteger();
  // The field yields a double. Narrowing it gives back the float that was saved, so 100.1f still
  // equals itself after a round trip.
  Values.Amount = static_cast<float>(filter->FieldByName("Amount").AsFloat());
  Values.Categories = filter->FieldByName("Categories").AsString();
  return true;
}

// False has two meanings: no row, with the outputs untouched, or a filter that is switched off,
// with the outputs filled. Use ReadExpenseFilter where the difference matters.
bool GetExpenseFilter(TDateTime& FromDate, TDateTime& ToDate, int& AmountType, float& Amount,
                      std::string& Categories) {
  TExpenseFilterValues values;
  if (!ReadExpenseFilter(values)) return false;
  FromDate = values.FromDate;
  ToDate = values.ToDate;
  AmountType = values.AmountType;
  Amount = values.Amount;
  Categories = values.Categories;
  return values.Filtered;
}

// Looking for the row first keeps it to one per user. ResourceID is set on append alone, since a
// row that was found already carries it.
void SaveExpenseFilter(const TExpenseFilterValues& Values) {
  TTableUse filter(dbMod->tblExpenseFilter);
  if (filter.Find("ResourceID", Variant(Globals.ResourceID))) {
    filter->Edit();
  } else {
    filter->Append();
    filter->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
  }
  filter->FieldByName("Filtered").SetAsBoolean(Values.Filtered);
  filter->FieldByName("FromDate").SetAsDateTime(DateOf(Values.FromDate));
  filter->FieldByName("ToDate").SetAsDateTime(DateOf(Values.ToDate));
  filter->FieldByName("AmountType").SetAsInteger(Values.AmountType);
  filter->FieldByName("Amount").SetAsFloat(Values.Amount);
  filter->FieldByName("Categories").SetAsString(Values.Categories);
  filter->Post();
}
