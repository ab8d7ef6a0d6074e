// Where a plug-in window's toolbars stand, kept per user in the plug-in's settings file: one
// section per toolbar, named through UserSectionName from the window's prefix and the
// toolbar's object name ("3 - MAIN-tbControl"), holding its dock ("Dock": "TBDock1" top,
// "TBDock2" bottom, "TBDock3" left, "TBDock4" right) and whether it is shown ("Visible").
#pragma once

#include <string>

class QMainWindow;

// Puts every toolbar of window into its saved dock and shows or hides it; toolbars without
// saved values stay as they are.
void LoadToolbarPositions(QMainWindow& window, const std::string& prefix);

// Writes the dock and the shown state of every toolbar of window. Raises EIniFileException
// when the settings file cannot be written.
void SaveToolbarPositions(const QMainWindow& window, const std::string& prefix);
