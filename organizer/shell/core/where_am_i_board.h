// The where-am-I board: entries shared by every user of the database saying where a user is
// or what he is doing, for a period. Each entry is about one user, possibly entered by
// another; it is shown from its activation until its expiry, and once expired it is removed
// from the table by whichever organizer next reads the board.
//
// The user who saves an entry is always the logged-in user, and an entry can only be about a
// user who is offered as a recipient. Each routine opens the table, does its work and closes
// it again; an entry another organizer removed in between counts as gone. Engine errors reach
// the caller.
#pragma once

#include <string>
#include <vector>

#include "organizer/shell/core/list_sort.h"
#include "platform/core/date_time.h"

class TDataSet;

// An entry is shown while now lies strictly between its activation and its expiry.
bool IsBoardEntryShown(TDateTime activation, TDateTime expiry, TDateTime now);
// An entry has expired, and goes from the table, once now is later than its expiry.
bool IsBoardEntryExpired(TDateTime expiry, TDateTime now);

// Deletes every expired entry of all users; returns how many went.
int PurgeBoard(TDateTime now);

// One row of the board's list.
struct TBoardListRow {
  int ID = 0;
  int ResourceID = 0;   // the user the entry is about
  std::string Name;     // that user as "LastName, FirstName"
  std::string Message;
  TDateTime Expires = 0;
};

// The columns of the list: "Name", "Message", "Expires".
enum TBoardColumn : int { bcName = 0, bcMessage = 1, bcExpires = 2 };

// The expiry as the list shows it: the short date, a blank and the short time.
std::string ExpiryText(TDateTime expires);

// Purges the board, then lists the entries shown now, in table order.
std::vector<TBoardListRow> LoadBoard(TDateTime now);
// <0, 0 or >0 as a sorts before, with or after b by column in ascending order: names and
// messages compared without case, expiry times earlier before later.
int CompareBoardRows(const TBoardListRow& a, const TBoardListRow& b, int column);
// Sorts rows by the column and direction of sort; rows that compare equal keep their order.
void SortBoardRows(std::vector<TBoardListRow>& rows, const TListSort& sort);

// An entry as it is edited.
struct TBoardEntry {
  int ResourceID = -1;  // the user the entry is about; -1 none chosen
  std::string Message;
  TDateTime Activation = 0;
  TDateTime Expiry = 0;
  int EnteredByResourceID = -1;  // who saved it last (read only)
  TDateTime EnteredDateTime = 0;  // when (read only)
};

// The first fault of an entry about to be saved, in the order they are checked.
enum class TBoardCheck {
  Ok,
  NoUser,                  // none chosen, or not a user who is offered
  ExpiryBeforeActivation,  // the expiry is earlier than the activation
  NoMessage,               // the message is empty or blanks only
};
TBoardCheck CheckBoardEntry(const TBoardEntry& entry);

// Reads entry id; false when it is gone.
bool ReadBoardEntry(int id, TBoardEntry& entry);

// Saves entry as a new one (id -1) or over entry id, with its trimmed message, entered by the
// logged-in user now. Returns the entry's ID, or -1 when entry id is gone (nothing is saved
// then). Throws Exception, saving nothing, unless CheckBoardEntry is Ok.
int SaveBoardEntry(int id, const TBoardEntry& entry, TDateTime now);
// Writes entry into the row that row is editing, as SaveBoardEntry does. REQUIRES:
// CheckBoardEntry(entry) is Ok.
void WriteBoardEntryRow(TDataSet& row, const TBoardEntry& entry, TDateTime now);

// Deletes entry id; false when it is gone already.
bool DeleteBoardEntry(int id);
