# The expenses area on the real main and command windows: expenses typed into the dialogs the
# command window and the expense list open, down to their rows, the page and the calendar.
find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(expenses_road_test
  SOURCES expenses_road_test.cpp
  LIBS kestrum_shell_windows kestrum_area_expenses Qt6::Test
  QT)
