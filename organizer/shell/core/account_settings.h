// The database's account settings in the global "Settings" section of Settings.ini: the
// default account's login name and first password, and the master key that encrypts the
// database file's pages. The organizer's login and the database builder read them here; the
// defaults below are the only place that holds these values.
#pragma once

#include <string>

class TIniFile;

// The global (not per-user) section of Settings.ini.
inline constexpr const char kGlobalSettingsSection[] = "Settings";

struct TAccountSettings {
  std::string DefaultUser;      // "DefaultUser": the account that opens the file exclusively
  std::string DefaultPassword;  // "DefaultPassword": that account's password when created
  std::string MasterKey;        // "MasterKey": the key of the database file's pages
};

// The three settings of ini, each with its default when the key is missing.
TAccountSettings ReadAccountSettings(const TIniFile& ini);
