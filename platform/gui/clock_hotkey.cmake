# The analog clock widget and the system-wide hot key manager (X11 key grabs through the
# windowing system's own connection, where there is one).
target_sources(kestrum_platform_gui PRIVATE
  analog_clock.cpp analog_clock.h
  hot_key_manager.cpp hot_key_manager.h)
find_package(Qt6 REQUIRED COMPONENTS Test)
find_path(KESTRUM_XCB_INCLUDE xcb/xcb.h)
find_library(KESTRUM_XCB_LIBRARY xcb)
if(KESTRUM_XCB_INCLUDE AND KESTRUM_XCB_LIBRARY)
  target_compile_definitions(kestrum_platform_gui PRIVATE KESTRUM_HAVE_XCB)
  target_link_libraries(kestrum_platform_gui PRIVATE ${KESTRUM_XCB_LIBRARY})
endif()

kestrum_test(platform_gui_clock_hotkey_test
  SOURCES analog_clock_test.cpp hot_key_manager_test.cpp
  LIBS kestrum_platform_gui Qt6::Test
  QT)
if(TARGET platform_gui_clock_hotkey_test AND KESTRUM_XCB_INCLUDE AND KESTRUM_XCB_LIBRARY)
  # The X11 test grabs a key from a second connection of its own.
  target_compile_definitions(platform_gui_clock_hotkey_test PRIVATE KESTRUM_HAVE_XCB)
  target_link_libraries(platform_gui_clock_hotkey_test PRIVATE ${KESTRUM_XCB_LIBRARY})
endif()
