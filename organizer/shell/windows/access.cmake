# The start-up's and the program lock's dialogs: login, password change, welcome, lock help
# and unlock; the seams through which they reach windows of other units.
target_sources(kestrum_shell_windows PRIVATE
  lock_help.cpp
  login.cpp
  password_change.cpp
  program_lock.cpp
  shell_seams.cpp
  unlock.cpp
  welcome.cpp)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(shell_access_test
  SOURCES access_test.cpp
  LIBS kestrum_shell_windows kestrum_database_builder Qt6::Test
  QT)

kestrum_test(shell_program_lock_test
  SOURCES program_lock_test.cpp
  LIBS kestrum_shell_windows kestrum_database_builder Qt6::Test
  QT)
