// The hooks of the shared popups.
#include "organizer/shell/core/shell_popups.h"

#include <QPoint>
#include <QWidget>

namespace {
// Keeps one replaceable handler per popup in function-local statics, created on first use, through
// which the dialogs' calls are forwarded.
TTimePickerHandler& TimePicker() {
  static TTimePickerHandler handler;
  return handler;
}
TEditPopupHandler& EditPopup() {
  static TEditPopupHandler handler;
  return handler;
}
}  // namespace

bool PickTime(const QPoint& at, int& hour, int& minute) {
  hour = minute = -1;
  return TimePicker() && TimePicker()(at, hour, minute);
}

TTimePickerHandler SetTimePickerHandler(TTimePickerHandler handler) {
  // The swap leaves the previous handler in the parameter, ready to return.
  std::swap(TimePicker(), handler);
  return handler;
}

void AttachEditPopup(QWidget* edit) {
  if (!edit) return;
  edit->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(edit, &QWidget::customContextMenuRequested, edit, [edit](const QPoint& pos) {
    // Looks the handler up at each request, so edits attached before it is installed or replaced
    // still use the current one.
    if (EditPopup()) EditPopup()(edit, edit->mapToGlobal(pos));
  });
}

TEditPopupHandler SetEditPopupHandler(TEditPopupHandler handler) {
  std::swap(EditPopup(), handler);
  return handler;
}
