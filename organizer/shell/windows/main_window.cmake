# The main window, the date picker, the splash window and the artwork of the resource library.
target_sources(kestrum_shell_windows PRIVATE
  artwork.cpp artwork.h
  main_window.cpp main_window.h
  main_window_pages.cpp
  organizer_layout.cpp organizer_layout.h
  splash_window.cpp splash_window.h
  window_frame.cpp window_frame.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(main_window_test
  SOURCES main_window_test.cpp
  LIBS kestrum_shell_windows Qt6::Test
  QT)
