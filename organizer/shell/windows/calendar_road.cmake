# The calendar area on the real main and command windows: a new repeating appointment from the
# command window's action to its rows and the calendar views.
find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(calendar_road_test
  SOURCES calendar_road_test.cpp
  LIBS kestrum_shell_windows kestrum_area_calendar Qt6::Test
  QT)
