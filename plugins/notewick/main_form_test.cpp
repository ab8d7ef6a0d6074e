// Scripted tests of the text editor plug-in's main window, started through the common entry
// inside a page: typing, saving and reading the file back, asking before a modified text is
// given up, the status bar, search, the recent files, the font and toolbars kept in the
// settings file, highlighting, the exports and printing to a PDF file.
#include "plugins/notewick/main_form.h"

#include <gtest/gtest.h>

#include <Qsci/qscilexercpp.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ini_file.h"
#include "platform/gui/message_catcher.h"
#include "platform/gui/screenshot_test_util.h"
#include "plugins/common/plugin_entry.h"
#include "plugins/common/plugin_globals.h"
#include "plugins/common/plugin_test_support.h"
#include "plugins/notewick/find_dialog.h"

namespace {

using notewick::TfrmMain;
using Sci = QsciScintillaBase;

// Each test drives one real main window inside a page widget, with files in a temporary folder
// that goes away with the fixture. Open starts the plug-in and Close ends it, so a test that calls
// both several times plays several sessions against one settings file. File dialogs never appear:
// a handler records each request in asked and replies with answer. Commands run through Run, which
// first ticks the window's timer by hand, because that tick brings the enabled states of the
// actions up to date.
class NotewickWindowTest : public ::testing::Test {
 protected:
  // The data folder is made before any plug-in starts, since the settings file lies in it. The
  // handler that was in force is kept, for the destructor to put back.
  NotewickWindowTest() {
    folder_ = dir_.path().toStdString() + "/";
    std::filesystem::create_directories(DataDir());
    page_.resize(760, 520);
    page_.show();
    previous_dialog_ =
        SetFileDialogHandler([this](const TFileDialogOptions& options, std::string& name) {
          // The request is recorded before the answer is looked at, so a cancelled dialog counts
          // in asked as well.
          asked.push_back(options);
          if (!answer) return false;
          name = *answer;
          return true;
        });
  }
  // The window goes first, while the dialog handler and the globals it runs with are still in
  // place. The handler captures this fixture, so it must be replaced before the fixture is gone,
  // and the globals are reset so that the next test starts without this one's values.
  ~NotewickWindowTest() override {
    Close();
    SetFileDialogHandler(previous_dialog_);
    PluginGlobals = TPluginGlobals();
  }

  std::string DataDir() const { return folder_ + "Data/"; }
  std::string SettingsFile() const { return DataDir() + "Notewick.ini"; }
  std::string Path(const std::string& name) const { return folder_ + name; }
  // Binary mode keeps line breaks and zero bytes as they stand on disk. A file that cannot be
  // opened gives an empty string, not a failure.
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Starts the plug-in in the page for user, as the host does.
  TfrmMain* Open(int user = 3) {
    // The user number becomes part of the section names in the settings file: the default 3 gives
    // "3 - TXTMRU" and "3 - TXT-tbEdit", which tests below read directly.
    form = dynamic_cast<TfrmMain*>(plugin_test::StartPlugin(page_, folder_, SettingsFile(), user));
    EXPECT_NE(form, nullptr);
    form->resize(page_.size());
    page_.activateWindow();
    // Shortcuts and keyboard focus work only in an active window, so the tests' key clicks and
    // hasFocus checks depend on this wait.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&page_));
    return form;
  }
  // Closes the window as the host does, and frees it.
  void Close() { plugin_test::ClosePlugin(form); }

