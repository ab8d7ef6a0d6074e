# Queries: result sets with grouping and aggregates, the query provider that prepares, binds
# and runs one statement, and the query component.
target_sources(solvane_sql PRIVATE
  correlated_lookup.cpp
  query_dataset.cpp
  query_provider.cpp
  statement_execution.cpp
  qvo_query.cpp)

kestrum_test(solvane_sql_queries_test FILE_BY_FILE
  SOURCES query_dataset_test.cpp qvo_query_test.cpp schema_statements_test.cpp
          statement_execution_test.cpp query_provider_test.cpp
  LIBS solvane_sql)

# The differential test against SQLite; SQLite is linked into this test only.
find_package(SQLite3 REQUIRED)
kestrum_test(solvane_sql_queries_sqlite_test
  SOURCES query_sqlite_test.cpp correlated_conditions_test.cpp correlated_lookup_test.cpp
  LIBS solvane_sql SQLite::SQLite3)
