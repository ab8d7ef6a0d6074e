# The areas' one-row-per-user filter tables.
target_sources(kestrum_shell_core PRIVATE area_filter_rows.cpp area_filter_rows.h)
