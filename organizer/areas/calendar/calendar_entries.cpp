// The calendar's appointment list entries and their reload from the data module.
#include "organizer/areas/calendar/calendar_entries.h"

#include <cmath>
#include <unordered_set>

#include "organizer/areas/calendar/appointment_records.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/format.h"
#include "platform/core/locale_format.h"

TShowThroughSettings TShowThroughSettings::FromGlobals() {
  TShowThroughSettings show;
  show.Expenses = Globals.ShowThroughExpenses;
  show.Anniversaries = Globals.ShowThroughAnniversaries;
  show.Planner = Globals.ShowThroughPlanner;
  show.Tasks = Globals.ShowThroughTasks;
  show.TasksCompleted = Globals.ShowThroughTasksCompleted;
  show.EntityType = Globals.ShowEntityType;
  show.Icons = Globals.ShowIcons;
  return show;
}

namespace {

// A whole-day note of a show-through kind.
TFEAppointment DayNote(TDateTime Day, const std::string& Prefix, const std::string& Text,
                       int Image, int Tag, const TShowThroughSettings& Show) {
  TFEAppointment entry;
  entry.Start = DateOf(Day);
  entry.Duration = 1;
  entry.Text = (Show.EntityType ? Prefix : std::string()) + Text;
  entry.ImageIndex = Show.Icons ? Image : -1;
  entry.Tag = Tag;
  return entry;
}

TFEAppointment TaskNote(TDateTime Day, const std::string& Text, const TShowThroughSettings& Show) {
  return DayNote(Day, "TSK: ", Text, kTaskImage, kTaskEntryTag, Show);
}

std::string ShortDate(TDateTime Day) { return FormatDateTime("ddddd", Day); }

}  // namespace

TFEAppointment AppointmentEntry(int DetailID, TDateTime Day, TDateTime StartTime, int Duration,
                                const std::string& Description, const TShowThroughSettings& Show) {
  TFEAppointment entry;
  entry.Start = DateOf(Day) + (StartTime - std::floor(StartTime));
  entry.Duration = Duration;
  entry.Text = Description;
  entry.ImageIndex = Show.Icons ? kAppointmentImage : -1;
  entry.Tag = DetailID;
  return entry;
}

TFEAppointment ExpenseEntry(TDateTime Day, const std::string& Description, double Amount,
                            const TShowThroughSettings& Show) {
  const std::string amount = FormatMoney(Amount);
  return DayNote(Day, "EXP: ", Format("%s (%s)", Description.c_str(), amount.c_str()),
                 kExpenseImage, kExpenseEntryTag, Show);
}

TFEAppointment AnniversaryEntry(TDateTime Day, const std::string& Title,
                                const TShowThroughSettings& Show) {
  return DayNote(Day, "ANN: ", Title, kAnniversaryImage, kAnniversaryEntryTag, Show);
}

TFEAppointment PlannerEntry(TDateTime Day, const std::string& LegendDescription, int InstanceID,
                            const TShowThroughSettings& Show) {
  return DayNote(Day, "PLN: ", Format("%s (Day %d)", LegendDescription.c_str(), InstanceID),
                 kPlannerImage, kPlannerEntryTag, Show);
}

std::vector<TFEAppointment> TaskEntries(const TCalendarTask& Task, TDateTime Today,
                                        const TShowThroughSettings& Show) {
  const TDateTime s = DateOf(Task.StartDate), d = DateOf(Task.DueDate), t = DateOf(Today);
  const char* text = Task.Description.c_str();
  const std::string due = s == d ? "today" : ShortDate(d);
  const std::string on_start =
      Format("%s (Starts today, due %s, PR %d)", text, due.c_str(), Task.Priority);
  std::vector<TFEAppointment> entries;
  if (Task.PercentComplete < 100) {
    entries.push_back(TaskNote(s, on_start, Show));
    if (s != d) {
      entries.push_back(TaskNote(d, Format("%s (Due today, PR %d)", text, Task.Priority), Show));
      if (s != t)
        entries.push_back(TaskNote(t, Format("%s (Due %s, PR %d, %d%%%s)", text, ShortDate(d).c_str(),
                                             Task.Priority, Task.PercentComplete,
                                             d < t ? ", OVERDUE" : ""),
                                   Show));
    }
  } else if (Show.TasksCompleted) {
    entries.push_back(TaskNote(s, on_start, Show));
    entries.push_back(TaskNote(d, Format("%s (Completed today)", text), Show));
  }
  return entries;
}

