// Borders and overlines in the designer's window: the paragraph Borders dialog, the Table
// menu's Cell Borders submenu and toolbar, and Font > Style > Overline, each kept through a
// save and in the document the report component fills from the saved template.
// The report headers come first: the test reader names a lambda "emit", which Qt's headers
// make a macro.
#include "organizer/reports/merge_test_util.h"

#include "designer/main_form_test_util.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPainter>
#include <QTextBlock>
#include <QTextTable>
#include <QToolBar>

#include "designer/borders_dialog.h"
#include "designer/template_print.h"
#include "platform/gui/rtf_document.h"
#include "platform/gui/screenshot_test_util.h"
#include "platform/gui/table_cells_test_util.h"

namespace {

class BorderCommands : public Designer {
 protected:
  // The document the report component makes of the saved template for one contact, Byron.
  void MergeInto(QTextDocument& report) {
    TTestDataSet co;
    co.SetName("CO");
    co.defs = {TFieldDef("LastName", ftString, 30, false)};
    co.Open();
    AddRow(co, {{"LastName", "Byron"}});
    TTestRTF merge;
    merge.SetInFile(save_path_.toStdString());
    TMemoryStream out;
    merge.ExecuteToStream({&co}, out);
    ASSERT_EQ(ReadRtfDocument(std::string(out.Bytes().begin(), out.Bytes().end()), report).Error, "");
  }
  QTextDocument& Document() { return *window_.RichViewEdit1->document(); }
  // Types the paragraphs and boxes the first boxed of them with line through the Borders dialog.
  void TypeAndBox(const std::vector<const char*>& paragraphs, int boxed, const TBorderLine& line) {
    for (size_t i = 0; i < paragraphs.size(); ++i) {
      if (i > 0) Enter();
      Type(QString::fromLatin1(paragraphs[i]));
    }
    QTextCursor cursor(&Document());
    cursor.setPosition(Document().findBlockByNumber(boxed - 1).position() + 1, QTextCursor::KeepAnchor);
    window_.RichViewEdit1->setTextCursor(cursor);
    borders_answer_ = TBorderLines{line, line, line, line};
    Command("rvActionParaBorder1")->trigger();
  }
};

TEST_F(BorderCommands, ParagraphBordersFromTheDialogShowSurviveASaveAndReachTheReport) {
  // A red double box, four points from the text, around the first two paragraphs.
  TypeAndBox({"Dear \\CO:LastName\\,", "your order is ready.", "Kind regards"}, 2,
             {TBorderLineStyle::Double, 1, QColor(Qt::red), 6});
  EXPECT_EQ(BorderLineText(borders_asked_[bsTop]), "-");  // it started from none
  const std::string boxed =
      "double 15 #ff0000 +90|double 15 #ff0000 +90|double 15 #ff0000 +90|double 15 #ff0000 +90\n";
  const std::string expected = boxed + boxed + "-|-|-|-\n";
  EXPECT_EQ(ParagraphBorderLines(Document()), expected);

  // The box is drawn once around both paragraphs, outside the text.
  TShotFolder shots;
  shots.Shoot(window_, "designer_paragraph_borders");
  const QImage view = window_.RichViewEdit1->viewport()->grab().toImage();
  QRect red_ink;
  for (int y = 0; y < view.height(); ++y)
    for (int x = 0; x < view.width(); ++x)
      if (view.pixelColor(x, y) == QColor(Qt::red)) red_ink |= QRect(x, y, 1, 1);
  const QAbstractTextDocumentLayout* layout = Document().documentLayout();
  const QRectF first = layout->blockBoundingRect(Document().findBlockByNumber(0));
  const QRectF second = layout->blockBoundingRect(Document().findBlockByNumber(1));
  const QRectF third = layout->blockBoundingRect(Document().findBlockByNumber(2));
  ASSERT_FALSE(red_ink.isEmpty());
  EXPECT_LT(red_ink.top(), first.top());
  EXPECT_GT(red_ink.bottom(), second.bottom());
  EXPECT_LT(red_ink.bottom(), third.bottom());

  // Cancelling changes nothing; the dialog starts from the caret's paragraph.
  window_.RichViewEdit1->setTextCursor(QTextCursor(Document().findBlockByNumber(1)));
  borders_answer_.reset();
  Command("rvActionParaBorder1")->trigger();
  EXPECT_EQ(BorderLineText(borders_asked_[bsLeft]), "double 15 #ff0000 +90");
  EXPECT_EQ(ParagraphBorderLines(Document()), expected);

  SaveAndReopen("Letter.rtf");
  EXPECT_EQ(ParagraphBorderLines(Document()), expected);
  // The room the borders take beside the text is the editor's, not the file's spacing.
  EXPECT_EQ(Bytes(save_path_).find("\\sb"), std::string::npos);
  EXPECT_EQ(OwnMargins(Document().findBlockByNumber(1).blockFormat()).leftMargin(), 0);
  shots.Shoot(window_, "designer_paragraph_borders_reopened");
  QTextDocument report;
  MergeInto(report);
  EXPECT_EQ(report.toPlainText(), QStringLiteral("Dear Byron,\nyour order is ready.\nKind regards"));
  EXPECT_EQ(ParagraphBorderLines(report), expected);

  // No sides: the caret's paragraph loses its borders.
  window_.RichViewEdit1->setTextCursor(QTextCursor(Document().findBlockByNumber(1)));
  borders_answer_ = TBorderLines{};
  Command("rvActionParaBorder1")->trigger();
  EXPECT_EQ(ParagraphBorderLines(Document()), boxed + "-|-|-|-\n-|-|-|-\n");
  // A horizontal line inserted after a boxed paragraph is a line of its own, without the box.
  QTextCursor end_of_first(Document().findBlockByNumber(0));
  end_of_first.movePosition(QTextCursor::EndOfBlock);
  window_.RichViewEdit1->setTextCursor(end_of_first);
  Command("rvActionInsertHLine1")->trigger();
  EXPECT_EQ(ParagraphBorderLines(Document()), boxed + "line\n" + boxed + "-|-|-|-\n-|-|-|-\n");
}

TEST_F(BorderCommands, IndentsOfABorderedParagraphAreItsOwnBesideTheRoomItsBordersTake) {
  TypeAndBox({"Boxed"}, 1, {TBorderLineStyle::Single, 1, QColor(), 5});
  const QTextBlockFormat boxed = Document().begin().blockFormat();
  EXPECT_EQ(boxed.leftMargin(), 6);  // spacing and line
  // The Paragraph dialog shows and sets the paragraph's own indents and spacing.
  QTextBlockFormat answer;
  answer.setLeftMargin(30);
  answer.setTopMargin(8);
  paragraph_answer_ = answer;
  Command("rvActionParagraph1")->trigger();
  EXPECT_EQ(paragraph_asked_.leftMargin(), 0);
  EXPECT_EQ(paragraph_asked_.topMargin(), 0);
  EXPECT_EQ(Document().begin().blockFormat().leftMargin(), 36);
  EXPECT_EQ(OwnMargins(Document().begin().blockFormat()).topMargin(), 8);
  // Decrease Indent stops at the paragraph's own nought, leaving the room.
  Command("rvActionIndentDec1")->trigger();
  Command("rvActionIndentDec1")->trigger();
  EXPECT_EQ(Document().begin().blockFormat().leftMargin(), 6);
  // Taking the borders away gives the room back.
  borders_answer_ = TBorderLines{};
  Command("rvActionParaBorder1")->trigger();
  EXPECT_EQ(Document().begin().blockFormat().leftMargin(), 0);
  EXPECT_EQ(Document().begin().blockFormat().topMargin(), 8);
}

TEST_F(BorderCommands, TemplateAWordProcessorWroteShowsItsParagraphAndCellBorders) {
  // A boxed heading, a paragraph with a line between it and the next (not kept) and a rule
  // under it, and a table whose cells state their own lines, as word processors write them.
  open_path_ = dir_.filePath(QStringLiteral("Orders.rtf"));
  WriteFile(open_path_,
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl ;\\red0\\green0\\blue128;}"
            "\\pard\\qc\\box\\brdrth\\brdrw15\\brdrcf1\\brsp100\\f0\\fs28\\b Orders of \\\\CO:LastName\\\\\\b0\\par "
            "\\pard\\brdrbtw\\brdrs\\brdrb\\brdrdash\\brdrw10\\brsp40\\fs20 Every order of the month:\\par "
            "\\trowd\\trgaph60\\trbrdrt\\brdrnone"
            "\\clbrdrb\\brdrdb\\brdrw15\\cellx3000\\clbrdrb\\brdrdb\\brdrw15\\cellx6000"
            "\\pard\\intbl\\b Item\\cell Amount\\b0\\cell\\row "
            "\\trowd\\trgaph60\\trbrdrt\\brdrnone\\cellx3000\\cellx6000"
            "\\pard\\intbl Paper\\cell 12.50\\cell\\row "
            "\\pard\\par}");
  Command("rvActionOpen1")->trigger();
  EXPECT_EQ(window_.windowTitle(), QStringLiteral("Orders.rtf - Kestrum Report Designer"));
  EXPECT_EQ(ParagraphBorderLines(Document()).substr(0, 108),
            "thick 15 #000080 +100|thick 15 #000080 +100|thick 15 #000080 +100|thick 15 #000080 +100\n"
            "-|dashed 10 +40|-|-\n");
  EXPECT_EQ(CellSides(Document()), "table -\nB|B|\n||\n");
  TShotFolder shots;
  shots.Shoot(window_, "designer_word_processor_borders");
}

