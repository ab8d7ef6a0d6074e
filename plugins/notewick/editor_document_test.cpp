// The editor's document without a window: opening, saving and asking before a modified
// text is given up, with the message boxes and the save dialog answered by the test.
#include "plugins/notewick/editor_document.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/gui/message_catcher.h"
#include "plugins/notewick/recent_files.h"

namespace {

// The editor control as the document sees it.
class TFakeBuffer : public TTextBuffer {
 public:
  std::string Text() const override { return text; }
  // Keeps the line break kind next to the text, so that a test can check what a load passed on.
  void SetText(const std::string& value, TLineBreak break_kind) override {
    text = value;
    line_break = break_kind;
    modified = true;  // as a control does when its text is replaced
  }
  bool Modified() const override { return modified; }
  void ClearModified() override { modified = false; }
  void Type(const std::string& more) {
    text += more;
    modified = true;
  }

  // Open to the tests, which read the state directly and so also see a mark or a text that the
  // document should have left alone.
  std::string text;
  TLineBreak line_break = TLineBreak::lbLF;
  bool modified = false;
};

// Each test gets its own folder, buffer, recent list and document. The save dialog is replaced for
// the fixture's lifetime by a handler that notes the options and answers with a name or a Cancel.
class EditorDocumentTest : public ::testing::Test {
 protected:
  EditorDocumentTest() {
    previous_ = SetFileDialogHandler([this](const TFileDialogOptions& options, std::string& name) {
      // Noted before the answer is looked at, so a cancelled dialog counts in asked too.
      asked.push_back(options);
      if (!answer) return false;
      name = *answer;
      return true;
    });
  }
  // The handler captures this fixture, so it must not stay installed once the fixture is gone.
  ~EditorDocumentTest() override { SetFileDialogHandler(previous_); }

  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }
  // Reads in binary mode, so that CR LF pairs and Latin-1 bytes are compared as they stand on
  // disk. A file that cannot be opened gives an empty string.
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  QTemporaryDir dir_;
  TFakeBuffer buffer;
  TRecentFiles recent;
  // Declared after buffer and recent, which it refers to: members are built in this order and
  // destroyed in reverse, so both outlive the document.
  TEditorDocument document{buffer, recent};
  std::vector<TFileDialogOptions> asked;
  std::optional<std::string> answer;  // the save dialog's answer; none: Cancel
  TFileDialogHandler previous_;
};

TEST_F(EditorDocumentTest, AnUnmodifiedTextIsGivenUpWithoutAsking) {
  // Were the question asked after all, Cancel would turn the result to false, so both expectations
  // would fail.
  MessageCatcher messages(mrCancel);
  EXPECT_TRUE(document.CloseDocument());
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(EditorDocumentTest, AModifiedTextIsOfferedForSaving) {
  // The temporary stream is closed at the end of the statement, so the bytes are on disk before
  // LoadFile reads them.
  std::ofstream(Path("notes.txt")) << "old";
  ASSERT_TRUE(document.LoadFile(Path("notes.txt")));
  buffer.Type(" and new");
  {
    // Cancel keeps the text; No gives it up unsaved.
    MessageCatcher cancel(mrCancel);
    EXPECT_FALSE(document.CloseDocument());
    ASSERT_EQ(cancel.Shown(), std::vector<std::string>{"Document has been modified, save changes?"});
    EXPECT_EQ(cancel.Types()[0], TMsgDlgType::mtConfirmation);
    // The Cancel catcher is still alive here; the result is true only if the later one answers.
    MessageCatcher no(mrNo);
    EXPECT_TRUE(document.CloseDocument());
  }
  EXPECT_TRUE(buffer.modified);
  EXPECT_EQ(Bytes(Path("notes.txt")), "old");
  // Yes saves to the document's own file without asking for a name.
  MessageCatcher yes(mrYes);
  EXPECT_TRUE(document.CloseDocument());
  EXPECT_EQ(Bytes(Path("notes.txt")), "old and new");
  EXPECT_FALSE(buffer.modified);
  EXPECT_TRUE(asked.empty());
}

TEST_F(EditorDocumentTest, ANewDocumentAsksForANameWhenSaved) {
  buffer.Type("first line\n");
  answer.reset();
  EXPECT_FALSE(document.Save());  // cancelled: nothing saved, still modified
  EXPECT_TRUE(buffer.modified);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Title, "Save Document As");
  EXPECT_TRUE(asked[0].Save);
  EXPECT_EQ(asked[0].DefaultExt, "txt");
  EXPECT_EQ(asked[0].Filter, "Text files (*.txt)|*.txt|All files (*.*)|*.*");
  EXPECT_EQ(asked[0].FileName, "");

  answer = Path("first.txt");
  EXPECT_TRUE(document.Save());
  EXPECT_EQ(Bytes(Path("first.txt")), "first line\n");
  EXPECT_FALSE(buffer.modified);
  EXPECT_EQ(document.DocumentFile(), Path("first.txt"));
  EXPECT_EQ(recent.Items(), std::vector<std::string>{Path("first.txt")});
  // The name is kept: the next save asks no more.
  buffer.Type("second\n");
  EXPECT_TRUE(document.Save());
  // One dialog was cancelled and one answered; the save after them added none.
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(Bytes(Path("first.txt")), "first line\nsecond\n");

  // Closing a modified new document: Yes asks for a name; a cancelled name keeps the text.
  document.New();
  EXPECT_EQ(document.DocumentFile(), "");
  buffer.Type("third");
  MessageCatcher yes(mrYes);
  // The Yes catcher answers both closes below, so only the name dialog's answer makes the
  // difference between them.
  answer.reset();
  EXPECT_FALSE(document.CloseDocument());
  answer = Path("third.txt");
  EXPECT_TRUE(document.CloseDocument());
  EXPECT_EQ(Bytes(Path("third.txt")), "third");
  EXPECT_EQ(recent.Items()[0], Path("third.txt"));
}

