// The user's external tools, one per section "ToolEntry" + N of Settings.ini (N = 0, 1, 2 ...
// without gaps, at most 1000): what the Tools menu lists and the settings dialog edits.
#pragma once

#include <string>
#include <vector>

class TIniFile;

// One entry of the user's Tools menu, from the section "ToolEntry" + N.
struct TToolEntry {
  int Number = 0;
  std::string Title;  // "-" makes a separator
  std::string Application;
  std::string WorkDirectory;
  std::string Parameters;
  bool Active = true;  // the tick on the settings page; the menu lists every entry
};
// The user's tool entries: sections "ToolEntry0", "ToolEntry1" ... up to the first that does
// not exist (at most 1000).
std::vector<TToolEntry> ReadToolEntries(const TIniFile& ini);
// Reads entry N; false when its section does not exist.
bool ReadToolEntry(const TIniFile& ini, int number, TToolEntry& entry);
// Replaces the user's tool sections (every section whose name begins with the user's
// "ToolEntry", letter case ignored) with entries, numbered from 0 in list order. Other
// users' sections stay.
void SaveToolEntries(TIniFile& ini, const std::vector<TToolEntry>& entries);
// What the settings page's list shows: the title, or "<Separator>" for "-".
std::string ToolListText(const std::string& title);
// The folder of an application path: up to and with its last separator; empty without one.
std::string ToolFolderOf(const std::string& application);