TEST_F(BorderCommands, PrintedPagesShowTheParagraphBordersAroundTheirText) {
  TypeAndBox({"Invoice for \\CO:LastName\\", "Thank you."}, 1, {TBorderLineStyle::Single, 2, QColor(Qt::blue), 4});
  // A page of 10 x 8 cm at 150 dots per inch.
  QImage page(591, 472, QImage::Format_RGB32);
  page.setDotsPerMeterX(5906);
  page.setDotsPerMeterY(5906);
  page.fill(Qt::white);
  int new_pages = 0;
  {
    QPainter painter(&page);
    EXPECT_EQ(PaintTemplatePages(Document(), painter, page.size(), 1, 0, [&new_pages] { ++new_pages; }), 1);
  }
  EXPECT_EQ(new_pages, 0);
  TShotFolder shots;
  shots.Save(page, "designer_printed_borders");
  // The blue box lies around the first paragraph's ink, inside the 2 cm margins, clear of the
  // second paragraph.
  QRect box, text;
  for (int y = 0; y < page.height(); ++y) {
    for (int x = 0; x < page.width(); ++x) {
      const QColor c = page.pixelColor(x, y);
      if (c.blue() > 150 && c.red() < 100 && c.green() < 100) box |= QRect(x, y, 1, 1);
      else if (qGray(c.rgb()) < 128 && c.blue() < 100) text |= QRect(x, y, 1, 1);
    }
  }
  ASSERT_FALSE(box.isEmpty());
  ASSERT_FALSE(text.isEmpty());
  const int margin = 2 * 150 * 100 / 254;  // 2 cm in dots
  EXPECT_GE(box.left(), margin - 20);
  EXPECT_LT(box.top(), text.top());
  EXPECT_LT(box.left(), text.left());
  EXPECT_GT(box.bottom(), text.top() + 5);
  EXPECT_LT(box.bottom(), text.bottom());  // the second paragraph's text lies below the box
}

