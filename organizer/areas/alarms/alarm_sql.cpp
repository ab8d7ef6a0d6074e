// The alarm queries.
#include "organizer/areas/alarms/alarm_sql.h"

#include <string>
#include <vector>

#include "organizer/shell/core/globals.h"
#include "platform/core/string_list.h"

namespace {

// Holds the alarm query of each item kind as text pieces and joins them around the lines that all
// kinds share. BuildAlarmSQL looks up the kind and adds select list, tables and conditions in that
// order, while AlarmDateColumn gives the column for further date conditions. Each entry must call
// its item table m and the alarm table a, because the shared lines use these aliases, and must
// yield the same column names, because the rows are read by name.
struct TAlarmQueryText {
  int EntityType;
  const char* FirstLine;
  const char* FromLine;
  std::vector<const char*> RemainingLines;
  // The real column behind AlarmDate; a where clause in standard SQL can't refer to a select
  // alias.
  const char* DateColumn;
};

// The list is built at the first call and then lives as long as the program, so the pointers
// FindQuery hands out stay valid.
const std::vector<TAlarmQueryText>& AlarmQueries() {
  static const std::vector<TAlarmQueryText> queries = {
      {1,
       "select m.Description, d.EventDate AlarmDate, a.ActivationTime, a.ActivationCountOffset, "
       "a.ActivationPeriodOffset, ",
       "from EventMaster m, EventDetail d, Alarms a ",
       {"and m.AlarmID = a.ID", "and m.ID = d.EventMasterID"},
       "d.EventDate"},
      {2,
       "select m.Description, m.StartDate AlarmDate, a.ActivationTime, a.ActivationCountOffset, "
       "a.ActivationPeriodOffset, ",
       "from Tasks m, Alarms a ",
       {"and m.AlarmID = a.ID"},
       "m.StartDate"},
      {4,
       "select l.LegendDescription Description, d.StartDate AlarmDate, a.ActivationTime, "
       "a.ActivationCountOffset, a.ActivationPeriodOffset, ",
       "from PlannerMaster m, PlannerDetail d, PlannerLegend l, Alarms a ",
       {"and m.AlarmID = a.ID ", "and m.ID = d.PlannerMasterID ", "and m.LegendID = l.LegendID ",
        "and m.ResourceID = l.ResourceID ", "and d.InstanceID = 1 "},
       "d.StartDate"},
      {5,
       "select m.Title Description, d.EventDate AlarmDate, a.ActivationTime, "
       "a.ActivationCountOffset, a.ActivationPeriodOffset, ",
       "from AnniversaryMaster m, AnniversaryDetail d, Alarms a ",
       {"and m.AlarmID = a.ID", "and m.ID = d.AnniversaryMasterID"},
       "d.EventDate"},
      {6,
       "select m.Description, d.ExpenseDate AlarmDate, a.ActivationTime, a.ActivationCountOffset, "
       "a.ActivationPeriodOffset, ",
       "from ExpenseMaster m, ExpenseDetail d, Alarms a ",
       {"and m.AlarmID = a.ID", "and m.ID = d.ExpenseMasterID"},
       "d.ExpenseDate"},
  };
  return queries;
}

// Null for a kind without an entry, such as 3; both callers check for it.
const TAlarmQueryText* FindQuery(int entity_type) {
  for (const TAlarmQueryText& query : AlarmQueries())
    if (query.EntityType == entity_type) return &query;
  return nullptr;
}

}  // namespace

// Lines are appended and sql is not cleared first, so the caller passes an empty list to get a
// complete statement.
void BuildAlarmSQL(TStringList& sql, int entity_type) {
  const TAlarmQueryText* query = FindQuery(entity_type);
  if (!query) return;
  sql.Add(query->FirstLine);
  sql.Add("a.TypeMessageEnabled, a.TypeKestrumEnabled, a.TypeSoundEnabled, a.TypeProgramEnabled, "
          "a.TypeEmailEnabled, ");
  sql.Add("a.EntityTypeID, a.AlarmEnabled, a.ID ");
  sql.Add(query->FromLine);
  sql.Add("where m.ResourceID = " + std::to_string(Globals.ResourceID) + " ");
  sql.Add("and m.AlarmID <> -1 ");
  // These lines start with "and" to continue the where clause, and they hold the joins: without
  // "m.AlarmID = a.ID" each item would be paired with every alarm. Callers can append further
  // "and" lines after them.
  for (const char* line : query->RemainingLines) sql.Add(line);
}

// Gives an empty string instead of null, so the result can go straight into a std::string.
const char* AlarmDateColumn(int entity_type) {
  const TAlarmQueryText* query = FindQuery(entity_type);
  return query ? query->DateColumn : "";
}
