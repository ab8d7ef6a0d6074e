// The commands and seams of the My Messages and Where Am I windows.
#include "organizer/shell/windows/messages_board_commands.h"

#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/windows/mymessages.h"
#include "organizer/shell/windows/shell_seams.h"
#include "organizer/shell/windows/whereami.h"

void InstallMessagesBoardCommands() {
  CommandTargets.ShowMyMessages = ShowMyMessages;
  CommandTargets.ShowWhereAmI = ShowWhereAmI;
  ShellSeams().MyMessagesWindow = []() -> QWidget* { return MyMessagesWindow(); };
  ShellSeams().WhereAmIWindow = []() -> QWidget* { return WhereAmIWindow(); };
}
