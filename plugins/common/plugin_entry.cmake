# Tests of the entry and the globals, and the small plug-in libraries the host's tests load
# (built only with the tests, into <build>/test_plugins):
#   Probe.so         a plug-in whose window shows its start values and counts, in its own
#                    settings file, how often it was shown and closed;
#   ProbeRefuses.so  its Cargar returns no window;
#   ProbeThrows.so   creating its window throws;
#   NoEntry.so       a library without Cargar.
if(KESTRUM_TESTS)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  kestrum_test(plugin_entry_test
    SOURCES plugin_entry_test.cpp
    LIBS kestrum_plugin_common Qt6::Test
    QT)

  set(_probe_folder ${CMAKE_BINARY_DIR}/test_plugins)
  kestrum_plugin(Probe SOURCES probe_plugin.cpp OUTPUT_DIRECTORY ${_probe_folder}
                 DESCRIPTION probe_plugin.txt)
  kestrum_plugin(ProbeRefuses SOURCES probe_plugin.cpp OUTPUT_DIRECTORY ${_probe_folder})
  target_compile_definitions(plugin_ProbeRefuses PRIVATE PROBE_REFUSES)
  kestrum_plugin(ProbeThrows SOURCES probe_plugin.cpp OUTPUT_DIRECTORY ${_probe_folder})
  target_compile_definitions(plugin_ProbeThrows PRIVATE PROBE_THROWS)

  add_library(plugin_NoEntry MODULE no_entry_plugin.cpp)
  kestrum_warnings(plugin_NoEntry)
  set_target_properties(plugin_NoEntry PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME NoEntry LIBRARY_OUTPUT_DIRECTORY ${_probe_folder})

  add_custom_target(kestrum_test_plugins)
  add_dependencies(kestrum_test_plugins plugin_Probe plugin_ProbeRefuses plugin_ProbeThrows
                   plugin_NoEntry)
endif()
