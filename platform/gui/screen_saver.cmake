# The screen-saver panel of the organizer's lock.
target_sources(kestrum_platform_gui PRIVATE screen_saver_panel.cpp screen_saver_panel.h)
