// Shared lookups on the data module's tables.
#include "organizer/shell/core/db_stuff.h"

#include <cstdint>
#include <vector>

#include "engine/storage/table_def.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/table_use.h"
#include "organizer/shell/core/user_password.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/core/string_list.h"

namespace {

// Reads Globals at each call, so the searches below follow a change of the current user.
Variant User() { return Variant(Globals.ResourceID); }

// The users table, positioned on the row of resource_id when found.
class TUserRow {
 public:
  // The search runs once, here. Check Found() before using the fields through * or ->, because
  // after a failed search they do not belong to the wanted user.
  explicit TUserRow(int resource_id) : table_(DataModule().tblKestrumUsers) {
    found_ = table_.Find("ResourceID", Variant(resource_id));
  }
  bool Found() const { return found_; }
  TDataSet& operator*() const { return *table_; }
  TDataSet* operator->() const { return table_.operator->(); }

 private:
  TTableUse table_;
  bool found_;
};

// Adds every non-empty value of field in the user's rows of table that the list lacks.
void AddDistinct(TDataSet& table, const char* field, TStringList& list) {
  // Walks the whole table and picks out the current user's rows by hand, so values arrive in table
  // order.
  TTableUse rows(table);
  for (rows->First(); !rows->Eof(); rows->Next()) {
    if (rows->FieldByName("ResourceID").AsInteger() != Globals.ResourceID) continue;
    const std::string value = rows->FieldByName(field).AsString();
    // The list is searched as it stands, including entries from before this call, so that several
    // tables can be merged into one list.
    if (!value.empty() && list.IndexOf(value) < 0) list.Add(value);
  }
}

}  // namespace

// Adds to the list without clearing it. Each entry reads like "Byron, Ada" and carries the user's
// id.
void FillUserList(TStringList& list) {
  TTableUse users(DataModule().tblKestrumUsers);
  for (users->First(); !users->Eof(); users->Next()) {
    const int id = users->FieldByName("ResourceID").AsInteger();
    // Must agree with IsOfferedUser, which applies the same two conditions to a single id.
    if (id < 0 || !users->FieldByName("ShowToUser").AsBoolean()) continue;
    // The id itself is stored in the object pointer; nothing is allocated, so there is nothing to
    // free and the pointer must not be followed. UserListID turns it back into a number.
    list.AddObject(Format("%s, %s", users->FieldByName("LastName").AsString().c_str(),
                          users->FieldByName("FirstName").AsString().c_str()),
                   reinterpret_cast<void*>(static_cast<intptr_t>(id)));
  }
}

bool IsOfferedUser(int resource_id) {
  if (resource_id < 0) return false;
  TUserRow user(resource_id);
  return user.Found() && user->FieldByName("ShowToUser").AsBoolean();
}

// Only meaningful for lists filled by FillUserList, and index must be a valid position in the
// list.
int UserListID(const TStringList& list, int index) {
  return static_cast<int>(reinterpret_cast<intptr_t>(list.Objects(index)));
}

// A name that is both a contact's company and an expense vendor appears once, at its place among
// the companies.
void FillCompanyVendorList(TStringList& list) {
  AddDistinct(DataModule().tblContacts, "CompanyName", list);
  AddDistinct(DataModule().tblExpenseMaster, "Vendor", list);
}

// Both names are cleared first, so an unknown user gives two empty strings and not the caller's
// old values.
void GetUserNames(int resource_id, std::string& last_name, std::string& first_name) {
  last_name.clear();
  first_name.clear();
  TUserRow user(resource_id);
  if (!user.Found()) return;
  last_name = user->FieldByName("LastName").AsString();
  first_name = user->FieldByName("FirstName").AsString();
}

// No scratch row counts as not repeating; the field is read only after the row was found.
bool TempRecurrenceRepeating() {
  TTableUse temp(DataModule().tblRepeatingTemp);
  return temp.Find("ResourceID", User()) && temp->FieldByName("Repeating").AsBoolean();
}

void DeleteTempRecurrence() {
  TTableUse temp(DataModule().tblRepeatingTemp);
  if (temp.Find("ResourceID", User())) temp->Delete();
}

void CopyRecurrenceToTemp(TDataSet& master, const std::string& key_field, int key_value) {
  TTableUse row(master);
  // Without the master row nothing is written to the scratch table.
  if (!row.Find(key_field, Variant(key_value))) return;
  TTableUse temp(DataModule().tblRepeatingTemp);
  temp->Append();
  // The owner is set separately, since the scratch row belongs to the current user and is found
  // again by this column.
  temp->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
  CopyColumns(master, *temp, RecurrenceFields());
  temp->Post();
}

