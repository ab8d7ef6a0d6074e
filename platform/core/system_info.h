// Names of the user, the machine and the operating system, as the engine's user monitor
// records them. Each returns an empty text when the system cannot tell.
#pragma once

#include <string>

// Login name of the user running the program.
std::string SystemUserName();

// Host name of this machine.
std::string SystemComputerName();

// Operating system as uname(2) reports it.
struct SystemVersion {
  std::string system;   // "Linux"
  std::string release;  // kernel release, "6.1.0-18-amd64"
  std::string version;  // build text
  int major = 0;        // leading numbers of the release
  int minor = 0;
  int patch = 0;
};

// REQUIRES: nothing. Returns false when uname fails.
bool GetSystemVersion(SystemVersion* out);
