// Test support for the login and the program lock: a data folder made by the database builder
// (the default account and one more user), with Globals and a data module aimed at it.
#pragma once

#include <string>

#include "engine/storage/storage_test_util.h"
#include "organizer/shell/core/account_settings.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "platform/core/ini_file.h"
#include "tools/database_builder.h"

namespace shell_test {

// The second user of a TSecuredOrganizer.
inline constexpr const char kOtherUser[] = "alice";
inline constexpr const char kOtherPassword[] = "Wonder Land 7";

// A secured, encrypted organizer database in folder/Data with the default account
// (ResourceID 1) and kOtherUser; Globals.SettingsFile is folder/Settings.ini and a data
// module aimed at the database (not open, short lock waits) is dbMod.
class TSecuredOrganizer {
 public:
  TSecuredOrganizer()
      : account(ReadAccountSettings(TIniFile(folder.File("Settings.ini")))),
        session(0, folder.File("Settings.ini")),
        module(session.module) {
    TDatabaseBuilder builder(DataDir(), "Kestrum.qvo", account);
    builder.CreateDatabase();
    other_id = builder.AddUser(account.DefaultPassword,
                               {kOtherUser, "Alice", "Liddell", kOtherPassword});
    AttachModule(module, DataDir(), "Kestrum.qvo");
  }

  std::string DataDir() const { return folder.Path() + "/Data/"; }

  TTempFolder folder;
  TAccountSettings account;
  TModuleSession session;
  TdbMod& module;
  int other_id = 0;
};

// Opens the module's database as user with password, exclusively for the default account,
// and makes user the logged-in user of Globals.
inline void LogOn(TSecuredOrganizer& organizer, const std::string& user, const std::string& password) {
  TQvoDataBase& database = organizer.module.dbMain;
  organizer.module.LoginCredentials = [user, password](std::string& u, std::string& p) {
    u = user;
    p = password;
  };
  database.SetMasterKey(organizer.account.MasterKey);
  database.SetExclusive(user == organizer.account.DefaultUser);
  database.Open();
  organizer.module.LoginCredentials = nullptr;
  Globals.ResourceID = user == organizer.account.DefaultUser ? 1 : organizer.other_id;
}

}  // namespace shell_test
