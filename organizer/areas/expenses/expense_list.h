// What the main window's expenses page shows, as plain values: the occurrences the user's
// expense filter lets through with their total, and the monthly sums of the bar chart over
// five months around today (the filter does not apply to the chart). The page routines of
// expense.h put these values on the page.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "organizer/areas/expenses/expense_records.h"
#include "platform/core/date_time.h"

// The amounts the list accepts when the filter does not bound them.
constexpr double kExpenseAmountLow = -1000000000.0;
constexpr double kExpenseAmountHigh = 1000000000.0;

// The bounds of the expense list's query: both days and both amounts inclusive.
struct TExpenseQueryBounds {
  TDateTime FromDate = 0;
  TDateTime ToDate = 0;
  double AmountLow = kExpenseAmountLow;
  double AmountHigh = kExpenseAmountHigh;
};
// The bounds for a filter that is on: its days, and by AmountType the amount as lower bound
// (greater or equal), upper bound (less or equal) or both (equal). A filter that is off (or
// none) gives 1 January 1900 to 31 December 2100 and the unbounded amounts.
TExpenseQueryBounds ExpenseQueryBounds(bool Filtered, const TExpenseFilterValues& Filter);

// One row of the expense list: an occurrence of an expense.
struct TExpenseRow {
  TDateTime Date = 0;
  std::string Description;
  double Amount = 0;
  int ID = -1;        // its ExpenseDetail row
  int MasterID = -1;  // its ExpenseMaster row
};

// The rows the list shows and their total.
struct TExpenseListRows {
  std::vector<TExpenseRow> Rows;  // by date
  float Total = 0;  // summed in single precision, as the page shows it
};
// Reads the logged-in user's occurrences through the data module's expense list query within
// the bounds of the user's filter; while the filter is on and names categories, only
// expenses carrying one of them.
TExpenseListRows LoadExpenseRows();

// An amount in the money format of the system's currency settings ("$1,250.00").
std::string MoneyText(double Amount);

// The bar chart: five months, from two before the month of today to two after it.
struct TExpenseChart {
  TDateTime Start = 0;  // the first day of the first month
  TDateTime End = 0;    // the last day of the last month
  std::array<float, 5> Sums{};          // one per month, in order
  std::array<std::string, 5> Labels{};  // "Jan", "Feb", ...
  std::string AxisTitle;                // "01/01/2026 - 31/05/2026"
};
// The months of the chart around Today, with every sum 0.
TExpenseChart ExpenseChartMonths(TDateTime Today);
// Adds Amount to the month of Day when Day lies within the chart.
void AddToExpenseChart(TExpenseChart& Chart, TDateTime Day, double Amount);
// The chart around Today from the user's occurrences through the data module's graph query.
TExpenseChart LoadExpenseChart(TDateTime Today);

// The chart's amount axis: from Low to High in steps of Step (1, 2 or 5 times a power of ten,
// at least a cent), Ticks values in all, each shown with Decimals decimals, so that no two
// labels read alike. It holds every sum and 0, with at most one step of room above the
// highest sum and below the lowest; without any amount it runs from 0 to 10.
struct TExpenseAxis {
  double Low = 0;
  double High = 0;
  double Step = 0;
  int Ticks = 0;
  int Decimals = 0;
};
TExpenseAxis ExpenseChartAxis(const std::array<float, 5>& Sums);
