// Messages between the users of one database: the rows of the Messages table as the logged-in
// user sends, lists, reads and deletes them. A message stays invisible to its recipient until
// its activation time has passed, so a user can also send himself a reminder for later.
//
// The sender of a message is always the logged-in user; a user lists, opens and deletes only
// the messages sent to him. Each routine opens the table, does its work and closes it again;
// several running organizers share the table, and a row another one deleted in between counts
// as gone. Engine errors reach the caller.
#pragma once

#include <string>
#include <vector>

#include "organizer/shell/core/list_sort.h"
#include "platform/core/date_time.h"

// Stored priorities.
enum TMessagePriority : int { mpLow = 0, mpNormal = 1, mpHigh = 2 };

// "Low", "Normal" or "High"; empty for a value outside them.
std::string PriorityText(int priority);
// The priority's picture in ImageList1 (PriorityLow .. PriorityHigh); -1 outside them.
int PriorityImage(int priority);

// A message is active once now is later than its activation.
bool IsMessageActive(TDateTime activation, TDateTime now);

// One row of the user's message list.
struct TMessageListRow {
  int ID = 0;
  std::string From;  // the sender as "LastName, FirstName"
  std::string Title;
  int Priority = mpNormal;
  bool IsRead = false;
};

// The columns of the list: "From", "Subject", "Priority".
enum TMessageColumn : int { mcFrom = 0, mcSubject = 1, mcPriority = 2 };

// The logged-in user's active messages in table order. Each one listed is no longer new
// (IsNew false), which is stored for the rows that were still new.
std::vector<TMessageListRow> LoadMessageList(TDateTime now);
// <0, 0 or >0 as a sorts before, with or after b by column in ascending order: sender and
// subject compared without case, priority Low before Normal before High.
int CompareMessageRows(const TMessageListRow& a, const TMessageListRow& b, int column);
// Sorts rows by the column and direction of sort; rows that compare equal keep their order.
void SortMessageRows(std::vector<TMessageListRow>& rows, const TListSort& sort);

// The logged-in user has a message that is due (activation not later than now) and unread.
bool HasUnreadMessages(TDateTime now);

// A message as it is composed or shown.
struct TUserMessage {
  int ResourceIDFrom = -1;  // set from the logged-in user when sent
  int ResourceIDTo = -1;    // -1: no recipient chosen
  std::string Title;
  std::string Notes;
  TDateTime Activation = 0;
  int Priority = mpNormal;
};

// The first fault of a message about to be sent.
enum class TMessageCheck {
  Ok,
  NoRecipient,  // none chosen, or not a user who is offered messages
  NoTitle,      // the title is empty or blanks only
};
TMessageCheck CheckMessage(const TUserMessage& message);

// Stores message from the logged-in user with its trimmed title, new and unread, created now;
// returns its ID. Throws Exception, storing nothing, unless CheckMessage is Ok.
int SendUserMessage(const TUserMessage& message, TDateTime now);

// Reads the logged-in user's message id into message and marks it read. False, changing
// nothing, when there is no such message or it was sent to another user.
bool OpenUserMessage(int id, TUserMessage& message);

// Deletes the logged-in user's message id. False when there is no such message (another
// organizer may have deleted it) or it was sent to another user, which stays.
bool DeleteUserMessage(int id);
