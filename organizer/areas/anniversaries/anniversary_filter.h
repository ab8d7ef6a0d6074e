// TfrmAnniversaryFilter, "Anniversary Filter": whether the anniversary lists show all
// anniversaries or only those carrying one of the ticked categories, kept in the user's
// AnniversaryFilter row.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TDropDownButton;

class TfrmAnniversaryFilter : public QDialog {
 public:
  // Builds the dialog and runs FormCreate: the category chooser, then the user's filter row.
  explicit TfrmAnniversaryFilter(QWidget* parent = nullptr);

  // The dialog was opened by the reporting window, over which it then centres.
  bool FromReporting = false;
  QWidget* ReportingWindow = nullptr;  // not owned

  // Handlers and methods.
  void FormCreate();
  void FormShow();
  void FormKeyDown(QKeyEvent* event);
  void chkDisplayAllAnniversariesClick();
  void btnOKClick();
  void EnableControls(bool enabled);

  QCheckBox* chkDisplayAllAnniversaries;
  QWidget* Panel1;
  QLabel* lblCategories;
  QLineEdit* txtCategories;
  TDropDownButton* btnCategories;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};
