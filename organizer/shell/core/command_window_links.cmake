# What the command window lends the rest of the organizer: the shared pictures, the hooks of
# its time picker and edit popup, and the targets its commands run.
target_sources(kestrum_shell_core PRIVATE
  command_targets.cpp
  image_list.cpp
  shell_popups.cpp)
