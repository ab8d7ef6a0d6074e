// Messages between users.
#include "organizer/shell/core/user_messages.h"

#include <array>

#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/image_list.h"
#include "organizer/shell/core/shared_rows.h"
#include "organizer/shell/core/table_use.h"
#include "organizer/shell/core/user_captions.h"
#include "platform/core/exception.h"
#include "platform/core/string_list.h"

namespace {

// Works on the Messages table of the data module, which must exist before any routine that reaches
// the table is called. SendUserMessage adds a row that is new and unread, LoadMessageList ends its
// newness, and OpenUserMessage marks it read; ForUser keeps the reading and deleting routines to
// rows addressed to the logged-in user. The texts here are indexed by the stored priority, so
// their order must match TMessagePriority.
constexpr std::array<const char*, 3> kPriorityTexts = {"Low", "Normal", "High"};

TDataSet& Messages() {
  Assert(dbMod != nullptr, "The data module does not exist", "user_messages");
  return dbMod->tblMessages;
}

bool IsKnownPriority(int priority) { return priority >= mpLow && priority <= mpHigh; }

// The current row is a message sent to the logged-in user.
bool ForUser(TDataSet& rows) {
  // Looks at whatever row the cursor is on, so callers must first have found a row or checked Eof.
  return rows.FieldByName("ResourceIDTo").AsInteger() == Globals.ResourceID;
}

}  // namespace

std::string PriorityText(int priority) {
  // The range check has to come first: -1 or 3 would index outside the three texts.
  return IsKnownPriority(priority) ? kPriorityTexts[priority] : "";
}

int PriorityImage(int priority) {
  // The addition needs the three priority pictures to follow each other in TImageIndex in the
  // order Low, Normal, High.
  return IsKnownPriority(priority) ? TImageIndex::PriorityLow + priority : -1;
}

bool IsMessageActive(TDateTime activation, TDateTime now) { return now > activation; }

std::vector<TMessageListRow> LoadMessageList(TDateTime now) {
  std::vector<TMessageListRow> list;
  // The ids are collected first and the rows edited after the walk, because looking up a row to
  // edit it would move the cursor that Next continues from.
  std::vector<int> still_new;
  // The cache lives for one call, so a sender is looked up once per list and a changed name shows
  // at the next load.
  TUserCaptions senders;
  TTableUse rows(Messages());
  for (rows->First(); !rows->Eof(); rows->Next()) {
    if (!ForUser(*rows) ||
        !IsMessageActive(rows->FieldByName("ActivationDateTime").AsDateTime(), now))
      continue;
    TMessageListRow row;
    row.ID = rows->FieldByName("ID").AsInteger();
    row.From = senders.Of(rows->FieldByName("ResourceIDFrom").AsInteger());
    row.Title = rows->FieldByName("Title").AsString();
    row.Priority = rows->FieldByName("Priority").AsInteger();
    row.IsRead = rows->FieldByName("IsRead").AsBoolean();
    if (rows->FieldByName("IsNew").AsBoolean()) still_new.push_back(row.ID);
    list.push_back(std::move(row));
  }
  for (int id : still_new) {
    // A message its recipient deleted in another organizer meanwhile is gone.
    if (!EditRowByID(*rows, id)) continue;
    rows->FieldByName("IsNew").SetAsBoolean(false);
    rows->Post();
  }
  return list;
}

int CompareMessageRows(const TMessageListRow& a, const TMessageListRow& b, int column) {
  switch (column) {
    case mcFrom:
      return CompareTextIgnoreCase(a.From, b.From);
    case mcSubject:
      return CompareTextIgnoreCase(a.Title, b.Title);
    case mcPriority:
      // Subtracting the two comparisons gives -1, 0 or 1, for example 1 - 0 = 1 for High against
      // Low, and cannot overflow.
      return (a.Priority > b.Priority) - (a.Priority < b.Priority);
    default:
      // An unknown column makes all rows equal, so sorting by it leaves their order alone.
      return 0;
  }
}

void SortMessageRows(std::vector<TMessageListRow>& rows, const TListSort& sort) {
  SortListRows(rows, sort, CompareMessageRows);
}

bool HasUnreadMessages(TDateTime now) {
  TTableUse rows(Messages());
  // Ends at the first match and stores nothing. A message due exactly now counts here, while
  // IsMessageActive lets it into the list only after that instant.
  for (rows->First(); !rows->Eof(); rows->Next())
    if (ForUser(*rows) && rows->FieldByName("ActivationDateTime").AsDateTime() <= now &&
        !rows->FieldByName("IsRead").AsBoolean())
      return true;
  return false;
}

TMessageCheck CheckMessage(const TUserMessage& message) {
  // The recipient is tested before the title, so a message lacking both reports NoRecipient.
  if (!IsOfferedUser(message.ResourceIDTo)) return TMessageCheck::NoRecipient;
  if (Trim(message.Title).empty()) return TMessageCheck::NoTitle;
  return TMessageCheck::Ok;
}

int SendUserMessage(const TUserMessage& message, TDateTime now) {
  // The check runs before a row is appended, so a refused message leaves no trace in the table.
  if (CheckMessage(message) != TMessageCheck::Ok)
    throw Exception("The message needs a recipient and a title");
  TTableUse rows(Messages());
  rows->Append();
  // The sender comes from the login; message.ResourceIDFrom is not looked at.
  rows->FieldByName("ResourceIDFrom").SetAsInteger(Globals.ResourceID);
  rows->FieldByName("ResourceIDTo").SetAsInteger(message.ResourceIDTo);
  rows->FieldByName("Title").SetAsString(Trim(message.Title));
  rows->FieldByName("Notes").SetAsString(message.Notes);
  rows->FieldByName("ActivationDateTime").SetAsDateTime(message.Activation);
  rows->FieldByName("Priority").SetAsInteger(message.Priority);
  rows->FieldByName("IsNew").SetAsBoolean(true);
  rows->FieldByName("DateTimeCreated").SetAsDateTime(now);
  rows->FieldByName("IsRead").SetAsBoolean(false);
  rows->Post();
  // No ID is set above, so it is read from the stored row after Post.
  return rows->FieldByName("ID").AsInteger();
}

bool OpenUserMessage(int id, TUserMessage& message) {
  TTableUse rows(Messages());
  // Find must succeed first, since ForUser reads the row it has moved to.
  if (!rows.Find("ID", Variant(id)) || !ForUser(*rows)) return false;
  message.ResourceIDFrom = rows->FieldByName("ResourceIDFrom").AsInteger();
  message.ResourceIDTo = rows->FieldByName("ResourceIDTo").AsInteger();
  message.Title = rows->FieldByName("Title").AsString();
  message.Notes = rows->FieldByName("Notes").AsString();
  message.Activation = rows->FieldByName("ActivationDateTime").AsDateTime();
  message.Priority = rows->FieldByName("Priority").AsInteger();
  // A message already read is not written again. If the row vanishes before the edit, the result
  // is false although message has been filled, so callers must go by the result.
  if (!rows->FieldByName("IsRead").AsBoolean()) {
    if (!EditRowByID(*rows, id)) return false;
    rows->FieldByName("IsRead").SetAsBoolean(true);
    rows->Post();
  }
  return true;
}

bool DeleteUserMessage(int id) {
  TTableUse rows(Messages());
  if (!rows.Find("ID", Variant(id)) || !ForUser(*rows)) return false;
  // The row can still vanish between Find and this call; the result is then false as well.
  return DeleteRowByID(*rows, id);
}
