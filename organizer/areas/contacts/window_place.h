// The place of a contacts window that remembers it: Top, Left, Width and Height in a
// per-user section of the settings file named after the window.
#pragma once

#include <string>

class QWidget;

// Sizes the window from the section (its current size when a key is missing) and places it
// at the stored Top and Left, or centred over the main window when they are missing. A
// stored place is kept on the screen.
void RestoreWindowPlace(QWidget& window, const std::string& section);
// Writes the window's Top, Left, Width and Height to the section.
void SaveWindowPlace(const QWidget& window, const std::string& section);
