// TfrmShowReportHelp, "Reporting": tells the user once where the report opens. Closing it
// with "Don't show this screen next time" ticked turns the help off for the user.
#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

class TfrmShowReportHelp : public QDialog {
 public:
  explicit TfrmShowReportHelp(QWidget* parent = nullptr);
  // Writes ShowReportingHelp false to the user's settings when the box is ticked.
  void FormClose();

  QCheckBox* chkDontShow;
  QPushButton* btnClose;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
};
