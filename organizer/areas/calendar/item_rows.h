// The rows of an item that repeats through a master row and one detail row per occurrence
// (an appointment, an expense): the lookups, the occurrences and the deletions the areas
// share. TItemRows names an area's tables, fields and queries; each routine opens the
// component it uses and closes it again; ids that are not found give the stated "none"
// value. Engine errors reach the caller.
#pragma once

#include <string>

#include "platform/core/date_time.h"

class TQvoQuery;
class TQvoTable;

struct TItemRows {
  TQvoTable* Master;              // EventMaster, ExpenseMaster: "ID", "ResourceID", "Repeating", ...
  TQvoTable* Detail;              // EventDetail, ExpenseDetail: "ID", the link, the day
  const char* DetailMasterField;  // the detail's link to its master: "EventMasterID"
  const char* DateField;          // the master's first day and the detail's day: "EventDate"
  TQvoQuery* CountQuery;          // "RecordCount" of the details of master parm1
  TQvoQuery* LatestQuery;         // "MaxDate" of the details of master parm1
  TQvoQuery* DeleteDetailsQuery;  // deletes the details of master parm1
  TQvoQuery* DeleteMasterQuery;   // deletes the master parm2 of the user parm1
  int EntityType;                 // of the category links
};

// The master of the occurrence DetailID; -1 when not found (also for negative ids).
int ItemMasterIDOfDetail(const TItemRows& Rows, int DetailID);
// The day of the occurrence DetailID; 0 when not found.
TDateTime ItemDetailDate(const TItemRows& Rows, int DetailID);
// Repeating of the master MasterID; false when not found.
bool IsItemRepeating(const TItemRows& Rows, int MasterID);
// Description of the master MasterID; empty when not found.
std::string ItemDescription(const TItemRows& Rows, int MasterID);
// The occurrence's day is the master's first day (whole days).
bool IsFirstItemOccurrence(const TItemRows& Rows, int DetailID, int MasterID);
// The latest occurrence day of MasterID; 0 when it has none.
TDateTime ItemLatestDate(const TItemRows& Rows, int MasterID);
// The number of occurrences of MasterID.
int ItemDetailCount(const TItemRows& Rows, int MasterID);

// Appends an occurrence of MasterID on Day (whole day).
void AppendItemDetail(const TItemRows& Rows, int MasterID, TDateTime Day);
// Deletes every occurrence of MasterID.
void DeleteItemDetails(const TItemRows& Rows, int MasterID);

// Deletes an item that does not repeat: its category links, its occurrences, its alarm and
// its master row (the user's rows only).
void DeleteSingleItem(const TItemRows& Rows, int MasterID);
// Deletes the master row MasterID through the table (its alarm goes with it) and its category
// links; used once a repeating item has no occurrence left.
void DeleteItemMaster(const TItemRows& Rows, int MasterID);
