# Four processes writing one database file at once, beside SQLite in WAL and rollback mode.
target_sources(solvane_bench PRIVATE shared_writers_bench.cpp)
