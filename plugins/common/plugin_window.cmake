# The frame of plug-in main windows and the toolbar positions they keep per user in the
# plug-in's settings file.
target_sources(kestrum_plugin_common PRIVATE
  plugin_main_window.cpp plugin_main_window.h
  toolbar_positions.cpp toolbar_positions.h)
