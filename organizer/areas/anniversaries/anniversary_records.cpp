// Rows of the anniversaries area.
#include "organizer/areas/anniversaries/anniversary_records.h"

#include <utility>

#include "organizer/shell/core/area_filter_rows.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/string_list.h"

namespace {

// Moves anniversaries between TAnniversaryValues and the tables, and collects the rows that the
// month lists show for a year. Storing writes the master row first, because the yearly dates and
// category links are filed under its ID; deleting clears all three. Reading a year runs one query
// over the user's dates and, with an active filter, drops the masters outside the chosen
// categories. The clock below is the one piece of state the file keeps itself.
TNowFunction anniversary_clock;  // empty: the system clock

// Expects a row already in edit or append state and leaves posting to the caller. Appending,
// rewriting and the dialog's guarded save share it, so a new field added here reaches all three;
// ReadAnniversary needs it as well.
void WriteValues(TDataSet& master, const TAnniversaryValues& Values) {
  master.FieldByName("Title").SetAsString(Trim(Values.Title));
  master.FieldByName("Notes").SetAsString(Values.Notes);
  master.FieldByName("IconIndex").SetAsInteger(Values.IconIndex);
  master.FieldByName("CalculateAge").SetAsBoolean(Values.CalculateAge);
  master.FieldByName("StartDate").SetAsDateTime(DateOf(Values.StartDate));
  // The duration is spread over three flags of which exactly one is true: EndAfter gives false,
  // true, false. Count and until date are written in each case.
  master.FieldByName("DurationNoEnd").SetAsBoolean(Values.Duration == TAnniversaryDuration::NoEnd);
  master.FieldByName("DurationEndAfter").SetAsBoolean(Values.Duration == TAnniversaryDuration::EndAfter);
  master.FieldByName("DurationEndAfterCount").SetAsInteger(Values.Count);
  master.FieldByName("DurationUntil").SetAsBoolean(Values.Duration == TAnniversaryDuration::Until);
  master.FieldByName("DurationUntilDate").SetAsDateTime(DateOf(Values.UntilDate));
}

}  // namespace

TDateTime AnniversaryNow() { return anniversary_clock ? anniversary_clock() : Now(); }

TNowFunction SetAnniversaryClock(TNowFunction Clock) {
  // After the swap Clock holds the previous function, so passing the returned value in again
  // restores it.
  std::swap(anniversary_clock, Clock);
  return Clock;
}

int AppendAnniversary(const TAnniversaryValues& Values) {
  TTableUse master(dbMod->tblAnniversaryMaster);
  master->Append();
  // Set only on appending; WriteValues leaves it out, so an edit does not change whose anniversary
  // it is.
  master->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
  WriteValues(*master, Values);
  master->Post();
  // Relies on the cursor still standing on the row just posted.
  return master->FieldByName("ID").AsInteger();
}

bool WriteAnniversary(int MasterID, const TAnniversaryValues& Values) {
  TTableUse master(dbMod->tblAnniversaryMaster);
  if (!master.Find("ID", Variant(MasterID))) return false;
  master->Edit();
  WriteValues(*master, Values);
  master->Post();
  return true;
}

void WriteAnniversaryRow(TDataSet& row, const TAnniversaryValues& Values) { WriteValues(row, Values); }

bool ReadAnniversary(int MasterID, TAnniversaryValues& Values, int& AlarmID) {
  TTableUse master(dbMod->tblAnniversaryMaster);
  // Returns before touching Values or AlarmID, so the caller's defaults survive a missing row.
  if (!master.Find("ID", Variant(MasterID))) return false;
  Values.Title = master->FieldByName("Title").AsString();
  Values.Notes = master->FieldByName("Notes").AsString();
  Values.IconIndex = master->FieldByName("IconIndex").AsInteger();
  Values.CalculateAge = master->FieldByName("CalculateAge").AsBoolean();
  Values.StartDate = DateOf(master->FieldByName("StartDate").AsDateTime());
  // DurationNoEnd is not read: no end is what remains when neither other flag is set, and EndAfter
  // wins if both are.
  Values.Duration = master->FieldByName("DurationEndAfter").AsBoolean() ? TAnniversaryDuration::EndAfter
                    : master->FieldByName("DurationUntil").AsBoolean()  ? TAnniversaryDuration::Until
                                                                        : TAnniversaryDuration::NoEnd;
  Values.Count = master->FieldByName("DurationEndAfterCount").AsInteger();
  Values.UntilDate = DateOf(master->FieldByName("DurationUntilDate").AsDateTime());
  const TField& alarm = master->FieldByName("AlarmID");
  AlarmID = alarm.IsNull() ? -1 : alarm.AsInteger();
  return true;
}

int StoreAnniversary(const TAnniversaryValues& Values, bool EditMode, int MasterID, TDateTime Today) {
  if (EditMode) {
    if (!WriteAnniversary(MasterID, Values)) return MasterID;
  } else {
    MasterID = AppendAnniversary(Values);
  }
  StoreAnniversaryBeside(Values, MasterID, EditMode, Today);
  return MasterID;
}

