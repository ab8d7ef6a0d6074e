// The text editor plug-in's main window: commands, menus, toolbars, status bar, the recent
// files and the editor font in the settings file, search, printing and the exports.
#include "plugins/notewick/main_form.h"

#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QActionGroup>
#include <QDesktopServices>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "platform/core/format.h"
#include "platform/core/ini_file.h"
#include "platform/core/stream.h"
#include "platform/gui/dialog_basics.h"
#include "plugins/common/plugin_entry.h"
#include "plugins/common/plugin_globals.h"
#include "plugins/common/toolbar_positions.h"
#include "plugins/notewick/find_dialog.h"
#include "plugins/notewick/span_highlighters.h"
#include "plugins/notewick/text_search.h"

namespace notewick {

namespace {

// Joins a Scintilla control, a document object and a set of named actions into one editor window.
// Commands arrive through the actions; those that replace the text first ask the document whether
// the current one may go, then load or clear it through a buffer adapter around the control. Caret
// moves and modification changes refresh the status bar at once, while a timer polls the control
// to enable or disable commands. FormShow has to run after construction: it reads the settings and
// starts the timer, and FormCloseQuery stops it and writes them back. Highlighters and font are
// shared between the display and the styled text that the exports write.
constexpr char kToolbarPrefix[] = "TXT-";
constexpr char kRecentSection[] = "TXTMRU";
constexpr char kFontSection[] = "Settings";  // one section for all users
constexpr char kFontKey[] = "pmMain.Font";

using Sci = QsciScintillaBase;

}  // namespace

// The editor control; reports each key it handled (the Insert key switches overwrite mode)
// and each caret move by key or mouse at once, not only when the control is next painted.
class TEditorControl : public QsciScintilla {
 public:
  using QsciScintilla::QsciScintilla;
  // Either callback may be left empty; the events then just do the control's own work.
  std::function<void(int key)> OnKeyDown;
  std::function<void()> OnSelMove;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // The control handles the key first, so the callbacks read the caret, text and overwrite mode
    // as they are after it.
    QsciScintilla::keyPressEvent(event);
    if (OnKeyDown) OnKeyDown(event->key());
    if (OnSelMove) OnSelMove();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    QsciScintilla::mouseReleaseEvent(event);
    if (OnSelMove) OnSelMove();
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
    QMenu menu(this);
    // Shows the actions added to the control itself, in the order BuildActions added them, in
    // place of the control's built-in menu.
    for (QAction* action : actions()) menu.addAction(action);
    menu.exec(event->globalPos());
  }
};

namespace {

// pmMain as the document sees it.
class TMemoBuffer : public TTextBuffer {
 public:
  explicit TMemoBuffer(QsciScintilla& memo) : memo_(memo) {}
  // The text by its length: a zero byte in it does not end it.
  std::string Text() const override {
    const QByteArray bytes = memo_.bytes(0, memo_.length());  // ends with a terminating zero
    return std::string(bytes.constData(), static_cast<size_t>(memo_.length()));
  }
  void SetText(const std::string& text, TLineBreak line_break) override {
    memo_.setEolMode(line_break == TLineBreak::lbCRLF ? QsciScintilla::EolWindows
                     : line_break == TLineBreak::lbCR ? QsciScintilla::EolMac
                                                      : QsciScintilla::EolUnix);
    // Cleared and then appended with an explicit length, so a zero byte in the text does not cut
    // it short.
    memo_.SendScintilla(Sci::SCI_CLEARALL);
    memo_.SendScintilla(Sci::SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.data());
    // Otherwise Undo could take back the load itself and bring up the text of the former document.
    memo_.SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
  }
  bool Modified() const override { return memo_.isModified(); }
  void ClearModified() override { memo_.setModified(false); }

 private:
  QsciScintilla& memo_;
};

// Packs a colour as 0xRRGGBB: red 255, green 128, blue 0 gives 0xFF8000. Transparency is dropped.
uint32_t Rgb(const QColor& color) {
  return (static_cast<uint32_t>(color.red()) << 16) | (color.green() << 8) | color.blue();
}

}  // namespace

