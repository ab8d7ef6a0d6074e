# The page's procedures, the event procedures, the cursors and the event, legend and filter
# dialogs.
target_sources(kestrum_area_planner PRIVATE
  planner_createevent.cpp planner_createevent.h
  planner_cursors.cpp planner_cursors.h
  planner_events.cpp planner_events.h
  planner_filter.cpp planner_filter.h
  planner_legend.cpp planner_legend.h
  planner_legend_list.cpp planner_legend_list.h
  year_planner.cpp year_planner.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(planner_windows_test
  SOURCES year_planner_test.cpp planner_events_test.cpp planner_dialogs_test.cpp
  LIBS kestrum_area_planner Qt6::Test
  QT)
