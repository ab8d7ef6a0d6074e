// The one planner page record.
#include "organizer/shell/core/planner_page.h"

TPlannerPage PlannerPage;
