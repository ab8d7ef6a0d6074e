# The Delete All commands with their confirmation dialog, and the Show All By Category window.
target_sources(kestrum_shell_windows PRIVATE
  deleteall_confirm.cpp deleteall_confirm.h
  showallcat.cpp showallcat.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(deleteall_showall_road_test
  SOURCES deleteall_showall_road_test.cpp
  LIBS kestrum_shell_windows kestrum_area_calendar kestrum_area_tasks kestrum_area_planner
       kestrum_area_anniversaries kestrum_area_expenses kestrum_area_alarms Qt6::Test
  QT)