TEST(BordersDialog, SidesLineAndSpacingAreChosenAndPreviewed) {
  TBorderLines start;
  start[bsBottom] = {TBorderLineStyle::Dashed, 2, QColor(Qt::blue), 4};
  int picked = 0;
  TfrmParagraphBorders dialog(start, [&picked](const QColor&) {
    ++picked;
    return QColor(0, 128, 0);
  });
  // It shows the paragraph's line and sides.
  EXPECT_FALSE(dialog.chkTop->isChecked());
  EXPECT_TRUE(dialog.chkBottom->isChecked());
  EXPECT_EQ(dialog.cmbStyle->currentText(), QStringLiteral("Dashed"));
  EXPECT_EQ(dialog.cmbWidth->currentText(), QStringLiteral("1.5 pt"));
  EXPECT_EQ(dialog.btnColor->text(), QStringLiteral("#0000FF"));
  EXPECT_EQ(dialog.spnSpacing->value(), 3);
  // Box ticks every side; a thick green line one point wide, six points from the text.
  QTest::mouseClick(dialog.btnBox, Qt::LeftButton);
  dialog.cmbStyle->setCurrentText(QStringLiteral("Thick"));
  dialog.cmbWidth->setCurrentText(QStringLiteral("1 pt"));
  QTest::mouseClick(dialog.btnColor, Qt::LeftButton);
  dialog.spnSpacing->setValue(6);
  dialog.chkLeft->setChecked(false);
  TBorderLines chosen = dialog.Borders();
  EXPECT_EQ(picked, 1);
  EXPECT_EQ(BorderLineText(chosen[bsTop]), "thick 20 #008000 +120");
  EXPECT_EQ(BorderLineText(chosen[bsRight]), "thick 20 #008000 +120");
  EXPECT_EQ(BorderLineText(chosen[bsLeft]), "-");
  dialog.show();
  TShotFolder shots;
  const QImage shot = shots.Shoot(dialog, "designer_borders_dialog");
  EXPECT_TRUE(DrawnIn(shot, AreaOf(dialog, *dialog.pnlPreview)));
  // None clears every side.
  QTest::mouseClick(dialog.btnNone, Qt::LeftButton);
  chosen = dialog.Borders();
  EXPECT_TRUE(std::none_of(chosen.begin(), chosen.end(), [](const TBorderLine& l) { return l.Shown(); }));
}

