// TfrmContactFilter, "Contact Filter": the user's contact filter row: whether the filter
// applies ("Display all contacts" unticked), business or personal contacts only, and the
// categories a contact must carry one of.
#pragma once

#include <QDialog>

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmContactFilter : public QDialog {
 public:
  // Builds the dialog and loads the user's filter row (FormCreate).
  explicit TfrmContactFilter(QWidget* parent = nullptr);

  void FormCreate();
  // Centres over the reporting window (the parent) when FromReporting is set, else over the
  // main window.
  void FormShow();
  // Ticks the controls from the user's row; "Display all contacts" when there is none.
  void LoadContactFilterData();
  // Edits or appends the user's row; the criteria are stored also while the filter is off.
  void SaveContactFilterData();
  // Enables the criteria.
  void EnableControls(bool on);
  void chkDisplayAllContactsClick();
  // Saves and closes with OK.
  void btnOKClick();

  bool FromReporting = false;  // set by the reporting window before showing

  // Children, owned by the dialog through Qt's parent chain.
  QCheckBox* chkDisplayAllContacts;
  QGroupBox* pnlCriteria;
  QRadioButton* rbBusiness;
  QRadioButton* rbPersonal;
  QRadioButton* rbBoth;
  QLabel* lblCategories;
  QLineEdit* txtCategories;
  QAbstractButton* btnCategories;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;
};
