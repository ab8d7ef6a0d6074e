# Pictures, horizontal lines and page backgrounds of rich-text documents, shared by the RTF
# reader and writer and the template designer.
target_sources(kestrum_platform_gui PRIVATE rich_text_objects.cpp rich_text_objects.h)