// The order of the steps counts: the document needs the buffer, the menus need the actions, and
// ApplyFont needs the control and all six highlighters. No settings are read here; that waits for
// FormShow.
TfrmMain::TfrmMain(QWidget* parent) : TPluginMainWindow(parent), actions_(*this) {
  setObjectName("frmMain");
  setWindowTitle("TEXT Editor");

  auto* memo = new TEditorControl(this);
  pmMain = memo;
  pmMain->setObjectName("pmMain");
  pmMain->setUtf8(true);
  setCentralWidget(pmMain);
  // The line-number gutter.
  pmMain->setMarginType(0, QsciScintilla::NumberMargin);
  pmMain->setMarginLineNumbers(0, true);
  // Hides the second margin, which would otherwise take up room beside the line numbers.
  pmMain->setMarginWidth(1, 0);
  // Insert toggles overwrite mode, where the caret is a block (see UpdateStatusBar); scroll
  // bars come when the text needs them.
  pmMain->SendScintilla(Sci::SCI_SETHSCROLLBAR, 1);
  // The scroll width starts at 1 and grows with the widest line drawn, so a horizontal bar appears
  // only once a line is too long for the window.
  pmMain->SendScintilla(Sci::SCI_SETSCROLLWIDTHTRACKING, 1);
  pmMain->SendScintilla(Sci::SCI_SETSCROLLWIDTH, 1);
  // Word separators: blanks, line breaks and " $%&,./:;<=>"; every other character is part
  // of a word.
  std::string word_chars;
  // Runs over the printable ASCII characters after the blank, 0x21 to 0x7E. IsWordSeparator
  // decides here, so the control and the search module share one notion of a word.
  for (int c = 0x21; c < 0x7F; ++c)
    if (!IsWordSeparator(static_cast<char32_t>(c))) word_chars += static_cast<char>(c);
  pmMain->SendScintilla(Sci::SCI_SETWORDCHARS, 0UL, word_chars.c_str());
  memo->OnKeyDown = [this](int key) { pmMainKeyDown(key); };
  memo->OnSelMove = [this] { pmMainSelMove(); };
  connect(pmMain, &QsciScintilla::cursorPositionChanged, this, [this] { pmMainSelMove(); });
  connect(pmMain, &QsciScintilla::modificationChanged, this, [this] { UpdateStatusBar(); });
  connect(pmMain, &QsciScintillaBase::SCN_HOTSPOTCLICK, this,
          [this](int position, int) { UrlClicked(position); });

  CPPHighlighter1 = new QsciLexerCPP(this);
  OOPHighlighter1 = new QsciLexerPascal(this);
  HtmlHighlighter1 = new QsciLexerHTML(this);
  SQLHighlighter1 = new QsciLexerSQL(this);
  URLHighlighter1 = NewUrlHighlighter(this);
  NumberHighlighter1 = NewNumberHighlighter(this);

  // The adapter keeps a reference to pmMain and the document one to the adapter, so they are made
  // in this order.
  buffer_ = std::make_unique<TMemoBuffer>(*pmMain);
  document_ = std::make_unique<TEditorDocument>(*buffer_, mru1_, this);

  OpenDialog1.DefaultExt = "TXT";
  OpenDialog1.Filter =
      "Text files (*.txt)|*.TXT|Delphi files (*.pas, *.dpr)|*.PAS;*.DPR|C++ files (*.cpp, "
      "*.hpp)|*.CPP;*.HPP|Html files (*.htm, *.html)|*.HTM;*.HTML|SQL files (*.sql)|*.SQL|All "
      "files|*.*";
  OpenDialog1.FileMustExist = true;
  // A copy: later changes to the document's own dialog options do not reach the exports. Export
  // replaces the extension and the filter for each format.
  ExportDialog = document_->SaveDialog1;

  FindDialog1 = new TFindDialog(this);
  FindDialog1->OnFind = [this] { FindDialog1Find(); };
  // Kept as a callable that can be replaced; false means cancelled, and acPrintExecute then prints
  // nothing.
  PrintDialog1 = [this](QPrinter& printer) {
    QPrintDialog dialog(&printer, this);
    return dialog.exec() == QDialog::Accepted;
  };
  FontDialog1 = [this](QFont& font) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, this);
    // Written back only on OK, so a cancelled dialog leaves the caller's font as it was.
    if (ok) font = chosen;
    return ok;
  };
  OpenUrl = [](const std::string& url) {
    QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(url)));
  };

  Timer1 = new QTimer(this);
  // Five times a second is often enough for buttons to seem to follow the text at once. FormShow
  // starts the timer.
  Timer1->setInterval(200);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  BuildActions();
  BuildMenusAndToolbars();
  BuildStatusBar();
  // Also the fallback for ReadFont, which takes from font_ whatever the settings file does not
  // hold.
  font_ = QFont("Courier New", 10);
  font_.setStyleHint(QFont::Monospace);
  ApplyFont(font_);
  // setChecked does not emit triggered, so acSyntaxExecute does not run; the mark already fits, as
  // the control starts without a highlighter.
  actions_["acSyntaxNone"]->setChecked(true);
}

TfrmMain::~TfrmMain() = default;

// ---- actions, menus, toolbars, status bar

QAction* TfrmMain::AddAction(const char* name, const char* caption, const char* hint,
                             const QKeySequence& shortcut, int tag) {
  return actions_.Add(name, caption, hint, shortcut, tag);
}

QAction* TfrmMain::Action(const std::string& name) const { return actions_.Find(name); }

