// Test support for the shell's core: a scope that gives Globals a user id and a settings file
// and puts the old Globals back afterwards.
#pragma once

#include <string>

#include "organizer/shell/core/globals.h"

namespace shell_test {

// Globals for the length of a test: fresh values, the given user and settings file.
class TGlobalsScope {
 public:
  TGlobalsScope(int resource_id, const std::string& settings_file) : saved_(Globals) {
    Globals = TGlobals();
    Globals.ResourceID = resource_id;
    Globals.SettingsFile = settings_file;
  }
  ~TGlobalsScope() { Globals = saved_; }
  TGlobalsScope(const TGlobalsScope&) = delete;
  TGlobalsScope& operator=(const TGlobalsScope&) = delete;

 private:
  TGlobals saved_;
};

}  // namespace shell_test
