# The category editor and the QuickText editors, the QuickText submenu and the command
# window's commands that run them.
target_sources(kestrum_shell_windows PRIVATE
  categories_edit.cpp categories_edit.h
  list_editor_dialog.cpp list_editor_dialog.h
  quick_text_menu.cpp quick_text_menu.h
  quicktext_datetime.cpp quicktext_datetime.h
  quicktext_edit.cpp quicktext_edit.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(categories_quick_texts_windows_test
  SOURCES categories_edit_test.cpp quicktext_edit_test.cpp
  LIBS kestrum_shell_windows Qt6::Test
  QT)
