// The command list of a plug-in window: actions found by name, each with its caption, hint,
// shortcut and tag. Their shortcuts act while the window is shown and its window is the
// active one: inside the organizer, while the plug-in's page is shown, wherever the focus is
// on the main window (a file dialog may hand it back to the notebook); the plug-ins on other
// pages, which may bind the same keys, stay out of it.
#pragma once

#include <QKeySequence>

#include <map>
#include <string>

class QAction;
class QWidget;

class TPluginActions {
 public:
  // REQUIRES: owner outlives the list; it owns the actions.
  explicit TPluginActions(QWidget& owner) : owner_(owner) {}

  // A new action of the owner named name; data() holds tag, the tool tip and status tip the
  // hint.
  QAction* Add(const char* name, const char* caption, const char* hint,
               const QKeySequence& shortcut, int tag = 0);
  // The action of that name; null when there is none.
  QAction* Find(const std::string& name) const;
  // The action of that name. REQUIRES: it exists.
  QAction* operator[](const std::string& name) const { return actions_.at(name); }

 private:
  QWidget& owner_;
  std::map<std::string, QAction*> actions_;  // owned by owner_
};
