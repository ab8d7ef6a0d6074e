# Messages between users and the where-am-I board: their rows, the lists' order and the
# checks of what is sent and saved; the remembered sort of the list windows.
target_sources(kestrum_shell_core PRIVATE
  list_sort.cpp list_sort.h
  shared_rows.cpp shared_rows.h
  user_captions.cpp user_captions.h
  user_messages.cpp user_messages.h
  where_am_i_board.cpp where_am_i_board.h)

kestrum_test(shell_core_messages_board_test FILE_BY_FILE
  SOURCES user_messages_test.cpp where_am_i_board_test.cpp
  LIBS kestrum_shell_core
  QT)
