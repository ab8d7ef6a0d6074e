// The command window's targets.
#include "organizer/shell/core/command_targets.h"

TCommandTargets CommandTargets;
