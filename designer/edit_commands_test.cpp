// The Edit commands of the designer's window, scripted: Find, Find Next and Replace through
// their dialog, page breaks with their mark, and printing to a PDF file.
#include "designer/main_form_test_util.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QDir>
#include <QRadioButton>
#include <QLineEdit>
#include <QTextBlock>

#include "designer/search_dialog.h"
#include "designer/template_edit.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

// The pages of a PDF file Qt wrote.
int PdfPages(const std::string& pdf) {
  // The page tree's "/Type /Pages" also begins with "/Type /Page", so each hit is compared over 12
  // characters and the tree nodes are left out. This relies on the file holding these words
  // uncompressed and with a single space.
  int pages = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  return pages;
}

// Adds shorthands for the search dialog, key presses and the selection to the Designer fixture,
// which supplies the window and the recorded messages and print details.
class EditCommands : public Designer {
 protected:
  TfrmSearch& Search() { return *window_.frmSearch(); }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Shortcuts such as F3 and Ctrl+F fire only in the active window, and the search dialog may
    // have taken that place.
    window_.activateWindow();
    QTest::keyClick(window_.RichViewEdit1, static_cast<Qt::Key>(key), modifiers);
  }
  QString Selected() const { return window_.RichViewEdit1->textCursor().selectedText(); }
  int SelectionStart() const { return window_.RichViewEdit1->textCursor().selectionStart(); }
};

