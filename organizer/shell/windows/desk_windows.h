// The command window's "Shut", "Latest News..." and "About...".
#pragma once

// Fills CommandTargets.ShowDeskClock, ShowNews and ShowAbout.
void InstallDeskWindowCommands();
