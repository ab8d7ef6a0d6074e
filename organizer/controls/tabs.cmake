# Tab controls: the tab drawing library, the ring-binder notebook and the letter index tabs.
target_sources(kestrum_controls PRIVATE
  tab_types.cpp
  tab_resources.cpp
  tab_draw_lib.cpp
  tab_notebook_settings.cpp
  tab_notebook_geometry.cpp
  tab_notebook_render.cpp
  tab_notebook.cpp
  alpha_tabs.cpp)

kestrum_test(tab_draw_lib_test
  SOURCES tab_draw_lib_test.cpp
  LIBS kestrum_controls
  QT)

kestrum_test(tab_screenshots_test
  SOURCES tab_screenshots_test.cpp
  LIBS kestrum_controls
  QT)

kestrum_test(tab_notebook_test
  SOURCES tab_notebook_test.cpp
  LIBS kestrum_controls
  QT)

kestrum_test(alpha_tabs_test
  SOURCES alpha_tabs_test.cpp
  LIBS kestrum_controls
  QT)
