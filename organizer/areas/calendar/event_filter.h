// TfrmEventFilter, "Event Filter": whether the calendar shows all appointments or only those
// carrying one of the ticked categories, kept in the user's EventFilter row.
#pragma once

#include "organizer/shell/core/category_filter_dialog.h"

class QCheckBox;

class TfrmEventFilter : public TCategoryFilterDialog {
 public:
  // Builds the dialog and runs FormCreate: the category chooser, then the user's filter row.
  explicit TfrmEventFilter(QWidget* parent = nullptr);

  QCheckBox* const chkDisplayAllEvents = DisplayAll();
};
