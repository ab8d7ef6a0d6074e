# The item dialogs' Alarm button.
target_sources(kestrum_shell_core PRIVATE alarm_button.cpp alarm_button.h)
