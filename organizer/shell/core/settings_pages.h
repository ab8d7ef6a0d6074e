// What the settings dialog edits, without the dialog: the per-user keys of each page with the
// value a missing key gives, the plug-in and tab records its lists hold, the plug-in load
// order, the tab colours, the backup folder as it is stored, and the "start with the desktop"
// switch (an XDG autostart entry).
#pragma once

#include <string>
#include <vector>

#include "organizer/shell/core/globals.h"

class TIniFile;

// A Boolean key of a settings page: its section's own name (before UserSectionName), the key
// and the value a missing key gives.
struct TBoolSetting {
  const char* Section;
  const char* Key;
  bool Default;
};
// The Boolean keys of the "General", "Calendar" and "Backups" pages, in page order.
const std::vector<TBoolSetting>& GeneralBoolSettings();
const std::vector<TBoolSetting>& CalendarBoolSettings();
const std::vector<TBoolSetting>& BackupBoolSettings();

// The captions of the "Default page:" list, by stored index.
const std::vector<std::string>& DefaultPageCaptions();

// Working hours are stored as hours (9.5 = 09:30); the dialog shows a time of day.
double HoursOfTime(int hour, int minute);
void TimeOfHours(double hours, int& hour, int& minute);

// The backup folder as stored: trimmed and, when not empty, ending in the path separator.
std::string StoredBackupDirectory(const std::string& typed);

// One plug-in library of the plug-ins folder whose description names it.
struct TPluginRecord {
  std::string FileName;  // library file name, without folder
  std::string Name;      // "PluginName"
  std::string Description;
  std::string Version;
};
// The libraries ("*.so") of folder whose description file ("<name>.txt", section
// "Description") has a non-empty "PluginName", by file name.
std::vector<TPluginRecord> ListPluginRecords(const std::string& folder);

// One entry of the "Plugins" page: the record and its autoload tick.
struct TAutoloadEntry {
  TPluginRecord Plugin;
  bool Autoload = false;
};
// The "Plugins" page's list: first the plug-ins the user's "AutoloadPlugins" section names,
// in the section's order (file names compared without regard to case), then the others by
// plug-in name; each ticked when its key is true.
std::vector<TAutoloadEntry> AutoloadList(const TIniFile& ini,
                                         const std::vector<TPluginRecord>& plugins);
// Erases the user's "AutoloadPlugins" section and writes one key per entry, in list order.
void SaveAutoloadList(TIniFile& ini, const std::vector<TAutoloadEntry>& list);

// One entry of the "Tabs" page's tab list.
struct TTabRecord {
  std::string Name;         // colour section key: "CALENDAR", or a plug-in's file name
  std::string DisplayName;  // the plug-in name; empty for the fixed tabs
  TColorValue ColorBack = 0;
  TColorValue ColorFont = 0xFFFFFF;
  bool Plugin = false;
  // The text the list shows: the plug-in name, or the fixed tab's name.
  const std::string& Text() const { return Plugin ? DisplayName : Name; }
};
// The "ColorBack" a tab has when its section has none.
TColorValue DefaultTabColour(const std::string& name, bool plugin);
// The seven fixed tabs, then one per plug-in, with their colours from the user's
// "TabSettings - <name>" sections.
std::vector<TTabRecord> LoadTabRecords(const TIniFile& ini,
                                       const std::vector<TPluginRecord>& plugins);
// Writes the colours of each tab whose colours differ from shown (the records as the page
// loaded them, in the same order): OK stores only what the user chose.
void SaveTabRecords(TIniFile& ini, const std::vector<TTabRecord>& shown,
                    const std::vector<TTabRecord>& tabs);

// The notebook-wide keys of the "Tabs" page (section "TabSettings").
struct TTabLook {
  int Style = 0;          // "TabStyle", the combo index
  std::string Font;       // "TabFont"
  int Width = 0;          // "TabWidth"
  int Size = 0;           // "TabSize"
  int Visible = 0;        // "TabVisible"
  bool SoundUse = false;  // "TabSoundUse"
  std::string Sound;      // "TabSound", stored trimmed
  bool operator==(const TTabLook&) const = default;
};
// The user's keys, each defaulting to the notebook's value in defaults.
TTabLook ReadTabLook(const TIniFile& ini, const TTabLook& defaults);
// Writes the keys whose values in chosen differ from shown (what the page loaded): a value the
// user left as it was, such as the notebook's own font or sound, is not written.
void SaveTabLook(TIniFile& ini, const TTabLook& shown, const TTabLook& chosen);
// "Kestrum", "Calendar": first letter upper, the rest lower.
std::string ProperCase(const std::string& text);

// The autostart entry that starts the program with the desktop session: "Kestrum.desktop" in
// the autostart folder ($XDG_CONFIG_HOME/autostart, or ~/.config/autostart).
std::string AutostartFolder();
// Ticked when the entry exists and names a program.
bool AutostartEnabled(const std::string& folder);
// Writes the entry starting program (quoted), or removes it.
void SetAutostart(const std::string& folder, bool enabled, const std::string& program);
