// How the command window and the main window meet: the host the command window reads from the
// main window, the links the main window calls back through, the items of the main window's
// area pop-ups, and the shell seams the start-up and shutdown use.
#pragma once

class TfrmFloater;
class TfrmMain;

// What the command window needs of this main window.
struct TFloaterHost MainWindowHost(TfrmMain& main);

// Ties the two windows together: fills main.CommandLinks, puts the command window's actions
// into the main window's area pop-ups and fills the command window's entries of the shell
// seams. Both windows must exist; the seams are emptied again when the command window goes.
void ConnectCommandWindow(TfrmMain& main, TfrmFloater& floater);

// Installs the shell seam that creates the command window for the main window frmMain (the
// start-up calls it right after creating the main window). The command window lives as long
// as that main window. Also installs the category and QuickText commands and editors, the
// Delete All and Show All By Category commands, the commands and seams of the My Messages and
// Where Am I windows, and the desk clock, news and about windows.
void InstallCommandWindowSeams();
