// TfrmQuickReminder, "Quick Reminder": a one-off reminder at a date and time with a message,
// stored as a QuickReminder row of the user. A time already past is accepted (it never
// fires). The command window runs it and rebuilds the alarm queue after OK.
#pragma once

#include <QDialog>

class QDateEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class QToolButton;

class TfrmQuickReminder : public QDialog {
 public:
  explicit TfrmQuickReminder(QWidget* parent = nullptr);
  ~TfrmQuickReminder() override;

  // Handlers.
  void FormShow();  // centred over the main window, date and time set to now
  void imgDateFromClick();
  void imgTimeFromMouseDown();
  void imgTimeNowClick();  // the current time to the nearest five minutes
  void btnOKClick();

  QDateEdit* dtDate;
  QToolButton* imgDateFrom;
  QTimeEdit* tmTime;
  QToolButton* imgTimeFrom;
  QToolButton* imgTimeNow;
  QPlainTextEdit* memMessage;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;
};
