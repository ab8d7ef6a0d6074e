# Correlated sub-queries: a sub-query that runs again for every outer row, on database files,
# beside SQLite.
target_sources(solvane_bench PRIVATE correlated_bench.cpp)
target_link_libraries(solvane_bench PRIVATE solvane_sql)
