# The engine's login dialog, plugged into a database component's LoginDialog hook.
target_sources(kestrum_platform_gui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/login_dialog.cpp)

kestrum_test(platform_gui_login_dialog_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/login_dialog_test.cpp
  LIBS kestrum_platform_gui
  QT)
