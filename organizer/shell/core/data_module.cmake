# The organizer schema, the data module with its master-table rules, the scratch-alarm
# records they use, the shared lookups, password digests and category id lists, and the
# checks that keep two programs from undoing each other's changes unseen.
target_sources(kestrum_shell_core PRIVATE
  alarm_records.cpp
  category_ids.cpp
  data_module.cpp
  db_stuff.cpp
  describe_recurrence.cpp
  organizer_schema.cpp
  row_guard.cpp
  table_use.cpp
  table_watch.cpp
  user_password.cpp)

kestrum_test(shell_core_data_module_test
  SOURCES data_module_test.cpp
  LIBS kestrum_shell_core
  QT)

kestrum_test(shell_core_lookups_test
  SOURCES db_stuff_test.cpp describe_recurrence_test.cpp category_ids_test.cpp
          user_password_test.cpp table_use_test.cpp row_guard_test.cpp
  LIBS kestrum_shell_core solvane_storage
  QT)
