// The tasks area's procedures, which the main window and the command window call through
// AreaLinks and CommandTargets (InstallTasksArea fills them): the two task lists of the main
// window's tasks page, new, edit and delete of tasks, and the task filter. They reach the page
// only through TasksPage; after every change the calendar's task entries are reloaded.
#pragma once

#include <string>

#include "organizer/areas/tasks/task_lists.h"
#include "organizer/areas/tasks/task_records.h"

// Refills the active-task list through the user's filter, then the completed list, and
// reloads the tasks the calendar shows.
void LoadTasks();
// Refills the completed-task list.
void LoadCompletedTasks();
// The task ID of the selected line of the active (completed) list when exactly one line is
// selected; -1 otherwise.
int SelectedActiveTaskID();
int SelectedCompletedTaskID();
// The "New Task" dialog (start and completion today, due tomorrow); on OK the task and its
// categories are stored and the lists reloaded.
void NewTask();
// The "Edit Task" dialog of task ID (-1: the selected task of the active list, or of the
// completed list when FromActiveList is false); nothing without a task. On OK the task and its
// categories are stored and the lists reloaded.
void EditTask(int ID, bool FromActiveList);
// Asks "<description>\n\nDelete this task?", then deletes task ID (-1 as for EditTask) with its
// categories and alarm and reloads the lists.
void DeleteTask(int ID, bool FromActiveList);
// The "Task Filter" dialog; on OK the filter button's picture and the lists follow it.
void ShowTaskFilter();

// Fills the tasks entries of AreaLinks and CommandTargets. The start-up calls it once, before
// the main window is created.
void InstallTasksArea();
