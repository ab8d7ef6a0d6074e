# Delete-all of an area's items and the records of chosen categories across the areas.
target_sources(kestrum_shell_core PRIVATE
  delete_all.cpp delete_all.h
  show_all_by_category.cpp show_all_by_category.h)

kestrum_test(shell_core_delete_all_test FILE_BY_FILE
  SOURCES delete_all_test.cpp show_all_by_category_test.cpp
  LIBS kestrum_shell_core solvane_storage
  QT)
