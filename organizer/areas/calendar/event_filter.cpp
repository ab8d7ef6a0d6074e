// The event filter dialog.
#include "organizer/areas/calendar/event_filter.h"

#include "organizer/shell/core/data_module.h"

// Passes the event filter table and texts to the shared category dialog, then runs FormCreate on
// the built base.
TfrmEventFilter::TfrmEventFilter(QWidget* parent)
    : TCategoryFilterDialog(parent, dbMod->tblEventFilter, "Event Filter", "Display all events",
                            "chkDisplayAllEvents", "Show only events of these categories:") {
  FormCreate();
}
