// The Format menu of the designer's window, scripted: background, background colour, fill
// colour and item properties, each kept through a save and reopen; and its two dialogs.
#include "designer/main_form_test_util.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>

#include "designer/format_commands.h"
#include "designer/format_dialogs.h"
#include "platform/gui/table_cells_test_util.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

// Triggers the Format actions on the designer's window, with the answers of the pickers and
// dialogs scripted beforehand, and checks the document both as made and after a save and reopen. A
// test sets the fixture's answer (picked_color_, background_answer_, size_answer_) before it
// triggers the command that asks for it, then reads back what the command offered. Pictures are
// built in memory as PNG bytes, so they can be compared byte for byte or written to a file. The
// last two tests drive the dialogs alone, with lambdas in place of the file and colour pickers.
QByteArray Png(int w, int h, QColor color) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The paragraphs' fill colours, "" where there is none.
std::vector<std::string> ParagraphFills(const QTextDocument& document) {
  std::vector<std::string> fills;
  // The root frame's iterator stops at paragraphs and at child frames. A table is a frame, for
  // which currentBlock() is invalid, so paragraphs inside cells are left out of the list.
  for (auto it = document.rootFrame()->begin(); !it.atEnd(); ++it) {
    if (!it.currentBlock().isValid()) continue;
    const QTextBlockFormat format = it.currentBlock().blockFormat();
    // The property is tested first because a format without a brush still gives a default one,
    // whose black would read as "#000000" instead of no fill.
    fills.push_back(format.hasProperty(QTextFormat::BackgroundBrush)
                        ? format.background().color().name().toStdString()
                        : "");
  }
  return fills;
}

// Adds access to the live document. Document() asks the editor again on each call, so it holds
// after a reopen too.
class FormatCommands : public Designer {
 protected:
  QTextDocument& Document() { return *window_.RichViewEdit1->document(); }
  QTextTable* FirstTable() {
    // qobject_cast gives null both for a paragraph, where currentFrame() is null, and for a frame
    // that is no table, so the loop passes over both.
    for (auto it = Document().rootFrame()->begin(); !it.atEnd(); ++it)
      if (auto* table = qobject_cast<QTextTable*>(it.currentFrame())) return table;
    return nullptr;
  }
};

TEST_F(FormatCommands, BackgroundAndFillColoursSurviveASave) {
  Type(QStringLiteral("Heading"));
  Enter();
  Type(QStringLiteral("Body"));
  Enter();
  Command("rvActionInsertTable1")->trigger();  // 1 x 2
  Type(QStringLiteral("\\CO:LastName\\"));
  // Fill colour: the paragraphs of the selection outside a table, the selected cells inside.
  QTextCursor cursor(Document().firstBlock());
  // The selection ends one character into "Body", which shows that a partly selected paragraph is
  // filled as a whole.
  cursor.setPosition(Document().firstBlock().next().position() + 1, QTextCursor::KeepAnchor);
  window_.RichViewEdit1->setTextCursor(cursor);
  picked_color_ = QColor(255, 255, 192);
  Command("rvActionFillColor1")->trigger();
  QTextTable* table = FirstTable();
  ASSERT_NE(table, nullptr);
  cursor = table->cellAt(0, 0).firstCursorPosition();
  // From the start of the first cell to the end of the last one, so the selection spans both cells
  // of the single row.
  cursor.setPosition(table->cellAt(0, 1).lastPosition(), QTextCursor::KeepAnchor);
  window_.RichViewEdit1->setTextCursor(cursor);
  picked_color_ = QColor(192, 224, 255);
  Command("rvActionFillColor1")->trigger();
  // Background colour of the whole page.
  picked_color_ = QColor(240, 240, 240);
  Command("rvActionBackgroundColor1")->trigger();
  EXPECT_EQ(picked_from_, "#ffffff");  // the picker starts from white when there is none

  // Run once on the document as made and once as reopened, so both must meet the same
  // expectations; when tells the two apart in a failure.
  const auto check = [this](const char* when) {
    EXPECT_EQ(ParagraphFills(Document()), (std::vector<std::string>{"#ffffc0", "#ffffc0", ""})) << when;
    // The typed field stands before its cell's colour, and the empty second cell has the colour
    // alone: filling the cells leaves their text as it was.
    EXPECT_EQ(TableCells(Document()), "\\CO:LastName\\#c0e0ff|#c0e0ff|\n") << when;
    EXPECT_EQ(DocumentBackground(Document()).Color, QColor(240, 240, 240)) << when;
    EXPECT_TRUE(DocumentBackground(Document()).Picture.isEmpty()) << when;
  };
  check("made");
  TShotFolder shots;
  EXPECT_FALSE(shots.Shoot(window_, "designer_fill_colors").isNull());
  SaveAndReopen("Filled.rtf");
  check("reopened");
  // Cancelling the picker changes nothing.
  picked_color_ = QColor();
  Command("rvActionBackgroundColor1")->trigger();
  // The picker now starts from the page's present colour, 240 being F0 in hexadecimal.
  EXPECT_EQ(picked_from_, "#f0f0f0");
  EXPECT_EQ(DocumentBackground(Document()).Color, QColor(240, 240, 240));
}

