# The expenses page of the main window as the expenses area reaches it.
target_sources(kestrum_shell_core PRIVATE expenses_page.cpp expenses_page.h)
