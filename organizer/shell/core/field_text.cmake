# Display texts of field values in the organizer's lists.
target_sources(kestrum_shell_core PRIVATE
  field_text.cpp field_text.h)
