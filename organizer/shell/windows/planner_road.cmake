# The year planner area on the real main and command windows: the page after start-up, events
# made, marked, edited, broken and deleted through the grid and the command window's actions.
find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(planner_road_test
  SOURCES planner_road_test.cpp
  LIBS kestrum_shell_windows kestrum_area_calendar kestrum_area_planner Qt6::Test
  QT)
