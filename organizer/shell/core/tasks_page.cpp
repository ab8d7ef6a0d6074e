// The one tasks page record.
#include "organizer/shell/core/tasks_page.h"

TTasksPage TasksPage;
