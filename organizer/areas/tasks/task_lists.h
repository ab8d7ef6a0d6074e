// What the two task lists of the main window hold: the user's active tasks (below 100 %),
// narrowed by the task filter and ordered by due date, priority and description, and the
// user's completed tasks (exactly 100 %), latest completion first, which no filter narrows.
#pragma once

#include <string>
#include <vector>

#include "organizer/areas/tasks/task_records.h"
#include "platform/core/date_time.h"

// One line of a task list.
struct TTaskListItem {
  TDateTime Date = 0;  // due date (active list) or completion date (completed list); 0 none
  std::string Description;
  int Priority = 0;
  int ID = -1;

  bool operator==(const TTaskListItem&) const = default;
};

// The due-date and percentage bounds of the active-task query for a filter row: the filter's
// dates and, by PercentType, Percent to 100, 0 to Percent or Percent alone. Without a filter
// (or with Filtered false) 1 January 1900 to 31 December 2100 and 0 to 100.
struct TActiveTaskRange {
  TDateTime FromDate = 0;
  TDateTime ToDate = 0;
  int PercentFrom = 0;
  int PercentTo = 100;

  bool operator==(const TActiveTaskRange&) const = default;
};
TActiveTaskRange ActiveTaskRange(const TTaskFilter& Filter);

// The user's active tasks through the user's filter: due date and percentage in the range,
// and, while filtered, carrying one of the filter's categories (when it names any) and of its
// priority (when not 0). Throws EConvertError when the stored category list is not a list of
// category IDs.
std::vector<TTaskListItem> ActiveTaskItems();
// The user's completed tasks.
std::vector<TTaskListItem> CompletedTaskItems();

// The caption of a list line: the date in the short date format; empty for no date.
std::string TaskListCaption(TDateTime Date);
