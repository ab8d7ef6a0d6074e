// The designer's editor window: a rich-text editor for report templates with File, Edit,
// Font, Paragraph and Insert menus, the "Main", "Formatting" and "Font" toolbars, a status bar
// that shows the hints, and the insert-field dialog beside it. Files, questions, colours and
// the beep go through TDesignerDialogs so that tests can answer them.
#pragma once

#include <QMainWindow>
#include <QMessageBox>

#include <functional>
#include <memory>

#include "designer/template_file.h"

class QAction;
class QComboBox;
class QTextCharFormat;
class QTextEdit;
class QToolButton;
class TfrmInsertField;

struct TDesignerDialogs {
  // The file to open; "" when the user cancels.
  std::function<QString(QWidget*, const QString& title)> OpenFile;
  // The file to save under, proposing name; "" when the user cancels.
  std::function<QString(QWidget*, const QString& title, const QString& name)> SaveFile;
  // Yes, No or Cancel to "save the changes to name?".
  std::function<QMessageBox::StandardButton(QWidget*, const QString& text)> AskSave;
  // Shows an error or a warning.
  std::function<void(QWidget*, const QString& text)> ShowMessage;
  // A colour for the selection, starting from initial; invalid when the user cancels.
  std::function<QColor(QWidget*, const QColor& initial)> PickColor;
  std::function<void()> Beep;
  // Rows and columns of a new table; false when the user cancels.
  std::function<bool(QWidget*, int& rows, int& columns)> AskTableSize;

  // The desktop's file and colour dialogs, message boxes and beep.
  static TDesignerDialogs Standard();
};

class TfrmMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit TfrmMain(TDesignerDialogs dialogs = TDesignerDialogs::Standard(),
                    QWidget* parent = nullptr);
  ~TfrmMain() override;

  QTextEdit* RichViewEdit1;
  QComboBox* cmbFont;
  QComboBox* cmbFontSize;
  QToolButton* btnInsertDatabaseField;
  TfrmInsertField* frmInsertField() const { return insert_field_.get(); }
  const TTemplateFile& File() const { return file_; }

  QAction* rvActionNew1;
  QAction* rvActionOpen1;
  QAction* rvActionSave1;
  QAction* rvActionSaveAs1;
  QAction* mitExit;
  QAction* mnuInsertDatabaseField;

  // Opens path as the document (after asking to save a modified one); false when it was not.
  bool OpenTemplate(const QString& path);
  // The Save and Save As actions; false when nothing was saved.
  bool Save();
  bool SaveAs();

 public slots:
  void btnInsertDatabaseFieldClick();
  void mnuInsertDatabaseFieldClick();
  void cmbFontClick();
  void cmbFontSizeClick();
  void mitExitClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateActions();
  void CreateMenusAndToolbars();
  void New();
  void Open();
  bool FormCloseQuery();
  // Saves the document to path and reports a failure; false when nothing was saved.
  bool WriteTo(const QString& path);
  void UpdateDesignerTitle();
  void RichViewEdit1CurTextStyleChanged();
  void InsertTag(const QString& tag);
  void MergeFormat(const QTextCharFormat& format);
  void ColorAction(bool background);
  void InsertPageBreak();
  void RemovePageBreak();
  void SetLineSpacing(int percent);
  void ChangeIndent(int steps);
  void ChangeSize(double delta, bool relative);
  void CreateTableMenu();
  QAction* Action(const QString& name, const QString& caption, const QString& hint,
                  const QKeySequence& shortcut = QKeySequence());

  TDesignerDialogs dialogs_;
  TTemplateFile file_;
  std::unique_ptr<TfrmInsertField> insert_field_;  // created once, shown and hidden
  bool updating_combos_ = false;  // the combo boxes are being set from the editor
};
