// The command window's shared popups as the dialogs reach them: the time picker behind the
// dialogs' clock buttons and the edit popup menu of their edits and memos. The command window
// installs the handlers when it is created; the dialogs of the areas call only the routines
// here, so they never include a shell window. Without a handler the time picker picks
// nothing and edits keep their own context menu.
#pragma once

#include <functional>

class QPoint;
class QWidget;

// Pops the time menu up at a screen point and waits until it closes: true with the chosen
// hour (0..23) and minute (0, 5 .. 55) when the user chose both, false when not.
bool PickTime(const QPoint& at, int& hour, int& minute);
using TTimePickerHandler = std::function<bool(const QPoint& at, int& hour, int& minute)>;
// Installs the time picker (an empty handler removes it); returns the one it replaces.
TTimePickerHandler SetTimePickerHandler(TTimePickerHandler handler);

// Gives a single-line edit or a memo the shared edit popup menu: its context menu request
// opens the command window's menu for it.
void AttachEditPopup(QWidget* edit);
using TEditPopupHandler = std::function<void(QWidget* edit, const QPoint& global)>;
// Installs the edit popup (an empty handler removes it); returns the one it replaces.
TEditPopupHandler SetEditPopupHandler(TEditPopupHandler handler);
