// TCategoryFilterDialog: the filter dialog of an area whose filter is a list of categories and
// nothing else (the calendar's events, the anniversaries). A "display all" box on top; below it
// the panel Panel1 with the categories line, enabled only while the box is not ticked; OK and
// Cancel. The dialog reads and writes the user's row of the area's filter table (Filtered and
// Categories).
#pragma once

#include "organizer/shell/core/area_filter_dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TDataSet;
class TDropDownButton;

class TCategoryFilterDialog : public TAreaFilterDialog {
 public:
  // Handlers and methods.
  // Attaches the category chooser, then loads the user's filter row (LoadFilterData).
  void FormCreate();
  // Writes the user's filter row (SaveFilterData) and closes with OK.
  void btnOKClick();
  // Enables or disables the panel and the categories line.
  void EnableControls(bool enabled);
  // The box "display all" ticked: nothing filtered; without a row of the user it is ticked.
  // The row's categories are ticked in the chooser.
  void LoadFilterData();
  // Edits or appends the user's row: Filtered = the box not ticked, Categories = the ticked ones.
  void SaveFilterData();

  QWidget* Panel1;
  QLabel* lblCategories;
  QLineEdit* txtCategories;
  TDropDownButton* btnCategories;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  // Builds the dialog with its caption, the box's text and object name and the categories
  // label, over the area's filter table (owned by the data module). The area runs FormCreate
  // once it is built.
  TCategoryFilterDialog(QWidget* parent, TDataSet& filter_table, const char* caption,
                        const char* display_all_text, const char* display_all_name,
                        const char* categories_label);
  // The "display all" box, which the area keeps under its own name.
  QCheckBox* DisplayAll() const { return display_all_; }

 private:
  TDataSet& filter_table_;     // the area's filter table, one row per user
  QCheckBox* display_all_;     // the "display all" box, owned by the dialog
};
