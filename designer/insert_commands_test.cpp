// The Insert menu of the designer's window, scripted: pictures, horizontal lines, hyperlinks
// and symbols, each kept through a save and reopen.
#include "designer/main_form_test_util.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextFragment>

#include "designer/insert_dialogs.h"
#include "designer/insert_objects.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

// The pictures of document as "name WxH kind", kind the format its bytes are kept in.
std::vector<std::string> Pictures(const QTextDocument& document) {
  std::vector<std::string> out;
  // Goes through the blocks of the whole document, so pictures inside table cells would be listed
  // too.
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      // A picture is a fragment whose character format is an image format; the shown size and the
      // name come from that format, the bytes from PictureBytes.
      const QTextCharFormat f = it.fragment().charFormat();
      if (!f.isImageFormat()) continue;
      const QTextImageFormat image = f.toImageFormat();
      const QByteArray bytes = PictureBytes(document, image.name());
      // The kind is read from the first bytes, the PNG or JPEG signature, so it tells how the
      // picture is really stored, whatever its file was called.
      out.push_back(image.name().toStdString() + " " + std::to_string(std::lround(image.width())) + "x" +
                    std::to_string(std::lround(image.height())) + " " +
                    (bytes.startsWith("\x89PNG") ? "png" : bytes.startsWith("\xFF\xD8") ? "jpeg" : "?"));
    }
  }
  return out;
}

// The links of document as "text -> target".
std::vector<std::string> Links(const QTextDocument& document) {
  // A fragment is a run of one character format, so a link whose text had two formats would be
  // listed twice.
  std::vector<std::string> out;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isAnchor())
        out.push_back(it.fragment().text().toStdString() + " -> " +
                      it.fragment().charFormat().anchorHref().toStdString());
  return out;
}

// Adds picture files written to the test's folder and access to the editor's document.
class InsertCommands : public Designer {
 protected:
  // A picture file of size w x h in format ("PNG", "JPG", "BMP") in the test's folder.
  QString PictureFile(const char* name, const char* format, int w, int h, QColor color) {
    // Without an alpha channel, so that the same image can be written as PNG, JPEG or BMP.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    const QString path = dir_.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(image.save(path, format));
    return path;
  }
  QTextDocument& Document() { return *window_.RichViewEdit1->document(); }
};

TEST_F(InsertCommands, PicturesKeepTheirFormatAndSizeThroughASaveAndWhatIsNoPictureIsRefused) {
  Type(QStringLiteral("Logo: "));
  picture_path_ = PictureFile("logo.png", "PNG", 40, 20, Qt::red);
  Command("rvActionInsertPicture1")->trigger();
  Type(QStringLiteral(" photo: "));
  picture_path_ = PictureFile("photo.jpg", "JPG", 30, 30, Qt::blue);
  // Read now, since picture_path_ is pointed at other files before the comparison at the end.
  const std::string jpeg = Bytes(picture_path_);
  Command("rvActionInsertPicture1")->trigger();
  Enter();
  picture_path_ = PictureFile("old.bmp", "BMP", 10, 12, Qt::green);
  Command("rvActionInsertPicture1")->trigger();
  // The names number the pictures in the order of insertion. PNG and JPEG stay what they were,
  // while the BMP is held as PNG.
  const std::vector<std::string> expected = {"picture:1 40x20 png", "picture:2 30x30 jpeg",
                                             "picture:3 10x12 png"};
  EXPECT_EQ(Pictures(Document()), expected);

  picture_path_ = dir_.filePath(QStringLiteral("notes.txt"));
  // Real text in a file, so the refusal has to come from the content: one message, and no picture
  // added.
  WriteFile(picture_path_, "not a picture");
  Command("rvActionInsertPicture1")->trigger();
  EXPECT_EQ(messages_, std::vector<std::string>{"Cannot insert " + picture_path_.toStdString() +
                                                ": The file is not a picture the designer can show."});
  picture_path_.clear();  // cancelled
  Command("rvActionInsertPicture1")->trigger();
  // Neither the refused file nor the cancelled picker added a picture.
  EXPECT_EQ(Pictures(Document()).size(), 3u);

  TShotFolder shots;
  EXPECT_FALSE(shots.Shoot(window_, "designer_pictures").isNull());
  SaveAndReopen("Pictures.rtf");
  EXPECT_TRUE(window_.File().Dropped().empty());
  // The same list as before the save, so names, sizes and kinds all came back, the numbering
  // included.
  EXPECT_EQ(Pictures(Document()), expected);
  // A picture counts as one character, U+FFFC, in the text, and the third one stands in a
  // paragraph of its own.
  EXPECT_EQ(Text(), QStringLiteral("Logo: \xFFFC photo: \xFFFC\n\xFFFC"));
  // The photo's own bytes went into the file and came back.
  EXPECT_EQ(PictureBytes(Document(), QStringLiteral("picture:2")).toStdString(), jpeg);
}

