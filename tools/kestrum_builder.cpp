// kestrum_builder: creates the organizer's data folder and administers its users.
//
//   kestrum_builder [--settings FILE] [--data FOLDER] [--name FILE] COMMAND ...
//     create [--keep-existing]         the database file with every table, the default
//                                      account and the report folders with their
//                                      templates; with --keep-existing an existing file
//                                      stays and only the templates a folder lacks are added
//     add-user LOGIN FIRST LAST         a user; his password is read from standard input
//     rename-user OLD NEW               a user's login name
//     deactivate-user LOGIN             a user may no longer log in
//
// The account settings (DefaultUser, DefaultPassword, MasterKey) come from the "Settings"
// section of the settings file, with their usual defaults; so do the database folder and
// name (DatabasePath, DatabaseName) unless --data and --name give them. The user commands
// log on as the default account with DefaultPassword, or with a password read from standard
// input before any other when --ask-admin-password is given. Passwords are never taken from
// the command line; at a terminal they are asked for without echo.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "engine/storage/engine_errors.h"
#include "organizer/shell/core/account_settings.h"
#include "platform/core/ini_file.h"
#include "tools/database_builder.h"

namespace {

constexpr const char kUsage[] =
    "usage: kestrum_builder [--settings FILE] [--data FOLDER] [--name FILE]\n"
    "                       [--ask-admin-password] COMMAND ...\n"
    "commands:\n"
    "  create [--keep-existing]\n"
    "  add-user LOGIN FIRST LAST    (the password is read from standard input)\n"
    "  rename-user OLD NEW\n"
    "  deactivate-user LOGIN\n";

// One line of standard input; at a terminal after a prompt and without echo.
std::string ReadSecret(const std::string& prompt) {
  const bool terminal = isatty(STDIN_FILENO) != 0;
  termios saved{};
  if (terminal) {
    std::cerr << prompt << std::flush;
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  std::getline(std::cin, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::cerr << "\n";
  }
  return line;
}

int Usage() {
  std::cerr << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string settings_file = "Settings.ini";
  std::string data_folder, database_name;
  bool ask_admin_password = false;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--settings" && has_value)
      settings_file = argv[++i];
    else if (arg == "--data" && has_value)
      data_folder = argv[++i];
    else if (arg == "--name" && has_value)
      database_name = argv[++i];
    else if (arg == "--ask-admin-password")
      ask_admin_password = true;
    else if (arg == "--help" || arg == "-h")
      return Usage() - 2;
    else
      words.push_back(arg);
  }
  if (words.empty()) return Usage();

  const TIniFile settings(settings_file);
  const TAccountSettings account = ReadAccountSettings(settings);
  if (data_folder.empty()) data_folder = settings.ReadString(kGlobalSettingsSection, "DatabasePath", "");
  if (database_name.empty())
    database_name = settings.ReadString(kGlobalSettingsSection, "DatabaseName", "Kestrum.qvo");
  if (data_folder.empty()) {
    std::cerr << "kestrum_builder: no data folder (give --data or DatabasePath)\n";
    return 2;
  }
  TDatabaseBuilder builder(data_folder, database_name, account);
  const std::string& command = words[0];
  try {
    if (command == "create" && (words.size() == 1 || (words.size() == 2 && words[1] == "--keep-existing"))) {
      if (words.size() == 2 && access(builder.DatabaseFile().c_str(), F_OK) == 0) {
        for (const std::string& file : builder.AddReportTemplates()) std::cout << "Added " << file << "\n";
        return 0;
      }
      builder.CreateDatabase();
      std::cout << "Created " << builder.DatabaseFile() << "\n";
      return 0;
    }
    const bool known = (command == "add-user" && words.size() == 4) ||
                       (command == "rename-user" && words.size() == 3) ||
                       (command == "deactivate-user" && words.size() == 2);
    if (!known) return Usage();
    const std::string admin_password =
        ask_admin_password ? ReadSecret("Password of " + account.DefaultUser + ": ")
                           : account.DefaultPassword;
    if (command == "add-user") {
      const std::string password = ReadSecret("Password for " + words[1] + ": ");
      const int id = builder.AddUser(admin_password, {words[1], words[2], words[3], password});
      std::cout << "Added " << words[1] << " (ResourceID " << id << ")\n";
    } else if (command == "rename-user") {
      builder.RenameUser(admin_password, words[1], words[2]);
      std::cout << "Renamed " << words[1] << " to " << words[2] << "\n";
    } else {
      builder.DeactivateUser(admin_password, words[1]);
      std::cout << "Deactivated " << words[1] << "\n";
    }
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "kestrum_builder: " << error.what() << "\n";
    return 1;
  }
}
