// The values of the expenses page.
#include "organizer/areas/expenses/expense_list.h"

#include <algorithm>
#include <cmath>

#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/format.h"
#include "platform/core/locale_format.h"

// Turns the saved filter and the expense queries into the plain values of the list and the bar
// chart. For the list, LoadExpenseRows reads the filter, gets its limits from ExpenseQueryBounds,
// runs the query and drops rows outside the chosen categories. For the chart, LoadExpenseChart
// takes five empty months from ExpenseChartMonths and AddToExpenseChart sums each row into its
// month; ExpenseChartAxis scales such sums. The queries and the user's id are shared through dbMod
// and Globals, which must be set up before a load.
TExpenseQueryBounds ExpenseQueryBounds(bool Filtered, const TExpenseFilterValues& Filter) {
  TExpenseQueryBounds bounds;
  if (!Filtered) {
    bounds.FromDate = EncodeDate(1900, 1, 1);
    bounds.ToDate = EncodeDate(2100, 12, 31);
    return bounds;
  }
  bounds.FromDate = DateOf(Filter.FromDate);
  bounds.ToDate = DateOf(Filter.ToDate);
  switch (Filter.AmountType) {
    case atGreaterOrEqual: bounds.AmountLow = Filter.Amount; break;
    case atLessOrEqual: bounds.AmountHigh = Filter.Amount; break;
    case atEqual: bounds.AmountLow = bounds.AmountHigh = Filter.Amount; break;
    default: break;  // an unknown kind bounds nothing
  }
  return bounds;
}

TExpenseListRows LoadExpenseRows() {
  TExpenseFilterValues filter;
  const bool filtered = ReadExpenseFilter(filter) && filter.Filtered;
  const TExpenseQueryBounds bounds = ExpenseQueryBounds(filtered, filter);
  const bool by_category = filtered && !filter.Categories.empty();
  // Closes the shared query on every way out, exceptions included; it is declared before the open
  // so that a failure there is covered too.
  struct TCloseGeneric {
    ~TCloseGeneric() { dbMod->qryGeneric.Close(); }
  } close_generic;
  if (by_category) OpenCategoryFilterQuery(etExpense, filter.Categories);

  TQvoQuery& query = dbMod->qryLoadExpenses;
  query.Close();
  query.ParamByName("parm1").SetAsInteger(Globals.ResourceID);
  query.ParamByName("parm2").SetAsDateTime(bounds.FromDate);
  query.ParamByName("parm3").SetAsDateTime(bounds.ToDate);
  query.ParamByName("parm4").SetAsFloat(bounds.AmountLow);
  query.ParamByName("parm5").SetAsFloat(bounds.AmountHigh);
  TTableUse rows(query);
  TExpenseListRows list;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    TExpenseRow row;
    row.MasterID = rows->FieldByName("MasterID").AsInteger();
    // Skipped before the sum, so Total covers just the rows that are listed.
    if (by_category && !CategoryFilterContains(row.MasterID)) continue;
    row.Date = DateOf(rows->FieldByName("ExpenseDate").AsDateTime());
    row.Description = rows->FieldByName("Description").AsString();
    row.Amount = rows->FieldByName("Amount").AsFloat();
    row.ID = rows->FieldByName("ID").AsInteger();
    list.Total += static_cast<float>(row.Amount);
    list.Rows.push_back(std::move(row));
  }
  return list;
}

std::string MoneyText(double Amount) { return FormatMoney(Amount); }

TExpenseChart ExpenseChartMonths(TDateTime Today) {
  TExpenseChart chart;
  // Counting from the first of the month keeps month lengths out of it: for 14 March 2026, Start
  // is 1 January, five months on is 1 June, and one day less gives 31 May as End.
  chart.Start = IncMonth(EncodeDate(YearOf(Today), MonthOf(Today), 1), -2);
  chart.End = IncMonth(chart.Start, 5) - 1;
  for (int i = 0; i < 5; ++i) chart.Labels[i] = FormatDateTime("mmm", IncMonth(chart.Start, i));
  chart.AxisTitle = Format("%s - %s", FormatDateTime("ddddd", chart.Start).c_str(),
                           FormatDateTime("ddddd", chart.End).c_str());
  return chart;
}

void AddToExpenseChart(TExpenseChart& Chart, TDateTime Day, double Amount) {
  // End is midnight of the last day, so without dropping the time an expense at 18:00 that day
  // would fall outside.
  Day = DateOf(Day);
  if (Day < Chart.Start || Day > Chart.End) return;
  // The year term carries over New Year: with Start in November 2025, a day in February 2026 gives
  // 12 + 2 - 11 = 3. The range check above keeps the index within 0 to 4.
  const int months = (YearOf(Day) - YearOf(Chart.Start)) * 12 + MonthOf(Day) - MonthOf(Chart.Start);
  Chart.Sums[months] += static_cast<float>(Amount);
}

TExpenseChart LoadExpenseChart(TDateTime Today) {
  TExpenseChart chart = ExpenseChartMonths(Today);
  TQvoQuery& query = dbMod->qryLoadExpenseGraph;
  query.Close();
  query.ParamByName("parm1").SetAsInteger(Globals.ResourceID);
  query.ParamByName("parm2").SetAsDateTime(chart.Start);
  query.ParamByName("parm3").SetAsDateTime(chart.End);
  TTableUse rows(query);
  for (rows->First(); !rows->Eof(); rows->Next())
    AddToExpenseChart(chart, rows->FieldByName("ExpenseDate").AsDateTime(),
                      rows->FieldByName("Amount").AsFloat());
  return chart;
}

TExpenseAxis ExpenseChartAxis(const std::array<float, 5>& Sums) {
  // Both start at 0, so the axis includes 0 even when all sums have the same sign.
  double lowest = 0, highest = 0;
  for (float sum : Sums) {
    lowest = std::min(lowest, double(sum));
    highest = std::max(highest, double(sum));
  }
  TExpenseAxis axis;
  // Sums that are all practically zero get a fixed axis, which also keeps log10 below from being
  // given 0.
  if (highest - lowest < 0.005) {
    axis.High = 10;
    axis.Step = 2;
    axis.Ticks = 6;
    return axis;
  }
  // About five steps over the range, rounded up to the next 1, 2 or 5 times a power of ten.
  const double rough = (highest - lowest) / 5;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  // Sums from 0 to 1234 give rough 246.8 and power 100, so step becomes 500 and the axis runs to
  // 1500 with 4 ticks. If even 5 times power is too small, as for rough 680, the preset 1000
  // stays.
  double step = 10 * power;
  for (double factor : {1.0, 2.0, 5.0})
    if (factor * power >= rough * (1 - 1e-9)) {
      step = factor * power;
      break;
    }
  step = std::max(step, 0.01);
  // Bounds on whole steps; a sum that falls on a step (up to rounding) ends the axis there.
  const long low_steps = std::lround(std::floor(lowest / step + 1e-6));
  const long high_steps = std::lround(std::ceil(highest / step - 1e-6));
  axis.Step = step;
  axis.Low = double(low_steps) * step;
  axis.High = double(high_steps) * step;
  axis.Ticks = int(high_steps - low_steps) + 1;
  // Enough decimals to show the step itself: 0.5 needs 1 and 0.02 needs 2; the small subtraction
  // keeps rounding noise at 0.01 from asking for 3.
  axis.Decimals = step >= 1 ? 0 : int(std::lround(std::ceil(-std::log10(step) - 1e-9)));
  return axis;
}
