// Bullets and numbering in the designer's window and its "Bullets and Numbering" dialog.
#include "designer/main_form_test_util.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextList>

#include "designer/list_format.h"
#include "designer/paragraph_dialog.h"
#include "platform/gui/list_lines_test_util.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using Lines = std::vector<std::string>;

// Adds two helpers to the window fixture: one selects a run of paragraphs, the other reads the
// whole document back as text. The tests trigger the window's actions by object name, let the
// fixture's members answer the dialogs, and then compare every paragraph, so a change that spills
// outside the selection fails as well.
class ParagraphCommands : public Designer {
 protected:
  // Selects from the start of paragraph first to one character into paragraph last, counting from
  // 0 with both included. One character is enough for a command to reach the last paragraph, but
  // that paragraph must have text: in an empty one the extra step would leave it.
  void SelectParagraphs(int first, int last) {
    QTextDocument* document = window_.RichViewEdit1->document();
    QTextCursor cursor(document->findBlockByNumber(first));
    cursor.setPosition(document->findBlockByNumber(last).position() + 1, QTextCursor::KeepAnchor);
    window_.RichViewEdit1->setTextCursor(cursor);
  }
  // A paragraph in a list ends in <style,indent,list>. The third number tells the lists of the
  // document apart, so <3,1,2> is a square at indent 1 in the second list.
  Lines Now() const { return ListLines(*window_.RichViewEdit1->document()); }
};

// Styles as the test prints them: disc 1, circle 2, square 3, decimal 4 ... upper roman 8.
TEST_F(ParagraphCommands, BulletsAndNumberingToggleOverTheSelectedParagraphsAndSurviveASave) {
  // Four paragraphs, of which only 1 and 2 get selected; 0 and 3 show that their neighbours are
  // left alone.
  Type(QStringLiteral("Tasks due"));
  Enter();
  Type(QStringLiteral("\\TA:Description\\"));
  Enter();
  Type(QStringLiteral("\\TA:DueDate\\"));
  Enter();
  Type(QStringLiteral("Signed"));
  SelectParagraphs(1, 2);
  Command("rvActionParaBullets1")->trigger();
  EXPECT_EQ(Now(), (Lines{"Tasks due", "\\TA:Description\\<1,1,1>", "\\TA:DueDate\\<1,1,1>", "Signed"}));
  // Numbering turns the bullets into numbers; numbering again takes the list away.
  Command("rvActionParaNumbering1")->trigger();
  // Only the style goes from 1 to 4; indent and list number stay, so both paragraphs still share
  // one list.
  EXPECT_EQ(Now(), (Lines{"Tasks due", "\\TA:Description\\<4,1,1>", "\\TA:DueDate\\<4,1,1>", "Signed"}));
  Command("rvActionParaNumbering1")->trigger();
  EXPECT_EQ(Now(), (Lines{"Tasks due", "\\TA:Description\\", "\\TA:DueDate\\", "Signed"}));
  // Puts the numbering back, so that the dialog below has a decimal list to start from.
  Command("rvActionParaNumbering1")->trigger();

  // The dialog shows the list's look and gives it another; cancelling changes nothing.
  list_answer_ = QTextListFormat();
  list_answer_.setStyle(QTextListFormat::ListUpperRoman);
  list_answer_.setIndent(2);
  Command("rvActionParaList1")->trigger();
  // The fixture stores the format before it writes its answer over it, so this is the look the
  // window passed in.
  EXPECT_EQ(list_asked_.style(), QTextListFormat::ListDecimal);
  EXPECT_EQ(Now(), (Lines{"Tasks due", "\\TA:Description\\<8,2,1>", "\\TA:DueDate\\<8,2,1>", "Signed"}));
  // An undefined style while list_none_ is false makes the fixture's dialog return false, which is
  // a cancel.
  list_answer_ = QTextListFormat();
  Command("rvActionParaList1")->trigger();
  EXPECT_EQ(Now(), (Lines{"Tasks due", "\\TA:Description\\<8,2,1>", "\\TA:DueDate\\<8,2,1>", "Signed"}));
  // A second list of squares for the last paragraph.
  SelectParagraphs(3, 3);
  // The answer was blanked for the cancel above, so style and indent are both set anew.
  list_answer_.setStyle(QTextListFormat::ListSquare);
  list_answer_.setIndent(1);
  Command("rvActionParaList1")->trigger();
  // The squares form list 2, while the first list keeps style 8 and indent 2.
  const Lines expected{"Tasks due", "\\TA:Description\\<8,2,1>", "\\TA:DueDate\\<8,2,1>", "Signed<3,1,2>"};
  EXPECT_EQ(Now(), expected);

  TShotFolder shots;
  // Checks only that a picture was taken, not what it shows.
  EXPECT_FALSE(shots.Shoot(window_, "designer_lists").isNull());
  // The same expectation must hold after the round trip: styles, indents and the split into two
  // lists all have to come back from the file.
  SaveAndReopen("Lists.rtf");
  EXPECT_EQ(Now(), expected);
  // None takes the paragraphs out of their list.
  SelectParagraphs(1, 2);
  list_answer_ = QTextListFormat();
  // With this flag the same undefined style is returned as an accepted answer, meaning None
  // instead of cancel.
  list_none_ = true;
  Command("rvActionParaList1")->trigger();
  // With the first list gone the squares are the only list left, so their number drops from 2 to
  // 1.
  EXPECT_EQ(Now(), (Lines{"Tasks due", "\\TA:Description\\", "\\TA:DueDate\\", "Signed<3,1,1>"}));
}