void TfrmMain::BuildActions() {
  const auto on = [this](QAction* action, auto handler) {
    // triggered comes from a menu, a toolbar and the shortcut alike, so a handler needs to be
    // connected only once.
    connect(action, &QAction::triggered, this, handler);
  };
  on(AddAction("acNew", "New", "New", QKeySequence("Ctrl+N")), [this] { acNewExecute(); });
  on(AddAction("acOpen", "Open", "Open", QKeySequence("Ctrl+O")), [this] { acOpenExecute(); });
  on(AddAction("acSave", "Save", "Save", QKeySequence("Ctrl+S")), [this] { acSaveExecute(); });
  AddAction("acSaveAs", "Save As...", "Save As...", QKeySequence())->setEnabled(false);
  on(AddAction("acExportRTF", "Export RTF...", "Export to RTF", QKeySequence()),
     [this] { acExportRTFExecute(); });
  on(AddAction("acExportHTML", "Export HTML...", "Export to HTML", QKeySequence()),
     [this] { acExportHTMLExecute(); });
  on(AddAction("acPrint", "Print", "Print", QKeySequence("Ctrl+P")), [this] { acPrintExecute(); });
  on(AddAction("acUndo", "Undo", "Undo", QKeySequence("Ctrl+Z")), [this] { pmMain->undo(); });
  on(AddAction("acRedo", "Redo", "Redo", QKeySequence("Ctrl+Y")), [this] { pmMain->redo(); });
  on(AddAction("acCut", "Cut", "Cut", QKeySequence("Ctrl+X")), [this] { pmMain->cut(); });
  on(AddAction("acCopy", "Copy", "Copy", QKeySequence("Ctrl+C")), [this] { pmMain->copy(); });
  on(AddAction("acPaste", "Paste", "Paste", QKeySequence("Ctrl+V")), [this] { pmMain->paste(); });
  on(AddAction("acFind", "Find...", "Find...", QKeySequence("Ctrl+F")), [this] { acFindExecute(); });
  on(AddAction("acFindNext", "Find Next", "Find next", QKeySequence("F3")),
     [this] { acFindNextExecute(); });
  // There is nothing to repeat before the first search; from then on Timer1Timer decides.
  actions_["acFindNext"]->setEnabled(false);
  AddAction("acReplace", "Replace...", "Replace...", QKeySequence("Ctrl+H"))->setEnabled(false);
  on(AddAction("acSelectAll", "Select All", "Select all", QKeySequence("Ctrl+A")),
     [this] { acSelectAllExecute(); });
  struct TSyntax {
    const char* name;
    const char* caption;
    const char* hint;
  };
  // The order is binding: the position gives the tag, the shortcut and the highlighter.
  // "acSyntaxDelphi" stands third, so it gets tag 3 and Ctrl+3, and acSyntaxExecute picks entry 2
  // of its array, OOPHighlighter1. A new entry must go to the same place in both lists, and the
  // range check there must grow with them.
  static constexpr TSyntax kSyntaxes[] = {
      {"acSyntaxNone", "None", "No syntax highlighting"},
      {"acSyntaxCPP", "C++", "C++ syntax highlighting"},
      {"acSyntaxDelphi", "Delphi", "Delphi syntax highlighting"},
      {"acSyntaxHTML", "HTML", "HTML syntax highlighting"},
      {"acSyntaxSQL", "SQL", "SQL syntax hightlighting"},
      {"acSyntaxURL", "URL", "URL syntax highlighting"},
      {"acSyntaxNumeric", "Numeric", "Numeric syntax highlighting"},
  };
  // The group is exclusive by default, so checking one syntax unchecks the one before.
  auto* syntaxes = new QActionGroup(this);
  int tag = 1;
  for (const TSyntax& s : kSyntaxes) {
    QAction* action =
        AddAction(s.name, s.caption, s.hint, QKeySequence(Format("Ctrl+%d", tag).c_str()), tag);
    action->setCheckable(true);
    syntaxes->addAction(action);
    connect(action, &QAction::triggered, this, [this, action] { acSyntaxExecute(action); });
    ++tag;
  }
  QAction* wrap = AddAction("acWordwrap", "Wordwrap", "Wordwrap", QKeySequence("Ctrl+W"));
  wrap->setCheckable(true);
  on(wrap, [this] { acWordwrapExecute(); });
  on(AddAction("acFont", "Font...", "Font...", QKeySequence()), [this] { acFontExecute(); });

  // The editor's context menu.
  for (const char* name : {"acUndo", "acRedo", "", "acCut", "acCopy", "acPaste", "", "acFind",
                           "acFindNext"}) {
    // An empty name stands for a separator.
    if (*name == '\0') {
      // Separators have to be actions too, since contextMenuEvent builds its menu from the
      // control's action list alone.
      auto* separator = new QAction(pmMain);
      separator->setSeparator(true);
      pmMain->addAction(separator);
    } else {
      pmMain->addAction(actions_[name]);
    }
  }
}

