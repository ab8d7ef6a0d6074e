// The organizer's global state and its per-user settings.
#include "organizer/shell/core/globals.h"

#include "platform/core/format.h"
#include "platform/core/ini_file.h"

TGlobals Globals;

namespace {

constexpr const char kConnectionSettings[] = "ConnectionSettings";

}  // namespace

// Reads Globals.ResourceID at the moment of the call, so the user must be known before any
// per-user setting is read or written. Otherwise the names would start with the initial id 0, as
// in "0 - Settings".
std::string UserSectionName(const std::string& own_name) {
  return Format("%d - %s", Globals.ResourceID, own_name.c_str());
}

// The single list behind both ReadUserSettings and SetUserSettingField, so an entry added here is
// handled by both. It is built on the first call and lives until the program ends, which keeps the
// returned reference valid.
const std::vector<TUserSettingKey>& UserSettingKeys() {
  using G = TGlobals;
  // The member pointer's type selects how the value is read and converted. Defaults are all
  // doubles: a Boolean is on for anything but 0, and whole numbers such as 0xFFFFFF pass through a
  // double exactly. A field of a fourth type would need a new alternative in the variant and a
  // branch in both functions that use it.
  static const std::vector<TUserSettingKey> keys = {
      {"Settings", "Magnetic", &G::Magnetic, 1},
      {"Settings", "DisplayZodiac", &G::DisplayZodiac, 0},
      {"Settings", "AnniversaryLeftExpanded", &G::AnniversaryLeftExpanded, 0},
      {"Settings", "AnniversaryRightExpanded", &G::AnniversaryRightExpanded, 0},
      {"Settings", "AnniversaryLeftExpandIndex", &G::AnniversaryLeftExpandIndex, 0},
      {"Settings", "AnniversaryRightExpandIndex", &G::AnniversaryRightExpandIndex, 0},
      {"Settings", "ContactsSortOrder", &G::ContactsSortOrder, 1},
      {"Settings", "ContactsPreviousIndex", &G::ContactsPreviousIndex, 1},
      {"Settings", "ContactsShowImage", &G::ContactsShowImage, 1},
      {"Settings", "QuickTextWidth", &G::QuickTextWidth, 64},
      {"Settings", "ShowReportingHelp", &G::ShowReportingHelp, 1},
      {"General", "MinimizeOnClose", &G::MinimizeOnClose, 0},
      {"General", "PromptOnExit", &G::PromptOnExit, 1},
      {"General", "SaveSizePosition", &G::SaveSizePosition, 1},
      {"General", "MinimizeToTaskTray", &G::MinimizeToTaskTray, 0},
      {"General", "SaveTabOrder", &G::SaveTabOrder, 0},
      {"General", "StartMinimized", &G::StartMinimized, 0},
      {"General", "ShowMessagesOnStart", &G::ShowMessagesOnStart, 0},
      {"General", "ShowWhereAmIOnStart", &G::ShowWhereAmIOnStart, 0},
      {"General", "UseScreenSaver", &G::UseScreenSaver, 0},
      {"General", "ShowDateTimeInCaption", &G::ShowDateTimeInCaption, 0},
      {"General", "UnreadMessagesPrompt", &G::UnreadMessagesPrompt, 0},
      {"General", "EnableAlarms", &G::EnableAlarms, 1},
      {"Calendar", "ShowThroughTasks", &G::ShowThroughTasks, 1},
      {"Calendar", "ShowThroughTasksCompleted", &G::ShowThroughTasksCompleted, 0},
      {"Calendar", "ShowThroughPlanner", &G::ShowThroughPlanner, 1},
      {"Calendar", "ShowThroughAnniversaries", &G::ShowThroughAnniversaries, 1},
      {"Calendar", "ShowThroughExpenses", &G::ShowThroughExpenses, 1},
      {"Calendar", "ShowEntityType", &G::ShowEntityType, 0},
      {"Calendar", "ShowIcons", &G::ShowIcons, 1},
      {"Calendar", "ShowScrollbars", &G::ShowScrollbars, 0},
      {"Calendar", "DayViewInterval", &G::DayViewInterval, 15},
      {"Calendar", "WorkWeekViewInterval", &G::WorkWeekViewInterval, 15},
      {"Calendar", "WorkingHoursFrom", &G::WorkingHoursFrom, 9.0},
      {"Calendar", "WorkingHoursTo", &G::WorkingHoursTo, 17.0},
      {"Calendar", "NonWorkingHoursColor", &G::NonWorkingHoursColor, 0xFFFFFF},
  };
  return keys;
}

