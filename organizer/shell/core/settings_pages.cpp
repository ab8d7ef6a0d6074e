// The settings dialog's keys and records, without the dialog.
#include "organizer/shell/core/settings_pages.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/ini_file.h"
#include "platform/core/string_list.h"

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string text) {
  // The cast matters: toupper is undefined for a negative char, which a byte above 127 can be
  // where char is signed.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string AsciiLower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// These names go into the ini section names and are looked up in DefaultTabColour, so a changed
// spelling would lose both the stored colours and the default. Their order is the order of the
// fixed tabs in LoadTabRecords.
constexpr const char* kFixedTabs[] = {"KESTRUM", "CALENDAR", "TASKS", "CONTACTS",
                                      "PLANNER", "ANNIVERSARY", "EXPENSES"};

}  // namespace

const std::vector<TBoolSetting>& GeneralBoolSettings() {
  // Built at the first call and kept until the program ends, so callers may hold on to the
  // reference. The same goes for the lists below.
  static const std::vector<TBoolSetting> keys = {
      {"General", "MinimizeOnClose", false},      {"General", "MinimizeToTaskTray", false},
      {"General", "PromptOnExit", true},          {"General", "SaveSizePosition", true},
      {"General", "SaveTabOrder", false},         {"General", "StartMinimized", false},
      {"General", "ShowMessagesOnStart", false},  {"General", "ShowWhereAmIOnStart", false},
      {"General", "UseScreenSaver", false},       {"General", "ShowDateTimeInCaption", false},
      {"General", "UnreadMessagesPrompt", false}};
  return keys;
}

const std::vector<TBoolSetting>& CalendarBoolSettings() {
  static const std::vector<TBoolSetting> keys = {
      {"Calendar", "ShowThroughTasks", true},   {"Calendar", "ShowThroughTasksCompleted", false},
      {"Calendar", "ShowThroughPlanner", true}, {"Calendar", "ShowThroughAnniversaries", true},
      {"Calendar", "ShowThroughExpenses", true}, {"Calendar", "ShowEntityType", false},
      {"Calendar", "ShowIcons", true},          {"Calendar", "ShowScrollbars", false}};
  return keys;
}

const std::vector<TBoolSetting>& BackupBoolSettings() {
  static const std::vector<TBoolSetting> keys = {
      {"Backups", "BackupOnClose", false}, {"Backups", "UseDateTime", true},
      {"Backups", "Overwrite", false},     {"Backups", "UsePassword", false},
      {"Backups", "DisplayMessage", true}};
  return keys;
}

const std::vector<std::string>& DefaultPageCaptions() {
  static const std::vector<std::string> captions = {
      "Calendar - Day", "Calendar - Week", "Calendar - Work Week", "Calendar - Month",
      "Calendar - Year", "Tasks", "Contacts", "Planner", "Anniversary", "Expenses"};
  return captions;
}

// 9:45 becomes 9.75; TimeOfHours turns it back.
double HoursOfTime(int hour, int minute) { return hour + minute / 60.0; }

void TimeOfHours(double hours, int& hour, int& minute) {
  // Rounded to whole minutes before the split, because 8:20 is stored as 8.333... and cutting off
  // the fraction could give 8:19. The clamp keeps the result within one day: 24.0 gives 1440
  // minutes, held at 1439, so 23:59; a negative value gives 0:00.
  const int minutes = std::clamp(static_cast<int>(std::lround(hours * 60)), 0, 24 * 60 - 1);
  hour = minutes / 60;
  minute = minutes % 60;
}

std::string StoredBackupDirectory(const std::string& typed) {
  std::string dir = Trim(typed);
  // An empty directory stays empty; adding the separator would turn "nothing chosen" into the root
  // folder.
  if (!dir.empty() && dir.back() != fs::path::preferred_separator)
    dir += static_cast<char>(fs::path::preferred_separator);
  return dir;
}

std::vector<TPluginRecord> ListPluginRecords(const std::string& folder) {
  std::vector<TPluginRecord> records;
  std::error_code error;
  // With the error code a missing or unreadable folder gives an empty loop instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const fs::path& path = entry.path();
    // The extension must be exactly ".so": "tool.so.1" has the extension ".1" and is passed over.
    if (path.extension() != ".so" || !entry.is_regular_file(error)) continue;
    // replace_extension changes the path it is called on, so it works on a copy: "tool.so" is
    // described by "tool.txt" beside it.
    const TIniFile description(fs::path(path).replace_extension(".txt").string());
    TPluginRecord r;
    r.FileName = path.filename().string();
    r.Name = description.ReadString("Description", "PluginName", "");
    // The name is what admits a library to the list; one whose description gives none is left out.
    if (r.Name.empty()) continue;
    r.Description = description.ReadString("Description", "PluginDescription", "");
    r.Version = description.ReadString("Description", "PluginVersion", "");
    records.push_back(std::move(r));
  }
  // Directory iteration has no defined order; sorting makes the list the same on each run.
  std::sort(records.begin(), records.end(),
            [](const TPluginRecord& a, const TPluginRecord& b) { return a.FileName < b.FileName; });
  return records;
}