  // Runs the command as the user would: it must be enabled after the timer's last tick.
  void Run(const char* action) {
    // The enabled states follow the text only at a tick. Without this one, a command could still
    // have the state from before the last typing.
    form->Timer1Timer();
    form->Action(action)->trigger();
  }
  bool Enabled(const char* action) {
    form->Timer1Timer();
    return form->Action(action)->isEnabled();
  }
  // Types text (UTF-8) into the editor, one key press per character.
  void Type(const char* text) {
    // The events go straight to the editor and pass by the shortcut handling, which is why the
    // tests use QTest::keyClick for Ctrl combinations. The loop takes UTF-16 units, so a character
    // outside the basic plane would arrive as two presses. A line feed is sent as the Return key
    // with "\r", as a keyboard does, and the editor then inserts its own line break.
    for (const QChar ch : QString::fromUtf8(text)) {
      QKeyEvent press(QEvent::KeyPress, ch == '\n' ? Qt::Key_Return : 0, Qt::NoModifier,
                      ch == '\n' ? QString("\r") : QString(ch));
      QApplication::sendEvent(form->pmMain, &press);
    }
  }
  std::vector<std::string> Status() const {
    std::vector<std::string> panels;
    // Panel order: caret as "column : line", character position, paragraph, INS or OVR, Modified,
    // file.
    for (int i = 0; i < 6; ++i) panels.push_back(form->StatusText(i));
    return panels;
  }
  // Both conversions carry the length along, so a zero byte does not end the string.
  std::string Text() const { return form->pmMain->text().toStdString(); }
  std::string Selected() const { return form->pmMain->selectedText().toStdString(); }

  // Declared before page_, so it is destroyed after it: the folder is still there while the page
  // and whatever is left inside it are taken down.
  QTemporaryDir dir_;
  std::string folder_;
  QWidget page_;
  TfrmMain* form = nullptr;
  std::vector<TFileDialogOptions> asked;
  // The value stays in force for every later dialog until a test changes it; it is not used up by
  // one request.
  std::optional<std::string> answer;  // the file dialogs' answer; none: Cancel
  TFileDialogHandler previous_dialog_;
};

TEST_F(NotewickWindowTest, ANewDocumentShowsItsCaretAndTheCommandsItAllows) {
  Open();
  EXPECT_EQ(form->windowTitle(), "TEXT Editor");
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->pos(), QPoint(0, 0));
  // Positions count from one, so even an empty text shows column, line, position and paragraph 1.
  EXPECT_EQ(Status(), (std::vector<std::string>{"1 : 1", "1", "1", "INS", "", ""}));
  // These need text, a selection, a change or an earlier successful search, and a new document has
  // none of them.
  for (const char* disabled : {"acFindNext", "acSave", "acSaveAs", "acReplace", "acFind",
                               "acPrint", "acExportHTML", "acCopy", "acUndo"})
    EXPECT_FALSE(Enabled(disabled)) << disabled;
  EXPECT_TRUE(form->Action("acSyntaxNone")->isChecked());
  // Commands as the menus and toolbars name them.
  struct TCommand {
    const char* name;
    const char* caption;
    const char* hint;
    const char* shortcut;
  };
  const TCommand commands[] = {
      {"acNew", "New", "New", "Ctrl+N"},
      {"acFindNext", "Find Next", "Find next", "F3"},
      {"acSelectAll", "Select All", "Select all", "Ctrl+A"},
      {"acExportHTML", "Export HTML...", "Export to HTML", ""},
      {"acSyntaxSQL", "SQL", "SQL syntax hightlighting", "Ctrl+5"},
      {"acSyntaxNumeric", "Numeric", "Numeric syntax highlighting", "Ctrl+7"},
      {"acWordwrap", "Wordwrap", "Wordwrap", "Ctrl+W"},
  };
  for (const TCommand& c : commands) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(form->Action(c.name)->text().toStdString(), c.caption);
    EXPECT_EQ(form->Action(c.name)->toolTip().toStdString(), c.hint);
    EXPECT_EQ(form->Action(c.name)->shortcut(), QKeySequence(c.shortcut));
  }
  // An action has two captions: iconText for the toolbar, and text, with its dots, for the menu.
  EXPECT_EQ(form->Action("acPrint")->iconText(), "Print");  // on the toolbar
  EXPECT_EQ(form->mnuFile->actions().last()->text(), "Print...");
  EXPECT_EQ(form->Action("acPrint")->shortcut(), QKeySequence("Ctrl+P"));
  EXPECT_EQ(form->tbEdit->windowTitle(), "Edit");
  EXPECT_EQ(form->tbSyntax->windowTitle(), "Syntax Highlight");
  EXPECT_EQ(form->TBSubmenuItem7->toolTip(), "Syntax highlighting");

  // Typing moves the caret; Insert switches to overwrite and back.
  form->pmMain->setFocus();
  Type("ab");
  QTest::keyClick(form->pmMain, Qt::Key_Return);
  // The literal is split because a hex escape takes in every hex digit after it: "\xBCd" would be
  // read as one escape.
  Type("c\xC3\xBC" "d");
  // The position counts characters, not bytes: a, b, the line break, c, ü and d are six, so the
  // caret stands at 7. Counted in UTF-8 bytes it would be 8.
  EXPECT_EQ(Status(), (std::vector<std::string>{"4 : 2", "7", "2", "INS", "Modified", ""}));
  QTest::keyClick(form->pmMain, Qt::Key_Insert);
  EXPECT_EQ(form->StatusText(3), "OVR");
  // Home puts the caret before the "c", so in overwrite mode the X replaces that letter and the
  // rest of the line stays.
  QTest::keyClick(form->pmMain, Qt::Key_Home);
  Type("X");
  EXPECT_EQ(Text(), "ab\nX\xC3\xBC" "d");
  QTest::keyClick(form->pmMain, Qt::Key_Insert);
  EXPECT_EQ(form->StatusText(3), "INS");
  EXPECT_TRUE(Enabled("acSave"));
  EXPECT_TRUE(Enabled("acUndo"));
  EXPECT_TRUE(Enabled("acFind"));
  // Text alone is enough for Find, but Find Next also needs a search that has succeeded.
  EXPECT_FALSE(Enabled("acFindNext"));
}

