# Dataset navigation, ranges and counts, locate and lookup, the base table and table
# components and the blob stream; the dataset's side of text filters.
target_sources(solvane_storage PRIVATE
  dataset_navigation.cpp
  filter_hook.cpp
  locate_lookup.cpp
  qvo_base_table.cpp
  qvo_table.cpp)

kestrum_test(solvane_tables_test
  SOURCES
    qvo_table_disk_test.cpp
    qvo_table_test.cpp
  LIBS solvane_storage)
