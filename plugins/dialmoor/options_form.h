// The big clock's options dialog ("Options"): the analog hands and face, the offsets and the
// countdown message, the window colour and display kind, and the digital display. Every
// change shows on the clock at once; the main window saves the look on OK and reads it back
// in every case, so a cancelled dialog leaves the clock as it was.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class TColorPickerButton;

namespace dialmoor {

class TfrmMain;

class TfrmOptions : public QDialog {
 public:
  explicit TfrmOptions(TfrmMain& main);

  // ---- components
  TColorPickerButton *colHourhand, *colMinhand, *colSechand;
  QSpinBox *spinHourLength, *spinMinLength, *spinSecLength;
  QSpinBox *spinHourWidth, *spinMinWidth, *spinSecWidth;
  QCheckBox *chkShowSecondHand, *chkSolidHands, *chkDrawMarks;
  QLineEdit* txtBitmap;
  QToolButton* btnSelectBitmap;
  QSpinBox *spinOffsetHour, *spinOffsetMin, *spinOffsetSec;
  QToolButton* btnZeroOffsets;
  QComboBox* cmbMessage;
  TColorPickerButton* colFace;
  QRadioButton *rbAnalog, *rbDigital;
  TColorPickerButton *colDigitalOff, *colDigitalOn;
  QSpinBox* spinSize;
  QCheckBox *chkMilitary, *chkShowSeconds;
  QPushButton *btnOK, *btnCancel;

  std::vector<std::string> RecentMessages;  // most recent first

  // ---- handlers
  void FormShow();
  void btnOKClick();
  void btnSelectBitmapClick();
  void btnZeroOffsetsClick();
  void colHourhandChange();
  void spinHourLengthChange();
  void spinOffsetHourChange();
  void chkShowSecondHandClick();
  void chkDrawMarksClick();
  void colFaceChange();
  void txtBitmapChange();
  void rbAnalogClick();
  void spinSizeChange();
  void colDigitalBackChange();
  void chkMilitaryClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TfrmMain& main_;
  bool preview_ = false;  // controls preview on the clock; off while they are filled
};

}  // namespace dialmoor
