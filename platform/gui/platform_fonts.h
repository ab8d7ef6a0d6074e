// The fonts the organizer's windows and controls are laid out for. Their designs name the
// Windows faces "Arial", "MS Sans Serif" and "Tahoma" and count pixels with their widths;
// here those names are served by the metric-compatible Liberation faces, and the program's
// default font is the class library's: "MS Sans Serif" at 8 points.
#pragma once

#include <QFont>

// Maps the Windows face names to the Liberation faces, as substitutes Qt uses whenever a
// named face is not installed, and makes DefaultFont() the application's font. Every
// program and test main calls it once, after creating the application object.
void InstallPlatformFonts();

// "MS Sans Serif", 8 points, plain.
QFont DefaultFont();
