# Backups of the data folder into zip archives, written by our own zip writer (zlib's deflate,
# OpenSSL's AES and HMAC); the tests read them back with libzip, whose error codes the backup
# log keeps.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED)
target_sources(kestrum_shell_core PRIVATE backups.cpp backups.h zip_writer.cpp zip_writer.h)
target_link_libraries(kestrum_shell_core PRIVATE PkgConfig::LIBZIP ZLIB::ZLIB OpenSSL::Crypto)

kestrum_test(backups_test
  SOURCES backups_test.cpp
  LIBS kestrum_shell_core solvane_storage PkgConfig::LIBZIP
  QT)

kestrum_test(zip_writer_test
  SOURCES zip_writer_test.cpp
  LIBS kestrum_shell_core PkgConfig::LIBZIP
  QT)
