// The organizer program from its folders to its end: the settings and the database check,
// the welcome window, the login and the optional password change, the user's settings, the
// main and command windows, the post-start steps and the message loop. The first two steps
// (the application object and the single-instance lock) belong to main().
#pragma once

#include <string>

// Runs the organizer installed in program_folder (which holds Settings.ini, Data/ and
// Plugins/). Returns the exit status: 0 after the main window closed, 1 when the start-up
// ended early (no database file, no login). Objects the run created are freed on return.
// REQUIRES: a QApplication exists and this process holds the single-instance lock.
int RunKestrum(const std::string& program_folder);