namespace {

// Runs query with the user in parm1 and adds an entry per row.
template <typename MakeEntry>
void AddRows(TQvoQuery& Query, MakeEntry Make) {
  Query.Close();
  Query.ParamByName("parm1").SetAsInteger(Globals.ResourceID);
  TTableUse rows(Query);
  for (rows->First(); !rows->Eof(); rows->Next()) Make(*rows);
}

// The statement of a show-through query kept to Days by its detail's date: the query's own
// tables and conditions, the date's bounds (a day wider on each side: the entries are still
// chosen by their day) and its order. Empty when the query is not one line ending in its order
// by that date.
std::string StatementWithinDays(const TQvoQuery& Query, const std::string& DateColumn) {
  const TStringList& sql = Query.SQL();
  if (sql.Count() != 1) return {};
  const std::string& text = sql[0];
  const std::string order = " order by " + DateColumn;
  if (text.size() < order.size() || text.compare(text.size() - order.size(), order.size(), order) != 0)
    return {};
  return text.substr(0, text.size() - order.size()) + " and " + DateColumn + " >= :parm2 and " +
         DateColumn + " <= :parm3" + order;
}

// Adds an entry per row of a show-through query as AddRows does; with Days, the rows are read
// through the same statement kept to those days, so that the detail's index gives only the
// entries of the days around them instead of every one of the user's. The rows come in the
// query's order and Make still passes over those outside Days.
template <typename MakeEntry>
void AddRowsOfDays(TQvoQuery& Query, const std::string& DateColumn,
                   const std::optional<TDaySpan>& Days, MakeEntry Make) {
  const std::string statement = Days ? StatementWithinDays(Query, DateColumn) : std::string();
  if (statement.empty()) {
    AddRows(Query, Make);
    return;
  }
  TQvoQuery within;
  within.SetDataBase(&dbMod->dbMain);
  within.SetSQL(statement);
  within.SetReadOnly(true);
  within.SetRequestLive(false);
  within.ParamByName("parm1").SetAsInteger(Globals.ResourceID);
  within.ParamByName("parm2").SetAsDateTime(Days->From - 1);
  within.ParamByName("parm3").SetAsDateTime(Days->To + 2);
  TTableUse rows(within);
  for (rows->First(); !rows->Eof(); rows->Next()) Make(*rows);
}

void ReplaceKind(TFEAppointmentList& List, int Tag) {
  List.RemoveIf([Tag](const TFEAppointment& entry) { return entry.Tag == Tag; });
}

// The IDs of the appointments carrying a category of the user's event filter, when the filter
// is on and names categories; false (show every appointment) otherwise.
bool FilteredMasters(std::unordered_set<int>& Masters) {
  std::string categories;
  if (!GetEventFilter(categories) || categories.empty()) return false;
  OpenCategoryFilterQuery(etAppointment, categories);
  TQvoQuery& generic = dbMod->qryGeneric;
  for (generic.First(); !generic.Eof(); generic.Next())
    Masters.insert(generic.FieldByName("EntityID").AsInteger());
  return true;
}

void LoadEvents(TFEAppointmentList& List, const TShowThroughSettings& Show,
                const std::optional<TDaySpan>& Days) {
  List.RemoveIf([](const TFEAppointment& entry) { return entry.Tag >= 0; });
  std::unordered_set<int> masters;
  const bool filtered = FilteredMasters(masters);
  TQvoQuery& query = dbMod->qryLoadEvents;
  query.Close();
  query.ParamByName("parm1").SetAsInteger(Globals.ResourceID);
  // The last day whole: an occurrence stored with a time of day still belongs to it.
  constexpr double kEndOfDay = 86399.0 / 86400.0;
  query.ParamByName("parm2").SetAsDateTime(Days ? Days->From : EncodeDate(1900, 1, 1));
  query.ParamByName("parm3").SetAsDateTime(Days ? Days->To + kEndOfDay : EncodeDate(2100, 12, 31));
  TTableUse rows(query);
  for (rows->First(); !rows->Eof(); rows->Next()) {
    TDataSet& row = *rows;
    if (filtered && masters.count(row.FieldByName("MasterID").AsInteger()) == 0) continue;
    List.Add(AppointmentEntry(row.FieldByName("ID").AsInteger(),
                              row.FieldByName("EventDate").AsDateTime(),
                              row.FieldByName("StartTime").AsDateTime(),
                              row.FieldByName("Duration").AsInteger(),
                              row.FieldByName("Description").AsString(), Show));
  }
}

}  // namespace

bool TDaySpan::Holds(TDateTime Day) const {
  Day = std::floor(Day);
  return Day >= From && Day <= To;
}

bool TDaySpan::Covers(const TDaySpan& Other) const {
  return Other.Empty() || (!Empty() && Other.From >= From && Other.To <= To);
}

TDaySpan TDaySpan::Joined(const TDaySpan& Other) const {
  if (Empty()) return Other;
  if (Other.Empty()) return *this;
  return {std::min(From, Other.From), std::max(To, Other.To)};
}