TEST_F(FormatCommands, BackgroundPictureWithItsColourSurvivesASaveAndCanBeTakenAway) {
  Type(QStringLiteral("Letter on paper"));
  TBackground paper;
  paper.Color = QColor(255, 250, 240);
  // An alpha of 40 out of 255 leaves the tile mostly transparent, so the page colour below it
  // matters as well.
  paper.Picture = Png(16, 16, QColor(0, 0, 255, 40));
  background_answer_ = paper;
  Command("rvActionBackground1")->trigger();
  EXPECT_EQ(background_asked_, 1);
  EXPECT_EQ(DocumentBackground(Document()).Color, paper.Color);
  EXPECT_EQ(DocumentBackground(Document()).Picture, paper.Picture);
  TShotFolder shots;
  EXPECT_FALSE(shots.Shoot(window_, "designer_background").isNull());
  SaveAndReopen("Paper.rtf");
  EXPECT_EQ(DocumentBackground(Document()).Color, paper.Color);
  // Compares the encoded bytes, not the pixels: the saved file has to give back the very same PNG.
  EXPECT_EQ(DocumentBackground(Document()).Picture, paper.Picture);
  EXPECT_EQ(Text(), QStringLiteral("Letter on paper"));

  // A default TBackground has neither colour nor picture; accepting it must clear both, and the
  // second save shows that the old ones do not come back.
  background_answer_ = TBackground();
  Command("rvActionBackground1")->trigger();
  EXPECT_FALSE(DocumentBackground(Document()).Color.isValid());
  EXPECT_TRUE(DocumentBackground(Document()).Picture.isEmpty());
  SaveAndReopen("Plain.rtf");
  EXPECT_FALSE(DocumentBackground(Document()).Color.isValid());
  EXPECT_TRUE(DocumentBackground(Document()).Picture.isEmpty());
}