TEST_F(BorderCommands, CellBorderCommandsDrawAndTakeAwayEdgesOfTheSelectedCells) {
  Command("rvActionTableCellAllBorders1")->trigger();  // no table
  EXPECT_EQ(beeps_, 1);
  EXPECT_FALSE(Command("rvActionTableCellAllBorders1")->isChecked());
  Command("rvActionInsertTable1")->trigger();  // 1 x 2
  QTextTable* table = window_.RichViewEdit1->textCursor().currentTable();
  ASSERT_NE(table, nullptr);
  table->appendRows(2);
  table->appendColumns(1);
  QTextTableFormat format = table->format();
  format.setColumnWidthConstraints(QList<QTextLength>(3, QTextLength(QTextLength::FixedLength, 200)));
  table->setFormat(format);
  const char* texts[3][3] = {{"Name", "Phone", "Mail"},
                             {"\\CO:LastName\\", "555-0101", "a@example.org"},
                             {"Total", "1", ""}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      window_.RichViewEdit1->setTextCursor(table->cellAt(r, c).firstCursorPosition());
      Type(QString::fromLatin1(texts[r][c]));
    }
  }
  table_answer_ = {0, 2};  // a table without a border of its own
  Command("rvActionTableProperties1")->trigger();
  const auto select = [&](int r1, int c1, int r2, int c2) {
    QTextCursor cursor = table->cellAt(r1, c1).firstCursorPosition();
    if (r1 != r2 || c1 != c2) cursor.setPosition(table->cellAt(r2, c2).lastPosition(), QTextCursor::KeepAnchor);
    window_.RichViewEdit1->setTextCursor(cursor);
  };
  const struct {
    const char* command;
    int r1, c1, r2, c2;
    const char* after;
  } steps[] = {
      {"rvActionTableCellOutsideBorders1", 0, 0, 2, 2, "TL|T|TR|\nL||R|\nBL|B|BR|\n"},
      {"rvActionTableCellInsideHBorder1", 0, 0, 2, 2, "TBL|TB|TBR|\nTBL|TB|TBR|\nTBL|TB|TBR|\n"},
      // Drawn already: the caret cell's top edge goes, on both cells that share it.
      {"rvActionTableCellTopBorder1", 1, 1, 1, 1, "TBL|T|TBR|\nTBL|B|TBR|\nTBL|TB|TBR|\n"},
      {"rvActionTableCellNoBorders1", 1, 1, 1, 1, "TBL|T|TBR|\nTBL||TBR|\nTBL|B|TBR|\n"},
      {"rvActionTableCellLeftBorder1", 1, 1, 1, 1, "TBL|T|TBR|\nTBLR|L|TBR|\nTBL|B|TBR|\n"},
      {"rvActionTableCellAllBorders1", 0, 0, 2, 2, "TBLR|TBLR|TBLR|\nTBLR|TBLR|TBLR|\nTBLR|TBLR|TBLR|\n"},
      {"rvActionTableCellInsideVBorder1", 0, 0, 2, 2, "TBL|TB|TBR|\nTBL|TB|TBR|\nTBL|TB|TBR|\n"},
      {"rvActionTableCellInsideBorders1", 0, 0, 1, 2, "TBLR|TBLR|TBLR|\nTBLR|TBLR|TBLR|\nTBL|TB|TBR|\n"},
      {"rvActionTableCellBottomBorder1", 2, 0, 2, 2, "TBLR|TBLR|TBLR|\nTBLR|TBLR|TBLR|\nTL|T|TR|\n"},
      {"rvActionTableCellRightBorder1", 0, 2, 2, 2, "TBLR|TBLR|TBL|\nTBLR|TBLR|TBL|\nTL|T|T|\n"},
  };
  for (const auto& step : steps) {
    select(step.r1, step.c1, step.r2, step.c2);
    Command(step.command)->trigger();
    EXPECT_EQ(CellSides(Document()), std::string("table -\n") + step.after) << step.command;
  }
  // The check marks tell which edges of the selection are drawn.
  select(0, 0, 1, 2);
  EXPECT_TRUE(Command("rvActionTableCellInsideBorders1")->isChecked());
  EXPECT_FALSE(Command("rvActionTableCellOutsideBorders1")->isChecked());
  // The toolbar's buttons are the submenu's commands: a heading row with a line under it.
  auto* bar = window_.findChild<QToolBar*>(QStringLiteral("Cell Borders"));
  ASSERT_NE(bar, nullptr);
  select(0, 0, 2, 2);
  QTest::mouseClick(bar->widgetForAction(Command("rvActionTableCellNoBorders1")), Qt::LeftButton);
  select(0, 0, 0, 2);
  QTest::mouseClick(bar->widgetForAction(Command("rvActionTableCellBottomBorder1")), Qt::LeftButton);
  select(2, 0, 2, 2);
  QTest::mouseClick(bar->widgetForAction(Command("rvActionTableCellOutsideBorders1")), Qt::LeftButton);
  const std::string expected = "table -\nB|B|B|\nTB|TB|TB|\nTBL|TB|TBR|\n";
  EXPECT_EQ(CellSides(Document()), expected);
  EXPECT_EQ(beeps_, 1);
  window_.RichViewEdit1->moveCursor(QTextCursor::End);
  TShotFolder shots;
  shots.Shoot(window_, "designer_cell_borders");

  SaveAndReopen("Phones.rtf");
  EXPECT_EQ(CellSides(Document()), expected);
  shots.Shoot(window_, "designer_cell_borders_reopened");
  QTextDocument report;
  MergeInto(report);
  EXPECT_EQ(CellSides(report), expected);
  EXPECT_TRUE(report.toPlainText().contains(QStringLiteral("Byron")));
}

