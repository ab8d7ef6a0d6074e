# Foundation of the storage engine: error table and log, engine lists and hashes, key
# comparison, common routines, ciphers and digests.
target_sources(solvane_storage PRIVATE
  engine_errors.cpp
  db_logger.cpp)

kestrum_test(solvane_foundation_test
  SOURCES
    engine_errors_test.cpp
    db_logger_test.cpp
  LIBS solvane_storage)
