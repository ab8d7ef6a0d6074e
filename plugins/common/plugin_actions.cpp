// Command lists of the plug-in windows.
#include "plugins/common/plugin_actions.h"

#include <QAction>
#include <QWidget>

// Creates a window's actions and indexes them by name; adding a name again makes lookups give the
// newer action, while the earlier one stays with the owner.
QAction* TPluginActions::Add(const char* name, const char* caption, const char* hint,
                             const QKeySequence& shortcut, int tag) {
  auto* action = new QAction(caption, &owner_);
  action->setObjectName(name);
  action->setToolTip(hint);
  action->setStatusTip(hint);
  action->setShortcut(shortcut);
  action->setShortcutContext(Qt::WindowShortcut);
  action->setData(tag);
  owner_.addAction(action);
  actions_[name] = action;
  return action;
}

// Uses find because the map's own operator[] would insert an entry for an unknown name.
QAction* TPluginActions::Find(const std::string& name) const {
  const auto it = actions_.find(name);
  return it != actions_.end() ? it->second : nullptr;
}
