// The one expenses page record.
#include "organizer/shell/core/expenses_page.h"

TExpensesPage ExpensesPage;
