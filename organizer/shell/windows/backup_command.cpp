// The command window's "Backup".
#include "organizer/shell/windows/backup_command.h"

#include <QInputDialog>
#include <QLineEdit>

#include "organizer/shell/core/backups.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/windows/floater.h"

// Connects the backup run to the windows: the installed command builds a new TBackupRun at each
// call and gives it the password box and the settings action as callbacks before starting it.
bool AskBackupPassword(std::string& password, QWidget* parent) {
  QInputDialog box(parent);
  box.setObjectName("BackupPassword");
  box.setWindowTitle("Kestrum Backup");
  box.setLabelText("Enter password for backup");
  box.setTextEchoMode(QLineEdit::Password);
  // Cancelling leaves password as it was.
  if (box.exec() != QDialog::Accepted) return false;
  password = box.textValue().toStdString();
  return true;
}

void InstallBackupCommand() {
  CommandTargets.BackupNow = [] {
    TBackupRun run;
    run.AskPassword = [](std::string& password) {
      return AskBackupPassword(password, Globals.MainWindowHandle);
    };
    run.OpenSettings = [] {
      // Read when the callback runs; without a command window nothing opens.
      if (frmFloater) frmFloater->RunAction("acViewSettings");
    };
    run.BackupNow();
  };
}
