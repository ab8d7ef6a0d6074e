// Storage of quick texts.
#include "organizer/shell/core/quick_texts.h"

#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/exception.h"
#include "platform/core/ini_file.h"

namespace {

// Reads and writes the logged-in user's rows of the shared QuickText table, picked out by
// Globals.ResourceID, which must therefore be set first. Loading scans the table in order; saving
// deletes the user's rows and appends the new list through AppendEntry, so list order becomes
// table order. The value functions touch no table and turn an entry into the text to type or show.
void AppendEntry(TDataSet& table, const TQuickTextEntry& entry) {
  table.Append();
  table.FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
  table.FieldByName("Text").SetAsString(entry.Text);
  table.FieldByName("IsDateTime").SetAsBoolean(entry.IsDateTime);
  table.Post();
}

}  // namespace

std::vector<TQuickTextEntry> LoadQuickTexts() {
  std::vector<TQuickTextEntry> entries;
  TTableUse rows(DataModule().tblQuickText);
  for (rows->First(); !rows->Eof(); rows->Next()) {
    if (rows->FieldByName("ResourceID").AsInteger() != Globals.ResourceID) continue;
    entries.push_back(
        {rows->FieldByName("IsDateTime").AsBoolean(), rows->FieldByName("Text").AsString()});
  }
  return entries;
}

void SaveQuickTexts(const std::vector<TQuickTextEntry>& entries) {
  TQvoDataBase& database = DataModule().dbMain;
  // A transaction the caller has already opened is left to the caller, who gets the exception and
  // has to roll back. Otherwise the deletes and appends are committed or undone together here.
  const bool own_transaction = !database.InTransaction();
  if (own_transaction) database.StartTransaction();
  try {
    TTableUse rows(DataModule().tblQuickText);
    rows->First();
    while (!rows->Eof()) {
      // After Delete the following row is current.
      if (rows->FieldByName("ResourceID").AsInteger() == Globals.ResourceID)
        rows->Delete();
      else
        rows->Next();
    }
    for (const TQuickTextEntry& entry : entries) AppendEntry(*rows, entry);
    if (own_transaction) database.Commit();
  } catch (...) {
    if (own_transaction) database.Rollback();
    throw;
  }
}

void AddQuickText(const std::string& text) {
  TTableUse rows(DataModule().tblQuickText);
  AppendEntry(*rows, {false, text});
}

std::string QuickTextValue(const TQuickTextEntry& entry, TDateTime now) {
  // At 14:07 a date/time entry hh:nn gives 14:07, while a plain entry dd/mm stays dd/mm.
  return entry.IsDateTime ? FormatDateTime(entry.Text, now) : entry.Text;
}

std::string QuickTextDisplayText(const TQuickTextEntry& entry, TDateTime now) {
  return entry.IsDateTime ? "* " + QuickTextValue(entry, now) : entry.Text;
}

void SaveQuickTextWidth(int width) {
  Globals.QuickTextWidth = width;
  TIniFile ini(Globals.SettingsFile);
  ini.WriteInteger(UserSectionName("Settings"), "QuickTextWidth", width);
}
