// The running program's seams.
#include "organizer/shell/windows/shell_seams.h"

TShellSeams& ShellSeams() {
  static TShellSeams seams;
  return seams;
}
