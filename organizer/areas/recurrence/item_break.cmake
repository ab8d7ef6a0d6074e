# What breaking a repeating item tells the user, and its split in one transaction.
target_sources(kestrum_area_recurrence PRIVATE item_break.cpp item_break.h)
