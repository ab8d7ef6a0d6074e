// The contact filter dialog.
#include "organizer/areas/contacts/contact_filter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/shell_popups.h"
#include "organizer/shell/core/table_use.h"
#include "platform/gui/button_row.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/drop_down_button.h"

TfrmContactFilter::TfrmContactFilter(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Contact Filter");
  chkDisplayAllContacts = new QCheckBox("Display all contacts", this);
  pnlCriteria = new QGroupBox("Show only", this);
  rbBusiness = new QRadioButton("Business only", pnlCriteria);
  rbPersonal = new QRadioButton("Personal only", pnlCriteria);
  rbBoth = new QRadioButton("Business and Personal", pnlCriteria);
  lblCategories = new QLabel("Categories:", pnlCriteria);
  txtCategories = new QLineEdit(pnlCriteria);
  txtCategories->setObjectName("txtCategories");
  // The text is not typed: it comes from the category drop-down that FormCreate attaches to this
  // field and its button.
  txtCategories->setReadOnly(true);
  AttachEditPopup(txtCategories);
  lblCategories->setBuddy(txtCategories);
  auto* categories = new TDropDownButton(pnlCriteria);
  categories->setText("...");
  categories->setToolTip("Edit the categories; the arrow chooses them");
  btnCategories = categories;
  btnOK = new QPushButton("OK", this);
  btnCancel = new QPushButton("Cancel", this);

  auto* criteria = new QGridLayout(pnlCriteria);
  criteria->addWidget(rbBusiness, 0, 0, 1, 3);
  criteria->addWidget(rbPersonal, 1, 0, 1, 3);
  criteria->addWidget(rbBoth, 2, 0, 1, 3);
  criteria->addWidget(lblCategories, 3, 0);
  criteria->addWidget(txtCategories, 3, 1);
  criteria->addWidget(btnCategories, 3, 2);
  criteria->setColumnStretch(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(chkDisplayAllContacts);
  layout->addWidget(pnlCriteria);
  layout->addLayout(ButtonRow({}, {btnOK, btnCancel}, btnOK));
  setMinimumWidth(340);

  // Uses clicked and not toggled, so a setChecked from code does not run the handler.
  // LoadContactFilterData therefore has to call EnableControls itself. Cancel goes straight to
  // reject and so skips the save.
  connect(chkDisplayAllContacts, &QCheckBox::clicked, this, [this] { chkDisplayAllContactsClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Comes last because it loads stored values into the widgets made above.
  FormCreate();
}

void TfrmContactFilter::FormCreate() {
  AttachCategoryDropDown(txtCategories, btnCategories);
  LoadContactFilterData();
}

void TfrmContactFilter::FormShow() {
  // The parent is used only when FromReporting is set and there is one; in every other case the
  // dialog is centred over the main window, even if it has a parent.
  CentreOverOwner(*this, FromReporting && parentWidget() ? parentWidget() : Globals.MainWindowHandle);
}

void TfrmContactFilter::showEvent(QShowEvent* event) {
  // The base class handles the event first. The centring follows on every show, so a dialog shown
  // again is placed anew.
  QDialog::showEvent(event);
  FormShow();
}

void TfrmContactFilter::LoadContactFilterData() {
  // Set first as the default: it stays when neither flag is stored or the user has no row. The
  // radio buttons share a parent and exclude each other, so checking another one below clears it.
  // If both flags were stored, BusinessOnly would win.
  rbBoth->setChecked(true);
  TTableUse filters(dbMod->tblContactFilter);
  if (filters.Find("ResourceID", Variant(Globals.ResourceID))) {
    // The check box is the reverse of the stored flag: Filtered true means that not all contacts
    // are displayed. A user without a row starts unfiltered.
    chkDisplayAllContacts->setChecked(!filters->FieldByName("Filtered").AsBoolean());
    if (filters->FieldByName("BusinessOnly").AsBoolean()) rbBusiness->setChecked(true);
    else if (filters->FieldByName("PrivateOnly").AsBoolean()) rbPersonal->setChecked(true);
  } else {
    chkDisplayAllContacts->setChecked(true);
  }
  LoadFilterCategories(dbMod->tblContactFilter);
  EnableControls(!chkDisplayAllContacts->isChecked());
}

void TfrmContactFilter::SaveContactFilterData() {
  TTableUse filters(dbMod->tblContactFilter);
  // Edits the user's row if there is one and appends it otherwise, so saving again does not add a
  // second row. ResourceID is set only on a new row, as it is the key that Find looks for.
  if (filters.Find("ResourceID", Variant(Globals.ResourceID))) {
    filters->Edit();
  } else {
    filters->Append();
    filters->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
  }
  filters->FieldByName("Filtered").SetAsBoolean(!chkDisplayAllContacts->isChecked());
  // "Business and Personal" has no field of its own; it is stored as both flags false. The
  // criteria are written even when all contacts are displayed, so they are there again when the
  // filter is switched back on.
  filters->FieldByName("BusinessOnly").SetAsBoolean(rbBusiness->isChecked());
  filters->FieldByName("PrivateOnly").SetAsBoolean(rbPersonal->isChecked());
  filters->FieldByName("Categories").SetAsString(CheckedCategoryList());
  filters->Post();
}

void TfrmContactFilter::EnableControls(bool on) {
  // The check box that controls this stands outside the group, so it stays usable while the
  // criteria are disabled.
  pnlCriteria->setEnabled(on);
  for (QWidget* w : std::initializer_list<QWidget*>{rbBusiness, rbPersonal, rbBoth, lblCategories,
                                                    txtCategories, btnCategories})
    w->setEnabled(on);
}

void TfrmContactFilter::chkDisplayAllContactsClick() {
  EnableControls(!chkDisplayAllContacts->isChecked());
}

void TfrmContactFilter::btnOKClick() {
  // Saves before closing, so that a caller who sees the dialog accepted finds the new filter
  // already posted.
  SaveContactFilterData();
  accept();
}
