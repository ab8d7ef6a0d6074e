# The five-in-a-row plug-in as the organizer loads it: the library the build puts into
# <build>/Plugins, started by the plug-in host in a page of the notebook.
kestrum_test(plugin_host_gomoku_test
  SOURCES plugin_host_gomoku_test.cpp
  LIBS kestrum_shell_windows Qt6::Test
  QT)
if(TARGET plugin_host_gomoku_test)
  target_compile_definitions(plugin_host_gomoku_test PRIVATE
    KESTRUM_TEST_PLUGINS="${CMAKE_BINARY_DIR}/test_plugins"
    KESTRUM_PLUGINS="${CMAKE_BINARY_DIR}/Plugins")
  target_link_libraries(plugin_host_gomoku_test PRIVATE solvane_storage)
  add_dependencies(plugin_host_gomoku_test plugin_gomoku)
endif()
