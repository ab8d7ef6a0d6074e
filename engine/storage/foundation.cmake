# Foundation of the storage engine: error table and log, engine lists and hashes, key
# comparison, common routines, ciphers and digests.
target_sources(solvane_storage PRIVATE
  base_hash.cpp
  common_routines.cpp
  db_logger.cpp
  engine_errors.cpp
  engine_lists.cpp
  key_compare.cpp
  like_match.cpp
  utf8_decode.cpp)

kestrum_test(solvane_foundation_test
  SOURCES
    base_hash_test.cpp
    common_routines_test.cpp
    db_logger_test.cpp
    engine_errors_test.cpp
    engine_lists_test.cpp
    key_compare_test.cpp
    like_match_test.cpp
  LIBS solvane_storage)
