// The where-am-I board.
#include "organizer/shell/core/where_am_i_board.h"


#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/shared_rows.h"
#include "organizer/shell/core/table_use.h"
#include "organizer/shell/core/user_captions.h"
#include "platform/core/exception.h"
#include "platform/core/string_list.h"

namespace {

TDataSet& Board() {
  Assert(dbMod != nullptr, "The data module does not exist", "where_am_i_board");
  return dbMod->tblWhereAmI;
}

TDateTime Stamp(TDataSet& rows, const char* field) {
  return rows.FieldByName(field).AsDateTime();
}

}  // namespace

// At the very moment of expiry an entry is neither shown nor expired, so it stays in the table
// unlisted until now moves past it.
bool IsBoardEntryShown(TDateTime activation, TDateTime expiry, TDateTime now) {
  return now > activation && now < expiry;
}

bool IsBoardEntryExpired(TDateTime expiry, TDateTime now) { return now > expiry; }

int PurgeBoard(TDateTime now) {
  TTableUse rows(Board());
  // The IDs are gathered first and deleted afterwards, so no row goes from under the walk while
  // Next is moving through it.
  std::vector<int> expired;
  for (rows->First(); !rows->Eof(); rows->Next())
    if (IsBoardEntryExpired(Stamp(*rows, "ExpireDateTime"), now))
      expired.push_back(rows->FieldByName("ID").AsInteger());
  int purged = 0;
  for (int id : expired) {
    // Another organizer may have purged or prolonged the entry since the walk read it.
    if (!rows.Find("ID", Variant(id)) ||
        !IsBoardEntryExpired(Stamp(*rows, "ExpireDateTime"), now))
      continue;
    // Counts only what this call removed: an entry that another organizer deletes after the Find
    // adds nothing.
    purged += DeleteRowByID(*rows, id);
  }
  return purged;
}

std::string ExpiryText(TDateTime expires) {
  return FormatDateTime("ddddd", expires) + " " + FormatDateTime("t", expires);
}

std::vector<TBoardListRow> LoadBoard(TDateTime now) {
  // The same now serves the purge and the filter below; the filter is still needed, as entries not
  // yet active stay in the table.
  PurgeBoard(now);
  std::vector<TBoardListRow> list;
  TUserCaptions users;
  TTableUse rows(Board());
  for (rows->First(); !rows->Eof(); rows->Next()) {
    if (!IsBoardEntryShown(Stamp(*rows, "ActivationDateTime"), Stamp(*rows, "ExpireDateTime"),
                           now))
      continue;
    TBoardListRow row;
    row.ID = rows->FieldByName("ID").AsInteger();
    row.ResourceID = rows->FieldByName("ResourceID").AsInteger();
    row.Name = users.Of(row.ResourceID);
    row.Message = rows->FieldByName("Message").AsString();
    row.Expires = Stamp(*rows, "ExpireDateTime");
    list.push_back(std::move(row));
  }
  return list;
}

int CompareBoardRows(const TBoardListRow& a, const TBoardListRow& b, int column) {
  switch (column) {
    case bcName:
      return CompareTextIgnoreCase(a.Name, b.Name);
    case bcMessage:
      return CompareTextIgnoreCase(a.Message, b.Message);
    case bcExpires:
      // Yields -1, 0 or 1. Returning the difference as an int would make times less than a day
      // apart equal: three hours is 0.125.
      return (a.Expires > b.Expires) - (a.Expires < b.Expires);
    // An unknown column makes all rows equal, so sorting by it keeps the order they came in.
    default:
      return 0;
  }
}

void SortBoardRows(std::vector<TBoardListRow>& rows, const TListSort& sort) {
  SortListRows(rows, sort, CompareBoardRows);
}

TBoardCheck CheckBoardEntry(const TBoardEntry& entry) {
  if (!IsOfferedUser(entry.ResourceID)) return TBoardCheck::NoUser;
  // Equal times pass here, though such an entry is never shown.
  if (entry.Expiry < entry.Activation) return TBoardCheck::ExpiryBeforeActivation;
  if (Trim(entry.Message).empty()) return TBoardCheck::NoMessage;
  return TBoardCheck::Ok;
}

bool ReadBoardEntry(int id, TBoardEntry& entry) {
  TTableUse rows(Board());
  if (!rows.Find("ID", Variant(id))) return false;
  entry.ResourceID = rows->FieldByName("ResourceID").AsInteger();
  entry.Message = rows->FieldByName("Message").AsString();
  entry.Activation = Stamp(*rows, "ActivationDateTime");
  entry.Expiry = Stamp(*rows, "ExpireDateTime");
  entry.EnteredByResourceID = rows->FieldByName("EnteredByResourceID").AsInteger();
  entry.EnteredDateTime = Stamp(*rows, "EnteredDateTime");
  return true;
}

int SaveBoardEntry(int id, const TBoardEntry& entry, TDateTime now) {
  // Checked before the table is opened, so a refused entry leaves no row half appended.
  if (CheckBoardEntry(entry) != TBoardCheck::Ok)
    throw Exception("The entry needs a user, a message and an expiry after its activation");
  TTableUse rows(Board());
  // An ID that is gone returns -1 before anything is written, rather than bringing the entry back
  // as a new row.
  if (id == -1)
    rows->Append();
  else if (!EditRowByID(*rows, id))
    return -1;
  WriteBoardEntryRow(*rows, entry, now);
  rows->Post();
  // Read after Post, while the row just saved is still the current one, so new and edited entries
  // give their ID the same way.
  return rows->FieldByName("ID").AsInteger();
}

// Neither starts the edit nor posts it: the caller must have put row into append or edit mode and
// must Post afterwards.
void WriteBoardEntryRow(TDataSet& row, const TBoardEntry& entry, TDateTime now) {
  row.FieldByName("ResourceID").SetAsInteger(entry.ResourceID);
  // Taken from the login, so an EnteredByResourceID set in entry has no effect; likewise the time
  // below comes from now, not from EnteredDateTime.
  row.FieldByName("EnteredByResourceID").SetAsInteger(Globals.ResourceID);
  row.FieldByName("EnteredDateTime").SetAsDateTime(now);
  row.FieldByName("ActivationDateTime").SetAsDateTime(entry.Activation);
  row.FieldByName("ExpireDateTime").SetAsDateTime(entry.Expiry);
  row.FieldByName("Message").SetAsString(Trim(entry.Message));
}

bool DeleteBoardEntry(int id) {
  TTableUse rows(Board());
  return DeleteRowByID(*rows, id);
}
