# Categories with their links, the category chooser and the category filter; the storage of
# quick texts.
target_sources(kestrum_shell_core PRIVATE
  categories.cpp categories.h
  quick_texts.cpp quick_texts.h)

find_package(Qt6 REQUIRED COMPONENTS Test)
kestrum_test(shell_core_categories_quick_texts_test
  SOURCES categories_test.cpp quick_texts_test.cpp
  LIBS kestrum_shell_core Qt6::Test
  QT)
