# Restructure definitions, index definitions and the index manager, table definitions and
# the table-definition managers.
target_sources(solvane_storage PRIVATE
  index_manager.cpp
  internal_index_defs.cpp
  restructure_defs.cpp
  table_def.cpp
  table_def_mgr.cpp)

kestrum_test(solvane_tabledefs_test FILE_BY_FILE
  SOURCES
    index_manager_test.cpp
    restructure_defs_test.cpp
    table_def_mgr_test.cpp
    table_def_test.cpp
  LIBS solvane_storage)
