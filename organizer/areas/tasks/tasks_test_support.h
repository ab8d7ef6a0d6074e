// Test support for the tasks area: the calendar area's test database (user 7, the area's clock
// on 4 March 2026 10:58, categories and alarms made in a line) with tasks and their category
// links, and the rows read back in a form tests compare.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "organizer/areas/calendar/calendar_test_support.h"
#include "organizer/areas/tasks/task_records.h"
#include "organizer/controls/scrollbar_list_view.h"

namespace tasks_test {

using calendar_test::Day;
using calendar_test::DayText;
using calendar_test::kOtherUser;
using calendar_test::kUser;
using calendar_test::TMessages;

// "caption | description | priority" of every line of a task list.
inline std::vector<std::string> ListLines(const TScrollbarListView* list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list->topLevelItem(i);
    lines.push_back((item->text(0) + " | " + item->text(1) + " | " + item->text(2)).toStdString());
  }
  return lines;
}

// One task as a test writes it.
struct TTaskRow {
  std::string Description;
  TDateTime StartDate = 0;
  TDateTime DueDate = 0;
  int PercentComplete = 0;
  int Priority = 5;
  TDateTime CompleteDate = 0;  // 0: no value
  int User = kUser;
  int AlarmID = -1;
};

class TasksDatabaseTest : public calendar_test::CalendarDatabaseTest {
 protected:
  int AddTask(const TTaskRow& task) {
    std::vector<std::pair<std::string, Variant>> values = {
        {"ResourceID", Variant(task.User)},
        {"Description", Variant(task.Description)},
        {"Notes", Variant("")},
        {"StartDate", Variant::FromDateTime(task.StartDate)},
        {"DueDate", Variant::FromDateTime(task.DueDate)},
        {"PercentComplete", Variant(task.PercentComplete)},
        {"Priority", Variant(task.Priority)},
        {"FromOutlook", Variant(false)},
        {"AlarmID", Variant(task.AlarmID)}};
    if (task.CompleteDate != 0)
      values.emplace_back("CompleteDate", Variant::FromDateTime(task.CompleteDate));
    return shell_test::AddRow(M().tblTasks, values);
  }
  void LinkTask(int task, int category, int user = kUser) {
    shell_test::AddRow(M().tblCategoriesLookup, {{"EntityTypeID", Variant(2)},
                                                 {"ResourceID", Variant(user)},
                                                 {"EntityID", Variant(task)},
                                                 {"CategoryID", Variant(category)}});
  }
  // (task, category) of every task link, sorted.
  std::vector<std::pair<int, int>> TaskLinks() {
    std::vector<std::pair<int, int>> links;
    TTableUse rows(M().tblCategoriesLookup);
    for (rows->First(); !rows->Eof(); rows->Next())
      if (rows->FieldByName("EntityTypeID").AsInteger() == 2)
        links.emplace_back(rows->FieldByName("EntityID").AsInteger(),
                           rows->FieldByName("CategoryID").AsInteger());
    std::sort(links.begin(), links.end());
    return links;
  }
  // A column of task as text: dates as yyyy-mm-dd, Null as "null".
  std::string TaskValue(int task, const std::string& field) {
    TTableUse row(M().tblTasks);
    if (!row.Find("ID", Variant(task))) return "missing";
    const TField& value = row->FieldByName(field);
    if (value.IsNull()) return "null";
    return value.DataType() == ftDateTime ? DayText(value.AsDateTime()) : value.AsString();
  }
};

}  // namespace tasks_test