void ReadUserSettings(const TIniFile& ini) {
  for (const TUserSettingKey& key : UserSettingKeys()) {
    const std::string section = UserSectionName(key.Section);
    // get_if gives null unless the entry holds that kind of member pointer, so exactly one branch
    // runs for each key. The pointer is then applied to Globals to reach the field itself.
    if (auto* field = std::get_if<bool TGlobals::*>(&key.Field))
      Globals.*(*field) = ini.ReadBool(section, key.Key, key.Default != 0);
    else if (auto* field = std::get_if<int32_t TGlobals::*>(&key.Field))
      Globals.*(*field) = ini.ReadInteger(section, key.Key, static_cast<int>(key.Default));
    else if (auto* field = std::get_if<float TGlobals::*>(&key.Field))
      Globals.*(*field) = static_cast<float>(ini.ReadFloat(section, key.Key, key.Default));
  }
}

// Changes only the running program's copy and writes nothing to the INI file. The section is the
// own name without the user prefix: "Calendar" matches, "7 - Calendar" doesn't.
void SetUserSettingField(const std::string& section, const std::string& key, double value) {
  for (const TUserSettingKey& entry : UserSettingKeys()) {
    if (section != entry.Section || key != entry.Key) continue;
    if (auto* field = std::get_if<bool TGlobals::*>(&entry.Field))
      Globals.*(*field) = value != 0;
    else if (auto* field = std::get_if<int32_t TGlobals::*>(&entry.Field))
      Globals.*(*field) = static_cast<int32_t>(value);
    else if (auto* field = std::get_if<float TGlobals::*>(&entry.Field))
      Globals.*(*field) = static_cast<float>(value);
    // Stops at the first match, so a second entry with the same section and key would never be set
    // here, although ReadUserSettings would still fill it.
    return;
  }
}

// Read from the file on every call, since the page has no field in TGlobals and so no entry in
// UserSettingKeys. SettingsFile and ResourceID must both be set by then.
int DefaultPageSetting() {
  return TIniFile(Globals.SettingsFile).ReadInteger(UserSectionName("General"), "DefaultPage", 0);
}

void LoadConnectionSettings() {
  const TIniFile ini(Globals.SettingsFile);
  const std::string section = UserSectionName(kConnectionSettings);
  TPhoneDialer& dialer = Globals.PhoneDialer;
  dialer.ConnectTapi = ini.ReadBool(section, "ConnectTapi", false);
  dialer.ConnectModem = ini.ReadBool(section, "ConnectModem", false);
  dialer.ModemPort = ini.ReadInteger(section, "ModemPort", 0);
  dialer.ModemInitString = ini.ReadString(section, "ModemInitString", "ATDT");
  // Worked out from the two flags and not stored in the file, so it has to be set after both are
  // read.
  dialer.UseDialer = dialer.ConnectTapi || dialer.ConnectModem;
}

// Writes the file only and leaves Globals.PhoneDialer as it was. The running dialer settings take
// the new values, UseDialer included, when LoadConnectionSettings is called afterwards. The key
// names here must match the ones read there, or a saved value would come back as its default.
void SaveConnectionSettings(bool connect_tapi, bool connect_modem, int modem_port,
                            const std::string& modem_init_string) {
  TIniFile ini(Globals.SettingsFile);
  const std::string section = UserSectionName(kConnectionSettings);
  ini.WriteBool(section, "ConnectTapi", connect_tapi);
  ini.WriteBool(section, "ConnectModem", connect_modem);
  ini.WriteInteger(section, "ModemPort", modem_port);
  ini.WriteString(section, "ModemInitString", modem_init_string);
}