void TfrmMain::BuildMenusAndToolbars() {
  // Adds actions by name, with an empty name for a separator. It relies on BuildActions having
  // run, as the names are looked up at once.
  const auto fill = [this](QMenu* menu, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      if (*name == '\0')
        menu->addSeparator();
      else
        menu->addAction(actions_[name]);
    }
  };
  QMenuBar* bar = menuBar();
  mnuFile = bar->addMenu("&File");
  mnuFile->setObjectName("mnuFile");
  fill(mnuFile, {"acNew", "acOpen"});
  mnuReopen = mnuFile->addMenu("Reopen");
  mnuReopen->setObjectName("mnuReopen");
  // Filled anew each time it opens, so it follows every change of the recent files without being
  // told of it.
  connect(mnuReopen, &QMenu::aboutToShow, this, [this] { RebuildReopenMenu(); });
  fill(mnuFile, {"acSave", "acSaveAs", "", "acExportRTF", "acExportHTML", "", "acPrint"});
  // The menu says "Print...", as it opens the print dialog; the toolbar says "Print".
  actions_["acPrint"]->setText("Print...");
  actions_["acPrint"]->setIconText("Print");

  mnuEdit = bar->addMenu("&Edit");
  mnuEdit->setObjectName("mnuEdit");
  fill(mnuEdit, {"acUndo", "acRedo", "", "acCut", "acCopy", "acPaste", "", "acSelectAll", "",
                 "acFind", "acFindNext", "acReplace"});

  tbEdit = new QToolBar("Edit", this);
  tbEdit->setObjectName("tbEdit");
  tbEdit->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (const char* name : {"acNew", "acOpen", "acSave", "", "acPrint", "", "acFind", "acFindNext",
                           "", "acCut", "acCopy", "acPaste", "", "acUndo", "acRedo", "",
                           "acWordwrap"}) {
    if (*name == '\0')
      tbEdit->addSeparator();
    else
      tbEdit->addAction(actions_[name]);
  }
  addToolBar(Qt::TopToolBarArea, tbEdit);

  tbSyntax = new QToolBar("Syntax Highlight", this);
  tbSyntax->setObjectName("tbSyntax");
  // One menu serves both the toolbar button and the View menu, so their entries and check marks
  // cannot differ.
  auto* syntax_menu = new QMenu("Syntax Highlight", this);
  syntax_menu->setObjectName("mnuSyntax");
  fill(syntax_menu, {"acSyntaxNone", "acSyntaxCPP", "acSyntaxDelphi", "acSyntaxHTML",
                     "acSyntaxSQL", "acSyntaxURL", "acSyntaxNumeric"});
  TBSubmenuItem7 = new QToolButton(tbSyntax);
  TBSubmenuItem7->setObjectName("TBSubmenuItem7");
  TBSubmenuItem7->setText("Syntax Highlight");
  TBSubmenuItem7->setToolTip("Syntax highlighting");
  TBSubmenuItem7->setMenu(syntax_menu);
  // Splits the button: the arrow opens the menu, while the button itself emits clicked and
  // switches highlighting off.
  TBSubmenuItem7->setPopupMode(QToolButton::MenuButtonPopup);
  TBSubmenuItem7->setToolButtonStyle(Qt::ToolButtonTextOnly);
  connect(TBSubmenuItem7, &QToolButton::clicked, this, [this] { TBSubmenuItem7Click(); });
  tbSyntax->addWidget(TBSubmenuItem7);
  addToolBar(Qt::TopToolBarArea, tbSyntax);

  mnuView = bar->addMenu("&View");
  mnuView->setObjectName("mnuView");
  QMenu* toolbars = mnuView->addMenu("Toolbars");
  // Qt keeps these actions in step with the toolbars, also when a toolbar is closed by other
  // means.
  toolbars->addAction(tbEdit->toggleViewAction());
  toolbars->addAction(tbSyntax->toggleViewAction());
  mnuView->addSeparator();
  mnuView->addMenu(syntax_menu);
  fill(mnuView, {"acWordwrap", "acFont"});
}

void TfrmMain::BuildStatusBar() {
  sbStatus = new QStatusBar(this);
  sbStatus->setObjectName("sbStatus");
  sbStatus->setSizeGripEnabled(false);
  setStatusBar(sbStatus);
  static constexpr int kWidths[] = {80, 60, 50, 40, 70};
  // Six panels but only five widths: the last one, for the file name, has no minimum and takes the
  // remaining room through its stretch of 1. The i < 5 test also keeps the loop from reading past
  // kWidths.
  for (int i = 0; i < 6; ++i) {
    panels_[i] = new QLabel(sbStatus);
    panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    if (i < 5) {
      panels_[i]->setAlignment(Qt::AlignCenter);
      panels_[i]->setMinimumWidth(kWidths[i]);
    }
    sbStatus->addWidget(panels_[i], i == 5 ? 1 : 0);
  }
}