void CopyRecurrenceFromTemp(TDataSet& master, const std::string& key_field, int key_value) {
  TTableUse temp(DataModule().tblRepeatingTemp);
  // Looks for the scratch row before touching the master, so that without one the master row is
  // neither edited nor posted.
  if (!temp.Find("ResourceID", User())) return;
  TTableUse row(master);
  if (!row.Find(key_field, Variant(key_value))) return;
  // row and master are the same dataset, so this edits the row just found. When master is one of
  // the alarm-capable tables, the Post also runs its alarm rules for an edited item.
  master.Edit();
  CopyColumns(*temp, master, RecurrenceFields());
  master.Post();
}

void DuplicateRecord(TDataSet& table, const std::string& key_field, const Variant& key_value,
                     Variant& new_key) {
  // Stays -1 when no row has the key. It is set before key_value is used, so the caller must not
  // pass the same variable for both.
  new_key = Variant(-1);
  TTableUse row(table);
  if (!row.Find(key_field, key_value)) return;
  // The values are saved first because Append moves the fields on to a new, blank row.
  std::vector<Variant> values;
  for (int i = 0; i < table.Fields().Count(); ++i) values.push_back(table.Fields()[i].Value());
  table.Append();
  // The copy is a row of its own: its autoincrement key comes from the table.
  for (int i = 0; i < table.Fields().Count(); ++i)
    if (table.Fields()[i].DataType() != ftAutoInc) table.Fields()[i].SetValue(values[i]);
  table.Post();
  // Read from the posted copy. If key_field is not the autoincrement column, this is simply the
  // copied key again.
  new_key = table.FieldByName(key_field).Value();
}

void CloseDatabase() { DataModule().dbMain.Close(); }

// Filtered is a column of the user's stored filter row, not the state of the dataset. A user
// without such a row has no active filter.
bool IsFilterActive(TDataSet& filter_table) {
  TTableUse filter(filter_table);
  return filter.Find("ResourceID", User()) && filter->FieldByName("Filtered").AsBoolean();
}

void GetUserPassword(std::string& stored) {
  stored.clear();
  TUserRow user(Globals.ResourceID);
  if (user.Found()) stored = user->FieldByName("Data1").AsString();
}

bool CheckUserPassword(const std::string& typed) {
  std::string stored;
  GetUserPassword(stored);
  // An empty typed text is refused whatever is stored.
  return !typed.empty() && UserPasswordMatches(typed, stored);
}

// Compares in the database's own sort order, ignoring case and over the full length: "ann" equals
// "ANN" but not "anna".
bool SameLoginName(const std::string& a, const std::string& b) {
  const TKeyCompareFunc compare = SortOrderCollation(DataModule().dbMain.DefaultSortOrder());
  return compare(a.data(), b.data(), static_cast<int>(a.size()), static_cast<int>(b.size()),
                 /*case_insensitive=*/true, /*partial=*/false) == 0;
}

int ResourceIDOfLogin(const std::string& login_name) {
  TTableUse users(DataModule().tblKestrumUsers);
  if (users.Find("LoginName", Variant(login_name))) return users->FieldByName("ResourceID").AsInteger();
  // Reached when the direct search finds nothing. The first row in table order that SameLoginName
  // accepts decides.
  for (users->First(); !users->Eof(); users->Next())
    if (SameLoginName(users->FieldByName("LoginName").AsString(), login_name))
      return users->FieldByName("ResourceID").AsInteger();
  // A negative id, which IsOfferedUser rejects without a search.
  return -1;
}

void LoginNameOfUser(int resource_id, std::string& login_name) {
  login_name.clear();
  TUserRow user(resource_id);
  if (user.Found()) login_name = user->FieldByName("LoginName").AsString();
}

bool IsUserConnected(int resource_id) {
  TUserRow user(resource_id);
  // A user without a row counts as connected, the opposite of IsUserActive, where a missing row
  // gives false.
  return !user.Found() || user->FieldByName("Connected").AsBoolean();
}

void SetUserConnected(int resource_id, bool connected) {
  TUserRow user(resource_id);
  // An unknown user is passed over silently; no row is created.
  if (!user.Found()) return;
  user->Edit();
  user->FieldByName("Connected").SetAsBoolean(connected);
  user->Post();
}

bool IsUserActive(int resource_id) {
  TUserRow user(resource_id);
  return user.Found() && user->FieldByName("Active").AsBoolean();
}

// Checks only that the current user's settings are filled in, with port 0 counting as not set. A
// missing settings row is incomplete too.
bool EmailSettingsComplete() {
  TTableUse settings(DataModule().tblAlarmsMRU);
  return settings.Find("ResourceID", User()) &&
         !settings->FieldByName("EmailHost").AsString().empty() &&
         !settings->FieldByName("EmailFromName").AsString().empty() &&
         !settings->FieldByName("EmailFromAddress").AsString().empty() &&
         settings->FieldByName("EmailPort").AsInteger() != 0;
}
