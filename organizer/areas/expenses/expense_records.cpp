// Rows of the expenses area.
#include "organizer/areas/expenses/expense_records.h"

#include <utility>

#include "organizer/shell/core/alarm_records.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/table_use.h"

namespace {
TNowFunction expenses_clock;  // empty: the system clock
}  // namespace

TDateTime ExpensesNow() { return expenses_clock ? expenses_clock() : Now(); }

TNowFunction SetExpensesClock(TNowFunction Clock) {
  std::swap(expenses_clock, Clock);
  return Clock;
}

namespace {

void WriteValues(TDataSet& master, const TExpenseValues& Values, bool Repeating) {
  master.FieldByName("ExpenseDate").SetAsDateTime(DateOf(Values.Date));
  master.FieldByName("Description").SetAsString(Values.Description);
  master.FieldByName("Reference").SetAsString(Values.Reference);
  master.FieldByName("Vendor").SetAsString(Values.Vendor);
  master.FieldByName("Amount").SetAsFloat(Values.Amount);
  master.FieldByName("Notes").SetAsString(Values.Notes);
  master.FieldByName("Repeating").SetAsBoolean(Repeating);
}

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

void AppendExpenseDetail(int MasterID, TDateTime Day) {
  TTableUse detail(dbMod->tblExpenseDetail);
  detail->Append();
  detail->FieldByName("ExpenseMasterID").SetAsInteger(MasterID);
  detail->FieldByName("ExpenseDate").SetAsDateTime(DateOf(Day));
  detail->Post();
}

void DeleteExpenseDetails(int MasterID) {
  TTableUse detail(dbMod->tblExpenseDetail);
  detail->First();
  while (!detail->Eof()) {
    if (detail->FieldByName("ExpenseMasterID").AsInteger() == MasterID)
      detail->Delete();
    else
      detail->Next();
  }
}

int ExpenseDetailCount(int MasterID) {
  TQvoQuery& query = dbMod->qryExpenseBreakCount;
  query.Close();
  query.ParamByName("parm1").SetAsInteger(MasterID);
  TTableUse count(query);
  return count->Eof() ? 0 : count->FieldByName("RecordCount").AsInteger();
}

int ExpenseMasterIDOfDetail(int DetailID) {
  if (DetailID < 0) return -1;
  TTableUse detail(dbMod->tblExpenseDetail);
  if (!detail.Find("ID", Variant(DetailID))) return -1;
  return detail->FieldByName("ExpenseMasterID").AsInteger();
}

TDateTime ExpenseDetailDate(int DetailID) {
  if (DetailID < 0) return 0;
  TTableUse detail(dbMod->tblExpenseDetail);
  if (!detail.Find("ID", Variant(DetailID))) return 0;
  return DateOf(detail->FieldByName("ExpenseDate").AsDateTime());
}

bool IsExpenseRepeating(int MasterID) {
  TTableUse master(dbMod->tblExpenseMaster);
  return master.Find("ID", Variant(MasterID)) && master->FieldByName("Repeating").AsBoolean();
}

void ExpenseDescription(int MasterID, std::string& Text) {
  Text.clear();
  TTableUse master(dbMod->tblExpenseMaster);
  if (master.Find("ID", Variant(MasterID))) Text = master->FieldByName("Description").AsString();
}

bool IsFirstExpenseOccurrence(int DetailID, int MasterID) {
  TDateTime first = 0;
  {
    TTableUse master(dbMod->tblExpenseMaster);
    if (!master.Find("ID", Variant(MasterID))) return false;
    first = DateOf(master->FieldByName("ExpenseDate").AsDateTime());
  }
  const TDateTime day = ExpenseDetailDate(DetailID);
  return day != 0 && day == first;
}

TDateTime ExpenseLatestDate(int MasterID) {
  TQvoQuery& query = dbMod->qryExpenseGetLatestDate;
  query.Close();
  query.ParamByName("parm1").SetAsInteger(MasterID);
  TTableUse latest(query);
  if (latest->Eof() || latest->FieldByName("MaxDate").IsNull()) return 0;
  return latest->FieldByName("MaxDate").AsDateTime();
}

void DeleteSingleExpense(int MasterID) {
  DeleteRecordCategories(etExpense, MasterID);
  TQvoQuery& details = dbMod->qryDeleteExpenseDetail;
  details.ParamByName("parm1").SetAsInteger(MasterID);
  details.ExecSQL();
  // The statement below passes the table's delete rule by, so the alarm goes here.
  int alarm_id = -1;
  {
    TTableUse master(dbMod->tblExpenseMaster);
    if (master.Find("ID", Variant(MasterID)) &&
        master->FieldByName("ResourceID").AsInteger() == Globals.ResourceID)
      alarm_id = AlarmIDOf(*master);
  }
  if (alarm_id != -1) DeleteAlarm(alarm_id);
  TQvoQuery& master = dbMod->qryDeleteExpenseMaster;
  master.ParamByName("parm1").SetAsInteger(Globals.ResourceID);
  master.ParamByName("parm2").SetAsInteger(MasterID);
  master.ExecSQL();
}

void DeleteExpenseMaster(int MasterID) {
  {
    TTableUse master(dbMod->tblExpenseMaster);
    if (master.Find("ID", Variant(MasterID))) master->Delete();
  }
  DeleteRecordCategories(etExpense, MasterID);
}

bool ReadExpenseFilter(TExpenseFilterValues& Values) {
  TTableUse filter(dbMod->tblExpenseFilter);
  if (!filter.Find("ResourceID", Variant(Globals.ResourceID))) return false;
  Values.Filtered = filter->FieldByName("Filtered").AsBoolean();
  Values.FromDate = DateOf(filter->FieldByName("FromDate").AsDateTime());
  Values.ToDate = DateOf(filter->FieldByName("ToDate").AsDateTime());
  Values.AmountType = filter->FieldByName("AmountType").AsInteger();
  Values.Amount = static_cast<float>(filter->FieldByName("Amount").AsFloat());
  Values.Categories = filter->FieldByName("Categories").AsString();
  return true;
}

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