TEST_F(NotewickWindowTest, WithWordWrapTheLineIsTheScreenLineAndTheParagraphTheTextLine) {
  Open();
  std::string words;
  // Sixty times five characters make 300, so the caret before "end" is in column 301. The text is
  // plain ASCII, so the byte count can serve as the column index below.
  for (int i = 0; i < 60; ++i) words += "word ";
  form->pmMain->setText(QString::fromStdString("first\n" + words + "end"));
  form->pmMain->setCursorPosition(1, static_cast<int>(words.size()));  // before "end"
  form->UpdateStatusBar();
  EXPECT_EQ(Status()[0], "301 : 2");
  EXPECT_EQ(Status()[2], "2");
  QTest::keyClick(form->pmMain, Qt::Key_W, Qt::ControlModifier);
  ASSERT_TRUE(form->Action("acWordwrap")->isChecked());
  // Gives the editor a chance to lay the text out again before screen lines are read.
  QApplication::processEvents();
  form->UpdateStatusBar();
  // The paragraph wraps over several screen lines: the caret stands on a later one, in a
  // column counted from that line's start.
  const std::string wrapped = Status()[0];
  // The panel reads like "21 : 6": the digits before the first blank are the column, and stoi
  // skips the blank after the colon. The exact numbers depend on font and window width, so only
  // their bounds are checked.
  const int column = std::stoi(wrapped.substr(0, wrapped.find(' ')));
  const int line = std::stoi(wrapped.substr(wrapped.find(':') + 1));
  EXPECT_GT(line, 2);
  EXPECT_LT(column, 301);
  // Wrapping leaves the character position alone: "first" and its line break are 6 characters, 300
  // more come before the caret, and counting from one gives 307.
  EXPECT_EQ(Status()[1], "307");
  EXPECT_EQ(Status()[2], "2");
  QTest::keyClick(form->pmMain, Qt::Key_W, Qt::ControlModifier);
  EXPECT_FALSE(form->Action("acWordwrap")->isChecked());
  // Read without a call to UpdateStatusBar, so switching the wrapping off has to refresh the panel
  // by itself.
  EXPECT_EQ(Status()[0], "301 : 2");
}

