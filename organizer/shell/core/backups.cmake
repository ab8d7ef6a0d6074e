# Backups of the data folder into zip archives (libzip).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
find_package(ZLIB REQUIRED)
target_sources(kestrum_shell_core PRIVATE backups.cpp backups.h)
target_link_libraries(kestrum_shell_core PRIVATE PkgConfig::LIBZIP ZLIB::ZLIB)

kestrum_test(backups_test
  SOURCES backups_test.cpp
  LIBS kestrum_shell_core solvane_storage PkgConfig::LIBZIP
  QT)
