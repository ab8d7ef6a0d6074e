// TAreaFilterDialog: what the areas' filter dialogs share around their own fields. Opened by the
// reporting window, a dialog centres over that window, else over the main window; Esc closes it
// with Cancel unless its drop-down list is open (Esc then closes the list).
#pragma once

#include <QDialog>

class QComboBox;
class QKeyEvent;
class QShowEvent;
class QWidget;

class TAreaFilterDialog : public QDialog {
 public:
  // The dialog was opened by the reporting window, over which it then centres.
  bool FromReporting = false;
  QWidget* ReportingWindow = nullptr;  // not owned

  void FormShow();
  // Esc: Cancel, unless the drop-down list named by SetEscapeList is open.
  void FormKeyDown(QKeyEvent* event);

 protected:
  explicit TAreaFilterDialog(QWidget* parent);

  // The dialog's drop-down list whose open list keeps Esc from closing the dialog.
  void SetEscapeList(const QComboBox* list) { escape_list_ = list; }

  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  const QComboBox* escape_list_ = nullptr;  // a child of the dialog; none by default
};
