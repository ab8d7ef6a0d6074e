# The alarm queue's rebuild over a year's worth of alarmed appointments, beside the same
# queries and the same selection on SQLite.
target_sources(solvane_bench PRIVATE alarms_bench.cpp)
target_link_libraries(solvane_bench PRIVATE kestrum_area_alarms)
