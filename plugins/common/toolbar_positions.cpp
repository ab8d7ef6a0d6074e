// Toolbar positions of plug-in windows in the plug-in's settings file.
#include "plugins/common/toolbar_positions.h"

#include <QMainWindow>
#include <QToolBar>

#include "platform/core/ini_file.h"
#include "plugins/common/plugin_globals.h"

namespace {

struct TDockName {
  Qt::ToolBarArea Area;
  const char* Name;
};
// Loading and saving both go through this table; a dock text that matches none of its names leaves
// the toolbar where it is.
constexpr TDockName kDocks[] = {{Qt::TopToolBarArea, "TBDock1"},
                                {Qt::BottomToolBarArea, "TBDock2"},
                                {Qt::LeftToolBarArea, "TBDock3"},
                                {Qt::RightToolBarArea, "TBDock4"}};

// The object name is part of the key, so renaming a toolbar gives up its saved position, and two
// toolbars of one name would share a section.
std::string SectionOf(const QToolBar& toolbar, const std::string& prefix) {
  return UserSectionName(prefix) + toolbar.objectName().toStdString();
}

}  // namespace

void LoadToolbarPositions(QMainWindow& window, const std::string& prefix) {
  const TIniFile ini(PluginGlobals.PluginSettingsFile);
  for (QToolBar* toolbar : window.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
    const std::string section = SectionOf(*toolbar, prefix);
    const std::string dock = ini.ReadString(section, "Dock", "");
    // A toolbar already in its area is not added again, since addToolBar would move it behind the
    // others there.
    for (const TDockName& d : kDocks)
      if (dock == d.Name && window.toolBarArea(toolbar) != d.Area) window.addToolBar(d.Area, toolbar);
    // isHidden tells the toolbar's own state even while the window is not yet on screen, where
    // isVisible would be false for each toolbar.
    toolbar->setHidden(!ini.ReadBool(section, "Visible", !toolbar->isHidden()));
  }
}

void SaveToolbarPositions(const QMainWindow& window, const std::string& prefix) {
  TIniFile ini(PluginGlobals.PluginSettingsFile);
  for (QToolBar* toolbar : window.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
    const std::string section = SectionOf(*toolbar, prefix);
    for (const TDockName& d : kDocks)
      if (window.toolBarArea(toolbar) == d.Area) ini.WriteString(section, "Dock", d.Name);
    ini.WriteBool(section, "Visible", !toolbar->isHidden());
  }
}
