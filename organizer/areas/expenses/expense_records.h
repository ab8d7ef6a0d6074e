// The expenses area's rows: expenses (one ExpenseMaster row each), their occurrences (one
// ExpenseDetail row per date) and the user's expense filter (one ExpenseFilter row at most).
// Each routine opens the component it uses and closes it again; ids that are not found give
// the stated "none" value. Engine errors reach the caller.
#pragma once

#include <string>

#include "organizer/areas/calendar/item_rows.h"
#include "platform/core/date_time.h"

// What the expense dialog edits.
class TDataSet;

struct TExpenseValues {
  TDateTime Date = 0;  // of the first occurrence; the time part is dropped
  std::string Description;
  std::string Vendor;
  double Amount = 0;
  std::string Reference;
  std::string Notes;
};

// Appends the user's ExpenseMaster row; returns its ID. The data module's rule gives it the
// alarm of the user's scratch alarm.
int AppendExpense(const TExpenseValues& Values, bool Repeating);
// Rewrites the master row MasterID; false when there is none. Putting the row into edit mode
// lets the data module's rule create or update its alarm from the scratch alarm.
bool WriteExpense(int MasterID, const TExpenseValues& Values, bool Repeating);
// Writes Values into the master row that row is editing (the same fields as WriteExpense).
void WriteExpenseRow(TDataSet& row, const TExpenseValues& Values, bool Repeating);
// Reads the master row MasterID into Values, Repeating and AlarmID; false when there is none.
bool ReadExpense(int MasterID, TExpenseValues& Values, bool& Repeating, int& AlarmID);

// The expenses' tables, fields and queries in the data module dbMod.
TItemRows ExpenseRows();

// Appends an occurrence of MasterID on Day (whole day).
void AppendExpenseDetail(int MasterID, TDateTime Day);
// Deletes every occurrence of MasterID.
void DeleteExpenseDetails(int MasterID);
// The number of occurrences of MasterID.
int ExpenseDetailCount(int MasterID);

// ExpenseMasterID of the occurrence DetailID; -1 when not found (also for negative ids).
int ExpenseMasterIDOfDetail(int DetailID);
// ExpenseDate of the occurrence DetailID (whole day); 0 when not found.
TDateTime ExpenseDetailDate(int DetailID);
// Repeating of the master MasterID; false when not found.
bool IsExpenseRepeating(int MasterID);
// Description of the master MasterID; empty when not found.
void ExpenseDescription(int MasterID, std::string& Text);
// The occurrence's date is the master's ExpenseDate (whole days).
bool IsFirstExpenseOccurrence(int DetailID, int MasterID);
// The latest occurrence date of MasterID; 0 when it has none.
TDateTime ExpenseLatestDate(int MasterID);

// Deletes an expense that does not repeat: its category links, its occurrences, its alarm
// and its master row (the user's rows only).
void DeleteSingleExpense(int MasterID);
// Deletes the master row MasterID through the table (its alarm goes with it) and its category
// links; used once a repeating expense has no occurrence left.
void DeleteExpenseMaster(int MasterID);

// The kinds of amount bound of the expense filter, in the order of its list.
enum TAmountType { atGreaterOrEqual = 0, atLessOrEqual = 1, atEqual = 2 };

// The user's expense filter row.
struct TExpenseFilterValues {
  bool Filtered = false;
  TDateTime FromDate = 0;  // whole days, both inclusive
  TDateTime ToDate = 0;
  int AmountType = atGreaterOrEqual;
  float Amount = 0;  // single precision, as the list compares it
  std::string Categories;  // comma list of category ids
};

// The user's expense filter: Filtered, and the outputs from the row; false with the outputs
// untouched when the user has no row.
bool GetExpenseFilter(TDateTime& FromDate, TDateTime& ToDate, int& AmountType, float& Amount,
                      std::string& Categories);
// The row as one value; false (and Values untouched) when the user has none.
bool ReadExpenseFilter(TExpenseFilterValues& Values);
// Writes the user's expense filter row, appending it when the user has none.
void SaveExpenseFilter(const TExpenseFilterValues& Values);

// The current moment as the expenses area sees it (new expenses, the chart's months).
TDateTime ExpensesNow();
// Installs the area's clock (empty: the system clock); returns the one replaced.
TNowFunction SetExpensesClock(TNowFunction Clock);
