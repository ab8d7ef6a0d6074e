# Rich text in RTF read into a text document and written back: the template designer's editor
# and the organizer's news window show documents through it.
target_sources(kestrum_platform_gui PRIVATE rtf_document.cpp rtf_document.h)

kestrum_test(rtf_document_test
  SOURCES rtf_document_test.cpp
  LIBS kestrum_platform_gui
  QT)
