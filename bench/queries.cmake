# Queries: the organizer's month query of events over 100,000 rows and GROUP BY with few and
# many groups, through the query component, beside SQLite.
target_sources(solvane_bench PRIVATE queries_bench.cpp)
target_link_libraries(solvane_bench PRIVATE solvane_sql)
