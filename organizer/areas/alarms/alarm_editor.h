// TfrmAlarm, the alarm editor: when, relative to the item's date, the alarm fires ("Activate:"
// time, count and unit "before") and its five kinds of notification, one page each with its
// own Enable box: Message, Kestrum (an internal message), Sound, Program, Email. The alarm
// travels between the item dialog and the editor through the user's scratch row AlarmTemp;
// the texts typed last (AlarmsMRU) are offered to the next alarm, whatever way the editor
// was closed. The item dialogs open it through AlarmButtonClick (item_alarm.h).
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QToolButton;
class TDataSet;

// The editor's result for Delete.
constexpr int mrAbort = 3;

class TfrmAlarm : public QDialog {
 public:
  // FormCreate: every page's controls disabled, count 0, "Days", the global alarm switch in
  // the status line, the last-used texts loaded.
  explicit TfrmAlarm(QWidget* parent = nullptr);
  ~TfrmAlarm() override;

  // The item dialog that opened the editor; it is centred over it. Set before showing.
  QWidget* OwnerForm = nullptr;
  // FormShow has run.
  bool Shown() const { return shown_; }

  // Enables or disables every control of a page (0..4) but its Enable box and the e-mail
  // settings button.
  void EnablePageControls(int page, bool enabled);
  // The tab pictures by the Enable boxes: page k shows 2k when off, 2k + 1 when on.
  void UpdatePageImages();
  // The user's scratch row (edited, or appended) := what the editor shows; texts trimmed.
  void SaveToAlarmTemp();
  // The eleven last-used texts and boxes of the user's AlarmsMRU row into the controls.
  void LoadLastUsed();
  // The user's AlarmsMRU row (edited, or appended) := the eleven values as they stand.
  void SaveLastUsed();
  // Fills the editor from a row with the twenty alarm settings, then each page's Enable box
  // and its controls' enabling, then the tab pictures.
  void LoadFromRow(TDataSet& row);

  // The tab picture of page k, as UpdatePageImages chose it (2k or 2k + 1).
  int PageImage(int page) const { return page_images_[page]; }
  // The help line under the pages.
  std::string HelpText() const;

  // Handlers.
  void FormShow();
  void pageMainChange();
  void chkEnableMessageClick(QCheckBox* box);
  void imgTimeAlarmMouseDown();
  void btnSoundClick();
  void btnSoundPlayClick();
  void btnProgramApplicationClick();
  void btnProgramWorkClick();
  void txtProgramApplicationExit();
  void btnConfigureEmailClick();
  void btnDeleteClick();
  void btnOKClick();

  // The file and folder choosers of the Sound and Program pages: (title, filter) -> chosen
  // file, and title -> chosen folder; empty when nothing was chosen. Tests replace them.
  std::function<std::string(const std::string& title, const std::string& filter)> OpenFileDialog;
  std::function<std::string(const std::string& title)> BrowseFolder;

  // Controls, owned by the window.
  QTimeEdit* tmAlarm;
  QToolButton* imgTimeAlarm;
  QSpinBox* spinCountOffset;
  QComboBox* cmbPeriodOffset;
  QTabWidget* pageMain;
  QCheckBox* chkEnableMessage;
  QPlainTextEdit* memMessage;
  QCheckBox* chkMessageBox;
  QCheckBox* chkMessageBalloon;
  QCheckBox* chkEnableKestrum;
  QLineEdit* txtKestrum;
  QPlainTextEdit* memKestrum;
  QCheckBox* chkEnableSound;
  QLineEdit* txtSound;
  QToolButton* btnSound;
  QToolButton* btnSoundPlay;
  QCheckBox* chkEnableProgram;
  QLineEdit* txtProgramApplication;
  QLineEdit* txtProgramWork;
  QLineEdit* txtProgramParameters;
  QToolButton* btnProgramApplication;
  QToolButton* btnProgramWork;
  QCheckBox* chkEnableEmail;
  QLineEdit* txtEmailEmail;
  QLineEdit* txtEmailName;
  QPushButton* btnConfigureEmail;
  QLabel* lblHelp;
  QLabel* lblStatus;
  QCheckBox* chkEnableAlarm;
  QPushButton* btnDelete;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  // Every close (OK, Cancel, Esc, Delete) keeps the last-used texts.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The Enable box of a page.
  QCheckBox* EnableBox(int page) const;
  // The eleven last-used values' columns and controls; reading them from a row, writing them
  // into a row in edit mode (the edits' texts trimmed or as typed).
  struct TLastUsedValues;
  TLastUsedValues LastUsedValues() const;
  void ReadLastUsedValues(TDataSet& row);
  void WriteLastUsedValues(TDataSet& row, bool trimmed) const;
  // Shows the check's message with its page prefix (page -1: none), activates the page.
  void Refuse(int page, const std::string& message);

  bool shown_ = false;
  std::array<int, 5> page_images_{};
};

// Fills the open editor from the user's AlarmTemp row; nothing when there is none.
void LoadAlarmEditorFromTemp(TfrmAlarm& editor);
// Fills the open editor from the Alarms row alarm_id when there is one, then, found or not,
// writes the editor's state into the scratch row.
void LoadAlarmEditorFromAlarm(TfrmAlarm& editor, int alarm_id);

// The first failing check of the editor's OK, in their order: page (-1: none) and message;
// an empty message when all pass. What the OK button refuses, without a window.
struct TAlarmEditorState {
  bool Message = false;
  bool MessageHasText = false;
  bool MessageBox = false;
  bool Balloon = false;
  bool Kestrum = false;
  std::string KestrumTitle;
  bool Sound = false;
  std::string SoundFile;
  bool Program = false;
  std::string Application;
  bool Email = false;
  bool EmailSettingsComplete = false;
  std::string EmailName;
  std::string EmailAddress;
};
struct TAlarmCheck {
  int Page = -1;
  std::string Message;
};
TAlarmCheck CheckAlarmEditor(const TAlarmEditorState& state);
