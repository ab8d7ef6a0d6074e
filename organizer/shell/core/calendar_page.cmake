# The calendar page of the main window as the calendar area reaches it.
target_sources(kestrum_shell_core PRIVATE calendar_page.cpp calendar_page.h)
