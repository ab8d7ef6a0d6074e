// The command window's "Backup": a backup run whose password is typed into a masked input box
// and whose "configure now" opens the settings dialog through the command window's action.
#pragma once

#include <string>

class QWidget;

// The masked input box "Kestrum Backup" / "Enter password for backup"; false when cancelled.
bool AskBackupPassword(std::string& password, QWidget* parent = nullptr);
// Fills CommandTargets.BackupNow.
void InstallBackupCommand();
