# The planner page of the main window as the planner area reaches it.
target_sources(kestrum_shell_core PRIVATE planner_page.cpp planner_page.h)