TEST_F(FormatCommands, ItemPropertiesResizeThePictureAtTheCaretAndBeepElsewhere) {
  Type(QStringLiteral("Logo "));
  const QString path = dir_.filePath(QStringLiteral("logo.png"));
  WriteFile(path, Png(40, 20, Qt::red).toStdString());
  picture_path_ = path;
  Command("rvActionInsertPicture1")->trigger();
  Type(QStringLiteral(" after"));
  // The caret after the text: no picture there.
  QTest::keyClick(window_.RichViewEdit1, Qt::Key_Return, Qt::AltModifier);
  EXPECT_EQ(beeps_, 1);
  // Still empty because the size dialog was not asked for; the beep was the whole answer.
  EXPECT_TRUE(size_asked_.isEmpty());
  // The caret just after the picture.
  window_.RichViewEdit1->moveCursor(QTextCursor::Start);
  QTextCursor cursor = window_.RichViewEdit1->textCursor();
  // "Logo " takes positions 0 to 4 and the picture the one character at 5, so 6 is the caret just
  // after it.
  cursor.setPosition(6);
  window_.RichViewEdit1->setTextCursor(cursor);
  size_answer_ = QSizeF(80, 40);
  QTest::keyClick(window_.RichViewEdit1, Qt::Key_Return, Qt::AltModifier);
  EXPECT_EQ(size_asked_, QSizeF(40, 20));
  EXPECT_EQ(PictureSize(PictureAt(window_.RichViewEdit1->textCursor())), QSizeF(80, 40));
  SaveAndReopen("Resized.rtf");
  cursor = window_.RichViewEdit1->textCursor();
  // This time the caret is just before the picture, the other side on which PictureAt has to find
  // it.
  cursor.setPosition(5);
  EXPECT_EQ(PictureSize(PictureAt(cursor)), QSizeF(80, 40));
  EXPECT_EQ(Text(), QStringLiteral("Logo \xFFFC after"));
}

TEST(FormatDialogs, BackgroundDialogTurnsColourAndPictureOnAndOff) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("tile.png"));
  WriteFile(path, Png(8, 4, Qt::green).toStdString());
  QString chosen;
  // chosen is captured by reference, so the test can change the file picker's answer between
  // clicks; while it is empty the picker counts as cancelled.
  TfrmBackground dialog(TBackground(), [&chosen] { return chosen; },
                        [](const QColor&) { return QColor(10, 20, 30); });
  EXPECT_FALSE(dialog.chkColor->isChecked());
  EXPECT_FALSE(dialog.btnRemovePicture->isEnabled());
  EXPECT_EQ(dialog.lblPicture->text(), QStringLiteral("(none)"));
  dialog.chkColor->click();
  // No colour was given to the dialog, so switching it on offers the white that last_color_ starts
  // with.
  EXPECT_EQ(dialog.Background().Color, QColor(Qt::white));
  dialog.btnColor->click();
  EXPECT_EQ(dialog.Background().Color, QColor(10, 20, 30));
  dialog.btnPicture->click();  // cancelled
  EXPECT_TRUE(dialog.Background().Picture.isEmpty());
  chosen = path;
  dialog.btnPicture->click();
  EXPECT_EQ(dialog.lblPicture->text(), QStringLiteral("8 x 4 pixels, repeated over the page"));
  EXPECT_FALSE(dialog.Background().Picture.isEmpty());
  TShotFolder shots;
  EXPECT_FALSE(shots.Shoot(dialog, "designer_background_dialog").isNull());
  dialog.btnRemovePicture->click();
  dialog.chkColor->click();
  EXPECT_FALSE(dialog.Background().Color.isValid());
  EXPECT_TRUE(dialog.Background().Picture.isEmpty());
}

TEST(FormatDialogs, PictureSizeKeepsTheProportionsUnlessAskedNotTo) {
  TfrmPictureSize dialog(QSizeF(40, 20), QSizeF(40, 20));
  dialog.spnWidth->setValue(100);
  // The natural size is 40 x 20, so a width of 100 gives 100 * 20 / 40 = 50.
  EXPECT_EQ(dialog.Size(), QSizeF(100, 50));
  dialog.spnHeight->setValue(10);
  // The other way round, a height of 10 gives 10 * 40 / 20 = 20.
  EXPECT_EQ(dialog.Size(), QSizeF(20, 10));
  dialog.chkKeepRatio->setChecked(false);
  dialog.spnWidth->setValue(70);
  EXPECT_EQ(dialog.Size(), QSizeF(70, 10));
  dialog.btnOriginal->click();
  // Original Size sets both boxes even though the proportions are switched off.
  EXPECT_EQ(dialog.Size(), QSizeF(40, 20));
}

}  // namespace
