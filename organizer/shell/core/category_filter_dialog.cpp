// The category-only filter dialog of the areas.
#include "organizer/shell/core/category_filter_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <string>

#include "organizer/shell/core/area_filter_rows.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/filter_dialog_layout.h"
#include "platform/gui/drop_down_button.h"

// Offers a choice between showing everything and limiting an area to chosen categories. The
// constructor only creates and connects the widgets; FormCreate has to follow, as it attaches the
// chooser and then loads the user's row. The box is the inverse of the stored filter flag, and
// both loading and clicking pass its state on to EnableControls. OK writes the row before
// accepting, while Cancel rejects without writing.
TCategoryFilterDialog::TCategoryFilterDialog(QWidget* parent, TDataSet& filter_table, const char* caption,
                                             const char* display_all_text, const char* display_all_name,
                                             const char* categories_label)
    : TAreaFilterDialog(parent), filter_table_(filter_table) {
  setWindowTitle(caption);
  display_all_ = new QCheckBox(display_all_text, this);
  display_all_->setObjectName(display_all_name);
  Panel1 = NewFilterPanel(*this);
  lblCategories = new QLabel(categories_label, Panel1);
  CreateCategoryFields(Panel1, txtCategories, btnCategories);
  NewOKCancel(this, btnOK, btnCancel);
  LayOutFilterDialog(*this, display_all_, Panel1,
                     {CategoriesLine(lblCategories, txtCategories, btnCategories, true)}, btnOK, btnCancel);
  resize(340, 170);

  // The clicked signal comes from the user's clicks and not from setChecked, so LoadFilterData has
  // to call EnableControls itself.
  connect(display_all_, &QCheckBox::clicked, this, [this] { EnableControls(!display_all_->isChecked()); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TCategoryFilterDialog::FormCreate() {
  AttachCategoryDropDown(txtCategories, btnCategories);
  LoadFilterData();
}

void TCategoryFilterDialog::LoadFilterData() {
  std::string categories;
  display_all_->setChecked(!ReadAreaFilter(filter_table_, categories));
  LoadFilterCategories(filter_table_);
  EnableControls(!display_all_->isChecked());
}

void TCategoryFilterDialog::SaveFilterData() {
  WriteAreaFilter(filter_table_, !display_all_->isChecked(), CheckedCategoryList());
}

void TCategoryFilterDialog::EnableControls(bool enabled) {
  // The casts give the braced list a single element type; with differing pointer types the loop
  // would not compile.
  for (QWidget* w : {Panel1, static_cast<QWidget*>(lblCategories), static_cast<QWidget*>(txtCategories),
                     static_cast<QWidget*>(btnCategories)})
    w->setEnabled(enabled);
}

void TCategoryFilterDialog::btnOKClick() {
  SaveFilterData();
  accept();
}
