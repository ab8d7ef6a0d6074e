// The links from the main window to the areas.
#include "organizer/shell/core/area_links.h"

TAreaLinks AreaLinks;
