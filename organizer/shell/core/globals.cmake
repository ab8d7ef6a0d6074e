# Global state, per-user settings, the account settings and the small shared routines.
target_sources(kestrum_shell_core PRIVATE
  account_settings.cpp
  globals.cpp
  shared_routines.cpp)

kestrum_test(shell_core_globals_test
  SOURCES account_settings_test.cpp globals_test.cpp shared_routines_test.cpp
  LIBS kestrum_shell_core
  QT)
if(TARGET shell_core_globals_test)
  # The source tree, which one test searches for built-in secrets.
  target_compile_definitions(shell_core_globals_test PRIVATE
    KESTRUM_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
