# Sound requests of the controls: the injectable sink, the sink that plays wave files through
# Qt Multimedia, and the program's sound file names.
target_sources(kestrum_platform_gui PRIVATE sound_sink.cpp)
target_link_libraries(kestrum_platform_gui PRIVATE Qt6::Multimedia)

kestrum_test(platform_gui_sound_test
  SOURCES sound_sink_test.cpp
  LIBS kestrum_platform_gui Qt6::Multimedia
  QT)
