// The program lock over the main window.
#include "organizer/shell/windows/program_lock.h"

#include <QAction>
#include <QLabel>

#include <filesystem>

#include "organizer/shell/core/globals.h"
#include "organizer/shell/windows/main_window.h"
#include "organizer/shell/windows/shell_seams.h"
#include "organizer/shell/windows/unlock.h"

std::string ScreenSaverFile() {
  // The desktops this program runs on keep no per-user screen saver program that could be
  // run inside a window of ours, so the lock panel always shows the lock picture.
  return std::string();
}

void SetLocked(bool lock) {
  TfrmMain& main = *frmMain;
  if (ShellSeams().ShowLockState) ShellSeams().ShowLockState(lock);
  const std::string saver_file = ScreenSaverFile();
  if (lock) {
    const QRect area = main.pnlMain->geometry();
    main.pnlLock->setGeometry(area);
    main.imgLocked->adjustSize();
    main.imgLocked->move((area.width() - main.imgLocked->width()) / 2,
                         area.height() / 2 - 15 - main.imgLocked->height());
    main.saver1->setGeometry(0, 0, area.width(), area.height());
  }
  const bool saver_runs = lock && Globals.UseScreenSaver && !saver_file.empty() &&
                          std::filesystem::exists(saver_file);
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
