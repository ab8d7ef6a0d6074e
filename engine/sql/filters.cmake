# Dataset filters: the filter optimizer answering conditions from the table's indexes, the
# filter evaluator, and the filter manager that binds them to a dataset.
target_sources(solvane_sql PRIVATE
  filter_optimizer.cpp
  filter_evaluator.cpp)

kestrum_test(solvane_sql_filter_test
  SOURCES filter_evaluator_test.cpp
  LIBS solvane_sql)