// REQUIRES: index from 0 to 5. UpdateStatusBar fills the panels in the order column and line,
// position, paragraph, typing mode, modified mark, file name.
std::string TfrmMain::StatusText(int index) const {
  return panels_[index]->text().toStdString();
}

void TfrmMain::RebuildReopenMenu() {
  mnuReopen->clear();
  int number = 1;
  for (const std::string& file : mru1_.Items()) {
    QAction* item = mnuReopen->addAction(
        QString("&%1 %2").arg(number++ % 10).arg(QString::fromStdString(file)));
    // The name is captured by value: opening the file changes the recent list, and the next
    // opening of the menu deletes this item.
    connect(item, &QAction::triggered, this, [this, file] { mru1Click(file); });
  }
  mnuReopen->setEnabled(true);
}

// ---- show and close

void TfrmMain::FormShow() {
  LoadToolbarPositions(*this, kToolbarPrefix);
  ReadFont();
  // The recent files are kept in a section of their own per user, unlike the font.
  mru1_.Load(TIniFile(PluginGlobals.PluginSettingsFile), UserSectionName(kRecentSection));
  document_->New();
  // A search made before this showing does not count, so Find Next is disabled again.
  FoundOnce = false;
  UpdateStatusBar();
  // Sets the command states now instead of leaving them stale until the first tick 200 ms later.
  Timer1Timer();
  Timer1->start();
  pmMain->setFocus();
}

void TfrmMain::FormCloseQuery() {
  // The close always goes ahead: what cannot be saved is said, not kept open for.
  Timer1->stop();
  // Each of the three steps is wrapped on its own, so a failure in one is reported and the others
  // still run.
  ShowingErrors([this] { SaveToolbarPositions(*this, kToolbarPrefix); });
  ShowingErrors([this] { WriteFont(); });
  ShowingErrors([this] {
    TIniFile ini(PluginGlobals.PluginSettingsFile);
    mru1_.Save(ini, UserSectionName(kRecentSection));
  });
}

void TfrmMain::ReadFont() {
  const TIniFile ini(PluginGlobals.PluginSettingsFile);
  // Builds one key per property, such as "pmMain.Font.Size". WriteFont must use the same names, or
  // stored values would no longer be found.
  const auto key = [](const char* part) { return std::string(kFontKey) + "." + part; };
  QFont font = font_;
  font.setFamily(QString::fromStdString(ini.ReadString(kFontSection, key("Name"),
                                                       font.family().toStdString())));
  // Qt needs a point size above zero, so a stored 0 or -3 becomes 1.
  font.setPointSize(std::max(1, ini.ReadInteger(kFontSection, key("Size"), font.pointSize())));
  font.setBold(ini.ReadBool(kFontSection, key("Bold"), font.bold()));
  font.setItalic(ini.ReadBool(kFontSection, key("Italic"), font.italic()));
  font.setUnderline(ini.ReadBool(kFontSection, key("Underline"), font.underline()));
  font.setStrikeOut(ini.ReadBool(kFontSection, key("StrikeOut"), font.strikeOut()));
  ApplyFont(font);
}

void TfrmMain::WriteFont() {
  TIniFile ini(PluginGlobals.PluginSettingsFile);
  const auto key = [](const char* part) { return std::string(kFontKey) + "." + part; };
  ini.WriteString(kFontSection, key("Name"), font_.family().toStdString());
  ini.WriteInteger(kFontSection, key("Size"), font_.pointSize());
  ini.WriteBool(kFontSection, key("Bold"), font_.bold());
  ini.WriteBool(kFontSection, key("Italic"), font_.italic());
  ini.WriteBool(kFontSection, key("Underline"), font_.underline());
  ini.WriteBool(kFontSection, key("StrikeOut"), font_.strikeOut());
}

void TfrmMain::ApplyFont(const QFont& font) {
  // font may be font_ itself, as in the constructor; the assignment then changes nothing. This
  // copy is what WriteFont stores and StyledText exports.
  font_ = font;
  for (QsciLexer* lexer : {CPPHighlighter1, OOPHighlighter1, HtmlHighlighter1, SQLHighlighter1,
                           URLHighlighter1, NumberHighlighter1}) {
    // All highlighters get the font, not just the active one, so switching the syntax later keeps
    // it.
    lexer->setDefaultFont(font);
    // Style -1 means all styles of the highlighter. They take on this one font, including its bold
    // and italic.
    lexer->setFont(font, -1);
  }
  pmMain->setFont(font);
  pmMain->setMarginsFont(font);
  // Wide enough for five digits in the margin font, so it must be measured after setMarginsFont.
  pmMain->setMarginWidth(0, "00000");
  if (pmMain->lexer() != nullptr) pmMain->recolor();
}

// ---- the document

bool TfrmMain::CloseDocument() {
  // The answer is held back until the focus and the status bar are set: answering Yes may have
  // saved the text and given the document a name, and the message box has taken the focus.
  const bool closed = document_->CloseDocument();
  pmMain->setFocus();
  UpdateStatusBar();
  return closed;
}

