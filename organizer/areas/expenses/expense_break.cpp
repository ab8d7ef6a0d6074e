// Breaking a repeating expense.
#include "organizer/areas/expenses/expense_break.h"

#include "organizer/areas/expenses/expense.h"
#include "organizer/areas/expenses/expense_records.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/organizer_schema.h"

TBreakResult BreakRepeatingExpense(int DetailID) {
  if (DetailID == -1) DetailID = SelectedExpenseID();
  const TRepeatingSeries expenses{&dbMod->tblExpenseMaster, &dbMod->tblExpenseDetail,
                                  "ExpenseMasterID",        "ExpenseDate",
                                  etExpense,                "expense",
                                  ExpenseMasterIDOfDetail,  ExpenseDetailCount,
                                  IsFirstExpenseOccurrence, ExpenseDetailDate,
                                  ExpenseLatestDate};
  return BreakRepeatingSeries(expenses, DetailID);
}