TEST_F(NotewickWindowTest, TypedTextIsSavedUnderTheChosenNameAndReadBack) {
  Open();
  form->pmMain->setFocus();
  Type("Shopping list");
  QTest::keyClick(form->pmMain, Qt::Key_Return);
  Type("- bread");
  // Save on a new document asks for a name; Cancel keeps it modified.
  Run("acSave");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Title, "Save Document As");
  EXPECT_EQ(form->StatusText(4), "Modified");
  answer = Path("list.txt");
  QTest::keyClick(form->pmMain, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(Bytes(Path("list.txt")), "Shopping list\n- bread");
  EXPECT_EQ(form->DocumentFile(), Path("list.txt"));
  EXPECT_EQ(form->StatusText(4), "");
  EXPECT_EQ(form->StatusText(5), Path("list.txt"));
  EXPECT_FALSE(Enabled("acSave"));
  // The next save goes to the same file without asking.
  Type("\n- milk");
  Run("acSave");
  // Two requests in all, the cancelled one and the answered one; the third save added none.
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(Bytes(Path("list.txt")), "Shopping list\n- bread\n- milk");
  Close();
  // Read after Close, so the entry is what the next session will find.
  EXPECT_EQ(TIniFile(SettingsFile()).ReadString("3 - TXTMRU", "MRU1", ""), Path("list.txt"));

  // Reopened: a new document; the file comes back through File > Reopen.
  Open();
  EXPECT_EQ(Text(), "");
  // The menu is filled when it is about to open. Sending the signal stands in for the user opening
  // it; without it the entries need not be there.
  emit form->mnuReopen->aboutToShow();
  ASSERT_EQ(form->mnuReopen->actions().size(), 1);
  EXPECT_TRUE(form->mnuReopen->actions()[0]->text().contains(QString::fromStdString(Path("list.txt"))));
  form->mnuReopen->actions()[0]->trigger();
  EXPECT_EQ(Text(), "Shopping list\n- bread\n- milk");
  EXPECT_EQ(Status(), (std::vector<std::string>{"1 : 1", "1", "1", "INS", "", Path("list.txt")}));
  EXPECT_TRUE(form->pmMain->hasFocus());
  EXPECT_FALSE(form->pmMain->isUndoAvailable());  // loading is not undone
}

TEST_F(NotewickWindowTest, OpeningWhileModifiedAsksFirstAndCancelKeepsTheText) {
  // The temporary stream is closed at the end of the statement, so the bytes are on disk before
  // the plug-in reads them.
  std::ofstream(Path("other.txt")) << "other text";
  std::ofstream(Path("mine.txt"), std::ios::binary) << "line one\r\nline two\r\n";
  answer = Path("mine.txt");
  Open();
  Run("acOpen");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_FALSE(asked[0].Save);
  EXPECT_TRUE(asked[0].FileMustExist);
  EXPECT_EQ(asked[0].DefaultExt, "TXT");
  EXPECT_EQ(asked[0].Filter.rfind("Text files (*.txt)|*.TXT|Delphi files (*.pas, *.dpr)|", 0), 0u);
  ASSERT_EQ(Text(), "line one\r\nline two\r\n");
  // Column 8 is the end of "line two". Return there splits off the old line break, which
  // afterwards ends "line three", so the text still finishes with one "\r\n".
  form->pmMain->setCursorPosition(1, 8);
  QTest::keyClick(form->pmMain, Qt::Key_Return);  // a new line gets the file's line break
  Type("line three");
  {
    MessageCatcher cancel(mrCancel);
    answer = Path("other.txt");
    Run("acOpen");
    ASSERT_EQ(cancel.Shown(), std::vector<std::string>{"Document has been modified, save changes?"});
  }
  // The question comes before the file dialog, so a cancelled question must leave the count at the
  // one earlier request.
  EXPECT_EQ(asked.size(), 1u);  // the open dialog was not shown
  EXPECT_EQ(Text(), "line one\r\nline two\r\nline three\r\n");
  EXPECT_EQ(form->DocumentFile(), Path("mine.txt"));
  EXPECT_TRUE(form->pmMain->hasFocus());
  {
    // Yes saves the text into its file, then the other one opens.
    MessageCatcher yes(mrYes);
    // The answer still names other.txt. The text goes to mine.txt without a file dialog, because
    // the document already has its file.
    Run("acOpen");
  }
  EXPECT_EQ(Bytes(Path("mine.txt")), "line one\r\nline two\r\nline three\r\n");
  EXPECT_EQ(Text(), "other text");
  {
    // New after No: an empty document, the changes gone.
    Type("!");
    MessageCatcher no(mrNo);
    Run("acNew");
  }
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(Status(), (std::vector<std::string>{"1 : 1", "1", "1", "INS", "", ""}));
  EXPECT_EQ(Bytes(Path("other.txt")), "other text");
}

