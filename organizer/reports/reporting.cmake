# The reporting window: the organizer's front end to the report engine, with its logic in a
# plain unit (areas, templates, record list, sort order, functions, a run) and its windows.
kestrum_library(kestrum_reporting QT)
target_sources(kestrum_reporting PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/reporting_logic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reporting_areas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reporting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reporting_list_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reporting_sort.cpp
  ${CMAKE_CURRENT_LIST_DIR}/showreport_help.cpp)
target_link_libraries(kestrum_reporting PUBLIC kestrum_reports kestrum_shell_core
                      kestrum_area_calendar kestrum_area_tasks kestrum_area_contacts
                      kestrum_area_expenses kestrum_area_anniversaries kestrum_area_planner)

kestrum_test(reporting_logic_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/reporting_logic_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/reporting_list_model_test.cpp
  LIBS kestrum_reporting
  QT)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(reporting_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/reporting_test.cpp
  LIBS kestrum_reporting Qt6::Test
  QT)
