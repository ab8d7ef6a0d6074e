# Table maintenance: table definitions built from field and index definitions.
target_sources(solvane_storage PRIVATE
  table_maintenance.cpp)

kestrum_test(solvane_maintenance_test
  SOURCES
    table_maintenance_test.cpp
  LIBS solvane_storage ZLIB::ZLIB)
