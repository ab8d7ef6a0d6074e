// TfrmContactSearch, "Search": finds the next card of the all-contacts window whose contact
// has a text field matching a pattern (TSGrep's language, summarised under "Show Rules").
// Find moves from match to match in card order; a changed pattern starts again at the
// selected card. The pattern and the case choice are kept in the user's settings.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmContactSearch : public QDialog {
 public:
  explicit TfrmContactSearch(QWidget* parent = nullptr);

  // Reads ContactsSearchString and ContactsSearchCaseSensitive; rules hidden.
  void FormCreate();
  // Centres over the all-contacts window.
  void FormShow();
  // Writes both settings; the window always closes.
  void FormCloseQuery();
  // Shows or hides the rules summary, resizing the window to fit.
  void ToggleRules();
  // Selects the next matching card of the all-contacts window, or says there is none.
  void btnFindClick();
  // Shows a pattern error.
  void SearchError(const std::string& message);
  void txtSearchChange();

  bool RulesShown = false;
  bool NewSearch = true;  // the next Find starts at the selected card itself

  // Children, owned by the dialog through Qt's parent chain.
  QLabel* lblSearch;
  QLineEdit* txtSearch;
  QCheckBox* chkCase;
  QPushButton* btnFind;
  QPushButton* btnClose;
  QPushButton* btnRules;
  QPlainTextEdit* memRules;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
};
