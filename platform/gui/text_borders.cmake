# Borders of paragraphs and table cells in rich-text documents, shared by the RTF reader and
# writer and the template designer.
target_sources(kestrum_platform_gui PRIVATE text_borders.cpp text_borders.h)
