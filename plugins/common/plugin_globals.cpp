// The plug-in globals and the per-user section names.
#include "plugins/common/plugin_globals.h"

#include "platform/core/format.h"

TPluginGlobals PluginGlobals;

std::string UserSectionName(const std::string& own_name) {
  return Format("%d - %s", static_cast<int>(PluginGlobals.ResourceID), own_name.c_str());
}
