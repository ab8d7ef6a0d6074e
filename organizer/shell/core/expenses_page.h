// The expenses page of the main window as the expenses area writes to it: the list of
// expense occurrences, the label of their total, the place of the monthly bar chart and the
// filter button. The main window fills ExpensesPage when it builds the page and empties it
// when it goes; the area reaches the page only through it, so it never includes a shell
// window. While ExpensesPage.lvExpenses is null there is no page and the area's page routines
// do nothing.
#pragma once

class QAbstractButton;
class QLabel;
class QWidget;
class TScrollbarListView;

struct TExpensesPage {
  // Date, Description, Amount; each row carries its ExpenseDetail ID as the data of column 0
  // (Qt::UserRole) and as the text of column 3.
  TScrollbarListView* lvExpenses = nullptr;
  QLabel* lblExpensesTotal = nullptr;
  QWidget* chartExpenses = nullptr;  // an empty widget with a layout: the area puts its chart in
  QAbstractButton* btnExpenseFilter = nullptr;
};

// The page of the running main window; empty without one.
extern TExpensesPage ExpensesPage;