TEST_F(BorderCommands, InsideBordersPassNoMergedCellAndEdgesBesideTheSelectionAreShared) {
  Command("rvActionInsertTable1")->trigger();  // 1 x 2
  QTextTable* table = window_.RichViewEdit1->textCursor().currentTable();
  ASSERT_NE(table, nullptr);
  table->appendRows(2);
  table->appendColumns(1);
  table->mergeCells(0, 0, 1, 3);
  table_answer_ = {0, 2};
  Command("rvActionTableProperties1")->trigger();
  // Inside lines of the heading and the row under it: none runs through the merged heading.
  QTextCursor cursor = table->cellAt(0, 0).firstCursorPosition();
  cursor.setPosition(table->cellAt(1, 2).lastPosition(), QTextCursor::KeepAnchor);
  window_.RichViewEdit1->setTextCursor(cursor);
  Command("rvActionTableCellInsideBorders1")->trigger();
  EXPECT_EQ(CellSides(Document()), "table -\nB|B|B|\nTR|TLR|TL|\n|||\n");
  EXPECT_TRUE(Command("rvActionTableCellInsideBorders1")->isChecked());
  // The outline of one cell of the last row: the lines over and beside it are its neighbours'
  // too, the one under it is the table's edge.
  window_.RichViewEdit1->setTextCursor(table->cellAt(2, 1).firstCursorPosition());
  Command("rvActionTableCellOutsideBorders1")->trigger();
  EXPECT_EQ(CellSides(Document()), "table -\nB|B|B|\nTR|TBLR|TL|\nR|TBLR|L|\n");
  EXPECT_TRUE(Command("rvActionTableCellOutsideBorders1")->isChecked());
  // Undo takes the last command back in one step, and its check mark with it.
  window_.RichViewEdit1->undo();
  EXPECT_EQ(CellSides(Document()), "table -\nB|B|B|\nTR|TLR|TL|\n|||\n");
  EXPECT_FALSE(Command("rvActionTableCellOutsideBorders1")->isChecked());
}

