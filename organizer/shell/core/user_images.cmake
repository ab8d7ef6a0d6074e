# The pictures items can carry.
target_sources(kestrum_shell_core PRIVATE user_images.cpp user_images.h)
