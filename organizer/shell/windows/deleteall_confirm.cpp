// The Delete All commands and their confirmation dialog.
#include "organizer/shell/windows/deleteall_confirm.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

#include "organizer/controls/alpha_tabs.h"
#include "organizer/shell/core/alarm_queue.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/delete_all.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/windows/main_window.h"
#include "platform/core/date_time.h"
#include "platform/gui/button_row.h"
#include "platform/gui/cursors.h"
#include "platform/gui/dialog_basics.h"

namespace {

// Shows the area's page anew after its items went.
void ReloadArea(TEntityType area) {
  // Each link is tested before its call, so an area that has not filled its link is passed over.
  const TAreaLinks& a = AreaLinks;
  switch (area) {
    case etAppointment:
      if (a.RefreshCalendar) a.RefreshCalendar(false, true, false, false, false, false);
      break;
    case etTask:
      if (a.LoadTasks) a.LoadTasks();
      break;
    case etContact:
      // The letter is the tab's index less one: the first tab gives -1, and so does a missing main
      // window.
      if (a.LoadContactsForLetter)
        a.LoadContactsForLetter((frmMain ? frmMain->alphaTabsRight->TabIndex() : 0) - 1);
      break;
    case etPlannerEvent:
      if (a.LoadPlanner) a.LoadPlanner(a.PlannerFilterLegendID ? a.PlannerFilterLegendID() : -1);
      break;
    case etAnniversary:
      // An AnniversaryYear of 0 counts as not set, and the current year is loaded instead.
      if (a.LoadAnniversaries)
        a.LoadAnniversaries(frmMain && frmMain->AnniversaryYear != 0 ? frmMain->AnniversaryYear
                                                                     : YearOf(Now()));
      break;
    case etExpense:
      if (a.LoadExpenses) a.LoadExpenses();
      break;
  }
}

}  // namespace

TfrmDeleteAll::TfrmDeleteAll(QWidget* parent) : QDialog(parent) {
  setObjectName("frmDeleteAll");
  setWindowTitle("Delete All");
  lblHeading = new QLabel(this);
  lblHeading->setObjectName("lblHeading");
  QFont heading = lblHeading->font();
  heading.setBold(true);
  heading.setPointSizeF(heading.pointSizeF() * 1.25);
  lblHeading->setFont(heading);
  lblWarning = new QLabel(
      "All records of this kind will be deleted. There is no way to get them back once they "
      "are deleted.\n\nType YES below to confirm the deletion.",
      this);
  lblWarning->setObjectName("lblWarning");
  lblWarning->setWordWrap(true);
  txtYes = new QLineEdit(this);
  txtYes->setObjectName("txtYes");
  txtYes->setMaxLength(10);
  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblHeading);
  layout->addWidget(lblWarning);
  layout->addWidget(txtYes);
  layout->addSpacing(6);
  layout->addLayout(ButtonRow({}, {btnOK, btnCancel}, btnOK));
  setFixedWidth(360);
  // Ties the dialog to its layout's size hint, so it follows the length of the heading and cannot
  // be resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // textEdited is emitted for the user's edits but not for setText, so the replacement below does
  // not call this handler again.
  connect(txtYes, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString upper = text.toUpper();
    if (upper == text) return;
    // setText moves the cursor to the end. Restoring it lets the user insert a letter in the
    // middle and go on typing there.
    const int cursor = txtYes->cursorPosition();
    txtYes->setText(upper);
    txtYes->setCursorPosition(cursor);
  });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDeleteAll::btnOKClick() {
  // The comparison is exact, so "YES " with a trailing blank is refused and the dialog stays open.
  if (txtYes->text() != "YES") {
    MessageDlg("Please type \"YES\" to confirm record deletion", TMsgDlgType::mtInformation,
               mbOK, this);
    txtYes->setFocus();
    return;
  }
  accept();
}

bool ConfirmDeleteAll(const std::string& question) {
  TfrmDeleteAll dialog(Globals.MainWindowHandle);
  dialog.lblHeading->setText(QString::fromStdString(question));
  // The heading has changed the size needed, and centring depends on the final size, so this comes
  // first.
  dialog.adjustSize();
  CentreOverOwner(dialog, Globals.MainWindowHandle);
  return dialog.exec() == QDialog::Accepted;
}

void DeleteAll(const std::string& name) {
  const TDeleteAllArea* area = FindDeleteAllArea(name);
  // The area is looked up before the question is asked, so an unknown name opens no dialog.
  if (!area || !ConfirmDeleteAll(area->Question)) return;
  // Remembered before the reload, to tell afterwards whether the reload has already renewed the
  // alarm queue. If the count goes from 7 to 8 on the way, the explicit reload below is skipped.
  const unsigned renewals = AlarmQueue.Renewals;
  {
    // The block ends the wait cursor before the closing message appears, and also when the
    // deletion throws. It stays empty for areas that do not ask for a busy cursor.
    std::optional<TSqlWaitCursor> busy;
    if (area->BusyCursor) busy.emplace();
    // Must come before the reload, which would otherwise show the old rows again. An exception
    // here leaves the function, so neither the reload nor the closing message follows.
    DeleteAllOfArea(*area);
    ReloadArea(area->Entity);
  }
  // The queue must not fire the alarms that went with the items. A page whose reload shows
  // through in the calendar has rebuilt it already, after the rows went; once is enough.
  if (AlarmQueue.Renewals == renewals && CommandTargets.ReloadAlarmQueue)
    CommandTargets.ReloadAlarmQueue();
  // Reached only after the deletion and the reloads have returned, so the message never announces
  // a deletion that failed.
  MessageDlg(area->Done, TMsgDlgType::mtInformation, mbOK);
}

void InstallDeleteAllCommand() { CommandTargets.DeleteAll = DeleteAll; }