std::vector<TAutoloadEntry> AutoloadList(const TIniFile& ini,
                                         const std::vector<TPluginRecord>& plugins) {
  const std::string section = UserSectionName("AutoloadPlugins");
  TStringList keys;
  // The order of the keys is the user's order, since SaveAutoloadList writes them in list order.
  ini.ReadSection(section, keys);
  std::vector<TAutoloadEntry> listed, others;
  std::vector<bool> taken(plugins.size(), false);
  // The keys are the outer loop so that listed follows the ini order. With keys B.so, A.so and
  // plugins A.so, B.so, C.so the result is B, A, C. A key without a plugin matches nothing and
  // drops out; taken keeps a key repeated in another case from listing its plugin twice.
  for (int k = 0; k < keys.Count(); ++k)
    for (size_t p = 0; p < plugins.size(); ++p)
      if (!taken[p] && Upper(plugins[p].FileName) == Upper(keys[k])) {
        taken[p] = true;
        listed.push_back({plugins[p], false});
      }
  for (size_t p = 0; p < plugins.size(); ++p)
    if (!taken[p]) others.push_back({plugins[p], false});
  // Plugins without a key follow by name, ignoring ASCII case. The sort is stable, so equal names
  // keep the order they had in plugins.
  std::stable_sort(others.begin(), others.end(), [](const TAutoloadEntry& a, const TAutoloadEntry& b) {
    return AsciiLower(a.Plugin.Name) < AsciiLower(b.Plugin.Name);
  });
  listed.insert(listed.end(), others.begin(), others.end());
  // Flags are read after the two lists are joined; a plugin without a key gets false.
  for (TAutoloadEntry& e : listed) e.Autoload = ini.ReadBool(section, e.Plugin.FileName, false);
  return listed;
}

void SaveAutoloadList(TIniFile& ini, const std::vector<TAutoloadEntry>& list) {
  const std::string section = UserSectionName("AutoloadPlugins");
  // Erased first, so that the keys are written anew in list order and those of plugins no longer
  // listed disappear. Entries with Autoload off are written too, since their key holds their place
  // in the order.
  ini.EraseSection(section);
  for (const TAutoloadEntry& e : list) ini.WriteBool(section, e.Plugin.FileName, e.Autoload);
}

TColorValue DefaultTabColour(const std::string& name, bool plugin) {
  // Plugin tabs share one colour, which is also the fallback for an unknown name. The names below
  // match only in this exact upper-case spelling.
  if (plugin) return 0x800000;
  static const std::pair<const char*, TColorValue> colours[] = {
      {"KESTRUM", 0x008080}, {"CALENDAR", 0xFF8000}, {"TASKS", 0xC08080},
      {"CONTACTS", 0x0080FF}, {"PLANNER", 0x800000}, {"ANNIVERSARY", 0x404080},
      {"EXPENSES", 0x808040}};
  for (const auto& [tab, colour] : colours)
    if (name == tab) return colour;
  return 0x800000;
}

std::vector<TTabRecord> LoadTabRecords(const TIniFile& ini,
                                       const std::vector<TPluginRecord>& plugins) {
  std::vector<TTabRecord> tabs;
  // The colours given here and for the plugins are overwritten in the loop below. Fixed tabs come
  // first, then plugins in the order given; SaveTabRecords compares by position and so relies on a
  // steady order.
  for (const char* name : kFixedTabs) tabs.push_back({name, "", 0, 0xFFFFFF, false});
  for (const TPluginRecord& p : plugins) tabs.push_back({p.FileName, p.Name, 0, 0xFFFFFF, true});
  for (TTabRecord& t : tabs) {
    // For a plugin t.Name is its file name, not its caption, so changing PluginName in the
    // description keeps the stored colours.
    const std::string section = UserSectionName("TabSettings - " + t.Name);
    t.ColorBack = ini.ReadInteger(section, "ColorBack", DefaultTabColour(t.Name, t.Plugin));
    t.ColorFont = ini.ReadInteger(section, "ColorFont", 0xFFFFFF);
  }
  return tabs;
}

