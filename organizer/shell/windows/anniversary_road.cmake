# The anniversaries area on the real main and command windows: anniversaries typed into the
# dialog the command window's actions open, down to their rows, the month lists and the
# calendar's entries.
find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(anniversary_road_test
  SOURCES anniversary_road_test.cpp
  LIBS kestrum_shell_windows kestrum_area_anniversaries kestrum_area_calendar Qt6::Test
  QT)
