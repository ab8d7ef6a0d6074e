# The main window, the date picker, the splash window and the artwork of the resource library.
target_sources(kestrum_shell_windows PRIVATE
  artwork.cpp artwork.h
  date_picker.cpp date_picker.h
  main_window.cpp main_window.h
  main_window_pages.cpp
  organizer_layout.cpp organizer_layout.h
  splash_window.cpp splash_window.h
  window_frame.cpp window_frame.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(main_window_test
  SOURCES main_window_test.cpp date_picker_test.cpp
  LIBS kestrum_shell_windows Qt6::Test
  QT)
if(TARGET main_window_test)
  # The resource library the build packs (tools/resource_library.cmake) and a database of the
  # organizer's schema for the pictures with real data.
  target_compile_definitions(main_window_test PRIVATE KESTRUM_RESOURCE_LIBRARY="${CMAKE_BINARY_DIR}/kestrum.rcc")
  target_link_libraries(main_window_test PRIVATE solvane_storage)
  add_dependencies(main_window_test kestrum_resource_library)
endif()