void TfrmMain::LoadFile(const std::string& file_name) {
  // After a failed load the document is unchanged, so the status bar still fits. The document has
  // already shown the error.
  if (document_->LoadFile(file_name)) UpdateStatusBar();
  pmMain->setFocus();
}

// Shows no message itself: an EStreamError from the document passes on to the caller.
void TfrmMain::SaveDocument(const std::string& file_name) { document_->SaveDocument(file_name); }

void TfrmMain::mru1Click(const std::string& file_name) {
  if (CloseDocument()) LoadFile(file_name);
}

void TfrmMain::acNewExecute() {
  if (!CloseDocument()) return;
  document_->New();
  UpdateStatusBar();
}

void TfrmMain::acOpenExecute() {
  // The question about the current text comes before the file dialog. The text is replaced only by
  // a successful load, so cancelling the dialog leaves it in the editor even after the answer No.
  if (!CloseDocument()) return;
  std::string file_name;
  if (RunFileDialog(OpenDialog1, file_name, this)) LoadFile(file_name);
}

void TfrmMain::acSaveExecute() {
  // The result is not needed, since the document reports a failure itself; the status bar then
  // shows what is true in either case.
  document_->Save();
  UpdateStatusBar();
}

// ---- status bar and command states

void TfrmMain::UpdateStatusBar() {
  // Positions in Scintilla are byte offsets, not characters; they are turned into characters only
  // for display further down.
  const long pos = pmMain->SendScintilla(Sci::SCI_GETCURRENTPOS);
  const long paragraph = pmMain->SendScintilla(Sci::SCI_LINEFROMPOSITION, pos);
  long line_start = pmMain->SendScintilla(Sci::SCI_POSITIONFROMLINE, paragraph);
  // With word wrap, the line is the caret's line on the screen, counted through the text.
  long line = pmMain->SendScintilla(Sci::SCI_VISIBLEFROMDOCLINE, paragraph);
  if (pmMain->wrapMode() != QsciScintilla::WrapNone) {
    // The distance in pixels between the caret and the start of its paragraph gives the wrapped
    // row: 32 pixels at a row height of 16 make subline 2, the third row. The lower bound of 1
    // keeps the division from failing.
    const long height = std::max(1L, pmMain->SendScintilla(Sci::SCI_TEXTHEIGHT, paragraph));
    const long y = pmMain->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, pos);
    const long top = pmMain->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, line_start);
    const long subline = std::max(0L, (y - top) / height);
    line += subline;
    if (subline > 0) {
      const long x = pmMain->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, line_start);
      // Moves line_start to the first character of the caret's screen row, found at the
      // paragraph's left edge and the caret's height, so the column counts from that row.
      line_start = pmMain->SendScintilla(Sci::SCI_POSITIONFROMPOINT, x, y);
    }
  }
  // Counts characters, so an "é" counts once although it takes two bytes in UTF-8.
  const long column = pmMain->SendScintilla(Sci::SCI_COUNTCHARACTERS, line_start, pos);
  const long position = pmMain->SendScintilla(Sci::SCI_COUNTCHARACTERS, 0UL, pos);
  const bool overwrite = pmMain->SendScintilla(Sci::SCI_GETOVERTYPE) != 0;
  // The column comes first, then the line. All numbers are shown from 1, while the control counts
  // from 0, so an empty text shows "1 : 1".
  panels_[0]->setText(QString::fromStdString(
      Format("%d : %d", static_cast<int>(column + 1), static_cast<int>(line + 1))));
  panels_[1]->setText(QString::number(position + 1));
  // The paragraph is the line in the text itself and stays the same when word wrap is switched.
  panels_[2]->setText(QString::number(paragraph + 1));
  panels_[3]->setText(overwrite ? "OVR" : "INS");
  panels_[4]->setText(pmMain->isModified() ? "Modified" : "");
  panels_[5]->setText(QString::fromStdString(document_->DocumentFile()));
  pmMain->SendScintilla(Sci::SCI_SETCARETSTYLE,
                        overwrite ? Sci::CARETSTYLE_BLOCK : Sci::CARETSTYLE_LINE);
}

void TfrmMain::pmMainSelMove() { UpdateStatusBar(); }

void TfrmMain::pmMainKeyDown(int key) {
  if (key == Qt::Key_Insert) UpdateStatusBar();
}

