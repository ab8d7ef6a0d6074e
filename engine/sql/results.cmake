# Result sets: the table that numbers the groups of GROUP BY and the rows of DISTINCT, and the
# locking of the tables a statement's rows are gathered from, and statements read again on an
# enciphered file deciphering no page they have deciphered before.
target_sources(solvane_sql PRIVATE row_key_set.cpp)

kestrum_test(solvane_sql_results_test
  SOURCES row_key_set_test.cpp result_locks_test.cpp readers_beside_writers_test.cpp
           warm_reads_test.cpp
  LIBS solvane_sql)