TEST_F(BorderCommands, OverlineFromTheStyleMenuAndToolbarIsShownSavedAndReachesTheReport) {
  Type(QStringLiteral("Total for \\CO:LastName\\"));
  QTextCursor cursor = window_.RichViewEdit1->textCursor();
  cursor.movePosition(QTextCursor::StartOfBlock);
  cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
  window_.RichViewEdit1->setTextCursor(cursor);
  auto* bar = window_.findChild<QToolBar*>(QStringLiteral("Formatting"));
  ASSERT_NE(bar, nullptr);
  QAction* overline = Command("rvActionFontOverline1");
  QTest::mouseClick(bar->widgetForAction(overline), Qt::LeftButton);
  const auto overlined = [](const QTextDocument& document) {
    std::string out;
    for (auto it = document.begin().begin(); !it.atEnd(); ++it)
      out += (it.fragment().charFormat().fontOverline() ? "^" : "") + it.fragment().text().toStdString() + "|";
    return out;
  };
  EXPECT_EQ(overlined(Document()), "^Total| for \\CO:LastName\\|");
  // The check mark follows the caret.
  cursor.setPosition(2);
  window_.RichViewEdit1->setTextCursor(cursor);
  EXPECT_TRUE(overline->isChecked());
  window_.RichViewEdit1->moveCursor(QTextCursor::End);
  EXPECT_FALSE(overline->isChecked());
  TShotFolder shots;
  shots.Shoot(window_, "designer_overline");

  SaveAndReopen("Total.rtf");
  EXPECT_EQ(overlined(Document()), "^Total| for \\CO:LastName\\|");
  shots.Shoot(window_, "designer_overline_reopened");
  QTextDocument report;
  MergeInto(report);
  EXPECT_EQ(overlined(report), "^Total| for Byron|");
  // The menu command takes it away again.
  cursor = QTextCursor(&Document());
  cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
  window_.RichViewEdit1->setTextCursor(cursor);
  overline->trigger();
  EXPECT_FALSE(Document().begin().begin().fragment().charFormat().fontOverline());
}

}  // namespace
