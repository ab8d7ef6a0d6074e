# Table maintenance: table definitions built from field and index definitions.
target_sources(solvane_storage PRIVATE
  security_manager.cpp
  system_tables.cpp
  table_maintenance.cpp)

kestrum_test(solvane_maintenance_test
  SOURCES
    table_maintenance_test.cpp
  LIBS solvane_storage ZLIB::ZLIB)

kestrum_test(solvane_system_tables_test
  SOURCES
    system_tables_test.cpp
  LIBS solvane_storage ZLIB::ZLIB)

kestrum_test(solvane_security_test
  SOURCES
    security_manager_test.cpp
  LIBS solvane_storage ZLIB::ZLIB)

kestrum_test(solvane_restructure_test
  SOURCES
    table_restructure_test.cpp
  LIBS solvane_storage ZLIB::ZLIB)