TDaySpan CalendarViewDays(TDateTime Date, const std::vector<TDaySpan>& Shown) {
  Date = std::floor(Date);
  const int year = YearOf(Date), month = MonthOf(Date);
  // A week before the month's first day and two after its last: the six weeks of the month
  // view, and the week around Date with the day beside it.
  TDaySpan days{EncodeDate(year, month, 1) - 7,
                EncodeDate(year, month, DaysInMonth(year, month)) + 14};
  // A half-year calendar also shows days of the months before and after its own.
  for (const TDaySpan& shown : Shown)
    if (!shown.Empty()) days = days.Joined({std::floor(shown.From) - 14, std::floor(shown.To) + 14});
  return days;
}

TDaySpan CalendarLoadDays(const TDaySpan& Needed) {
  constexpr int kMarginDays = 62;
  return {Needed.From - kMarginDays, Needed.To + kMarginDays};
}

void LoadCalendarEntries(TFEAppointmentList& List, const TCalendarReload& Reload,
                         const TShowThroughSettings& Show, TDateTime Today,
                         const std::optional<TDaySpan>& Days) {
  // Show-through entries outside Days stay out.
  auto add = [&](const TFEAppointment& entry) {
    if (!Days || Days->Holds(entry.Start)) List.Add(entry);
  };
  // Whether a whole-day entry of Day would be kept: tested before the entry is built, so the
  // rows of the other days cost no more than reading their date.
  auto shown = [&](TDateTime Day) { return !Days || Days->Holds(DateOf(Day)); };
  List.BeginUpdate();
  struct TEndUpdate {
    TFEAppointmentList& list;
    ~TEndUpdate() {
      list.EndUpdate();
      dbMod->qryGeneric.Close();
    }
  } end_update{List};
  if (Reload.ClearAll) List.Clear();
  if (Reload.Events) LoadEvents(List, Show, Days);
  if (Reload.Expenses && Show.Expenses) {
    ReplaceKind(List, kExpenseEntryTag);
    AddRowsOfDays(dbMod->qryLoadEventsExpenses, "d.ExpenseDate", Days, [&](TDataSet& row) {
      const TDateTime day = row.FieldByName("ExpenseDate").AsDateTime();
      if (!shown(day)) return;
      List.Add(ExpenseEntry(day, row.FieldByName("Description").AsString(),
                            row.FieldByName("Amount").AsFloat(), Show));
    });
  }
  if (Reload.Anniversaries && Show.Anniversaries) {
    ReplaceKind(List, kAnniversaryEntryTag);
    AddRowsOfDays(dbMod->qryLoadEventsAnniversaries, "d.EventDate", Days, [&](TDataSet& row) {
      const TDateTime day = row.FieldByName("EventDate").AsDateTime();
      if (shown(day)) List.Add(AnniversaryEntry(day, row.FieldByName("Title").AsString(), Show));
    });
  }
  if (Reload.Planner && Show.Planner) {
    ReplaceKind(List, kPlannerEntryTag);
    AddRowsOfDays(dbMod->qryLoadEventsPlanner, "d.EventDate", Days, [&](TDataSet& row) {
      const TDateTime day = row.FieldByName("EventDate").AsDateTime();
      if (!shown(day)) return;
      List.Add(PlannerEntry(day, row.FieldByName("LegendDescription").AsString(),
                            row.FieldByName("InstanceID").AsInteger(), Show));
    });
  }
  if (Reload.Tasks && Show.Tasks) {
    ReplaceKind(List, kTaskEntryTag);
    AddRows(dbMod->qryLoadEventsTasks, [&](TDataSet& row) {
      TCalendarTask task;
      task.StartDate = row.FieldByName("StartDate").AsDateTime();
      task.DueDate = row.FieldByName("DueDate").AsDateTime();
      task.Priority = row.FieldByName("Priority").AsInteger();
      task.PercentComplete = row.FieldByName("PercentComplete").AsInteger();
      task.Description = row.FieldByName("Description").AsString();
      for (const TFEAppointment& entry : TaskEntries(task, Today, Show)) add(entry);
    });
  }
}

void TCalendarListDays::Reload(TFEAppointmentList& List, const TCalendarReload& Reload,
                               const TShowThroughSettings& Show, TDateTime Today,
                               const TDaySpan& Needed) {
  if (Reload.ClearAll || &List != list_ || loaded_.Empty() || !loaded_.Covers(Needed)) {
    list_ = &List;
    loaded_ = CalendarLoadDays(Needed);
    LoadCalendarEntries(List, {true, true, true, true, true, true}, Show, Today, loaded_);
  } else {
    LoadCalendarEntries(List, Reload, Show, Today, loaded_);
  }
}

bool TCalendarListDays::Cover(TFEAppointmentList& List, const TShowThroughSettings& Show,
                              TDateTime Today, const TDaySpan& Needed) {
  if (&List != list_ || loaded_.Empty() || loaded_.Covers(Needed)) return false;
  Reload(List, {}, Show, Today, Needed);
  return true;
}
