# Foundation of the storage engine: error table and log, engine lists and hashes, key
# comparison, common routines, ciphers and digests.
target_sources(solvane_storage PRIVATE
  base_hash.cpp
  blowfish.cpp
  blowfish_constants.cpp
  common_routines.cpp
  crc32.cpp
  db_logger.cpp
  engine_errors.cpp
  engine_lists.cpp
  key_compare.cpp
  like_match.cpp
  sha1.cpp
  utf8_decode.cpp
  xor_scramble.cpp)

find_package(ZLIB REQUIRED)
kestrum_test(solvane_foundation_test FILE_BY_FILE
  SOURCES
    base_hash_test.cpp
    blowfish_test.cpp
    common_routines_test.cpp
    crc32_test.cpp
    db_logger_test.cpp
    engine_errors_test.cpp
    engine_lists_test.cpp
    key_compare_test.cpp
    like_match_test.cpp
    sha1_test.cpp
    xor_scramble_test.cpp
  LIBS solvane_storage ZLIB::ZLIB)
