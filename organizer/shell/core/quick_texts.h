// Quick texts: a user's stock phrases, offered in the QuickText submenu of the shared edit
// popup and typed into the edit at the caret. An entry is a plain text, or a date/time entry
// that keeps a date-time format and stands for the moment it is used, formatted with it. A
// plain text of "-" is a separator in the menu. The entries of a user are his rows of the
// QuickText table, in table order.
#pragma once

#include <string>
#include <vector>

#include "platform/core/date_time.h"

struct TQuickTextEntry {
  bool IsDateTime = false;
  std::string Text;  // the phrase, or the date-time format of a date/time entry
  bool operator==(const TQuickTextEntry&) const = default;
};

// The logged-in user's entries in table order.
std::vector<TQuickTextEntry> LoadQuickTexts();
// Replaces every entry of the user by entries, in their order; other users' rows stay. All
// or nothing: when a write fails the old entries are kept.
void SaveQuickTexts(const std::vector<TQuickTextEntry>& entries);
// Appends a plain entry of the user.
void AddQuickText(const std::string& text);

// What the entry types: a plain entry's text, or now formatted with a date/time entry's format.
std::string QuickTextValue(const TQuickTextEntry& entry, TDateTime now);
// How the list editor shows the entry: a plain entry's text, or "* " and its value.
std::string QuickTextDisplayText(const TQuickTextEntry& entry, TDateTime now);

// The widest QuickText menu caption the editor offers (10..255), and its storing: into
// Globals.QuickTextWidth and the user's "Settings"/"QuickTextWidth".
constexpr int kMinQuickTextWidth = 10;
constexpr int kMaxQuickTextWidth = 255;
void SaveQuickTextWidth(int width);
