// The Format menu's dialogs: "Background" (a colour and a picture under the text) and
// "Picture Properties" (the size a picture is shown at); and the Table menu's "Table
// Properties" (the width of the cells' borders and the space inside them).
#pragma once

#include <QDialog>

#include <functional>

#include "designer/format_commands.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

class TfrmBackground : public QDialog {
  Q_OBJECT

 public:
  // open_picture gives a picture file's path ("" when cancelled); pick_color a colour
  // starting from the one given (invalid when cancelled).
  TfrmBackground(const TBackground& background, std::function<QString()> open_picture,
                 std::function<QColor(const QColor&)> pick_color, QWidget* parent = nullptr);

  const TBackground& Background() const { return background_; }

  QCheckBox* chkColor;
  QPushButton* btnColor;
  QLabel* lblPicture;
  QPushButton* btnPicture;
  QPushButton* btnRemovePicture;

 private:
  void Show();

  TBackground background_;
  QColor last_color_;  // offered again when the colour is switched back on
  std::function<QString()> open_picture_;
  std::function<QColor(const QColor&)> pick_color_;
};

class TfrmPictureSize : public QDialog {
  Q_OBJECT

 public:
  // size is the size shown now, natural the picture's own.
  TfrmPictureSize(const QSizeF& size, const QSizeF& natural, QWidget* parent = nullptr);

  QSizeF Size() const;

  QSpinBox* spnWidth;
  QSpinBox* spnHeight;
  QCheckBox* chkKeepRatio;
  QPushButton* btnOriginal;

 private:
  QSizeF natural_;
  bool adjusting_ = false;  // one spin box is being set from the other
};

class TfrmTableProperties : public QDialog {
  Q_OBJECT

 public:
  // border and padding in pixels.
  TfrmTableProperties(int border, int padding, QWidget* parent = nullptr);

  QSpinBox* spnBorder;
  QSpinBox* spnPadding;
};
