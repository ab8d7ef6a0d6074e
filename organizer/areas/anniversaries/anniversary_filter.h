// TfrmAnniversaryFilter, "Anniversary Filter": whether the anniversary lists show all
// anniversaries or only those carrying one of the ticked categories, kept in the user's
// AnniversaryFilter row.
#pragma once

#include "organizer/shell/core/category_filter_dialog.h"

class QCheckBox;

class TfrmAnniversaryFilter : public TCategoryFilterDialog {
 public:
  // Builds the dialog and runs FormCreate: the category chooser, then the user's filter row.
  explicit TfrmAnniversaryFilter(QWidget* parent = nullptr);

  QCheckBox* const chkDisplayAllAnniversaries = DisplayAll();
};
