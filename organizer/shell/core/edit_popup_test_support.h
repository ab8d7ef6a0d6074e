// Test support: which of a window's edits open the shared edit popup menu when the user asks
// for their context menu.
#pragma once

#include <QPoint>
#include <QWidget>

#include <string>
#include <vector>

#include "organizer/shell/core/shell_popups.h"

namespace shell_test {

// Asks each named child of window for its context menu, with a recording edit popup
// installed, and returns the names of the children the popup was opened for.
inline std::vector<std::string> EditsWithSharedPopup(QWidget& window,
                                                     const std::vector<std::string>& names) {
  std::vector<std::string> opened;
  TEditPopupHandler old = SetEditPopupHandler([&opened](QWidget* edit, const QPoint&) {
    opened.push_back(edit->objectName().toStdString());
  });
  for (const std::string& name : names)
    if (QWidget* child = window.findChild<QWidget*>(QString::fromStdString(name));
        child && child->contextMenuPolicy() == Qt::CustomContextMenu)
      emit child->customContextMenuRequested(QPoint(2, 2));
  SetEditPopupHandler(old);
  return opened;
}

}  // namespace shell_test
