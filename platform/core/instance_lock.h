// A program that may run only once per user session marks its running copy with a lock file:
// the first copy locks the file and keeps it open until it ends; a later copy finds the lock
// taken and ends. The system drops the lock when the holding process ends in any way, so a
// crashed copy never blocks the next start.
#pragma once

#include <string>

// The lock file that stands for name in the user's session: "<name>.lock" in the user's
// runtime folder ($XDG_RUNTIME_DIR), or "<name>-<uid>.lock" in the system's temporary folder
// when the session has none.
std::string InstanceLockFile(const std::string& name);

// Opens (creating it when missing) and locks file for this process. Returns the open
// descriptor, which the caller keeps open for as long as the copy runs; -1 when another
// process holds the lock, or when the file cannot be opened, locked, or is not a plain file
// of this user (a link, another user's file).
int AcquireInstanceLock(const std::string& file);
