// "Find" and "Replace": one modeless dialog beside the editor that collects what to find
// (and what to put in its place) and hands each command to the window.
#pragma once

#include <QDialog>

#include <functional>

#include "designer/text_search.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmSearch : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmSearch(QWidget* parent = nullptr);

  // Shows the dialog for finding only or for replacing as well, with text proposed.
  void ShowFor(bool replace, const QString& text);
  bool IsReplace() const { return replace_; }
  TSearchOptions Options() const;
  QString Replacement() const;

  // The commands; each receives the options the dialog holds.
  std::function<void(const TSearchOptions&)> OnFindNext;
  std::function<void(const TSearchOptions&, const QString& replacement)> OnReplace;
  std::function<void(const TSearchOptions&, const QString& replacement)> OnReplaceAll;

  QLineEdit* edtFind;
  QLineEdit* edtReplace;
  QCheckBox* chkWholeWord;
  QCheckBox* chkMatchCase;
  QRadioButton* rbUp;
  QRadioButton* rbDown;
  QPushButton* btnFindNext;
  QPushButton* btnReplace;
  QPushButton* btnReplaceAll;
  QPushButton* btnCancel;

 private:
  void UpdateButtons();

  bool replace_ = false;
  QLabel* replace_label_;  // shown with edtReplace
  QWidget* direction_;     // Up and Down, for finding only
};
