// The one-time help before a report.
#include "organizer/reports/showreport_help.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "organizer/shell/core/globals.h"
#include "platform/core/ini_file.h"
#include "platform/gui/dialog_basics.h"

// Builds a modest dialog with a notice, a check box and a Close button, and remembers the user's
// wish not to see it again. The button calls reject(), which QDialog passes on to done(), so the
// choice is stored in done() rather than in the button's handler. The child widgets belong to the
// dialog through Qt's parent ownership.
TfrmShowReportHelp::TfrmShowReportHelp(QWidget* parent) : QDialog(parent) {
  setObjectName("frmShowReportHelp");
  setWindowTitle("Reporting");
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(
      "The report will now open in the application associated with RTF documents on this "
      "computer (usually a word processor).\n\n"
      "You can print the report from there, and adjust the printer settings and page layout "
      "before printing.",
      this);
  text->setWordWrap(true);
  text->setMinimumWidth(360);
  layout->addWidget(text);
  auto* row = new QHBoxLayout;
  chkDontShow = new QCheckBox("Don't show this screen next time", this);
  chkDontShow->setObjectName("chkDontShow");
  btnClose = new QPushButton("Close", this);
  btnClose->setObjectName("btnClose");
  btnClose->setDefault(true);
  row->addWidget(chkDontShow);
  row->addStretch(1);
  row->addWidget(btnClose);
  layout->addLayout(row);
  connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
}

void TfrmShowReportHelp::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CentreOverOwner(*this, parentWidget());
}

// Stores the choice before the base class hides the dialog and reports the result.
void TfrmShowReportHelp::done(int result) {
  FormClose();
  QDialog::done(result);
}

void TfrmShowReportHelp::FormClose() {
  if (!chkDontShow->isChecked()) return;
  TIniFile(Globals.SettingsFile).WriteBool(UserSectionName("Settings"), "ShowReportingHelp", false);
  // The setting held in memory changes along with the file, so the running program sees it without
  // reading the file again.
  Globals.ShowReportingHelp = false;
}
