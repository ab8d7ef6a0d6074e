// How the rest of the shell reaches the My Messages and Where Am I windows: the command
// window's "My Messages..." and "Where Am I..." targets, and the shell seams through which the
// program lock hides and shows them and the shutdown closes them.
#pragma once

// Fills CommandTargets.ShowMyMessages and ShowWhereAmI and the seams MyMessagesWindow and
// WhereAmIWindow.
void InstallMessagesBoardCommands();
