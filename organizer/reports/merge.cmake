# The report component's run: pass 2 with the evaluation of calls, and the runs that assemble
# and open the document.
target_sources(kestrum_reports PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/merge_calls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/merge_pass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_run.cpp)

kestrum_test(reports_merge_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/merge_calls_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/merge_pass_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/report_run_test.cpp
  LIBS kestrum_reports)

# Reports over the engine's tables and queries on a database file.
kestrum_test(reports_engine_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_engine_test.cpp
  LIBS kestrum_reports solvane_sql)

# Reports over the organizer's data module: its report queries on an organizer database.
kestrum_test(reports_organizer_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_organizer_test.cpp
  LIBS kestrum_reports kestrum_shell_core
  QT)
