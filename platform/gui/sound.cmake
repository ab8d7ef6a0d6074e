# Sound requests of the controls: the injectable sink and the program's sound file names.
target_sources(kestrum_platform_gui PRIVATE sound_sink.cpp)

kestrum_test(platform_gui_sound_test
  SOURCES sound_sink_test.cpp
  LIBS kestrum_platform_gui
  QT)
