# The big clock and the screen ruler plug-ins as the organizer loads them: the libraries the
# build puts into <build>/Plugins, started by the plug-in host in pages of the notebook.
kestrum_test(plugin_host_clock_ruler_test
  SOURCES plugin_host_clock_ruler_test.cpp
  LIBS kestrum_shell_windows Qt6::Test
  QT)
if(TARGET plugin_host_clock_ruler_test)
  target_compile_definitions(plugin_host_clock_ruler_test PRIVATE
    KESTRUM_TEST_PLUGINS="${CMAKE_BINARY_DIR}/test_plugins"
    KESTRUM_PLUGINS="${CMAKE_BINARY_DIR}/Plugins")
  target_link_libraries(plugin_host_clock_ruler_test PRIVATE solvane_storage)
  add_dependencies(plugin_host_clock_ruler_test plugin_Dialmoor plugin_ruler)
endif()