TEST_F(NotewickWindowTest, AZeroByteInAFileDoesNotCutItShortOnSaving) {
  // The length is given because the constructor would otherwise stop at the zero: 4 letters, the
  // zero, 4 letters, CR and LF, the byte E9 and 2 letters make 14.
  const std::string bytes("head\0tail\r\n\xE9nd", 14);
  std::ofstream(Path("zero.dat"), std::ios::binary) << bytes;
  Open();
  form->LoadFile(Path("zero.dat"));
  // The editor holds UTF-8, so E9 becomes two bytes there and 14 turns into 15. Saving must turn
  // it back into one byte, which the comparison after the save proves.
  EXPECT_EQ(form->pmMain->length(), 15);  // the Latin-1 letter takes two bytes
  form->pmMain->setCursorPosition(0, 0);
  Type("A");
  Run("acSave");
  EXPECT_EQ(Bytes(Path("zero.dat")), "A" + bytes);
  // Search finds text behind the zero byte.
  Run("acFind");
  form->FindDialog1->SetFindText("tail");
  QTest::mouseClick(form->FindDialog1->btnFindNext, Qt::LeftButton);
  // The typed A is at 0, "head" at 1 to 4 and the zero byte at 5, so "tail" begins at 6.
  EXPECT_EQ(form->pmMain->SendScintilla(Sci::SCI_GETSELECTIONSTART), 6);
}

TEST_F(NotewickWindowTest, FindSelectsTheTextAndFindNextRepeatsIt) {
  Open();
  form->pmMain->setText("The cat sat.\nA catalog of cats; one Cat.\n");
  form->pmMain->setCursorPosition(0, 0);
  EXPECT_FALSE(Enabled("acFindNext"));
  // Find is preset with the selected text.
  form->pmMain->setSelection(0, 4, 0, 7);
  Run("acFind");
  ASSERT_TRUE(form->FindDialog1->isVisible());
  EXPECT_EQ(form->FindDialog1->FindText(), "cat");
  TShotFolder shots;
  shots.Shoot(*form->FindDialog1, "notewick_find");
  // Drops the selection and goes back to the top. From the caret behind the selected "cat", the
  // search would pass over the very word it should find first.
  form->pmMain->setCursorPosition(0, 0);
  form->FindDialog1->cbWholeWord->setChecked(true);
  QTest::mouseClick(form->FindDialog1->btnFindNext, Qt::LeftButton);
  EXPECT_EQ(Selected(), "cat");
  int line = 0, index = 0;
  form->pmMain->getCursorPosition(&line, &index);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(index, 7);  // the caret after the found text
  EXPECT_FALSE(form->FindDialog1->isVisible());
  EXPECT_TRUE(form->FoundOnce);
  EXPECT_TRUE(Enabled("acFindNext"));
  // Whole words: "catalog" and "cats" are passed over; letter case is ignored.
  QTest::keyClick(form->pmMain, Qt::Key_F3);
  form->pmMain->getCursorPosition(&line, &index);
  EXPECT_EQ(Selected(), "Cat");
  EXPECT_EQ(line, 1);
  // Nothing more: only the message, the selection stays.
  MessageCatcher messages;
  Run("acFindNext");
  EXPECT_EQ(messages.Shown(), std::vector<std::string>{"Search string not found"});
  EXPECT_EQ(messages.Types()[0], TMsgDlgType::mtInformation);
  EXPECT_EQ(Selected(), "Cat");
  // Upwards, letter case kept.
  form->FindDialog1->rbUp->setChecked(true);
  form->FindDialog1->cbWholeWord->setChecked(false);
  form->FindDialog1->cbMatchCase->setChecked(true);
  Run("acFindNext");
  form->pmMain->getCursorPosition(&line, &index);
  EXPECT_EQ(line, 1);
  // Going up from "Cat", the first match is inside "cats", at columns 13 to 15 of the second line,
  // so the caret ends at 16. "Cat" itself does not match, as letter case now counts.
  EXPECT_EQ(index, 16);  // after "cat" of "cats"
}

