// The anniversary filter dialog.
#include "organizer/areas/anniversaries/anniversary_filter.h"

#include "organizer/shell/core/data_module.h"

// Hands the anniversary filter's table, captions and check box name to the shared category dialog,
// then runs FormCreate once that base stands.
TfrmAnniversaryFilter::TfrmAnniversaryFilter(QWidget* parent)
    : TCategoryFilterDialog(parent, dbMod->tblAnniversaryFilter, "Anniversary Filter",
                            "Display all anniversaries", "chkDisplayAllAnniversaries", "Categories:") {
  FormCreate();
}
