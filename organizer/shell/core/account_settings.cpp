// The database's account settings and their defaults.
#include "organizer/shell/core/account_settings.h"

#include "platform/core/ini_file.h"

TAccountSettings ReadAccountSettings(const TIniFile& ini) {
  TAccountSettings settings;
  settings.DefaultUser = ini.ReadString(kGlobalSettingsSection, "DefaultUser", "Qunox");
  settings.DefaultPassword = ini.ReadString(kGlobalSettingsSection, "DefaultPassword", "Qunox");
  settings.MasterKey =
      ini.ReadString(kGlobalSettingsSection, "MasterKey", "Bad field marker found #%u");
  return settings;
}
