# The settings dialog and the command that runs it.
target_sources(kestrum_shell_windows PRIVATE
  settings.cpp settings.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(settings_dialog_test
  SOURCES settings_test.cpp
  LIBS kestrum_shell_windows Qt6::Test
  QT)
if(TARGET settings_dialog_test)
  target_compile_definitions(settings_dialog_test PRIVATE KESTRUM_RESOURCE_LIBRARY="${CMAKE_BINARY_DIR}/kestrum.rcc")
  add_dependencies(settings_dialog_test kestrum_resource_library)
endif()

# The Tools page's editor, the hot key chooser and the tab preview.
target_sources(kestrum_shell_windows PRIVATE
  hide_show_hotkey.cpp hide_show_hotkey.h
  tabs_preview.cpp tabs_preview.h
  tool_editor.cpp tool_editor.h)

kestrum_test(settings_tools_test
  SOURCES tools_test.cpp
  LIBS kestrum_shell_windows Qt6::Test
  QT)
