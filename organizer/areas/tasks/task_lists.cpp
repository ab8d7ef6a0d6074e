// The contents of the task lists.
#include "organizer/areas/tasks/task_lists.h"

#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/string_list.h"

namespace {

// The lines of an open task query whose date column is date_field, for which take holds.
template <typename Take>
std::vector<TTaskListItem> Lines(TDataSet& rows, const char* date_field, Take take) {
  std::vector<TTaskListItem> lines;
  // The walk starts from the first row whatever the cursor's position, and keeps the order in
  // which the query delivers its rows.
  for (rows.First(); !rows.Eof(); rows.Next()) {
    TTaskListItem line;
    const TField& date = rows.FieldByName(date_field);
    // A null date becomes 0, which TaskListCaption turns into an empty caption; otherwise the time
    // of day is cut off.
    line.Date = date.IsNull() ? 0 : DateOf(date.AsDateTime());
    line.Description = rows.FieldByName("Description").AsString();
    line.Priority = rows.FieldByName("Priority").AsInteger();
    line.ID = rows.FieldByName("ID").AsInteger();
    // The predicate runs only after the line is filled, since it may look at any of its fields,
    // such as the ID and priority.
    if (take(line)) lines.push_back(std::move(line));
  }
  return lines;
}

// The category filter query of a list, open for the length of a scope when list names
// categories.
class TCategoryQueryUse {
 public:
  // If opening throws, the object was never completed and its destructor does not run, so the
  // close below covers only a successful opening.
  TCategoryQueryUse(bool wanted, const std::string& list) : open_(wanted) {
    if (open_) OpenCategoryFilterQuery(etTask, list);
  }
  ~TCategoryQueryUse() {
    if (!open_) return;
    try {
      dbMod->qryGeneric.Close();
    } catch (...) {
      // A failure here must not hide the original error.
    }
  }
  // A copy would close the shared query a second time, possibly while the first holder still needs
  // it.
  TCategoryQueryUse(const TCategoryQueryUse&) = delete;
  TCategoryQueryUse& operator=(const TCategoryQueryUse&) = delete;

 private:
  bool open_;
};

}  // namespace

TActiveTaskRange ActiveTaskRange(const TTaskFilter& Filter) {
  TActiveTaskRange range;
  if (!Filter.Filtered) {
    range.FromDate = EncodeDate(1900, 1, 1);
    range.ToDate = EncodeDate(2100, 12, 31);
    return range;
  }
  range.FromDate = DateOf(Filter.FromDate);
  range.ToDate = DateOf(Filter.ToDate);
  // Each comparison overwrites only its own bound, and the other keeps the struct's default: type
  // 0 with 40 gives 40 to 100, type 1 gives 0 to 40.
  switch (Filter.PercentType) {
    case 0:
      range.PercentFrom = Filter.Percent;
      break;
    case 1:
      range.PercentTo = Filter.Percent;
      break;
    case 2:
      range.PercentFrom = range.PercentTo = Filter.Percent;
      break;
    default:  // an unknown comparison sets no bound
      break;
  }
  return range;
}

// The date and percentage bounds go into the query as parameters, while categories and priority
// are tested row by row. The category query is opened first because those row tests use it, and
// being declared first it is also closed last.
std::vector<TTaskListItem> ActiveTaskItems() {
  TTaskFilter filter;
  if (!ReadTaskFilter(filter)) filter = TTaskFilter();
  const TActiveTaskRange range = ActiveTaskRange(filter);
  // A category list of blanks alone counts as naming none, so it does not empty the result.
  const bool by_categories = filter.Filtered && !Trim(filter.Categories).empty();
  const bool by_priority = filter.Filtered && filter.Priority != 0;
  const TCategoryQueryUse category_query(by_categories, filter.Categories);

  TQvoQuery& query = dbMod->qryLoadActiveTasks;
  // The query is closed before its parameters change, so that it is opened afresh with the new
  // values.
  query.Close();
  query.ParamByName("parm1").SetAsInteger(Globals.ResourceID);
  query.ParamByName("parm2").SetAsDateTime(range.FromDate);
  query.ParamByName("parm3").SetAsDateTime(range.ToDate);
  query.ParamByName("parm4").SetAsInteger(range.PercentFrom);
  query.ParamByName("parm5").SetAsInteger(range.PercentTo);
  TTableUse rows(query);
  return Lines(*rows, "DueDate", [&](const TTaskListItem& line) {
    if (by_categories && !CategoryFilterContains(line.ID)) return false;
    // Priority 0 in the filter means that priority is not tested.
    return !by_priority || line.Priority == filter.Priority;
  });
}

std::vector<TTaskListItem> CompletedTaskItems() {
  TQvoQuery& query = dbMod->qryLoadCompletedTasks;
  query.Close();
  query.ParamByName("parm1").SetAsInteger(Globals.ResourceID);
  TTableUse rows(query);
  return Lines(*rows, "CompleteDate", [](const TTaskListItem&) { return true; });
}

std::string TaskListCaption(TDateTime Date) {
  return Date == 0 ? std::string() : FormatDateTime("ddddd", Date);
}