TEST_F(EditCommands, FindAndFindNextWalkThroughTheTagsAndSayWhenThereIsNoMore) {
  // Positions used below: the first tag fills 0 to 13, a space follows at 14, and the second tag
  // begins at 15, so "LastName" starts at 19. The lower-case tag on the next line tells whether
  // case counts.
  Type(QStringLiteral("\\CO:FirstName\\ \\CO:LastName\\"));
  Enter();
  Type(QStringLiteral("\\co:lastname\\ again"));
  window_.RichViewEdit1->moveCursor(QTextCursor::Start);
  // F3 before any search opens Find.
  Key(Qt::Key_F3);
  ASSERT_TRUE(Search().isVisible());
  EXPECT_EQ(Search().windowTitle(), QStringLiteral("Find"));
  EXPECT_FALSE(Search().edtReplace->isVisible());
  // There is nothing to look for yet, so the button must be disabled until text is typed.
  EXPECT_FALSE(Search().btnFindNext->isEnabled());
  QTest::keyClicks(Search().edtFind, QStringLiteral("LastName"));
  QTest::mouseClick(Search().btnFindNext, Qt::LeftButton);
  EXPECT_EQ(Selected(), QStringLiteral("LastName"));
  EXPECT_EQ(SelectionStart(), 19);
  Key(Qt::Key_F3);
  EXPECT_EQ(Selected(), QStringLiteral("lastname"));
  EXPECT_TRUE(messages_.empty());
  // No match follows the second one; the search must report that and not start again from the top.
  Key(Qt::Key_F3);
  EXPECT_EQ(messages_, std::vector<std::string>{"Cannot find \"LastName\"."});
  EXPECT_EQ(Selected(), QStringLiteral("lastname"));  // the last match stays selected

  // Match case, searching up from the end; a selection is proposed as what to find.
  Search().chkMatchCase->setChecked(true);
  Search().rbUp->setChecked(true);
  // Going up from the end, the lower-case match comes first. Matching case must pass over it and
  // stop at 19.
  window_.RichViewEdit1->moveCursor(QTextCursor::End);
  QTest::mouseClick(Search().btnFindNext, Qt::LeftButton);
  EXPECT_EQ(SelectionStart(), 19);
  Search().hide();
  QTextCursor cursor = window_.RichViewEdit1->textCursor();
  // Selects "CO" of the first tag, from 1 to 3, for Ctrl+F to pick up.
  cursor.setPosition(1);
  cursor.setPosition(3, QTextCursor::KeepAnchor);
  window_.RichViewEdit1->setTextCursor(cursor);
  Key(Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(Search().isVisible());
  EXPECT_EQ(Search().edtFind->text(), QStringLiteral("CO"));
}

TEST_F(EditCommands, ReplaceChangesOneMatchAtATimeAndReplaceAllTheRestAndBothSurviveASave) {
  Type(QStringLiteral("\\CO:Phone1\\ / \\CO:Phone1\\ / \\CO:Phone1\\"));
  window_.RichViewEdit1->moveCursor(QTextCursor::Start);
  Key(Qt::Key_H, Qt::ControlModifier);
  ASSERT_TRUE(Search().isVisible());
  EXPECT_EQ(Search().windowTitle(), QStringLiteral("Replace"));
  EXPECT_TRUE(Search().edtReplace->isVisible());
  QTest::keyClicks(Search().edtFind, QStringLiteral("Phone1"));
  QTest::keyClicks(Search().edtReplace, QStringLiteral("Email1"));
  // The first press finds, the second replaces what was found and finds the next.
  QTest::mouseClick(Search().btnReplace, Qt::LeftButton);
  EXPECT_EQ(Text(), QStringLiteral("\\CO:Phone1\\ / \\CO:Phone1\\ / \\CO:Phone1\\"));
  QTest::mouseClick(Search().btnReplace, Qt::LeftButton);
  EXPECT_EQ(Text(), QStringLiteral("\\CO:Email1\\ / \\CO:Phone1\\ / \\CO:Phone1\\"));
  // The second tag starts at 14 and its "Phone1" at 18. The offset is unchanged because "Email1"
  // has the same length.
  EXPECT_EQ(SelectionStart(), 18);
  // A new replacement text tells the two kinds of replacing apart: the tag already changed keeps
  // "Email1", and Replace All must count just the two that are left.
  Search().edtReplace->clear();
  QTest::keyClicks(Search().edtReplace, QStringLiteral("Phone2"));
  TShotFolder shots;
  EXPECT_FALSE(shots.Shoot(Search(), "designer_replace").isNull());
  QTest::mouseClick(Search().btnReplaceAll, Qt::LeftButton);
  EXPECT_EQ(messages_, std::vector<std::string>{"2 replacement(s) made."});
  EXPECT_EQ(Text(), QStringLiteral("\\CO:Email1\\ / \\CO:Phone2\\ / \\CO:Phone2\\"));
  // Replace All is one step to undo.
  window_.RichViewEdit1->undo();
  // Both changes of Replace All go back together, while the earlier single replacement stays.
  EXPECT_EQ(Text(), QStringLiteral("\\CO:Email1\\ / \\CO:Phone1\\ / \\CO:Phone1\\"));
  // Puts the replacements back so that the saved file contains them.
  window_.RichViewEdit1->redo();
  SaveAndReopen("Replaced.rtf");
  EXPECT_EQ(Text(), QStringLiteral("\\CO:Email1\\ / \\CO:Phone2\\ / \\CO:Phone2\\"));
}

TEST_F(EditCommands, PageBreaksAreMarkedSavedPrintedAndRemoved) {
  Type(QStringLiteral("First page"));
  // Ctrl+Enter must start a new paragraph that carries the break, not insert a character into the
  // current one.
  Key(Qt::Key_Return, Qt::ControlModifier);
  Type(QStringLiteral("Second page"));
  QTextDocument* document = window_.RichViewEdit1->document();
  ASSERT_EQ(document->blockCount(), 2);
  EXPECT_TRUE(document->lastBlock().blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);

  // The mark: a dashed line across the editor where the second page begins.
  TShotFolder shots;
  const QImage shot = shots.Shoot(window_, "designer_page_break");
  const QRectF block = document->documentLayout()->blockBoundingRect(document->lastBlock());
  const QPoint origin = window_.RichViewEdit1->viewport()->mapTo(&window_, QPoint(0, 0));
  // The row just above the second page's first line. The layout gives document coordinates, which
  // match the viewport's as long as the editor isn't scrolled, as with these two short lines.
  const int y = origin.y() + static_cast<int>(block.top()) - 1;
  int gray = 0;
  // Coordinates are scaled to the image, which may have more pixels than the window. Dark pixels
  // are counted along half the width because a dashed line has gaps, and a single sample could
  // fall into one.
  for (int x = origin.x(); x < origin.x() + window_.RichViewEdit1->viewport()->width() / 2; ++x)
    if (qGray(shot.pixel(x * shot.width() / window_.width(), y * shot.height() / window_.height())) < 200)
      ++gray;
  EXPECT_GT(gray, 20);

  SaveAndReopen("Pages.rtf");
  // Fetched anew, so the checks don't depend on the old pointer outliving the reload.
  document = window_.RichViewEdit1->document();
  ASSERT_EQ(document->blockCount(), 2);
  EXPECT_TRUE(document->lastBlock().blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);

  print_path_ = dir_.filePath(QStringLiteral("Pages.pdf"));
  Key(Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(printed_title_, "Pages.rtf");
  const std::string pdf = Bytes(print_path_);
  // Stops here if the file isn't a PDF, as a page count would then mean nothing.
  ASSERT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
  EXPECT_EQ(PdfPages(pdf), 2);

  // Remove Page Break joins the pages again; a cancelled print writes nothing.
  window_.RichViewEdit1->moveCursor(QTextCursor::End);
  Command("rvActionRemovePageBreak1")->trigger();
  EXPECT_FALSE(document->lastBlock().blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
  print_path_ = dir_.filePath(QStringLiteral("Joined.pdf"));
  window_.rvActionPrint1->trigger();
  EXPECT_EQ(PdfPages(Bytes(print_path_)), 1);
  print_path_.clear();
  window_.rvActionPrint1->trigger();
  // The two files are Pages.pdf and Joined.pdf; the last print must not have added a third.
  EXPECT_EQ(QDir(dir_.path()).entryList({QStringLiteral("*.pdf")}).size(), 2);
}

TEST_F(EditCommands, RightClickDropsTheSelectionAndPutsTheCaretWhereItLands) {
  Type(QStringLiteral("\\CO:FirstName\\ \\CO:LastName\\"));
  TTemplateEdit* edit = window_.RichViewEdit1;
  window_.show();
  // The click positions come from caret rectangles and global coordinates, so the window has to be
  // on screen first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  struct Case {
    const char* what;
    int from, to;   // the selection before the click
    // The first tag covers 0 to 14, so 5 is inside that selection and 20 is past the second
    // case's. The third selection runs from 28 back to 15, its caret before its anchor, and the
    // click at 2 falls outside it.
    int click_at;   // the caret position clicked on
  } cases[] = {{"the selection itself", 0, 14, 5}, {"beyond the selection", 0, 5, 20},
               {"backwards over the text", 28, 15, 2}};
  for (const Case& c : cases) {
    QTextCursor cursor(edit->document());
    cursor.setPosition(c.from);
    cursor.setPosition(c.to, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    // Without a selection to begin with, the check that it is dropped would pass for nothing.
    ASSERT_TRUE(edit->textCursor().hasSelection()) << c.what;
    // A separate cursor finds the pixel for the position without moving the editor's own caret.
    QTextCursor target(edit->document());
    target.setPosition(c.click_at);
    const QPoint at = edit->cursorRect(target).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, edit->viewport()->mapToGlobal(at), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    // The press goes straight to the viewport and is handled before the call returns. No release
    // or context menu event is sent, so the press alone has to do the work.
    QApplication::sendEvent(edit->viewport(), &press);
    EXPECT_FALSE(edit->textCursor().hasSelection()) << c.what;
    EXPECT_EQ(edit->textCursor().position(), c.click_at) << c.what;
  }
}

}  // namespace
