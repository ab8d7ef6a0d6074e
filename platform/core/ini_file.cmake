# INI files shared by several running programs.
target_sources(kestrum_platform_core PRIVATE ini_file.cpp)

kestrum_test(platform_core_ini_file_test
  SOURCES ini_file_test.cpp
  LIBS kestrum_platform_core)
