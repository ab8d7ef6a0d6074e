// Rows of the year planner.
#include "organizer/areas/planner/planner_records.h"

#include <utility>

#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/table_use.h"

namespace {

TNowFunction planner_clock;  // empty: the system clock

// LegendDescription holds 32 bytes.
constexpr size_t kLegendDescriptionSize = 32;

// Only fills fields: the caller must already have the row in an inserting or editing state and
// must post it afterwards. DateOf drops the time of day, so events are stored as whole days.
void WriteValues(TDataSet& master, const TPlannerEventValues& Values, bool Repeating) {
  master.FieldByName("StartDate").SetAsDateTime(DateOf(Values.From));
  master.FieldByName("EndDate").SetAsDateTime(DateOf(Values.To));
  master.FieldByName("LegendID").SetAsInteger(Values.LegendID);
  master.FieldByName("Notes").SetAsString(Values.Notes);
  master.FieldByName("Repeating").SetAsBoolean(Repeating);
}

int IntegerOr(const TField& field, int none) { return field.IsNull() ? none : field.AsInteger(); }

// Text cut to at most size bytes without splitting a UTF-8 character.
std::string FitBytes(const std::string& text, size_t size) {
  if (text.size() <= size) return text;
  // text[end] is the first byte cut off. If it is a continuation byte (10xxxxxx), the cut lies
  // inside a character and moves back to its lead byte. With size 32 and a two-byte letter in
  // bytes 31 and 32, end goes from 32 to 31 and the whole letter is dropped.
  size_t end = size;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

TDateTime PlannerNow() { return planner_clock ? planner_clock() : Now(); }

// After the swap the parameter holds the former clock, so the caller can put it back later.
// Passing an empty function returns PlannerNow to the system clock.
TNowFunction SetPlannerClock(TNowFunction Clock) {
  std::swap(planner_clock, Clock);
  return Clock;
}

// Creates the master row alone, for the current resource; the days of the event are added
// separately by WritePlannerEventBlock, which needs the ID returned here.
int AppendPlannerEvent(const TPlannerEventValues& Values, bool Repeating) {
  TTableUse master(dbMod->tblPlannerMaster);
  master->Append();
  master->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
  WriteValues(*master, Values, Repeating);
  master->Post();
  // The ID is read after Post, while the new row is still the current one.
  return master->FieldByName("ID").AsInteger();
}

bool WritePlannerEvent(int MasterID, const TPlannerEventValues& Values, bool Repeating) {
  return EditRow(dbMod->tblPlannerMaster, "ID", Variant(MasterID),
                 [&](TDataSet& master) { WriteValues(master, Values, Repeating); });
}

void WritePlannerEventRow(TDataSet& row, const TPlannerEventValues& Values, bool Repeating) {
  WriteValues(row, Values, Repeating);
}

// When the row is not found, the output arguments keep their former values. An event without an
// alarm reports AlarmID -1.
bool ReadPlannerEvent(int MasterID, TPlannerEventValues& Values, bool& Repeating, int& AlarmID) {
  TTableUse master(dbMod->tblPlannerMaster);
  if (!master.Find("ID", Variant(MasterID))) return false;
  Values.From = DateOf(master->FieldByName("StartDate").AsDateTime());
  Values.To = DateOf(master->FieldByName("EndDate").AsDateTime());
  Values.LegendID = master->FieldByName("LegendID").AsInteger();
  Values.Notes = master->FieldByName("Notes").AsString();
  Repeating = master->FieldByName("Repeating").AsBoolean();
  AlarmID = IntegerOr(master->FieldByName("AlarmID"), -1);
  return true;
}

// Writes one occurrence as one row per day, both ends included. For the 10th to the 12th it adds
// three rows with InstanceID 1, 2 and 3, each carrying the whole span in StartDate and EndDate and
// its own day in EventDate. If B lies before A, nothing is written.
void WritePlannerEventBlock(int MasterID, TDateTime A, TDateTime B) {
  A = DateOf(A);
  B = DateOf(B);
  TTableUse detail(dbMod->tblPlannerDetail);
  int first_id = -1;
  int instance = 1;
  for (TDateTime day = A; day <= B; day += 1, ++instance) {
    detail->Append();
    detail->FieldByName("PlannerMasterID").SetAsInteger(MasterID);
    detail->FieldByName("ParentID").SetAsInteger(first_id);
    detail->FieldByName("InstanceID").SetAsInteger(instance);
    detail->FieldByName("EventDate").SetAsDateTime(day);
    detail->FieldByName("StartDate").SetAsDateTime(A);
    detail->FieldByName("EndDate").SetAsDateTime(B);
    detail->Post();
    // The first row keeps ParentID -1 and later rows point to it: if it was given ID 40, the
    // second and third days get ParentID 40. The ID can be read only once the row is posted.
    if (first_id == -1) first_id = detail->FieldByName("ID").AsInteger();
  }
}

void DeletePlannerDetails(int MasterID) {
  DeleteRowsWhere(dbMod->tblPlannerDetail, "PlannerMasterID", MasterID);
}

// Counts days, not occurrences: a single three-day block counts as 3.
int PlannerDetailCount(int MasterID) {
  TTableUse detail(dbMod->tblPlannerDetail);
  int count = 0;
  for (detail->First(); !detail->Eof(); detail->Next())
    if (detail->FieldByName("PlannerMasterID").AsInteger() == MasterID) ++count;
  return count;
}

// The category links are removed even if the master row is already gone. The inner block ends this
// use of the master table before that second step. Detail rows are left to DeletePlannerDetails.
void DeletePlannerMaster(int MasterID) {
  {
    TTableUse master(dbMod->tblPlannerMaster);
    if (master.Find("ID", Variant(MasterID))) master->Delete();
  }
  DeleteRecordCategories(etPlannerEvent, MasterID);
}

void DeletePlannerEventRows(int MasterID) {
  DeletePlannerMaster(MasterID);
  DeletePlannerDetails(MasterID);
}

// Returns -1 both for a negative id, without touching the table, and for an id that has no row.
int PlannerMasterOfDetail(int DetailID) {
  if (DetailID < 0) return -1;
  TTableUse detail(dbMod->tblPlannerDetail);
  if (!detail.Find("ID", Variant(DetailID))) return -1;
  return detail->FieldByName("PlannerMasterID").AsInteger();
}

// A missing detail or master row counts as not repeating.
bool IsPlannerEventRepeating(int DetailID) {
  const int master_id = PlannerMasterOfDetail(DetailID);
  if (master_id == -1) return false;
  TTableUse master(dbMod->tblPlannerMaster);
  return master.Find("ID", Variant(master_id)) && master->FieldByName("Repeating").AsBoolean();
}

bool PlannerOccurrenceOfDetail(int DetailID, TDateTime& Start, TDateTime& End) {
  // Cleared first, so both dates are 0 whenever the function returns false.
  Start = End = 0;
  if (DetailID < 0) return false;
  TTableUse detail(dbMod->tblPlannerDetail);
  if (!detail.Find("ID", Variant(DetailID))) return false;
  Start = DateOf(detail->FieldByName("StartDate").AsDateTime());
  End = DateOf(detail->FieldByName("EndDate").AsDateTime());
  return true;
}

// Compares the start of the detail's block with the master's start, so each day of the first block
// qualifies, not just its first day. DetailID is not checked against MasterID; the caller must
// pass a matching pair.
bool IsFirstPlannerOccurrence(int DetailID, int MasterID) {
  TDateTime first = 0;
  {
    TTableUse master(dbMod->tblPlannerMaster);
    if (!master.Find("ID", Variant(MasterID))) return false;
    first = DateOf(master->FieldByName("StartDate").AsDateTime());
  }
  TDateTime start, end;
  return PlannerOccurrenceOfDetail(DetailID, start, end) && start == first;
}

// The start of the block decides, not the single day: a block from the 10th to the 12th counts as
// before the 11th, but not as before the 10th.
bool HasPlannerOccurrenceBefore(int MasterID, TDateTime Day) {
  TTableUse detail(dbMod->tblPlannerDetail);
  for (detail->First(); !detail->Eof(); detail->Next())
    if (detail->FieldByName("PlannerMasterID").AsInteger() == MasterID &&
        DateOf(detail->FieldByName("StartDate").AsDateTime()) < DateOf(Day))
      return true;
  return false;
}

int PlannerOccurrenceCount(int DetailID) {
  TQvoQuery& query = dbMod->qryPlannerBreakCount;
  // Closed before the parameter changes, so that the rows read below belong to this DetailID and
  // not to an earlier run.
  query.Close();
  query.ParamByName("parm1").SetAsInteger(DetailID);
  TTableUse count(query);
  return count->Eof() ? 0 : count->FieldByName("RecordCount").AsInteger();
}

TDateTime PlannerLatestDate(int MasterID) {
  TQvoQuery& query = dbMod->qryPlannerGetLatestDate;
  query.Close();
  query.ParamByName("parm1").SetAsInteger(MasterID);
  TTableUse latest(query);
  // A maximum over no rows comes back as null rather than as an empty result, so both cases are
  // tested; 0 then means there is no date.
  if (latest->Eof() || latest->FieldByName("MaxDate").IsNull()) return 0;
  return latest->FieldByName("MaxDate").AsDateTime();
}

std::vector<TPlannerDayRow> ReadPlannerDayRows() {
  TQvoQuery& query = dbMod->qryPopulatePlanner;
  query.Close();
  query.ParamByName("parm1").SetAsInteger(Globals.ResourceID);
  std::vector<TPlannerDayRow> rows;
  TTableUse days(query);
  // The fields are looked up by name once; each reference then gives the value of whichever row is
  // current as the loop advances.
  TField& master = days->FieldByName("MasterID");
  TField& detail = days->FieldByName("DetailID");
  TField& legend = days->FieldByName("LegendID");
  TField& date = days->FieldByName("EventDate");
  TField& repeating = days->FieldByName("Repeating");
  TField& start = days->FieldByName("DetailStartDate");
  TField& end = days->FieldByName("DetailEndDate");
  TField& instance = days->FieldByName("InstanceID");
  for (days->First(); !days->Eof(); days->Next())
    rows.push_back({master.AsInteger(), detail.AsInteger(), legend.AsInteger(), date.AsDateTime(),
                    repeating.AsBoolean(), start.AsDateTime(), end.AsDateTime(),
                    instance.AsInteger()});
  return rows;
}

// Takes the days of all resources, not just the current one, and a day appears once for each
// detail row that falls on it.
std::vector<TDateTime> AllPlannerEventDays() {
  std::vector<TDateTime> days;
  TTableUse detail(dbMod->tblPlannerDetail);
  TField& date = detail->FieldByName("EventDate");
  for (detail->First(); !detail->Eof(); detail->Next()) days.push_back(date.AsDateTime());
  return days;
}

// The result tells whether the filter is switched on, not whether a row exists. With a row that is
// switched off, the arguments are still filled with the stored choice; without a row they are left
// alone.
bool GetPlannerFilter(int& EventType, std::string& Categories) {
  TTableUse filter(dbMod->tblPlannerFilter);
  if (!filter.Find("ResourceID", Variant(Globals.ResourceID))) return false;
  EventType = IntegerOr(filter->FieldByName("EventType"), 0);
  Categories = filter->FieldByName("Categories").AsString();
  return filter->FieldByName("Filtered").AsBoolean();
}

// A stored type counts only while the filter is on: with EventType 7 saved but Filtered false, the
// result is 0, the same as for "All".
int PlannerFilterLegendID() {
  int event_type = 0;
  std::string categories;
  return GetPlannerFilter(event_type, categories) ? event_type : 0;
}

void SavePlannerFilter(bool Filtered, int EventType, const std::string& Categories) {
  TTableUse filter(dbMod->tblPlannerFilter);
  // Reusing the resource's row keeps a single filter row per resource, which GetPlannerFilter
  // relies on when it looks the row up by ResourceID.
  if (filter.Find("ResourceID", Variant(Globals.ResourceID))) {
    filter->Edit();
  } else {
    filter->Append();
    filter->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
  }
  filter->FieldByName("Filtered").SetAsBoolean(Filtered);
  filter->FieldByName("EventType").SetAsInteger(EventType);
  filter->FieldByName("Categories").SetAsString(Categories);
  filter->Post();
}

// Returns just the rows that exist, in table order, without filling in defaults or checking the
// ids; callers have to cope with missing or odd ones.
std::vector<std::pair<int, std::string>> ReadPlannerLegendRows() {
  std::vector<std::pair<int, std::string>> legends;
  TTableUse rows(dbMod->tblPlannerLegend);
  for (rows->First(); !rows->Eof(); rows->Next())
    if (rows->FieldByName("ResourceID").AsInteger() == Globals.ResourceID)
      legends.emplace_back(rows->FieldByName("LegendID").AsInteger(),
                           rows->FieldByName("LegendDescription").AsString());
  return legends;
}

void WritePlannerLegendRows(const std::vector<std::pair<int, std::string>>& Legends) {
  // The old rows go first, or each save would add a second set. Other resources' rows stay, and an
  // empty list leaves this resource with no captions of its own.
  DeleteRowsWhere(dbMod->tblPlannerLegend, "ResourceID", Globals.ResourceID);
  TTableUse rows(dbMod->tblPlannerLegend);
  for (const auto& [legend_id, caption] : Legends) {
    rows->Append();
    rows->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
    rows->FieldByName("LegendID").SetAsInteger(legend_id);
    rows->FieldByName("LegendDescription").SetAsString(FitBytes(caption, kLegendDescriptionSize));
    rows->Post();
  }
}