TEST_F(NotewickWindowTest, TheTwelveNewestFilesStayInReopenAcrossSessions) {
  Open();
  // One file more than the list holds: doc1, the oldest, drops out, leaving doc13 first and doc2
  // last.
  for (int i = 1; i <= 13; ++i) {
    const std::string name = Path("doc" + std::to_string(i) + ".txt");
    std::ofstream(name) << "document " << i;
    form->LoadFile(name);
  }
  EXPECT_EQ(Text(), "document 13");
  Close();
  Open();
  emit form->mnuReopen->aboutToShow();
  const QList<QAction*> items = form->mnuReopen->actions();
  ASSERT_EQ(items.size(), 12);
  EXPECT_TRUE(items.first()->text().endsWith(QString::fromStdString(Path("doc13.txt"))));
  EXPECT_TRUE(items.last()->text().endsWith(QString::fromStdString(Path("doc2.txt"))));
  // Another user has a list of his own.
  Close();
  Open(4);
  emit form->mnuReopen->aboutToShow();
  EXPECT_TRUE(form->mnuReopen->actions().isEmpty());
}

TEST_F(NotewickWindowTest, FontIsSharedAndToolbarsAreEachUsersOwn) {
  Open();
  QFont offered;
  // The handler gets the current font to start from and hands the chosen one back through the same
  // reference; returning true stands for OK.
  form->FontDialog1 = [&](QFont& font) {
    offered = font;
    font = QFont("DejaVu Sans Mono", 14);
    return true;
  };
  Run("acFont");
  EXPECT_EQ(offered.family(), "Courier New");
  EXPECT_EQ(form->pmMain->font().pointSize(), 14);
  form->tbSyntax->hide();
  form->addToolBar(Qt::LeftToolBarArea, form->tbEdit);
  Close();
  // Opened only after Close, so that it sees the toolbar places the window leaves behind.
  const TIniFile ini(SettingsFile());
  EXPECT_EQ(ini.ReadString("Settings", "pmMain.Font.Name", ""), "DejaVu Sans Mono");
  EXPECT_EQ(ini.ReadInteger("Settings", "pmMain.Font.Size", 0), 14);
  EXPECT_EQ(ini.ReadString("3 - TXT-tbEdit", "Dock", ""), "TBDock3");
  // The default is true, so a missing entry would fail the check and not pass for a hidden
  // toolbar.
  EXPECT_FALSE(ini.ReadBool("3 - TXT-tbSyntax", "Visible", true));

  Open(5);
  EXPECT_EQ(form->pmMain->font().family(), "DejaVu Sans Mono");
  // User 5 has no toolbar sections yet and gets the standard places, while the font comes from the
  // section all users share.
  EXPECT_EQ(form->toolBarArea(form->tbEdit), Qt::TopToolBarArea);
  EXPECT_FALSE(form->tbSyntax->isHidden());
  Close();
  Open();
  EXPECT_EQ(form->toolBarArea(form->tbEdit), Qt::LeftToolBarArea);
  // isHidden tells whether the toolbar itself was put away, whatever the state of the windows
  // around it.
  EXPECT_TRUE(form->tbSyntax->isHidden());
  // Highlighters take the font too.
  QTest::keyClick(form->pmMain, Qt::Key_2, Qt::ControlModifier);
  ASSERT_EQ(form->SyntaxTag(), 2);
  // A highlighter carries a font for each of its styles, so setting the editor's font alone would
  // not reach the keywords.
  EXPECT_EQ(form->pmMain->lexer()->font(QsciLexerCPP::Keyword).pointSize(), 14);
}

