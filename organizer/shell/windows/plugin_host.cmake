# The plug-in host: the library manager and the plug-in pages and menus. Its tests load the
# small plug-in libraries that plugins/common builds for them.
target_sources(kestrum_shell_windows PRIVATE
  lib_mgr.cpp lib_mgr.h
  plugin_host.cpp plugin_host.h)
target_link_libraries(kestrum_shell_windows PUBLIC ${CMAKE_DL_LIBS})

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(plugin_host_test
  SOURCES lib_mgr_test.cpp plugin_host_test.cpp plugin_host_window_test.cpp
  LIBS kestrum_shell_windows Qt6::Test
  QT)
if(TARGET plugin_host_test)
  target_compile_definitions(plugin_host_test PRIVATE
    KESTRUM_TEST_PLUGINS="${CMAKE_BINARY_DIR}/test_plugins")
  target_link_libraries(plugin_host_test PRIVATE solvane_storage)
  add_dependencies(plugin_host_test kestrum_test_plugins)
endif()
