// The command window's "Backup" on a real data folder: the password typed into the masked
// box encrypts the archive, the success message shows, and the log row appears on the
// settings dialog's log page.
#include "organizer/shell/windows/backup_command.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>

#include "organizer/shell/core/backups.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/windows/settings.h"
#include "platform/core/ini_file.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

// Runs the installed backup command from the password box to the written archive and the log page.
// Settings go in through the ini file under the user's number, a timer plays the user in the modal
// box, and libzip opens the result independently. The global command targets and the message
// handler are replaced for the run and put back at the end.
TEST(BackupCommand, TypedPasswordProtectsTheArchiveAndTheLogShowsIt) {
  shell_test::TOrganizerDatabase db{7};
  shell_test::AddSampleRows(db.module, 7);
  Globals.DataDir = db.folder.Path() + "/";
  Globals.DatabasePath = Globals.DataDir;
  Globals.DatabaseName = "Kestrum.qvo";
  TTempFolder out;
  TIniFile ini(Globals.SettingsFile);
  // The section name begins with the number of the user the database was made for.
  ini.WriteString("7 - Backups", "Directory", out.Path());
  // With this off, the test can look for the archive under the fixed name KestrumBackup.zip.
  ini.WriteBool("7 - Backups", "UseDateTime", false);
  ini.WriteBool("7 - Backups", "UsePassword", true);
  std::vector<std::string> shown;
  const auto messages = SetMessageDlgHandler([&shown](const std::string& text, TMsgDlgType, int) {
    shown.push_back(text);
    return static_cast<int>(mrOk);
  });
  const TCommandTargets saved = CommandTargets;
  InstallBackupCommand();
  TShotFolder shots;
  bool masked = false;
  // Queued before the command starts, because the box's exec blocks; its own event loop then runs
  // this code while the box is open.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Kestrum Backup");
    auto* edit = box->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "open sesame");
    masked = edit->echoMode() == QLineEdit::Password;
    shots.Shoot(*box, "backup_password");
    QTest::keyClick(edit, Qt::Key_Return);
  });
  // Returns after the box has closed, so masked is set by the time it is checked.
  CommandTargets.BackupNow();
  EXPECT_TRUE(masked);
  // Comparing the whole list also rules out additional messages.
  EXPECT_EQ(shown, std::vector<std::string>{"Backup completed successfully"});

  const std::string archive = out.Path() + "/KestrumBackup.zip";
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
  ASSERT_NE(zip, nullptr);
  // The same entry is opened twice, first without the password, so that a successful second open
  // proves the encryption and not merely the entry's presence.
  EXPECT_EQ(zip_fopen(zip, "kestrum_copy.qvx", 0), nullptr);  // needs the password
  zip_file_t* file = zip_fopen_encrypted(zip, "kestrum_copy.qvx", 0, "open sesame");
  ASSERT_NE(file, nullptr);
  zip_fclose(file);
  zip_close(zip);

  TfrmSettings settings;
  settings.pageSettings->setCurrentIndex(TfrmSettings::BackupsLog);
  settings.show();
  // The database is new, so the one row must come from this run.
  ASSERT_EQ(settings.lvBackupLog->topLevelItemCount(), 1);
  EXPECT_EQ(settings.lvBackupLog->topLevelItem(0)->text(1).toStdString(), archive);
  EXPECT_EQ(settings.lvBackupLog->topLevelItem(0)->text(3), "0");
  shots.Shoot(settings, "backup_log_after_backup");
  CommandTargets = saved;
  SetMessageDlgHandler(messages);
}

}  // namespace