TEST_F(NotewickWindowTest, HighlightingColoursTheTextAndTheExportsKeepIt) {
  Open();
  form->pmMain->setText(
      "// Totals of a shopping list\n#include <cstdio>\n\nint main() {\n"
      "  const double prices[] = {1.25, 2.5, 0.99};\n  double total = 0;\n"
      "  for (double p : prices) total += p;\n  std::printf(\"%.2f\\n\", total);\n"
      "  return 0;\n}\n");
  QTest::keyClick(form->pmMain, Qt::Key_2, Qt::ControlModifier);
  ASSERT_EQ(form->SyntaxTag(), 2);
  EXPECT_TRUE(form->Action("acSyntaxCPP")->isChecked());
  EXPECT_FALSE(form->Action("acSyntaxNone")->isChecked());
  const TStyledText styled = form->StyledText();
  ASSERT_GT(styled.Runs.size(), 5u);
  form->Timer1Timer();
  TShotFolder shots;
  const QImage shot = shots.Shoot(page_, "notewick_cpp");
  EXPECT_TRUE(DrawnIn(shot, AreaOf(page_, *form->pmMain)));

  answer = Path("totals.html");
  Run("acExportHTML");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].DefaultExt, "html");
  EXPECT_EQ(asked[0].Filter, "HTML files (*.htm, *.html)|*.htm;*.html|All files|*.*");
  // The text was never loaded or saved, so the dialog has no file name to suggest.
  EXPECT_EQ(asked[0].FileName, "");
  const std::string html = Bytes(Path("totals.html"));
  EXPECT_NE(html.find("<TITLE>PlusToHtml view</TITLE>"), std::string::npos);
  EXPECT_NE(html.find("&lt;cstdio&gt;"), std::string::npos);
  // The keyword "int" stands in a colour of its own, not in the comment's.
  const size_t keyword = html.find(">int<");
  ASSERT_NE(keyword, std::string::npos);
  const size_t comment = html.find("// Totals");
  ASSERT_NE(comment, std::string::npos);
  // rfind goes back from each text to the nearest COLOR= before it, so the two pieces compared are
  // the colours written for the keyword and for the comment.
  EXPECT_NE(html.substr(html.rfind("COLOR=", keyword), 16), html.substr(html.rfind("COLOR=", comment), 16));

  answer = Path("totals.rtf");
  Run("acExportRTF");
  EXPECT_EQ(asked.back().DefaultExt, "rtf");
  EXPECT_EQ(asked.back().Filter, "RTF files (*.rtf)|*.rtf|All files|*.*");
  const std::string rtf = Bytes(Path("totals.rtf"));
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(rtf.find("\\\\n"), std::string::npos);  // the C escape, with its backslash escaped
  EXPECT_NE(rtf.find("{\\colortbl;"), std::string::npos);

  // The face of the split button puts highlighting off.
  QTest::mouseClick(form->TBSubmenuItem7, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
  EXPECT_EQ(form->SyntaxTag(), 1);
  EXPECT_EQ(form->pmMain->lexer(), nullptr);
  EXPECT_TRUE(form->Action("acSyntaxNone")->isChecked());
  // A file that cannot be written is said; nothing else happens.
  answer = DataDir();
  // The answer is now a folder's path, which cannot be opened for writing, so the export has to
  // report an error.
  MessageCatcher messages;
  Run("acExportRTF");
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Types()[0], TMsgDlgType::mtError);
}

