# The organizer's everyday work on a table of events at 10,000, 100,000 and 1,000,000 rows:
# appending, lookups, walks, date ranges through the table and through SQL, updates, deletes
# and the peak memory of a walk, beside SQLite.
target_sources(solvane_bench PRIVATE workload_bench.cpp)
target_link_libraries(solvane_bench PRIVATE solvane_sql)
