// The expenses area's procedures.
#include "organizer/areas/expenses/expense.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLayout>
#include <QValueAxis>

#include <vector>

#include "organizer/areas/calendar/appointment.h"
#include "organizer/areas/calendar/item_edit.h"
#include "organizer/areas/expenses/expense_filter.h"
#include "organizer/areas/expenses/expense_form.h"
#include "organizer/areas/expenses/expense_list.h"
#include "organizer/areas/recurrence/delete_repeating.h"
#include "organizer/areas/recurrence/item_recurrence.h"
#include "organizer/controls/scrollbar_list_view.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/expenses_page.h"
#include "organizer/shell/core/filter_glyph.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/row_guard.h"
#include "organizer/shell/core/table_watch.h"
#include "platform/core/string_list.h"
#include "platform/gui/cursors.h"
#include "platform/gui/dialog_basics.h"

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The colour of the chart's bars.
const QColor kBarColor(0xE1, 0xE1, 0xE1);

// The vendors the dialog offers: contact companies and earlier vendors.
std::vector<std::string> VendorList() {
  TStringList list;
  FillCompanyVendorList(list);
  std::vector<std::string> vendors;
  for (int i = 0; i < list.Count(); ++i) vendors.push_back(list[i]);
  return vendors;
}

// Finds the view by its object name, so no pointer has to be kept that could outlive the page.
// Gives null when the page has no chart host or the chart was not made yet. The name must match
// the one set in MakeChartView, or each load would add another chart.
QChartView* ChartView() {
  QWidget* host = ExpensesPage.chartExpenses;
  return host ? host->findChild<QChartView*>("chartExpensesView") : nullptr;
}

// The page's chart view, made on first use: one bar series, month labels below, amounts left.
QChartView& MakeChartView(QWidget& host) {
  if (QChartView* view = ChartView()) return *view;
  auto* chart = new QChart;
  chart->legend()->hide();
  chart->setBackgroundRoundness(0);
  chart->setMargins(QMargins(4, 4, 4, 4));
  auto* series = new QBarSeries(chart);
  series->setBarWidth(0.6);
  chart->addSeries(series);
  auto* months = new QBarCategoryAxis(chart);
  chart->addAxis(months, Qt::AlignBottom);
  // An axis can be attached only after both it and the series were added to the chart.
  series->attachAxis(months);
  auto* amounts = new QValueAxis(chart);
  chart->addAxis(amounts, Qt::AlignLeft);
  series->attachAxis(amounts);
  auto* view = new QChartView(chart, &host);
  view->setObjectName("chartExpensesView");
  view->setRenderHint(QPainter::Antialiasing);
  if (host.layout()) host.layout()->addWidget(view);
  return *view;
}

void ShowChart(const TExpenseChart& values) {
  if (!ExpensesPage.chartExpenses) return;
  QChart* chart = MakeChartView(*ExpensesPage.chartExpenses).chart();
  // The casts here and below rely on MakeChartView, which adds one bar series, one category axis
  // at the bottom and one value axis at the left.
  auto* series = static_cast<QBarSeries*>(chart->series().at(0));
  // Removes and deletes the bar set of the previous load; the series takes over the new one when
  // it is appended.
  series->clear();
  auto* bars = new QBarSet("Expenses");
  bars->setColor(kBarColor);
  bars->setBorderColor(QColor(0x80, 0x80, 0x80));
  QStringList labels;
  // Bars and labels are matched by position, so both must be filled in the same order.
  for (int i = 0; i < 5; ++i) {
    bars->append(values.Sums[i]);
    labels << Text(values.Labels[i]);
  }
  series->append(bars);
  auto* months = static_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).at(0));
  months->setCategories(labels);
  months->setTitleText(Text(values.AxisTitle));
  auto* amounts = static_cast<QValueAxis*>(chart->axes(Qt::Vertical).at(0));
  const TExpenseAxis axis = ExpenseChartAxis(values.Sums);
  amounts->setTickType(QValueAxis::TicksFixed);
  amounts->setRange(axis.Low, axis.High);
  amounts->setTickCount(axis.Ticks);
  // Only %1 is replaced: with Decimals 2 the format becomes "%.2f".
  amounts->setLabelFormat(QString("%.%1f").arg(axis.Decimals));
}

// The caller must have checked that lvExpenses exists; the total label is optional.
void ShowList(const TExpenseListRows& list) {
  TScrollbarListView& view = *ExpensesPage.lvExpenses;
  view.clear();
  for (const TExpenseRow& row : list.Rows) {
    QTreeWidgetItem* item = view.AddItem(FormatDateTime("ddddd", row.Date),
                                         {row.Description, MoneyText(row.Amount), std::to_string(row.ID)});
    // The ID is kept as data on the first column, where SelectedExpenseID reads it back; the text
    // in the last column is not parsed.
    item->setData(0, Qt::UserRole, row.ID);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  }
  if (ExpensesPage.lblExpensesTotal) ExpensesPage.lblExpensesTotal->setText(Text(MoneyText(list.Total)));
}

