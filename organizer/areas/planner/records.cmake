# The planner's rows, the grid's cells worked out from them, the event types and breaking a
# repeating event.
target_sources(kestrum_area_planner PRIVATE
  planner_break.cpp planner_break.h
  planner_grid.cpp planner_grid.h
  planner_legends.cpp planner_legends.h
  planner_records.cpp planner_records.h)

kestrum_test(planner_records_test
  SOURCES planner_grid_test.cpp planner_records_test.cpp planner_break_test.cpp
  LIBS kestrum_area_planner
  QT)
