// The program lock over the main window.
#include "organizer/shell/windows/program_lock.h"

#include <QAction>
#include <QLabel>

#include "organizer/shell/core/globals.h"
#include "organizer/shell/windows/main_window.h"
#include "organizer/shell/windows/shell_seams.h"
#include "organizer/shell/windows/unlock.h"
#include "platform/gui/screen_saver_panel.h"

std::string ScreenSaverFile() {
  // The desktops this program runs on keep no per-user screen saver program that could run
  // inside a window of ours; the lock panel's own animation stands in for it.
  return std::string();
}

void SetLocked(bool lock) {
  TfrmMain& main = *frmMain;
  if (ShellSeams().ShowLockState) ShellSeams().ShowLockState(lock);
  if (lock) {
    const QRect area = main.pnlMain->geometry();
    main.pnlLock->setGeometry(area);
    main.imgLocked->adjustSize();
    main.imgLocked->move((area.width() - main.imgLocked->width()) / 2,
                         area.height() / 2 - 15 - main.imgLocked->height());
    main.saver1->setGeometry(0, 0, area.width(), area.height());
    main.saver1->SetFileName(ScreenSaverFile());
  }
  // The panel's animation needs no program of the desktop, so the setting alone decides.
  const bool saver_runs = lock && Globals.UseScreenSaver;
  main.saver1->SetActive(saver_runs);
  main.pnlLock->setVisible(lock);
  main.pnlMain->setVisible(!lock);
  main.saver1->setVisible(saver_runs);
  main.mnuTraySettings->setEnabled(!lock);
  main.mnuTrayQuickReminder->setEnabled(!lock);
  main.imgLocked->setVisible(lock && !saver_runs);
  if (lock) main.pnlLock->raise();
  if (!lock) return;

  {
    TfrmUnlock unlock(saver_runs);
    unlock.exec();
  }
  SetLocked(false);
}