// -1 stands for the row selected in the list. The result is again -1 when not exactly one row is
// selected, so callers have to check what they get from it.
int DetailOrSelected(int DetailID) { return DetailID == -1 ? SelectedExpenseID() : DetailID; }

// The tables the page shows, as it last read them.
TTableWatch& PageWatch() {
  // One watch serves the whole run. The tables are named in a function, so dbMod is used only when
  // that function is called.
  static TTableWatch watch([] { return std::vector<TQvoTable*>{&dbMod->tblExpenseMaster, &dbMod->tblExpenseDetail, &dbMod->tblCategoriesLookup}; });
  return watch;
}

}  // namespace

void LoadExpenses() {
  TWaitCursor wait;
  // Marked before the rows are read: marking afterwards could hide a change made in between.
  if (dbMod) PageWatch().Seen();
  if (ExpensesPage.lvExpenses) {
    ShowList(LoadExpenseRows());
    ShowChart(LoadExpenseChart(DateOf(ExpensesNow())));
  }
  // Runs even when the page has no list, so the calendar follows changes to expenses in that case
  // too.
  RefreshCalendar(false, false, true, false, false, false);
}

void RefreshChangedExpenses() {
  // LoadExpenses marks the tables as seen again, so one change does not cause a reload on each
  // later call.
  if (dbMod && PageWatch().Changed()) LoadExpenses();
}

void NewExpense() {
  TfrmExpenses form(Globals.MainWindowHandle, Globals.MainWindowHandle);
  TExpenseValues values;
  values.Date = DateOf(ExpensesNow());
  form.SetVendors(VendorList());
  // A result of -1 means that no expense was added, and the page is left as it is.
  if (NewRepeatingItem(form, ExpenseRows(), "New Expense", values, AppendExpense) != -1) LoadExpenses();
}

void EditExpense(int DetailID) {
  // The list and the calendar deal in detail IDs, but the dialog edits the master row that the
  // detail belongs to.
  const int master = ExpenseMasterIDOfDetail(DetailOrSelected(DetailID));
  if (master == -1) return;
  // Taken before the values are read, so the snapshot is never newer than what the dialog shows.
  // In the opposite order, a change made between the two steps would already be part of the
  // snapshot and go unnoticed.
  const TRowSnapshot loaded(dbMod->tblExpenseMaster, master, etExpense);
  TExpenseValues values;
  bool repeating = false;
  int alarm_id = -1;
  if (!ReadExpense(master, values, repeating, alarm_id)) return;
  TfrmExpenses form(Globals.MainWindowHandle, Globals.MainWindowHandle);
  form.SetVendors(VendorList());
  if (EditRepeatingItem(form, ExpenseRows(), "Edit Expense", loaded, values, repeating, alarm_id,
                        WriteExpenseRow, AppendExpense))
    LoadExpenses();
}

void DeleteExpense(int DetailID) {
  const int master = ExpenseMasterIDOfDetail(DetailOrSelected(DetailID));
  if (master == -1) return;
  TQvoQuery& entries = dbMod->qryExpenseEntries;
  // The query may still be open with the rows of another master, so it is closed and given the new
  // ID before it is handed on.
  entries.Close();
  entries.ParamByName("parm1").SetAsInteger(master);
  if (DeleteRepeatingItem(ExpenseRows(), master, "Delete Repeating Expense", entries, "expense"))
    LoadExpenses();
}

// Returns -1 when there is no list or when none or several rows are selected, so commands on a
// single expense do nothing then.
int SelectedExpenseID() {
  const TScrollbarListView* list = ExpensesPage.lvExpenses;
  if (!list || list->SelCount() != 1) return -1;
  return list->Selected()->data(0, Qt::UserRole).toInt();
}

void ShowExpenseFilter() {
  TfrmExpenseFilter form(Globals.MainWindowHandle);
  if (form.exec() != QDialog::Accepted) return;
  // Done only after the dialog was accepted, so cancelling leaves the button, list and chart
  // alone.
  if (ExpensesPage.btnExpenseFilter)
    SetFilterButtonGlyph(*ExpensesPage.btnExpenseFilter, dbMod->tblExpenseFilter);
  LoadExpenses();
}

// Null until the first load has built the chart.
QChart* ExpensesChart() {
  QChartView* view = ChartView();
  return view ? view->chart() : nullptr;
}

// Until this has run, the shell cannot reach the area through AreaLinks and CommandTargets, so it
// must come before the first command or refresh that uses them.
void InstallExpensesArea() {
  AreaLinks.LoadExpenses = LoadExpenses;
  AreaLinks.RefreshChangedExpenses = RefreshChangedExpenses;
  AreaLinks.NewExpense = NewExpense;
  AreaLinks.EditExpense = EditExpense;
  AreaLinks.DeleteExpense = DeleteExpense;
  AreaLinks.ShowExpenseFilter = ShowExpenseFilter;
  CommandTargets.SelectedExpenseID = SelectedExpenseID;
  CommandTargets.ExpenseMasterIDOfDetail = ExpenseMasterIDOfDetail;
  CommandTargets.IsExpenseRepeating = IsExpenseRepeating;
  CommandTargets.BreakRepeatingExpense = [](int DetailID) { BreakRepeatingExpense(DetailID); };
}