void SaveTabRecords(TIniFile& ini, const std::vector<TTabRecord>& shown,
                    const std::vector<TTabRecord>& tabs) {
  for (size_t i = 0; i < tabs.size(); ++i) {
    const TTabRecord& t = tabs[i];
    // shown is the list before editing. A tab that is unchanged at the same position is skipped,
    // so one without stored colours goes on following the defaults. The name test guards against
    // comparing two different tabs: a tab that has moved, or that lies past the end of shown, is
    // written.
    if (i < shown.size() && shown[i].Name == t.Name && shown[i].ColorBack == t.ColorBack &&
        shown[i].ColorFont == t.ColorFont)
      continue;
    const std::string section = UserSectionName("TabSettings - " + t.Name);
    ini.WriteInteger(section, "ColorBack", t.ColorBack);
    ini.WriteInteger(section, "ColorFont", t.ColorFont);
  }
}

TTabLook ReadTabLook(const TIniFile& ini, const TTabLook& defaults) {
  const std::string section = UserSectionName("TabSettings");
  TTabLook look;
  // Each key falls back on its own default, so a section with only some of the keys still gives a
  // complete look.
  look.Style = ini.ReadInteger(section, "TabStyle", defaults.Style);
  look.Font = ini.ReadString(section, "TabFont", defaults.Font);
  look.Width = ini.ReadInteger(section, "TabWidth", defaults.Width);
  look.Size = ini.ReadInteger(section, "TabSize", defaults.Size);
  look.Visible = ini.ReadInteger(section, "TabVisible", defaults.Visible);
  look.SoundUse = ini.ReadBool(section, "TabSoundUse", defaults.SoundUse);
  look.Sound = ini.ReadString(section, "TabSound", defaults.Sound);
  return look;
}

void SaveTabLook(TIniFile& ini, const TTabLook& shown, const TTabLook& chosen) {
  const std::string section = UserSectionName("TabSettings");
  // Only what differs from shown is written, so a setting the user left alone gets no key and
  // keeps following the defaults passed to ReadTabLook.
  if (chosen.Style != shown.Style) ini.WriteInteger(section, "TabStyle", chosen.Style);
  if (chosen.Font != shown.Font) ini.WriteString(section, "TabFont", chosen.Font);
  if (chosen.Width != shown.Width) ini.WriteInteger(section, "TabWidth", chosen.Width);
  if (chosen.Size != shown.Size) ini.WriteInteger(section, "TabSize", chosen.Size);
  if (chosen.Visible != shown.Visible) ini.WriteInteger(section, "TabVisible", chosen.Visible);
  if (chosen.SoundUse != shown.SoundUse) ini.WriteBool(section, "TabSoundUse", chosen.SoundUse);
  // Compared and stored without outer blanks, so adding a space to the sound's name writes
  // nothing.
  if (Trim(chosen.Sound) != Trim(shown.Sound)) ini.WriteString(section, "TabSound", Trim(chosen.Sound));
}

std::string ProperCase(const std::string& text) {
  // Everything is lowered first and then only the first letter raised: "WORK WEEK" becomes "Work
  // week", not "Work Week".
  std::string s = AsciiLower(text);
  if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return s;
}

std::string AutostartFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // An XDG_CONFIG_HOME that is set but empty counts as unset, as the XDG base directory rules ask.
  // Without HOME as well, the folder is relative to the current directory.
  if (config && *config) return (fs::path(config) / "autostart").string();
  const char* home = std::getenv("HOME");
  return (fs::path(home ? home : ".") / ".config" / "autostart").string();
}

namespace {
// The one place that names the entry, so that the check, the removal and the writing meet the same
// file.
fs::path AutostartEntry(const std::string& folder) { return fs::path(folder) / "Kestrum.desktop"; }
}  // namespace

bool AutostartEnabled(const std::string& folder) {
  std::ifstream in(AutostartEntry(folder));
  std::string line;
  // A missing file fails at the first getline and gives false. rfind with position 0 tests only
  // the start of the line, so "TryExec=" does not match, and the first "Exec=" line decides: with
  // nothing after the sign, autostart counts as off.
  while (std::getline(in, line))
    if (line.rfind("Exec=", 0) == 0) return !Trim(line.substr(5)).empty();
  return false;
}

void SetAutostart(const std::string& folder, bool enabled, const std::string& program) {
  std::error_code error;
  if (!enabled) {
    // Removing an entry that is not there is no error, so turning autostart off twice does no
    // harm.
    fs::remove(AutostartEntry(folder), error);
    return;
  }
  // An ofstream creates the file but not its folders, and a new account may have no autostart
  // folder yet.
  fs::create_directories(folder, error);
  std::ofstream out(AutostartEntry(folder), std::ios::trunc);
  // The quotes keep a program path with spaces together as one argument. AutostartEnabled looks
  // for this Exec line, so its key must start the line.
  out << "[Desktop Entry]\nType=Application\nName=Kestrum\nExec=\"" << program << "\"\n";
}
