# Joins: the query analyser that splits a WHERE condition into join conditions and table
# selections, the data providers that deliver table and joined rows, the join evaluation (hash
# joins and the nested loop) and the query planner that builds the provider tree.
target_sources(solvane_sql PRIVATE
  query_analyser.cpp
  join_evaluator.cpp
  join_providers.cpp
  query_plan.cpp
  dataset_bridge.cpp)

kestrum_test(solvane_sql_joins_test
  SOURCES query_analyser_test.cpp join_evaluation_test.cpp
    query_plan_test.cpp dataset_bridge_test.cpp
  LIBS solvane_sql)