TEST_F(EditorDocumentTest, AFailedSaveKeepsTheModifiedTextWhenClosing) {
  // A folder that already has the chosen name makes creating the file fail, without any need for
  // access rights.
  std::filesystem::create_directory(Path("folder.txt"));
  buffer.Type("precious");
  answer = Path("folder.txt");
  MessageCatcher messages(mrYes);
  EXPECT_FALSE(document.CloseDocument());
  // The first message is the question whether to save, the second the failure.
  ASSERT_EQ(messages.Shown().size(), 2u);
  EXPECT_EQ(messages.Types()[1], TMsgDlgType::mtError);
  // rfind from position 0 can only match at the start, so this checks the beginning of the message
  // and leaves the reason after it open.
  EXPECT_EQ(messages.Shown()[1].rfind("Cannot create file \"" + Path("folder.txt") + "\". ", 0), 0u);
  EXPECT_TRUE(buffer.modified);
  EXPECT_EQ(buffer.text, "precious");
  EXPECT_EQ(document.DocumentFile(), "");
  EXPECT_TRUE(recent.Items().empty());
}

TEST_F(EditorDocumentTest, LoadingKeepsTheFilesEncodingAndLineBreaksForSaving) {
  // 0xE9 and 0xEF would each open a longer sequence in UTF-8, but an ASCII byte follows, so the
  // file is not valid UTF-8 and has to be taken as Latin-1.
  std::ofstream(Path("latin.txt"), std::ios::binary) << "caf\xE9\r\nna\xEFve\r\n";
  ASSERT_TRUE(document.LoadFile(Path("latin.txt")));
  EXPECT_EQ(buffer.text, "caf\xC3\xA9\r\nna\xC3\xAFve\r\n");
  EXPECT_EQ(buffer.line_break, TLineBreak::lbCRLF);
  EXPECT_FALSE(buffer.modified);
  EXPECT_EQ(document.Encoding(), TTextEncoding::teLatin1);
  EXPECT_EQ(recent.Items()[0], Path("latin.txt"));
  // Typed text is UTF-8: the two bytes C3 A9 must be written as the single byte E9, and C3 A0 as
  // E0.
  buffer.Type("d\xC3\xA9j\xC3\xA0\r\n");
  ASSERT_TRUE(document.Save());
  EXPECT_EQ(Bytes(Path("latin.txt")), "caf\xE9\r\nna\xEFve\r\nd\xE9j\xE0\r\n");
}

TEST_F(EditorDocumentTest, AFileThatCannotBeReadChangesNothing) {
  std::ofstream(Path("a.txt")) << "kept";
  ASSERT_TRUE(document.LoadFile(Path("a.txt")));
  // Makes the text differ from the file and sets the mark, so the checks below would notice a
  // reload or a cleared mark.
  buffer.Type("!");
  MessageCatcher messages;
  EXPECT_FALSE(document.LoadFile(Path("gone.txt")));
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Types()[0], TMsgDlgType::mtError);
  EXPECT_NE(messages.Shown()[0].find("gone.txt"), std::string::npos);
  EXPECT_EQ(buffer.text, "kept!");
  EXPECT_TRUE(buffer.modified);
  EXPECT_EQ(document.DocumentFile(), Path("a.txt"));
  EXPECT_EQ(recent.Items().size(), 1u);
}

}  // namespace
