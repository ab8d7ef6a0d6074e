# The areas' filter dialogs: placement and Esc, and the dialog of the areas whose filter is a
# list of categories only.
target_sources(kestrum_shell_core PRIVATE
  area_filter_dialog.cpp area_filter_dialog.h
  category_filter_dialog.cpp category_filter_dialog.h)
