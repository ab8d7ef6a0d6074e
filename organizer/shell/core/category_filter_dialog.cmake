# The filter dialog of the areas whose filter is a list of categories only.
target_sources(kestrum_shell_core PRIVATE
  category_filter_dialog.cpp category_filter_dialog.h)
