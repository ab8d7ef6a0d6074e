// The anniversaries area's rows: anniversaries (one AnniversaryMaster row each), their yearly
// dates (one AnniversaryDetail row per date) and the user's anniversary filter (one
// AnniversaryFilter row at most). Each routine opens the component it uses and closes it
// again; ids that are not found give the stated "none" value. Engine errors reach the caller.
#pragma once

#include <string>
#include <vector>

#include "organizer/areas/anniversaries/anniversary_rules.h"
#include "platform/core/date_time.h"

// What the anniversary dialog edits.
class TDataSet;

struct TAnniversaryValues {
  std::string Title;  // stored trimmed
  std::string Notes;
  int IconIndex = 0;  // 0 none, k the user image k - 1
  bool CalculateAge = false;
  TDateTime StartDate = 0;  // the first yearly date; the time part is dropped
  TAnniversaryDuration Duration = TAnniversaryDuration::NoEnd;
  int Count = 1;  // years after the first date, for EndAfter
  TDateTime UntilDate = 0;  // kept whatever the duration; the time part is dropped
};

// Appends the user's AnniversaryMaster row; returns its ID. The data module's rule gives it
// the alarm of the user's scratch alarm.
int AppendAnniversary(const TAnniversaryValues& Values);
// Rewrites the master row MasterID; false when there is none.
bool WriteAnniversary(int MasterID, const TAnniversaryValues& Values);
// Writes Values into the master row that row is editing (the same fields as
// WriteAnniversary).
void WriteAnniversaryRow(TDataSet& row, const TAnniversaryValues& Values);
// Reads the master row MasterID into Values and AlarmID (-1 none); false when there is none.
bool ReadAnniversary(int MasterID, TAnniversaryValues& Values, int& AlarmID);

// Stores what the dialog holds: rewrites MasterID (EditMode) or appends a new master, then
// stores what lies beside it (StoreAnniversaryBeside). A master that has gone gets nothing:
// no links or dates would point at it. Returns the master's ID.
int StoreAnniversary(const TAnniversaryValues& Values, bool EditMode, int MasterID, TDateTime Today);
// Links the ticked categories to MasterID (replacing its old links when Replace) and writes
// its yearly dates anew up to the duration's last day (Today dates "no end").
void StoreAnniversaryBeside(const TAnniversaryValues& Values, int MasterID, bool Replace,
                            TDateTime Today);

// Appends one AnniversaryDetail row of MasterID per day.
void AppendAnniversaryDates(int MasterID, const std::vector<TDateTime>& Days);
// Deletes every AnniversaryDetail row of MasterID.
void DeleteAnniversaryDates(int MasterID);
// The Title of MasterID; empty when not found.
std::string AnniversaryTitle(int MasterID);
// Deletes the master row MasterID (its alarm goes with it), its yearly dates and its
// category links.
void DeleteAnniversaryRows(int MasterID);

// One row of a month list.
struct TAnniversaryRow {
  int MasterID = 0;
  int DetailID = 0;
  int ImageIndex = -1;  // in the user images, -1 none
  std::string Text;
  TDateTime Date = 0;
};
// The rows of the user's anniversaries dated in Year, in date order, only those carrying a
// category of the user's anniversary filter while it is on and names any.
std::vector<TAnniversaryRow> AnniversaryRowsOfYear(int Year);

// The user's anniversary filter: Filtered and, when the user has a row, Categories; false
// with Categories untouched when the user has no row.
bool GetAnniversaryFilter(std::string& Categories);
// Writes the user's anniversary filter row, appending it when the user has none.
void SaveAnniversaryFilter(bool Filtered, const std::string& Categories);

// The current moment as the anniversaries area sees it.
TDateTime AnniversaryNow();
// Installs the area's clock (empty: the system clock); returns the one replaced.
TNowFunction SetAnniversaryClock(TNowFunction Clock);
