// The QuickText submenu of the command window's edit popup, and the command window's QuickText
// commands: the editor, "Add to QuickText" and the rebuilding of the menu.
#pragma once

// Fills the command window's QuickText targets: the editor (run modally, owned by the main
// window, then the menu rebuilt), "Add to QuickText" and BuildQuickTextMenu (which the
// start-up runs too).
void InstallQuickTextCommands();
// Rebuilds the command window's QuickText submenu from the user's entries: an item per entry
// ("-" a separator), captioned and hinted with its text, date/time entries with their picture
// and Tag 1, others Tag 0; then a separator and "Configure QuickText" (Tag -9999). Nothing
// without a command window.
void BuildQuickTextMenu();