TEST_F(InsertCommands, HorizontalLinesHyperlinksAndSymbolsSurviveASave) {
  Type(QStringLiteral("Kestrum contacts"));
  Command("rvActionInsertHLine1")->trigger();
  // The line is its own paragraph; typing goes on below it.
  Type(QStringLiteral("Call "));
  link_text_ = QStringLiteral("our site");
  link_target_ = QStringLiteral(" www.example.org ");
  Command("rvActionInsertHyperlink1")->trigger();
  // What the dialog was given: the link's text, whether that text is fixed, and the present
  // target. With nothing selected the text is empty and free to edit.
  EXPECT_EQ(link_asked_, (std::vector<std::string>{"", "free", ""}));
  Type(QStringLiteral(" or "));
  // A selection becomes the link's text.
  Type(QStringLiteral("\\CO:Email1\\"));
  QTextCursor cursor = window_.RichViewEdit1->textCursor();
  cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 11);
  window_.RichViewEdit1->setTextCursor(cursor);
  link_target_ = QStringLiteral("mailto:\\CO:Email1\\");
  Command("rvActionInsertHyperlink1")->trigger();
  // The selected text is offered as fixed, with no target as yet.
  EXPECT_EQ(link_asked_, (std::vector<std::string>{"\\CO:Email1\\", "fixed", ""}));
  // Drops the selection, so that the symbols are added after the link instead of replacing it.
  window_.RichViewEdit1->moveCursor(QTextCursor::End);
  symbol_family_ = QStringLiteral("Times New Roman");
  symbol_ = QChar(0x20AC);
  Command("rvActionInsertSymbol1")->trigger();
  symbol_ = QChar(0x2192);
  Command("rvActionInsertSymbol1")->trigger();
  symbol_ = QChar();  // cancelled
  Command("rvActionInsertSymbol1")->trigger();

  // Used before and after the save. A failed ASSERT_EQ leaves only the lambda, so the test itself
  // goes on.
  const auto check = [this](const char* when) {
    const QTextDocument& document = Document();
    // The heading, the line and the text typed below it.
    ASSERT_EQ(document.blockCount(), 3) << when;
    EXPECT_FALSE(IsHorizontalLine(document.firstBlock().blockFormat())) << when;
    EXPECT_TRUE(IsHorizontalLine(document.firstBlock().next().blockFormat())) << when;
    EXPECT_EQ(document.lastBlock().text(), QStringLiteral("Call our site or \\CO:Email1\\\u20AC\u2192")) << when;
    // The link texts end where they should: the words typed after the first link and the symbols
    // after the second did not join them.
    EXPECT_EQ(Links(document), (std::vector<std::string>{"our site -> http://www.example.org",
                                                          "\\CO:Email1\\ -> mailto:\\CO:Email1\\"}))
        << when;
    QTextCursor symbol(document.lastBlock());
    // With the caret at the end of the block, charFormat() is that of the character before it, the
    // last symbol.
    symbol.movePosition(QTextCursor::EndOfBlock);
    EXPECT_EQ(symbol.charFormat().fontFamilies().toStringList(), QStringList{"Times New Roman"}) << when;
  };
  check("typed");
  TShotFolder shots;
  EXPECT_FALSE(shots.Shoot(window_, "designer_inserts").isNull());
  SaveAndReopen("Inserts.rtf");
  check("reopened");

  // Ctrl+click follows a link; a plain click does not.
  QTextCursor on_link(Document().lastBlock());
  // "our site" covers offsets 5 to 12 of the paragraph, so 7 lies inside the link, between "u" and
  // "r".
  on_link.setPosition(on_link.position() + 7);
  // cursorRect gives the thin caret between two letters; two pixels to the right put the click on
  // the letter itself.
  const QPoint at = window_.RichViewEdit1->cursorRect(on_link).center() + QPoint(2, 0);
  QTest::mouseClick(window_.RichViewEdit1->viewport(), Qt::LeftButton, {}, at);
  EXPECT_TRUE(opened_links_.empty());
  QTest::mouseClick(window_.RichViewEdit1->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
  EXPECT_EQ(opened_links_, std::vector<std::string>{"http://www.example.org"});

  // An empty target takes the link away.
  cursor = QTextCursor(Document().lastBlock());
  cursor.setPosition(cursor.position() + 5);
  // Selects the 8 characters of "our site", which follow the 5 of "Call ".
  cursor.setPosition(cursor.position() + 8, QTextCursor::KeepAnchor);
  window_.RichViewEdit1->setTextCursor(cursor);
  link_target_.clear();
  Command("rvActionInsertHyperlink1")->trigger();
  // Over an existing link the dialog is offered its present target, and the selected text is
  // fixed.
  EXPECT_EQ(link_asked_, (std::vector<std::string>{"our site", "fixed", "http://www.example.org"}));
  // Only the selected link is gone; the other keeps its target.
  EXPECT_EQ(Links(Document()), std::vector<std::string>{"\\CO:Email1\\ -> mailto:\\CO:Email1\\"});
}

