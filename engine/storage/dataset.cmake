# The database component with its system header, and the engine's dataset core with its
# record operations and locking.
target_sources(solvane_storage PRIVATE
  qvo_database.cpp
  qvo_dataset.cpp
  record_operations.cpp
  system_header.cpp)

find_package(ZLIB REQUIRED)
kestrum_test(solvane_dataset_test
  SOURCES
    qvo_database_test.cpp
    qvo_dataset_test.cpp
    record_operations_test.cpp
  LIBS solvane_storage ZLIB::ZLIB)
