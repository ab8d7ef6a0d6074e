// The program lock: the main window's content is covered by the black lock panel, with the
// lock picture (or, when the user's UseScreenSaver is set, the panel's screen saver), until the
// logged-in user types his password in the unlock dialog. The lock is not stored; every start
// is unlocked.
#pragma once

#include <string>

// Locks (true) or unlocks (false) the organizer. Locking shows the lock panel and then runs
// the unlock dialog modally; when it ends, the organizer is unlocked again.
// REQUIRES: frmMain exists; locking needs the database open.
void SetLocked(bool lock);

// The screen saver program of the user's desktop that the lock panel names; empty, as no
// desktop here has one that runs inside a window.
std::string ScreenSaverFile();