// The yearly dates are rebuilt rather than compared, so with Replace the detail rows get new IDs
// even when no date has changed.
void StoreAnniversaryBeside(const TAnniversaryValues& Values, int MasterID, bool Replace,
                            TDateTime Today) {
  const TDateTime start = DateOf(Values.StartDate);
  const TDateTime last = AnniversaryLastDay(start, Values.Duration, Values.Count, Values.UntilDate, Today);
  SaveRecordCategories(etAnniversary, MasterID, Replace);
  // Has to run before the append, since it removes all detail rows of the master and would take
  // the new ones too.
  if (Replace) DeleteAnniversaryDates(MasterID);
  AppendAnniversaryDates(MasterID, AnniversaryDates(start, last));
}

// Does not look for dates already there, so a second call with the same days doubles them; an
// empty list adds nothing.
void AppendAnniversaryDates(int MasterID, const std::vector<TDateTime>& Days) {
  TTableUse detail(dbMod->tblAnniversaryDetail);
  for (TDateTime day : Days) {
    detail->Append();
    detail->FieldByName("AnniversaryMasterID").SetAsInteger(MasterID);
    detail->FieldByName("EventDate").SetAsDateTime(DateOf(day));
    detail->Post();
  }
}

void DeleteAnniversaryDates(int MasterID) {
  TTableUse detail(dbMod->tblAnniversaryDetail);
  detail->First();
  // Delete leaves the cursor on the row that followed, so Next runs only when nothing was deleted.
  // Calling it after both would skip the second of two neighbouring matches.
  while (!detail->Eof()) {
    if (detail->FieldByName("AnniversaryMasterID").AsInteger() == MasterID)
      detail->Delete();
    else
      detail->Next();
  }
}

std::string AnniversaryTitle(int MasterID) {
  TTableUse master(dbMod->tblAnniversaryMaster);
  return master.Find("ID", Variant(MasterID)) ? master->FieldByName("Title").AsString() : "";
}

void DeleteAnniversaryRows(int MasterID) {
  {
    // The inner block closes the master table before the other tables are worked on. Dates and
    // links are removed even when the master row is already gone.
    TTableUse master(dbMod->tblAnniversaryMaster);
    if (master.Find("ID", Variant(MasterID))) master->Delete();
  }
  DeleteAnniversaryDates(MasterID);
  DeleteRecordCategories(etAnniversary, MasterID);
}

std::vector<TAnniversaryRow> AnniversaryRowsOfYear(int Year) {
  TQvoQuery& query = dbMod->qryAnniversary1;
  // Closed first so that the new parameters apply when TTableUse opens it again.
  query.Close();
  query.ParamByName("parm1").SetAsInteger(Globals.ResourceID);
  // Both bounds are plain days, like the event dates, which are stored without a time part.
  query.ParamByName("parm2").SetAsDateTime(EncodeDate(Year, 1, 1));
  query.ParamByName("parm3").SetAsDateTime(EncodeDate(Year, 12, 31));
  std::string categories;
  // GetAnniversaryFilter has to run first, as it fills categories. A filter that is on but names
  // no category shows all anniversaries.
  const bool by_category = GetAnniversaryFilter(categories) && !categories.empty();
  // Precedes the loop, which asks CategoryFilterContains about each row; qryGeneric is closed only
  // after the last of these calls.
  if (by_category) OpenCategoryFilterQuery(etAnniversary, categories);
  std::vector<TAnniversaryRow> rows;
  {
    TTableUse found(query);
    for (; !found->Eof(); found->Next()) {
      const int master = found->FieldByName("MasterID").AsInteger();
      if (by_category && !CategoryFilterContains(master)) continue;
      TAnniversaryRow row;
      row.MasterID = master;
      row.DetailID = found->FieldByName("DetailID").AsInteger();
      // IconIndex counts from 1 with 0 for none, so 3 becomes image 2 and 0 becomes -1.
      row.ImageIndex = found->FieldByName("IconIndex").AsInteger() - 1;
      row.Date = DateOf(found->FieldByName("EventDate").AsDateTime());
      row.Text = AnniversaryRowText(found->FieldByName("Title").AsString(), row.Date,
                                    found->FieldByName("CalculateAge").AsBoolean(),
                                    found->FieldByName("StartDate").AsDateTime(), Year);
      rows.push_back(std::move(row));
    }
  }
  if (by_category) dbMod->qryGeneric.Close();
  return rows;
}

bool GetAnniversaryFilter(std::string& Categories) {
  return ReadAreaFilter(dbMod->tblAnniversaryFilter, Categories);
}

// Categories is handed on even when Filtered is false.
void SaveAnniversaryFilter(bool Filtered, const std::string& Categories) {
  WriteAreaFilter(dbMod->tblAnniversaryFilter, Filtered, Categories);
}
