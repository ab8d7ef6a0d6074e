// "Delete All" of an area: the command window's commands that delete every item of the
// logged-in user in one area, after the user typed YES into the confirmation dialog
// TfrmDeleteAll, then show the area's page anew and say that the items are gone.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmDeleteAll : public QDialog {
 public:
  explicit TfrmDeleteAll(QWidget* parent = nullptr);

  // Closes with OK when txtYes holds exactly "YES"; otherwise says so and puts the focus
  // back into the field.
  void btnOKClick();

  // Children, owned by the dialog through Qt's parent chain.
  QLabel* lblHeading;  // the question
  QLabel* lblWarning;
  QLineEdit* txtYes;   // every letter typed becomes a capital
  QPushButton* btnOK;
  QPushButton* btnCancel;
};

// Runs the dialog with question as its heading, centred over the main window; true when the
// user confirmed with OK.
bool ConfirmDeleteAll(const std::string& question);

// The command of area ("Calendar", "Tasks", "Contacts", "Planner", "Anniversary",
// "Expenses"): asks, deletes in one transaction (an error leaves everything in place and
// reaches the caller), reloads the area's page and the alarm queue and shows the closing
// message. Nothing happens for another name or when the user does not confirm.
void DeleteAll(const std::string& area);

// Fills CommandTargets.DeleteAll.
void InstallDeleteAllCommand();
