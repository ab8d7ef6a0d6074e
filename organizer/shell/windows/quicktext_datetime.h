// TfrmEditQuickTextDateTime, "QuickText": the dialog of one dynamic date/time entry. The user
// types a date-time format and sees at once what it gives for the current moment; the rules
// of the format can be shown below. OK refuses an empty format; the caller applies the
// format (a new entry, or the edited entry's new format).
#pragma once

#include <QDialog>
#include <string>

#include "platform/core/date_time.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmEditQuickTextDateTime : public QDialog {
 public:
  // now gives the moment of the preview (default: the system's clock).
  explicit TfrmEditQuickTextDateTime(QWidget* parent = nullptr, TNowFunction now = {});

  // Centres the window over its owner, shows the preview and gives the format the focus.
  void FormShow();
  // The preview: the current moment in the format, or "No Format" for a blank format.
  void txtFormatChange();
  // Shows or hides the rules; the window's height follows.
  void btnRulesClick();
  // Refuses an empty format ("Please enter a Date/Time format"), else closes with OK.
  void btnOKClick();

  // The format typed.
  std::string Format() const;
  void SetFormat(const std::string& format);
  bool RulesShown() const;

  // Children, owned by the dialog through Qt's parent chain.
  QLabel* lblIntro;
  QLabel* lblFormat;
  QLineEdit* txtFormat;
  QLabel* lblPreviewCaption;
  QLabel* lblPreview;
  QPushButton* btnRules;  // "Show Rules" / "Hide Rules"
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPlainTextEdit* memRules;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TNowFunction now_;
};

// The rules text: every specifier of the date-time formatting with what it gives.
const char* QuickTextFormatRules();
