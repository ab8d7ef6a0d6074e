// The plug-in entry Cargar.
#include "plugins/common/plugin_entry.h"

#include <QCoreApplication>
#include <QShowEvent>
#include <QWidget>

#include "plugins/common/plugin_globals.h"

QWidget* Cargar(const TPluginStartValue* values, int high) {
  if (values == nullptr || high != kPluginStartValueHigh) return nullptr;
  TPluginGlobals& g = PluginGlobals;
  const auto text = [values](int index) {
    const char* value = values[index].AsText();
    return std::string(value != nullptr ? value : "");
  };
  g.AppDir = text(psAppDir);
  g.PluginsDir = text(psPluginsDir);
  g.DataDir = text(psDataDir);
  g.SettingsFile = text(psSettingsFile);
  g.PluginSettingsFile = text(psPluginSettingsFile);
  g.MainWindowHandle = values[psMainWindowHandle].Value;
  g.ResourceID = static_cast<int32_t>(values[psResourceID].Value);

  QWidget* parent = values[psParentWindow].AsWindow();
  g.frmMain = CreatePluginMainForm(parent);
  if (QWidget* form = g.frmMain) {
    // A child window of the page: no frame, no caption buttons, at the page's top left.
    form->setParent(parent, Qt::Widget);
    form->move(0, 0);
    form->show();
    // The window's show handling loads the plug-in's settings, and must have run before the
    // host may close the window (which saves them), also when the page is not in view yet
    // (plug-ins loaded at start-up, before the main window shows).
    if (!form->isVisible()) {
      QShowEvent shown;
      QCoreApplication::sendEvent(form, &shown);
    }
  }
  return g.frmMain;
}
