// The SMTP password of the alarms' e-mail, kept out of the shared database: in a file in the
// user's own configuration folder that only its owner may read or write, one entry per
// database file and user id. The database's EmailPassword column stays empty.
#pragma once

#include <string>

// The password stored for the logged-in user of the open database (Globals' database path
// and name, ResourceID); empty when there is none or the file cannot be read.
std::string LoadEmailPassword();
// Stores password for the logged-in user of the open database (an empty one removes the
// entry). The file and its folder are created for the owner alone (0600 and 0700); the file
// is replaced as a whole. False when it cannot be written.
bool SaveEmailPassword(const std::string& password);

// The password file: "kestrum/smtp-passwords" in the user's configuration folder unless
// SetEmailPasswordFile chose another (tests do; an empty path restores the default).
std::string EmailPasswordFile();
void SetEmailPasswordFile(const std::string& path);
