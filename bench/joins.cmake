# Joins: the two-table equi-join of master and detail rows with a date-range selection, at
# 1:10 and 1:100 size ratios, beside SQLite.
target_sources(solvane_bench PRIVATE joins_bench.cpp)
target_link_libraries(solvane_bench PRIVATE solvane_sql)
