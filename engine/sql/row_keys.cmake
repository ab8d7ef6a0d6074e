# Distinct row keys: the table that numbers the groups of GROUP BY and the rows of DISTINCT.
target_sources(solvane_sql PRIVATE row_key_set.cpp)

kestrum_test(solvane_sql_row_keys_test
  SOURCES row_key_set_test.cpp
  LIBS solvane_sql)
