# B-tree: inserting 100,000 keys and looking each up, beside SQLite with an index on them.
target_sources(solvane_bench PRIVATE btree_bench.cpp)
