# The command lists of the plug-in windows.
target_sources(kestrum_plugin_common PRIVATE plugin_actions.cpp plugin_actions.h)
