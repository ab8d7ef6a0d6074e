# The desk clock, the news window and the about box, and the command targets that open them.
target_sources(kestrum_shell_windows PRIVATE
  about.cpp about.h
  desk_windows.cpp desk_windows.h
  framed_picture.cpp framed_picture.h
  news.cpp news.h
  shut.cpp shut.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(desk_windows_test
  SOURCES desk_windows_test.cpp
  LIBS kestrum_shell_windows kestrum_area_alarms Qt6::Test
  QT)
if(TARGET desk_windows_test)
  target_compile_definitions(desk_windows_test PRIVATE KESTRUM_RESOURCE_LIBRARY="${CMAKE_BINARY_DIR}/kestrum.rcc")
  add_dependencies(desk_windows_test kestrum_resource_library)
endif()
