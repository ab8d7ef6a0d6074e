// Breaking a repeating expense.
#include "organizer/areas/expenses/expense_break.h"

#include "organizer/areas/expenses/expense.h"
#include "organizer/areas/expenses/expense_records.h"

// Hands the occurrence to the shared series break; -1 stays -1 unless exactly one row is selected.
TBreakResult BreakRepeatingExpense(int DetailID) {
  if (DetailID == -1) DetailID = SelectedExpenseID();
  return BreakRepeatingSeries({ExpenseRows(), "expense"}, DetailID);
}
