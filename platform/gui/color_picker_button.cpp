// The colour picker button and its menu of colours.
#include "platform/gui/color_picker_button.h"

#include <QColorDialog>
#include <QMenu>
#include <QPainter>

#include "platform/gui/colors.h"

namespace {

// Menu entries and the dialog both end in SetSelectionColor, which stores the colour, redraws the
// button's swatch and emits OnChange, but does nothing when the colour is unchanged. SwatchIcon
// paints the swatches for the menu and for the button face.
QIcon SwatchIcon(const QColor& color, const QSize& size) {
  QPixmap swatch(size);
  swatch.fill(color);
  QPainter p(&swatch);
  p.setPen(clBtnShadow());
  p.drawRect(0, 0, size.width() - 1, size.height() - 1);
  return QIcon(swatch);
}

}  // namespace

TColorPickerButton::TColorPickerButton(QWidget* parent) : QToolButton(parent) {
  setPopupMode(QToolButton::MenuButtonPopup);
  setIconSize(QSize(36, 14));
  ChooseColor = [this](QColor& color) {
    const QColor chosen = QColorDialog::getColor(color, this);
    // QColorDialog returns an invalid colour on cancel; color is then left as it was.
    if (!chosen.isValid()) return false;
    color = chosen;
    return true;
  };
  auto* menu = new QMenu(this);
  menu->setObjectName("mnuColors");
  static const QColor basics[] = {
      clBlack(), clMaroon(), QColor(0, 128, 0), QColor(128, 128, 0), clNavy(), QColor(128, 0, 128),
      clTeal(),  clGray(),   clSilver(),        clRed(),             clLime(), clYellow(),
      QColor(0, 0, 255), QColor(255, 0, 255), clAqua(), clWhite()};
  for (const QColor& basic : basics) {
    QAction* action = menu->addAction(SwatchIcon(basic, QSize(16, 16)), basic.name());
    // The colour is captured by value, so each action keeps its own.
    connect(action, &QAction::triggered, this, [this, basic] { SetSelectionColor(basic); });
  }
  menu->addSeparator();
  QAction* more = menu->addAction("More Colors...");
  more->setObjectName("acMoreColors");
  connect(more, &QAction::triggered, this, &TColorPickerButton::MoreColors);
  setMenu(menu);
  connect(this, &QToolButton::clicked, this, &TColorPickerButton::MoreColors);
  // Needed for the first swatch, since setting the initial colour again would return early.
  ShowColor();
}

void TColorPickerButton::SetSelectionColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  ShowColor();
  emit OnChange();
}

void TColorPickerButton::MoreColors() {
  // A copy is handed out, so a chooser that writes to it and then returns false leaves color_
  // alone.
  QColor color = color_;
  if (ChooseColor && ChooseColor(color)) SetSelectionColor(color);
}

void TColorPickerButton::ShowColor() { setIcon(SwatchIcon(color_, iconSize())); }
