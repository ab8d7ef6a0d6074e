// TColorPickerButton: a button showing a colour, whose drop-down menu offers the sixteen basic
// colours and "More Colors...", which opens the colour dialog. A colour picked either way
// becomes the button's colour and is reported through OnChange.
#pragma once

#include <QColor>
#include <QToolButton>

#include <functional>

class TColorPickerButton : public QToolButton {
  Q_OBJECT

 public:
  explicit TColorPickerButton(QWidget* parent = nullptr);

  QColor SelectionColor() const { return color_; }
  // Shows color; reports OnChange when it differs from the colour shown.
  void SetSelectionColor(const QColor& color);

  // Asks for a colour, starting from the one given; false when the user cancelled. The
  // colour dialog by default; tests put their own answer in.
  std::function<bool(QColor&)> ChooseColor;

  // Runs "More Colors...".
  void MoreColors();

 signals:
  void OnChange();

 private:
  void ShowColor();

  QColor color_ = Qt::black;
};
