// TfrmAnniversary: the dialog of one anniversary: title, notes, icon, the age display,
// categories, the first date and how long it repeats each year, and its alarm. OK checks the
// title and the dates and stores the anniversary with its yearly dates (anniversary_records.h);
// the dialog closes with OK only from there.
#pragma once

#include <QDialog>

#include <memory>

#include "organizer/areas/anniversaries/anniversary_records.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class TDropDownButton;
class TRowSnapshot;

class TfrmAnniversary : public QDialog {
 public:
  // Builds the dialog and runs FormCreate: the category chooser, no scratch alarm, no
  // proposed date, the icon picker on "None".
  explicit TfrmAnniversary(QWidget* parent = nullptr);
  ~TfrmAnniversary() override;

  // What the fields show, and filling them.
  TAnniversaryValues Values() const;
  void SetValues(const TAnniversaryValues& values);
  // The Alarm button shows the alarm-on or the alarm-off picture.
  void SetAlarmGlyph(bool on);
  bool AlarmGlyphOn() const { return alarm_on_; }

  bool EditMode = false;  // editing an existing anniversary
  int MasterID = -1;      // its AnniversaryMaster row
  // The date a new anniversary proposes; 0 = none (the dialog then proposes today).
  int ProposedDay = 0;
  int ProposedMonth = 0;
  int ProposedYear = 0;

  // Handlers.
  void FormCreate();
  void FormShow();
  void FormKeyDown(QKeyEvent* event);
  void rbDurationClick();
  void btnOKClick();
  void btnAlarmClick();

  QLineEdit* txtTitle;
  QPlainTextEdit* memNotes;
  QComboBox* ImagePicker1;
  QCheckBox* chkCalculateAge;
  QLineEdit* txtCategories;
  TDropDownButton* btnCategories;
  QDateEdit* cmbDurationDateFrom;
  QToolButton* imgDurationDateFrom;  // "Select date"
  QRadioButton* rbDurationNoEnd;
  QRadioButton* rbDurationEndAfter;
  QSpinBox* spinDurationOccurence;
  QLabel* lblDurationOccurence;
  QRadioButton* rbDurationUntil;
  QDateEdit* cmbDurationDateTo;
  QToolButton* imgDurationDateTo;  // "Select date"
  QPushButton* btnAlarm;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QLabel* imgAlarmOn;  // hidden: the pictures of the Alarm button
  QLabel* imgAlarmOff;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Edit mode: the master row, its alarm and its categories; new mode: the proposed dates.
  void LoadFields();

  bool alarm_on_ = false;
  bool loaded_ = false;  // LoadFields ran (on the first show)
  std::unique_ptr<TRowSnapshot> row_;  // the master row as LoadFields found it (editing)
};
