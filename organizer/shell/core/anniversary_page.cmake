# The anniversary page of the main window as the anniversaries area reaches it.
target_sources(kestrum_shell_core PRIVATE anniversary_page.cpp anniversary_page.h)