TEST_F(NotewickWindowTest, AClickOnAnAddressOpensItUnderTheUrlHighlighter) {
  Open();
  std::vector<std::string> opened;
  form->OpenUrl = [&](const std::string& url) { opened.push_back(url); };
  form->pmMain->setText("Plans are on www.example.org/plans today.\n");
  QTest::keyClick(form->pmMain, Qt::Key_6, Qt::ControlModifier);
  ASSERT_EQ(form->SyntaxTag(), 6);
  QApplication::processEvents();
  // "Plans are on " takes 13 characters, so the address covers positions 13 to 33 and 20 lies well
  // inside it.
  const long pos = 20;  // inside the address
  // The message ignores its first argument and takes the position in the second. It yields the
  // left edge of the character, so the click is moved a few pixels right and down to land on it.
  const int x = static_cast<int>(form->pmMain->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, pos));
  const int y = static_cast<int>(form->pmMain->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, pos));
  QTest::mouseClick(form->pmMain->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x + 2, y + 4));
  EXPECT_EQ(opened, std::vector<std::string>{"http://www.example.org/plans"});
  // Plain text opens nothing.
  const int plain_x = static_cast<int>(form->pmMain->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, 2L));
  QTest::mouseClick(form->pmMain->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(plain_x + 2, y + 4));
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(NotewickWindowTest, PrintingToAPdfFileWritesPages) {
  Open();
  std::string text;
  for (int i = 1; i <= 150; ++i) text += "Line " + std::to_string(i) + " of the printed text\n";
  form->pmMain->setText(QString::fromStdString(text));
  // Into the pictures' folder, for a person who wants to look at the pages.
  TShotFolder shots;
  std::string pdf = shots.Path("notewick_printed").toStdString();
  // Swaps the last four characters, taken as the extension, for ".pdf".
  pdf.replace(pdf.size() - 4, 4, ".pdf");
  bool asked_printer = false;
  QMarginsF margins;
  form->PrintDialog1 = [&](QPrinter& printer) {
    asked_printer = true;
    // Read before the handler changes anything on the printer, so these are the margins the window
    // itself has set.
    margins = printer.pageLayout().margins(QPageLayout::Inch);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    return true;
  };
  // Here the command comes by its shortcut and not through Run, and the shortcut of a disabled
  // action does nothing, so the tick is made by hand.
  form->Timer1Timer();
  QTest::keyClick(form->pmMain, Qt::Key_P, Qt::ControlModifier);
  ASSERT_TRUE(asked_printer);
  EXPECT_NEAR(margins.left(), 0.75, 0.01);
  EXPECT_NEAR(margins.right(), 0.5, 0.01);
  EXPECT_NEAR(margins.top(), 0.75, 0.01);
  EXPECT_NEAR(margins.bottom(), 0.75, 0.01);
  const std::string bytes = Bytes(pdf);
  ASSERT_EQ(bytes.rfind("%PDF-", 0), 0u);
  // 150 lines need more than one page.
  size_t pages = 0;
  // "/Type /Page" is also the start of "/Type /Pages", the node that groups the pages. The
  // 12-character comparison leaves that one out, so only single pages count.
  for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
    if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
  EXPECT_GE(pages, 2u);

  // A cancelled print dialog prints nothing.
  const std::string cancelled = Path("cancelled.pdf");
  // The output file is set up even though the dialog is cancelled, so printing by mistake would
  // leave a file behind for the check below to find.
  form->PrintDialog1 = [&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(cancelled));
    return false;
  };
  Run("acPrint");
  EXPECT_FALSE(std::filesystem::exists(cancelled));
}

}  // namespace
