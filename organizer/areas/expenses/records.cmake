# Expenses, their occurrences, the page's values and breaking a series.
target_sources(kestrum_area_expenses PRIVATE
  expense_break.cpp expense_break.h
  expense_list.cpp expense_list.h
  expense_records.cpp expense_records.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(expenses_records_test
  SOURCES expense_records_test.cpp expense_list_test.cpp
  LIBS kestrum_area_expenses Qt6::Test
  QT)
