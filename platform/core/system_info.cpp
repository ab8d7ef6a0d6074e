// User, host and operating-system names from the C library.
#include "platform/core/system_info.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

std::string SystemUserName() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when it knows no limit, so a fixed size takes over.
  if (size <= 0) size = 16384;
  std::vector<char> buffer(static_cast<size_t>(size));
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry yields a return of 0 with found still null, so both are tested.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
    return std::string();
  return found->pw_name ? std::string(found->pw_name) : std::string();
}

std::string SystemComputerName() {
  char name[256] = {};
  // Holding back one byte keeps the final zero as terminator.
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  return std::string(name);
}

bool GetSystemVersion(SystemVersion* out) {
  utsname info{};
  if (uname(&info) != 0) return false;
  out->system = info.sysname;
  out->release = info.release;
  out->version = info.version;
  out->major = out->minor = out->patch = 0;
  // Parts that do not parse keep the 0 set above; "6.1.0-18-amd64" gives 6, 1 and 0.
  std::sscanf(info.release, "%d.%d.%d", &out->major, &out->minor, &out->patch);
  return true;
}
