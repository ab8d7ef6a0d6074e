// Delete-all of an area: every item of the logged-in user in one of the six areas goes, with
// the item's occurrence rows, the area's alarms and category links of the user and, for
// contacts, the user's contact pictures. Rows of other users are never touched. The whole
// deletion is one transaction: it happens completely or, when anything fails, not at all.
#pragma once

#include <string>
#include <vector>

#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/organizer_schema.h"

// One area's tables and the texts of its command.
struct TDeleteAllArea {
  const char* Name;      // the area as the command window names it: "Calendar", "Tasks", ...
  TEntityType Entity;    // its EntityTypeID in Alarms, CategoriesLookup and Images
  const char* Question;  // "Delete all Calendar items?"
  const char* Done;      // "Calendar entries have been deleted"
  TQvoTable TdbMod::*Master;
  TQvoTable TdbMod::*Detail;  // the occurrence rows; nullptr when the area has none
  const char* LinkField;      // the detail rows' field holding their master's ID
  bool BusyCursor;            // the command shows the database-wait cursor while it runs
};

// The area the command window names name ("Calendar", "Tasks", "Contacts", "Planner",
// "Anniversary", "Expenses"); nullptr for any other name.
const TDeleteAllArea* FindDeleteAllArea(const std::string& name);

// Deletes every row of table (through its ByResource index) whose ResourceID is the logged-in
// user's.
void DeleteUserRows(TQvoTable& table);
// Deletes every row of table (Alarms) of the logged-in user whose EntityTypeID is area.
void DeleteUserAreaRows(TQvoTable& table, int area);
void DeleteAreaAlarms(int area);
// The user's category links of area (index ByEntity).
void DeleteAreaCategoryLinks(int area);
// The user's contact pictures.
void DeleteContactImages();
// The IDs of the logged-in user's rows of master (index ByResource).
std::vector<int> UserRowIDs(TQvoTable& master);
// Deletes every row of detail whose index (on the master's ID) holds one of masters.
void DeleteAreaDetails(const std::string& index, const std::vector<int>& masters, TQvoTable& detail);

// Deletes all the user's items of area with their occurrence rows, alarms, category links
// and pictures, in one transaction of dbMod->dbMain (or within the caller's transaction when
// one is running). On any error nothing is deleted and the error is thrown on.
void DeleteAllOfArea(const TDeleteAllArea& area);
