# Restructure definitions, index definitions and the index manager, table definitions and
# the table-definition managers.
target_sources(solvane_storage PRIVATE
  restructure_defs.cpp)

kestrum_test(solvane_tabledefs_test
  SOURCES
    restructure_defs_test.cpp
  LIBS solvane_storage)
