# The tasks page of the main window as the tasks area reaches it.
target_sources(kestrum_shell_core PRIVATE tasks_page.cpp tasks_page.h)
