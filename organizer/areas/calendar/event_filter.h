// TfrmEventFilter, "Event Filter": whether the calendar shows all appointments or only those
// carrying one of the ticked categories, kept in the user's EventFilter row.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TDropDownButton;

class TfrmEventFilter : public QDialog {
 public:
  // Builds the dialog and runs FormCreate: the category chooser, then the user's filter row.
  explicit TfrmEventFilter(QWidget* parent = nullptr);

  // The dialog was opened by the reporting window, over which it then centres.
  bool FromReporting = false;
  QWidget* ReportingWindow = nullptr;  // not owned

  // Handlers and methods.
  void FormCreate();
  void FormShow();
  void FormKeyDown(QKeyEvent* event);
  void chkDisplayAllEventsClick();
  void btnOKClick();
  void EnableControls(bool enabled);
  void LoadEventFilterData();
  void SaveEventFilterData();

  QCheckBox* chkDisplayAllEvents;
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