// One dialog takes all the styles in turn, so each SetFormat must fully replace the look set
// before it.
TEST(ListFormatDialog, ShowsAndGivesBackEveryLook) {
  TfrmListFormat dialog;
  for (const QTextListFormat::Style style :
       {QTextListFormat::ListDisc, QTextListFormat::ListCircle, QTextListFormat::ListSquare,
        QTextListFormat::ListDecimal, QTextListFormat::ListLowerAlpha, QTextListFormat::ListUpperAlpha,
        QTextListFormat::ListLowerRoman, QTextListFormat::ListUpperRoman}) {
    QTextListFormat format;
    format.setStyle(style);
    format.setIndent(3);
    dialog.SetFormat(format);
    EXPECT_EQ(dialog.Format().style(), style);
    EXPECT_EQ(dialog.Format().indent(), 3);
  }
  // Row 0 is None: it gives an undefined style, and a level has no meaning there.
  dialog.lstStyles->setCurrentRow(0);
  EXPECT_EQ(dialog.Format().style(), QTextListFormat::ListStyleUndefined);
  EXPECT_FALSE(dialog.spnLevel->isEnabled());
  // The rows after None follow the style order, disc 1, circle 2, square 3, so row 4 is decimal.
  dialog.lstStyles->setCurrentRow(4);
  dialog.spnLevel->setValue(2);
  EXPECT_EQ(dialog.Format().style(), QTextListFormat::ListDecimal);
  EXPECT_EQ(dialog.Format().indent(), 2);
  TShotFolder shots;
  EXPECT_FALSE(shots.Shoot(dialog, "designer_list_format").isNull());
}

}  // namespace

