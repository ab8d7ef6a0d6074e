// The command targets of the desk clock, news and about windows.
#include "organizer/shell/windows/desk_windows.h"

#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/windows/about.h"
#include "organizer/shell/windows/news.h"
#include "organizer/shell/windows/shut.h"

void InstallDeskWindowCommands() {
  CommandTargets.ShowDeskClock = [] { ShowDeskClock(); };
  CommandTargets.ShowNews = ShowNews;
  CommandTargets.ShowAbout = ShowAbout;
}