void TfrmMain::Timer1Timer() {
  // Polled instead of following signals, so every way of changing the text, selection or undo list
  // is covered, with a delay of up to one timer interval. A disabled action also turns off its
  // shortcut.
  const bool has_text = pmMain->length() > 0;
  actions_["acUndo"]->setEnabled(pmMain->isUndoAvailable());
  actions_["acRedo"]->setEnabled(pmMain->isRedoAvailable());
  actions_["acSave"]->setEnabled(pmMain->isModified());
  actions_["acCopy"]->setEnabled(pmMain->hasSelectedText());
  actions_["acCut"]->setEnabled(pmMain->hasSelectedText());
  actions_["acFind"]->setEnabled(has_text);
  // Needs a search that has found something since the window was last shown.
  actions_["acFindNext"]->setEnabled(has_text && FoundOnce);
  for (const char* name : {"acPrint", "acExportHTML", "acExportRTF", "acSelectAll"})
    actions_[name]->setEnabled(has_text);
}

// ---- search

void TfrmMain::acFindExecute() {
  // Without a selection, the text of the last search stays in the box.
  if (pmMain->hasSelectedText()) FindDialog1->SetFindText(pmMain->selectedText().toStdString());
  FindDialog1->show();
  FindDialog1->raise();
  FindDialog1->activateWindow();
  FindDialog1->edtFind->setFocus();
  // With everything selected, typing replaces the old search text at once.
  FindDialog1->edtFind->selectAll();
}

// Repeats the search with what the dialog holds now; it need not be open, as it is only hidden
// when closed.
void TfrmMain::acFindNextExecute() { FindDialog1Find(); }

void TfrmMain::FindDialog1Find() {
  const std::string text = buffer_->Text();
  // The selection's ends are byte offsets and Text() returns the same UTF-8 bytes, so they can be
  // used as indexes without conversion. Both are passed, as the previous match is usually still
  // selected and the search can go on from either side of it.
  const auto start = static_cast<size_t>(pmMain->SendScintilla(Sci::SCI_GETSELECTIONSTART));
  const auto end = static_cast<size_t>(pmMain->SendScintilla(Sci::SCI_GETSELECTIONEND));
  const TTextMatch match = FindInText(text, FindDialog1->FindText(), start, end,
                                      FindDialog1->Options());
  if (match.Found()) {
    FoundOnce = true;
    pmMain->setFocus();
    // The selection reaches back from the caret, which stands after the found text.
    pmMain->SendScintilla(Sci::SCI_SETSEL, match.Start, match.Start + match.Length);
    pmMain->SendScintilla(Sci::SCI_SCROLLCARET);
    // A hit closes the dialog so that the found text is in view; after a miss it stays open for
    // another try.
    FindDialog1->close();
  } else {
    MessageDlg("Search string not found", TMsgDlgType::mtInformation, mbOK, this);
  }
  actions_["acFindNext"]->setEnabled(true);
}

void TfrmMain::acSelectAllExecute() { pmMain->selectAll(true); }

// ---- view

void TfrmMain::acSyntaxExecute(QAction* action) {
  action->setChecked(true);
  // Indexed by tag - 1, in the order of kSyntaxes in BuildActions. The null entry stands for no
  // highlighting.
  QsciLexer* const highlighters[] = {nullptr,          CPPHighlighter1, OOPHighlighter1,
                                     HtmlHighlighter1, SQLHighlighter1, URLHighlighter1,
                                     NumberHighlighter1};
  const int tag = action->data().toInt();
  // An action without a number in its data gives 0 and is turned away here, before the array is
  // read.
  if (tag < 1 || tag > 7) return;
  syntax_tag_ = tag;
  pmMain->setLexer(highlighters[tag - 1]);
  if (highlighters[tag - 1] == nullptr) {
    // Without a highlighter the text is shown in the control's own font, so the editor font has to
    // be set on the control again.
    pmMain->setFont(font_);
    pmMain->setMarginsFont(font_);
  }
  if (highlighters[tag - 1] == URLHighlighter1) {
    // Hotspots make the control send SCN_HOTSPOTCLICK, which the constructor connects to
    // UrlClicked. Only the marked style gets them, so a click on other text just moves the caret.
    pmMain->SendScintilla(Sci::SCI_STYLESETHOTSPOT, TSpanHighlighter::Marked, 1L);
    pmMain->SendScintilla(Sci::SCI_STYLESETUNDERLINE, TSpanHighlighter::Marked, 1L);
  }
  // From 0 to -1 means the whole text, so parts not yet on the screen are styled as well.
  pmMain->SendScintilla(Sci::SCI_COLOURISE, 0L, -1L);
}

// Goes through the action, so the check mark in the menu moves along with the highlighting.
void TfrmMain::TBSubmenuItem7Click() { actions_["acSyntaxNone"]->trigger(); }

