# The area's procedures and its dialogs: expense and expense filter.
target_sources(kestrum_area_expenses PRIVATE
  expense.cpp expense.h
  expense_filter.cpp expense_filter.h
  expense_form.cpp expense_form.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(expenses_windows_test
  SOURCES expense_test.cpp
  LIBS kestrum_area_expenses Qt6::Test
  QT)
