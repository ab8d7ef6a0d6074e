# Year planner and multi-month calendar controls.
target_sources(kestrum_controls PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/year_planner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/calendar_months.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kw_calendar.cpp)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(calendar_controls_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/year_planner_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kw_calendar_test.cpp
  LIBS kestrum_controls Qt6::Test
  QT)
