// The text editor plug-in's main window ("TEXT Editor"): the editor control with its
// line-number gutter filling the window, the menu bar (File, Edit, View), the toolbars "Edit"
// and "Syntax Highlight", and a status bar of six panels (caret column and line, character
// position, paragraph, INS or OVR, Modified, the file). The document itself (file, saving,
// asking before the text is given up) is TEditorDocument; the window wires commands to it and
// to the editor. It keeps each user's toolbar places ("TXT-") and recent files ("TXTMRU") in
// the plug-in's settings file, and the editor's font there in the section "Settings", for
// all users.
//
// The common entry (plugins/common) creates it inside the organizer's page; the host sizes,
// closes and frees it. A modified text is not offered for saving when the host closes it.
#pragma once


#include <functional>
#include <memory>
#include <string>

#include "platform/gui/file_dialogs.h"
#include "plugins/common/plugin_actions.h"
#include "plugins/common/plugin_main_window.h"
#include "plugins/notewick/editor_document.h"
#include "plugins/notewick/recent_files.h"
#include "plugins/notewick/styled_export.h"

class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QsciLexer;
class QsciScintilla;
class TFindDialog;

namespace notewick {

class TfrmMain : public TPluginMainWindow {
 public:
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  // ---- components
  QsciScintilla* pmMain = nullptr;
  QsciLexer* CPPHighlighter1 = nullptr;
  QsciLexer* OOPHighlighter1 = nullptr;
  QsciLexer* HtmlHighlighter1 = nullptr;
  QsciLexer* SQLHighlighter1 = nullptr;
  QsciLexer* URLHighlighter1 = nullptr;
  QsciLexer* NumberHighlighter1 = nullptr;
  QStatusBar* sbStatus = nullptr;
  QTimer* Timer1 = nullptr;
  QToolBar* tbEdit = nullptr;     // "Edit"
  QToolBar* tbSyntax = nullptr;   // "Syntax Highlight"
  QToolButton* TBSubmenuItem7 = nullptr;  // the "Syntax Highlight" split button
  QMenu* mnuFile = nullptr;
  QMenu* mnuReopen = nullptr;     // the recent files
  QMenu* mnuEdit = nullptr;
  QMenu* mnuView = nullptr;
  TFindDialog* FindDialog1 = nullptr;
  TFileDialogOptions OpenDialog1;
  TFileDialogOptions ExportDialog;  // SaveDialog1 as the exports set it up
  // The print dialog: sets up printer, false when cancelled. Tests replace it.
  std::function<bool(QPrinter& printer)> PrintDialog1;
  // The font dialog: offered font, false when cancelled. Tests replace it.
  std::function<bool(QFont& font)> FontDialog1;
  // Opens an address clicked in the URL highlighter's text. Tests replace it.
  std::function<void(const std::string& url)> OpenUrl;

  // The actions by name ("acNew" ...).
  QAction* Action(const std::string& name) const;
  // The text of status panel index (0 to 5).
  std::string StatusText(int index) const;

  // ---- document and form fields
  TEditorDocument& Document() { return *document_; }
  const TRecentFiles& RecentFiles() const { return mru1_; }
  const std::string& DocumentFile() const { return document_->DocumentFile(); }
  bool FoundOnce = false;  // a search has succeeded: Find Next may repeat it
  // The syntax shown (the Tag of its action, 1 none ... 7 numeric).
  int SyntaxTag() const { return syntax_tag_; }
  // The editor's text with the highlighter's colours and styles, as the exports write it.
  TStyledText StyledText() const;

  // ---- published methods
  void LoadFile(const std::string& file_name);
  bool CloseDocument();
  void SaveDocument(const std::string& file_name);
  void UpdateStatusBar();

  // ---- handlers
  void FormShow() override;
  void FormCloseQuery() override;
  void FormResize() override {}  // the window's layout places editor, bars and status bar
  void pmMainSelMove();
  void pmMainKeyDown(int key);
  void mru1Click(const std::string& file_name);
  void Timer1Timer();
  void FindDialog1Find();
  void TBSubmenuItem7Click();  // the face of the "Syntax Highlight" button
  void acNewExecute();
  void acOpenExecute();
  void acSaveExecute();
  void acExportRTFExecute();
  void acExportHTMLExecute();
  void acPrintExecute();
  void acFindExecute();
  void acFindNextExecute();
  void acSelectAllExecute();
  void acSyntaxExecute(QAction* action);
  void acWordwrapExecute();
  void acFontExecute();

 private:
  QAction* AddAction(const char* name, const char* caption, const char* hint,
                     const QKeySequence& shortcut, int tag = 0);
  void BuildActions();
  void BuildMenusAndToolbars();
  void BuildStatusBar();
  void RebuildReopenMenu();
  // Sets the editor's font on the editor, its gutter and every highlighter.
  void ApplyFont(const QFont& font);
  void ReadFont();
  void WriteFont();
  // Writes the export of kind ("rtf" or "html") to the file the export dialog asks for.
  void Export(const char* extension, const char* filter, std::string (*writer)(const TStyledText&));
  void UrlClicked(int position);

  std::unique_ptr<TTextBuffer> buffer_;        // pmMain seen by the document
  TRecentFiles mru1_;
  std::unique_ptr<TEditorDocument> document_;
  TPluginActions actions_;
  QLabel* panels_[6] = {};
  QFont font_;                                 // pmMain.Font
  int syntax_tag_ = 1;
};

}  // namespace notewick
