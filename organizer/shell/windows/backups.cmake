# The command window's "Backup" command.
target_sources(kestrum_shell_windows PRIVATE backup_command.cpp backup_command.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(backup_command_test
  SOURCES backup_command_test.cpp
  LIBS kestrum_shell_windows solvane_storage PkgConfig::LIBZIP Qt6::Test
  QT)
