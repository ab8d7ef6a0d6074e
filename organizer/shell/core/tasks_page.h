// The tasks page of the main window as the tasks area writes to it: the list of completed
// tasks on the left half, the list of active tasks on the right half and the task filter
// button. The main window fills TasksPage when it builds the page and empties it when it
// goes; the area reaches the page only through it, so it never includes a shell window.
// While TasksPage.lvTasksActive is null there is no page and the area fills no list.
#pragma once

class QAbstractButton;
class TScrollbarListView;

struct TTasksPage {
  TScrollbarListView* lvTasksActive = nullptr;    // active tasks, by due date
  TScrollbarListView* lvTasksComplete = nullptr;  // completed tasks, latest first
  QAbstractButton* btnTaskFilter = nullptr;
};

// The page of the running main window; empty without one.
extern TTasksPage TasksPage;
