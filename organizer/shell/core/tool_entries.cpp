// The user's tool entries in Settings.ini.
#include "organizer/shell/core/tool_entries.h"

#include <algorithm>
#include <cctype>

#include "organizer/shell/core/globals.h"
#include "platform/core/format.h"
#include "platform/core/ini_file.h"
#include "platform/core/string_list.h"

namespace {
// Stores the user's tools as one ini section per entry and turns them back into a list. Reading
// counts up from section 0 and ends at the first number without a section. Saving therefore erases
// all of the user's tool sections and writes the list again from 0, so that no gap can hide an
// entry. A change to one tool goes the same way: read the list, edit it, save it whole.
constexpr int kMaxToolEntry = 999;

std::string LowerAscii(std::string s) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char above 127 can have.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

bool ReadToolEntry(const TIniFile& ini, int number, TToolEntry& entry) {
  const std::string section = UserSectionName(Format("ToolEntry%d", number));
  if (!ini.SectionExists(section)) return false;
  entry.Number = number;
  entry.Title = ini.ReadString(section, "Title", "");
  entry.Application = ini.ReadString(section, "Application", "");
  entry.WorkDirectory = ini.ReadString(section, "WorkDirectory", "");
  entry.Parameters = ini.ReadString(section, "Parameters", "");
  entry.Active = ini.ReadBool(section, "Active", true);
  return true;
}

std::vector<TToolEntry> ReadToolEntries(const TIniFile& ini) {
  std::vector<TToolEntry> entries;
  TToolEntry entry;
  // One entry serves all rounds: ReadToolEntry sets every field on success, so nothing carries
  // over from the section before.
  for (int i = 0; i <= kMaxToolEntry && ReadToolEntry(ini, i, entry); ++i) entries.push_back(entry);
  return entries;
}

void SaveToolEntries(TIniFile& ini, const std::vector<TToolEntry>& entries) {
  const std::string prefix = LowerAscii(UserSectionName("ToolEntry"));
  TStringList sections;
  ini.ReadSections(sections);
  // Erasing comes before writing; if five entries shrink to three, sections 3 and 4 would
  // otherwise be read back as tools.
  for (int i = 0; i < sections.Count(); ++i)
    if (LowerAscii(sections[i]).rfind(prefix, 0) == 0) ini.EraseSection(sections[i]);
  // Indexes 0 to 999 are written, the same range ReadToolEntries accepts; entries beyond that are
  // not stored.
  for (size_t i = 0; i < entries.size() && i <= kMaxToolEntry; ++i) {
    const std::string section = UserSectionName(Format("ToolEntry%d", static_cast<int>(i)));
    const TToolEntry& e = entries[i];
    ini.WriteBool(section, "Active", e.Active);
    ini.WriteString(section, "Title", e.Title);
    ini.WriteString(section, "Application", e.Application);
    ini.WriteString(section, "WorkDirectory", e.WorkDirectory);
    ini.WriteString(section, "Parameters", e.Parameters);
  }
}

std::string ToolListText(const std::string& title) { return title == "-" ? "<Separator>" : title; }

std::string ToolFolderOf(const std::string& application) {
  const size_t slash = application.find_last_of('/');
  return slash == std::string::npos ? std::string() : application.substr(0, slash + 1);
}