TEST(InsertDialogs, SymbolGridShowsTheChosenCharacterAndHyperlinkNeedsATarget) {
  TfrmSymbol symbol;
  symbol.Choose(QStringLiteral("Arial"), QChar(0x2192));
  EXPECT_EQ(symbol.cmbSubset->currentText(), QStringLiteral("Arrows"));
  EXPECT_EQ(symbol.Symbol(), QChar(0x2192));
  EXPECT_EQ(symbol.lblCode->text(), QStringLiteral("Character code: U+2192"));
  // An empty family leaves the font alone, and 0xA9 makes the dialog switch from Arrows back to
  // Latin-1.
  symbol.Choose(QString(), QChar(0xA9));
  EXPECT_EQ(symbol.cmbSubset->currentText(), QStringLiteral("Latin-1"));
  EXPECT_EQ(symbol.Symbol(), QChar(0xA9));
  TShotFolder shots;
  EXPECT_FALSE(shots.Shoot(symbol, "designer_symbol").isNull());

  TfrmHyperlink link(QString(), false, QString());
  QPushButton* ok = link.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
  EXPECT_FALSE(ok->isEnabled());
  // Typing fires textChanged, on which the dialog decides again whether OK is enabled.
  QTest::keyClicks(link.edtTarget, QStringLiteral("https://example.org"));
  EXPECT_TRUE(ok->isEnabled());
  // With a selection an empty target is allowed: it removes the link.
  TfrmHyperlink unlink(QStringLiteral("site"), true, QStringLiteral("https://example.org"));
  unlink.edtTarget->clear();
  EXPECT_TRUE(unlink.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
  EXPECT_TRUE(unlink.edtText->isReadOnly());
}

}  // namespace
