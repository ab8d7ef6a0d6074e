// The editor's "Find" dialog: a modeless box with the text to find, "Match whole word only",
// "Match case", the direction (Up or Down, Down at first) and the buttons "Find Next" and
// "Cancel". Find Next hands the search to OnFind; the dialog does no searching itself.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "plugins/notewick/text_search.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFindDialog : public QDialog {
 public:
  explicit TFindDialog(QWidget* parent = nullptr);

  std::string FindText() const;
  void SetFindText(const std::string& text);
  TSearchOptions Options() const;

  // Runs at Find Next (also at Return in the text).
  std::function<void()> OnFind;

  QLineEdit* edtFind = nullptr;
  QCheckBox* cbWholeWord = nullptr;
  QCheckBox* cbMatchCase = nullptr;
  QRadioButton* rbUp = nullptr;
  QRadioButton* rbDown = nullptr;
  QPushButton* btnFindNext = nullptr;
  QPushButton* btnCancel = nullptr;
};
