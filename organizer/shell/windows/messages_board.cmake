# The My Messages and Where Am I windows with their dialogs, and the command window's commands
# and the shell seams that reach them.
target_sources(kestrum_shell_windows PRIVATE
  date_time_fields.cpp date_time_fields.h
  messages_board_commands.cpp messages_board_commands.h
  mymessages.cpp mymessages.h
  mymessages_maintain.cpp mymessages_maintain.h
  shared_list_window.cpp shared_list_window.h
  user_entry_dialog.cpp user_entry_dialog.h
  whereami.cpp whereami.h
  whereami_maintain.cpp whereami_maintain.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(messages_board_windows_test
  SOURCES messages_board_commands_test.cpp mymessages_test.cpp whereami_test.cpp
  LIBS kestrum_shell_windows Qt6::Test
  QT)
