# Commits of small transactions to a database file, flushed and not, beside SQLite's
# rollback journal with synchronous FULL and OFF.
target_sources(solvane_bench PRIVATE commits_bench.cpp)
