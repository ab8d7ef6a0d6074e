# Dataset filters: the filter optimizer answering conditions from the table's indexes, the
# filter evaluator, and the filter manager that binds them to a dataset.
target_sources(solvane_sql PRIVATE
  filter_optimizer.cpp
  filter_evaluator.cpp
  filter_mgr.cpp
  dataset_filter_source.cpp)

kestrum_test(solvane_sql_filter_test FILE_BY_FILE
  SOURCES filter_evaluator_test.cpp filter_mgr_test.cpp dataset_filter_test.cpp
    table_filter_test.cpp in_place_condition_test.cpp
  LIBS solvane_sql)

# Links the SQL library but names none of its symbols.
kestrum_test(solvane_sql_filter_registration_test
  SOURCES filter_registration_test.cpp
  LIBS solvane_sql)
