# The contacts page of the main window as the contacts area reaches it.
target_sources(kestrum_shell_core PRIVATE contacts_page.cpp contacts_page.h)