void TfrmMain::acWordwrapExecute() {
  // Decided by the control's real wrap mode; the check mark is then set to match it, whatever the
  // click did to it.
  const bool wrap = pmMain->wrapMode() == QsciScintilla::WrapNone;
  pmMain->setWrapMode(wrap ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
  actions_["acWordwrap"]->setChecked(wrap);
  UpdateStatusBar();
}

void TfrmMain::acFontExecute() {
  // The dialog works on a copy, so font_ changes only through ApplyFont.
  QFont font = font_;
  if (FontDialog1(font)) ApplyFont(font);
}

void TfrmMain::UrlClicked(int position) {
  if (pmMain->lexer() != URLHighlighter1) return;
  const long line = pmMain->SendScintilla(Sci::SCI_LINEFROMPOSITION, position);
  const long from = pmMain->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
  const long to = pmMain->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line);
  // Only the clicked line is searched. bytes must stay alive as long as text, which is a view into
  // it; the view's length leaves out the terminating zero.
  const QByteArray bytes = pmMain->bytes(static_cast<int>(from), static_cast<int>(to));
  const std::string_view text(bytes.constData(), static_cast<size_t>(to - from));
  for (const TTextSpan& span : FindUrls(text)) {
    // Spans count from the start of the line, so the click is converted first. With a line
    // starting at 100 and a click at 112, at is 12, which lies in a span with Start 8 and Length
    // 20, as 8 <= 12 < 28. The end itself no longer belongs to the span.
    const size_t at = static_cast<size_t>(position - from);
    if (at >= span.Start && at < span.Start + span.Length) {
      const std::string_view url = text.substr(span.Start, span.Length);
      OpenUrl(std::string(UrlScheme(url)) + std::string(url));
      return;
    }
  }
}

// ---- printing and export

void TfrmMain::acPrintExecute() {
  QsciPrinter printer;
  // Left, top, right and bottom, in inches. Set before the dialog, so the user starts from these
  // margins.
  printer.setPageMargins(QMarginsF(0.75, 0.75, 0.5, 0.75), QPageLayout::Inch);
  if (!PrintDialog1(printer)) return;
  printer.printRange(pmMain);
}

TStyledText TfrmMain::StyledText() const {
  TStyledText styled;
  styled.Text = buffer_->Text();
  styled.FontName = font_.family().toStdString();
  // Qt gives -1 as the point size of a font that was set in pixels; 10 stands in for it then.
  styled.FontSize = font_.pointSize() > 0 ? font_.pointSize() : 10;
  QsciLexer* lexer = pmMain->lexer();
  // With no highlighter the text goes out without runs and with the default background.
  if (lexer == nullptr) return styled;
  styled.Background = Rgb(lexer->defaultPaper());
  // The control styles text only as far as it has needed to show it, so the styles of the rest
  // must be worked out before they are read.
  pmMain->SendScintilla(Sci::SCI_COLOURISE, 0L, -1L);
  size_t at = 0;
  // Joins neighbouring bytes of equal style into one run: the styles 5 5 5 0 give a run at 0 of
  // length 3 and one at 3 of length 1. Offsets into Text are also positions in the control. Each
  // pass moves on by at least one byte, and an empty text gives no runs.
  while (at < styled.Text.size()) {
    const int style = static_cast<int>(pmMain->SendScintilla(Sci::SCI_GETSTYLEAT, at));
    size_t end = at + 1;
    while (end < styled.Text.size() &&
           pmMain->SendScintilla(Sci::SCI_GETSTYLEAT, end) == style)
      ++end;
    const QFont font = lexer->font(style);
    TTextStyle text_style;
    text_style.Color = Rgb(lexer->color(style));
    text_style.Bold = font.bold();
    text_style.Italic = font.italic();
    text_style.Underline =
        font.underline() || (lexer == URLHighlighter1 && style == TSpanHighlighter::Marked);
    AppendRun(styled, at, end - at, text_style);
    at = end;
  }
  return styled;
}

void TfrmMain::Export(const char* extension, const char* filter,
                      std::string (*writer)(const TStyledText&)) {
  // Works on a copy, so one format's extension and filter do not carry over to the next export.
  TFileDialogOptions dialog = ExportDialog;
  dialog.FileName.clear();
  dialog.DefaultExt = extension;
  dialog.Filter = filter;
  std::string file_name;
  if (!RunFileDialog(dialog, file_name, this)) return;
  // The whole content is made before the file is created, so a failure in the writer cannot leave
  // an empty file behind.
  const std::string content = writer(StyledText());
  ShowingErrors([&] {
    // The stream lives inside the wrapped function, so the file is closed when that ends, and an
    // error in creating or writing it is shown to the user.
    TFileStream stream(file_name, TFileStream::fmCreate);
    stream.WriteBuffer(content.data(), static_cast<int64_t>(content.size()));
  });
}

void TfrmMain::acExportRTFExecute() {
  Export("rtf", "RTF files (*.rtf)|*.rtf|All files|*.*", &ExportRtf);
}

void TfrmMain::acExportHTMLExecute() {
  Export("html", "HTML files (*.htm, *.html)|*.htm;*.html|All files|*.*", &ExportHtml);
}

}  // namespace notewick

// Only builds the window; the font, toolbar positions and recent files are not loaded until
// FormShow runs.
QWidget* CreatePluginMainForm(QWidget* parent) { return new notewick::TfrmMain(parent); }
