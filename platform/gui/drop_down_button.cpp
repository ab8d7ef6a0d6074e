// The tool button with a drop-down arrow.
#include "platform/gui/drop_down_button.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionToolButton>

TDropDownButton::TDropDownButton(QWidget* parent) : QToolButton(parent) {
  // The arrow is drawn as for a button with a menu; the menu itself stays the owner's choice.
  setPopupMode(QToolButton::MenuButtonPopup);
}

QRect TDropDownButton::ArrowRect() const {
  QStyleOptionToolButton option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, this);
}

void TDropDownButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && ArrowRect().contains(event->position().toPoint())) {
    event->accept();
    emit DropDownClick();
    return;
  }
  QToolButton::mousePressEvent(event);
}

void TDropDownButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
    emit DropDownClick();
    return;
  }
  QToolButton::keyPressEvent(event);
}
