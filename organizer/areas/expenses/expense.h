// The expenses area's procedures, which the command window and the main window call through
// AreaLinks and CommandTargets (InstallExpensesArea fills them): new, edit, delete and break
// of expenses, the expense filter, and the load of the main window's expenses page (list,
// total and monthly chart). They reach the page only through ExpensesPage. An ExpenseDetail
// id of -1 means the row selected in the list.
#pragma once

#include "organizer/areas/expenses/expense_break.h"
#include "organizer/areas/expenses/expense_records.h"

class QChart;

// The "New Expense" dialog on today's date; on OK the expense with its occurrences and
// categories is stored and the page reloaded.
void NewExpense();
// The "Edit Expense" dialog of the expense owning the occurrence DetailID; nothing for an id
// that is not found or, for -1, without exactly one selected row.
void EditExpense(int DetailID);
// Deletes the occurrence's expense: chosen occurrences of a repeating one (the master goes
// with the last), a single one after a confirmation.
void DeleteExpense(int DetailID);
// Fills the page's list, total and chart, then reloads the calendar's expense entries.
void LoadExpenses();
// The ExpenseDetail ID of the selected list row; -1 unless exactly one row is selected.
int SelectedExpenseID();
// The expense filter dialog; on OK the filter button's picture and the page follow it.
void ShowExpenseFilter();
// The chart on the page (made by the first LoadExpenses); null without one.
QChart* ExpensesChart();

// Fills the expenses entries of AreaLinks and CommandTargets.
void InstallExpensesArea();
