# Table components: appending, key lookups, full walks and date ranges over 100,000
# organizer-like rows, beside SQLite.
target_sources(solvane_bench PRIVATE tables_bench.cpp)