namespace {

TEST_F(ParagraphCommands, TheParagraphDialogSetsAlignmentIndentsAndSpacingOfTheSelectedParagraphs) {
  Type(QStringLiteral("Dear \\CO:FirstName\\,"));
  Enter();
  Type(QStringLiteral("Your order \\EX:Reference\\ has shipped."));
  Enter();
  Type(QStringLiteral("Regards"));
  SelectParagraphs(0, 1);
  // All the numbers differ, so two fields mixed up on the way would show. The negative text indent
  // makes a hanging first line.
  QTextBlockFormat answer;
  answer.setAlignment(Qt::AlignJustify);
  answer.setLeftMargin(48);
  answer.setRightMargin(24);
  answer.setTextIndent(-12);
  answer.setTopMargin(8);
  answer.setBottomMargin(16);
  answer.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
  paragraph_answer_ = answer;
  Command("rvActionParagraph1")->trigger();
  // Describes each paragraph as alignment, left/right/first line, top/bottom and line height. A
  // height that isn't proportional prints as 100, so a paragraph with no line height set reads the
  // same as one at 100 percent. The document is fetched from the editor on each call.
  const auto looks = [this] {
    std::vector<std::string> out;
    for (QTextBlock b = window_.RichViewEdit1->document()->begin(); b.isValid(); b = b.next()) {
      const QTextBlockFormat f = b.blockFormat();
      out.push_back(std::string((f.alignment() & Qt::AlignJustify) ? "justify" : "left") + " " +
                    std::to_string(std::lround(f.leftMargin())) + "/" +
                    std::to_string(std::lround(f.rightMargin())) + "/" +
                    std::to_string(std::lround(f.textIndent())) + " " +
                    std::to_string(std::lround(f.topMargin())) + "/" +
                    std::to_string(std::lround(f.bottomMargin())) + " " +
                    (f.lineHeightType() == QTextBlockFormat::ProportionalHeight
                         ? std::to_string(std::lround(f.lineHeight()))
                         : std::string("100")));
    }
    return out;
  };
  const Lines expected{"justify 48/24/-12 8/16 150", "justify 48/24/-12 8/16 150", "left 0/0/0 0/0 100"};
  EXPECT_EQ(looks(), expected);
  SaveAndReopen("Letter.rtf");
  EXPECT_EQ(looks(), expected);
  // The dialog starts from the paragraph at the caret; cancelling changes nothing.
  paragraph_answer_ = QTextBlockFormat();
  // Drops the selection and puts the caret in paragraph 0, whose left margin of 48 the dialog must
  // then be shown.
  window_.RichViewEdit1->moveCursor(QTextCursor::Start);
  Command("rvActionParagraph1")->trigger();
  EXPECT_EQ(paragraph_asked_.leftMargin(), 48);
  EXPECT_EQ(looks(), expected);
}

TEST_F(ParagraphCommands, WordWrapTurnsOffAndOnForTheSelectedParagraphsAndSurvivesASave) {
  // One repeat is 29 characters, so a paragraph has 870, meant to need several lines when it
  // wraps.
  const QString longLine = QStringLiteral("\\CO:FirstName\\ \\CO:LastName\\ ").repeated(30);
  for (int i = 0; i < 3; ++i) {
    // Enter goes between paragraphs only, so there are exactly three and no empty one at the end.
    if (i > 0) Enter();
    Type(longLine);
  }
  window_.show();
  // The line counts below depend on the editor's width, so the window has to be on screen first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  QTextDocument* document = window_.RichViewEdit1->document();
  // Whether each paragraph wraps, from the format and from how it is laid out.
  const auto wraps = [document] {
    document->documentLayout()->documentSize();  // lays the text out
    std::vector<std::string> out;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
      out.push_back(std::string(b.blockFormat().nonBreakableLines() ? "whole" : "wraps") + " " +
                    (b.layout()->lineCount() > 1 ? "many lines" : "one line"));
    return out;
  };
  QAction* wordWrap = Command("rvActionParaWordWrap1");
  EXPECT_TRUE(wordWrap->isChecked());
  SelectParagraphs(1, 2);
  wordWrap->trigger();
  // The format flag and the line count are checked together: the flag alone wouldn't prove that
  // the layout obeys it.
  const Lines kept{"wraps many lines", "whole one line", "whole one line"};
  EXPECT_EQ(wraps(), kept);
  SaveAndReopen("Wide.rtf");
  document = window_.RichViewEdit1->document();
  EXPECT_EQ(wraps(), kept);
  // The command shows the caret's paragraph and turns wrapping back on there.
  struct Case { int paragraph; bool checked; } cases[] = {{0, true}, {2, false}, {1, false}};
  // The last case leaves the caret in paragraph 1, and the trigger after the loop relies on that.
  for (const Case& c : cases) {
    window_.RichViewEdit1->setTextCursor(QTextCursor(document->findBlockByNumber(c.paragraph)));
    EXPECT_EQ(wordWrap->isChecked(), c.checked) << c.paragraph;
  }
  wordWrap->trigger();
  // With no selection the command changes the caret's paragraph alone; paragraph 2 stays whole.
  EXPECT_EQ(wraps(), (Lines{"wraps many lines", "wraps many lines", "whole one line"}));
}

TEST(ParagraphDialog, ShowsTheFormatInPointsAndGivesItBackInPixels) {
  QTextBlockFormat format;
  format.setAlignment(Qt::AlignHCenter);
  format.setLeftMargin(48);   // 36 pt
  format.setTextIndent(-16);  // -12 pt
  format.setLineHeight(200, QTextBlockFormat::ProportionalHeight);
  TfrmParagraph dialog(format);
  EXPECT_EQ(dialog.cmbAlignment->currentText(), QStringLiteral("Center"));
  EXPECT_EQ(dialog.spnLeft->value(), 36);
  EXPECT_EQ(dialog.spnFirstLine->value(), -12);
  EXPECT_EQ(dialog.cmbLineSpacing->currentText(), QStringLiteral("Double"));
  // 6 pt * 96 / 72 gives the 8 pixels expected of the bottom margin.
  dialog.spnAfter->setValue(6);
  // Entry 2 is Right, after Left and Center.
  dialog.cmbAlignment->setCurrentIndex(2);
  const QTextBlockFormat chosen = dialog.Format();
  EXPECT_EQ(chosen.alignment(), Qt::AlignRight);
  // Fields nobody touched come back unchanged, since 48 and -16 pixels are whole points and lose
  // nothing to rounding.
  EXPECT_EQ(chosen.leftMargin(), 48);
  EXPECT_EQ(chosen.textIndent(), -16);
  EXPECT_EQ(chosen.bottomMargin(), 8);
  EXPECT_EQ(chosen.lineHeight(), 200);
  TShotFolder shots;
  EXPECT_FALSE(shots.Shoot(dialog, "designer_paragraph").isNull());
}

}  // namespace
