// The designer's editor window: a rich-text editor for report templates with File, Edit,
// Font, Paragraph, Insert and Table menus, the "Main", "Cell Borders", "Table", "Formatting"
// and "Font" toolbars, a
// status bar that shows the hints, and the insert-field and search dialogs beside it. Files,
// questions, colours, the printer and the beep go through TDesignerDialogs so that tests can
// answer them.
#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <QTextCharFormat>
#include <QTextListFormat>

#include <functional>
#include <memory>
#include <vector>

#include "designer/format_commands.h"
#include "designer/template_file.h"
#include "platform/gui/text_borders.h"

class QAction;
class QMenu;
class QComboBox;
class QPrinter;
class QTextCharFormat;
class QToolBar;
class QToolButton;
class TfrmInsertField;
class TfrmSearch;
class TTemplateEdit;
struct TDesignerLanguage;
struct TSearchOptions;

struct TDesignerDialogs {
  // The file to open; "" when the user cancels.
  std::function<QString(QWidget*, const QString& title)> OpenFile;
  // The file to save under, proposing name; "" when the user cancels.
  std::function<QString(QWidget*, const QString& title, const QString& name)> SaveFile;
  // Yes, No or Cancel to "save the changes to name?".
  std::function<QMessageBox::StandardButton(QWidget*, const QString& text)> AskSave;
  // Shows an error or a warning.
  std::function<void(QWidget*, const QString& text)> ShowMessage;
  // A colour for the selection, starting from initial; invalid when the user cancels. A
  // toolbar button as parent is the one that opened the picker.
  std::function<QColor(QWidget*, const QColor& initial)> PickColor;
  std::function<void()> Beep;
  // Rows and columns of a new table; false when the user cancels.
  std::function<bool(QWidget*, int& rows, int& columns)> AskTableSize;
  // The look of a list ("Bullets and Numbering"), starting from format; false when the user
  // cancels. ListStyleUndefined takes the paragraphs out of their lists.
  std::function<bool(QWidget*, QTextListFormat& format)> AskListFormat;
  // The picture file to insert; "" when the user cancels.
  std::function<QString(QWidget*)> OpenPicture;
  // The text and target of a link; text is fixed when it is the selection's. False when the
  // user cancels.
  std::function<bool(QWidget*, QString& text, bool text_fixed, QString& target)> AskHyperlink;
  // A character and its font; false when the user cancels.
  std::function<bool(QWidget*, QString& family, QChar& symbol)> AskSymbol;
  // Opens a link's target with the desktop's program for it.
  std::function<void(const QString& target)> OpenLink;
  // What lies under the page; false when the user cancels.
  std::function<bool(QWidget*, TBackground& background)> AskBackground;
  // The size a picture is shown at, starting from size (natural: the picture's own); false
  // when the user cancels.
  std::function<bool(QWidget*, QSizeF& size, const QSizeF& natural)> AskPictureSize;
  // The simple font dialog, starting from font; false when the user cancels.
  std::function<bool(QWidget*, QFont& font)> AskFont;
  // The advanced font dialog, starting from format; false when the user cancels.
  std::function<bool(QWidget*, QTextCharFormat& format)> AskCharFormat;
  // The paragraph dialog, starting from format; false when the user cancels.
  std::function<bool(QWidget*, QTextBlockFormat& format)> AskParagraph;
  // The borders dialog, starting from borders; false when the user cancels.
  std::function<bool(QWidget*, TBorderLines& borders)> AskParagraphBorders;
  // A table's border width and cell padding in pixels; false when the user cancels.
  std::function<bool(QWidget*, int& border, int& padding)> AskTableProperties;
  // Lets the user choose and set up the printer; false when the user cancels.
  std::function<bool(QWidget*, QPrinter& printer)> AskPrinter;

  // The desktop's file and colour dialogs, message boxes and beep.
  static TDesignerDialogs Standard();
};

class TfrmMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit TfrmMain(TDesignerDialogs dialogs = TDesignerDialogs::Standard(),
                    QWidget* parent = nullptr);
  ~TfrmMain() override;

  TTemplateEdit* RichViewEdit1;
  QComboBox* cmbFont;
  QComboBox* cmbFontSize;
  QToolButton* btnInsertDatabaseField;
  QToolButton* ToolButton36;  // text colour
  QToolButton* ToolButton38;  // text background colour
  QToolButton* ToolButton39;  // paragraph background colour
  TfrmInsertField* frmInsertField() const { return insert_field_.get(); }
  TfrmSearch* frmSearch() const { return search_.get(); }
  const TTemplateFile& File() const { return file_; }

  QAction* rvActionNew1;
  QAction* rvActionOpen1;
  QAction* rvActionSave1;
  QAction* rvActionSaveAs1;
  QAction* mitExit;
  QAction* mnuInsertDatabaseField;
  QAction* rvActionFind1;
  QAction* rvActionFindNext1;
  QAction* rvActionReplace1;
  QAction* rvActionPrint1;
  QAction* rvActionFontEx1;  // the simple font dialog
  QAction* rvActionFonts1;   // the advanced font dialog
  QAction* rvActionParaWordWrap1;  // checked while the caret's paragraph wraps
  QMenu* mnuFile;
  QMenu* mnuEdit;
  QMenu* mnuFormat;
  QMenu* mnuFont;
  QMenu* mnuParagraph;
  QMenu* mnuInsert;
  QMenu* mnuTable;

  // Takes the menu captions from language's message table and marks the two font dialogs
  // " (Standard)" and " (Advanced)".
  void LocalizeDesigner(const TDesignerLanguage& language);

  // Opens path as the document (after asking to save a modified one); false when it was not.
  bool OpenTemplate(const QString& path);
  // The Save and Save As actions; false when nothing was saved.
  bool Save();
  bool SaveAs();
  // The title printed documents get: the file name without its folder.
  const QString& PrintTitle() const { return print_title_; }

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
  // A colour from the picker, which drops down under button (pressed meanwhile) when the
  // button is shown; invalid when the user cancels.
  QColor PickColorUnder(QToolButton* button, const QColor& initial);
  void Find(bool replace);
  void FindNext();
  void FindNextWith(const TSearchOptions& options);
  void Replace(const TSearchOptions& options, const QString& replacement);
  void ReplaceAllWith(const TSearchOptions& options, const QString& replacement);
  void Print();
  void InsertPictureClick();
  void InsertHyperlinkClick();
  void InsertSymbolClick();
  void RichViewEdit1Jump(const QString& target);
  void InsertPageBreak();
  void RemovePageBreak();
  void SetLineSpacing(int percent);
  void ChangeIndent(int steps);
  void ChangeSize(double delta, bool relative);
  void CreateTableMenu();
  // The Cell Borders submenu of menu and its toolbar.
  void CreateCellBorders(QMenu* menu);
  QAction* Action(const QString& name, const QString& caption, const QString& hint,
                  const QKeySequence& shortcut = QKeySequence());

  TDesignerDialogs dialogs_;
  TTemplateFile file_;
  std::unique_ptr<TfrmInsertField> insert_field_;  // created once, shown and hidden
  std::unique_ptr<TfrmSearch> search_;             // Find and Replace, created once
  bool searched_ = false;                          // Find Next has a search to repeat
  QString print_title_;
  bool updating_combos_ = false;  // the combo boxes are being set from the editor
  struct TStyleCommand {
    QAction* Action;
    std::function<bool(const QTextCharFormat&)> Shown;  // whether a format has the style
  };
  std::vector<TStyleCommand> style_commands_;  // bold, italic, ...: checked as at the caret
  QToolBar* cell_borders_bar_ = nullptr;        // "Cell Borders", owned by the window
};
