/*
 * Checks the RTF reader and the RTF writer against spelled-out results and against each other. A
 * round-trip test reads an RTF string or builds a document, turns it into a short text with a
 * helper such as Runs, ListLines or TableCells, and compares that with a fixed expectation. It
 * then writes the document, reads the result into a second one, expects the same description, and
 * expects the second document to write the very same RTF. The fixed expectation catches a mistake
 * that reader and writer share; the comparison of the two RTF texts catches drift from one saving
 * to the next.
 */
#include "platform/gui/rtf_document.h"
#include "platform/gui/rich_text_objects.h"
#include "platform/gui/text_borders.h"
#include "platform/gui/list_lines_test_util.h"
#include "platform/gui/table_cells_test_util.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The fragments of document as "text" or "text[b,i,u,s,C,f=Family,pt=N,fg=#rrggbb,bg=..,href=..]".
std::vector<std::string> Runs(const QTextDocument& document) {
  // Each paragraph gives one entry starting with P, followed by one entry for each of its
  // fragments. Neighbouring text of equal format is one fragment, so the list also shows where the
  // format changes.
  std::vector<std::string> runs;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    std::string par = "P";
    const QTextBlockFormat p = block.blockFormat();
    if (p.alignment() & Qt::AlignHCenter) par += "[center]";
    if (p.alignment() & Qt::AlignRight) par += "[right]";
    if (p.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) par += "[page]";
    if (p.leftMargin() != 0) par += "[li=" + std::to_string(static_cast<int>(p.leftMargin())) + "]";
    // Only proportional heights are shown, as a percentage: 150 is one and a half lines. Other
    // kinds of line height leave no trace in the result.
    if (p.lineHeightType() == QTextBlockFormat::ProportionalHeight)
      par += "[sl=" + std::to_string(static_cast<int>(p.lineHeight())) + "]";
    // Pushed before the fragments and even when there are none, so an empty paragraph still counts
    // in a comparison.
    runs.push_back(par);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      std::string run = it.fragment().text().toStdString() + "[";
      if (f.fontWeight() >= QFont::Bold) run += "b,";
      if (f.fontItalic()) run += "i,";
      if (f.fontUnderline()) run += "u,";
      if (f.fontStrikeOut()) run += "s,";
      if (f.fontCapitalization() == QFont::AllUppercase) run += "C,";
      const QStringList families = f.fontFamilies().toStringList();
      if (!families.isEmpty()) run += "f=" + families.first().toStdString() + ",";
      // The cast cuts off half points, so 10.5 would show as 10; a fragment without a point size
      // of its own shows 0.
      run += "pt=" + std::to_string(static_cast<int>(f.fontPointSize())) + ",";
      // An unset brush still answers with black, so without this check plain text would look as if
      // it had been coloured #000000. The background below needs the same check.
      if (f.hasProperty(QTextFormat::ForegroundBrush))
        run += "fg=" + f.foreground().color().name().toStdString() + ",";
      if (f.hasProperty(QTextFormat::BackgroundBrush))
        run += "bg=" + f.background().color().name().toStdString() + ",";
      if (f.isAnchor()) run += "href=" + f.anchorHref().toStdString() + ",";
      runs.push_back(run + "]");
    }
  }
  return runs;
}

const char kFormatted[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red255\\green255\\blue0;}"
    "{\\stylesheet{\\s0 Normal;}}{\\info{\\author Ada}}"
    "\\pard\\qc\\f1\\fs32\\b Contact list\\b0\\par "
    "\\pard\\li720\\sl360\\slmult1\\f0\\fs20 Dear {\\i \\\\CO:FirstName\\\\}, "
    "{\\cf1\\highlight2 caf\\'e9 \\u937?}\\tab x\\line y\\par "
    "\\page\\pard {\\ul\\strike\\caps under}"
    " {\\field{\\*\\fldinst{HYPERLINK \"https://example.org/\"}}{\\fldrslt{\\ul site}}}\\par}";

}  // namespace

// Both spellings of a typed backslash occur here, the doubled one and the hexadecimal \'5c; the
// writer is expected to use the doubled one for both.
TEST(RtfDocument, TypedBackslashesComeBackAsTheTagsTheAuthorTyped) {
  QTextDocument document;
  const TRtfLoad load =
      ReadRtfDocument("{\\rtf1 Dear \\\\CO:LastName\\\\ of \\'5cCA:Notes\\'5c\\par}", document);
  EXPECT_EQ(load.Error, "");
  EXPECT_EQ(document.toPlainText().toStdString(), "Dear \\CO:LastName\\ of \\CA:Notes\\");
  // Written back, the backslashes are typed ones again and braces are escaped.
  QTextCursor(&document).insertText(QStringLiteral("{x}"));
  // A new cursor stands at position 0, so {x} was put in front of "Dear" and the sentence searched
  // for below is still in one piece.
  const std::string rtf = WriteRtfDocument(document);
  EXPECT_NE(rtf.find("Dear \\\\CO:LastName\\\\ of \\\\CA:Notes\\\\"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\{x\\}"), std::string::npos) << rtf;
}

TEST(RtfDocument, FormatsAreReadAndSurviveWritingAndReadingAgain) {
  QTextDocument first;
  const TRtfLoad load = ReadRtfDocument(kFormatted, first);
  EXPECT_EQ(load.Error, "");
  EXPECT_TRUE(load.Dropped.empty());
  // The numbers follow from the units. \fs counts half points, so \fs32 is 16 points; \li counts
  // twips, 15 to a pixel, so \li720 is 48; \sl360 with \slmult1 is 360 / 240 = 150 percent. \tab
  // and \line become characters of the text (a tab and U+2028), so they stay in one run with x and
  // y. The \page before \pard belongs to the paragraph that follows and must outlive the reset.
  const std::vector<std::string> expected = {
      "P[center]",
      "Contact list[b,f=Times New Roman,pt=16,]",
      "P[li=48][sl=150]",
      "Dear [f=Arial,pt=10,]",
      "\\CO:FirstName\\[i,f=Arial,pt=10,]",
      ", [f=Arial,pt=10,]",
      "caf\xC3\xA9 \xCE\xA9[f=Arial,pt=10,fg=#ff0000,bg=#ffff00,]",
      "\tx\xE2\x80\xA8y[f=Arial,pt=10,]",
      "P[page]",
      "under[u,s,C,f=Arial,pt=10,]",
      " [f=Arial,pt=10,]",
      "site[u,f=Arial,pt=10,href=https://example.org/,]",
  };
  EXPECT_EQ(Runs(first), expected);
  QTextDocument second;
  const std::string written = WriteRtfDocument(first);
  // Read into a fresh document and held against the same fixed list as the first, not against the
  // first document, so a failure tells which of the two readings went wrong.
  EXPECT_EQ(ReadRtfDocument(written, second).Error, "");
  EXPECT_EQ(Runs(second), expected) << written;
  // Writing is stable: the second document writes the same text.
  EXPECT_EQ(WriteRtfDocument(second), written);
}

// A header and a metafile picture are left out and named, while the table beside them is read in
// full and is therefore not named.
TEST(RtfDocument, PartsTheEditorCannotHoldAreNamedAndTheirTextKept) {
  QTextDocument document;
  const TRtfLoad load = ReadRtfDocument(
      "{\\rtf1{\\header Page head\\par}\\trowd\\cellx3000\\cellx6000\\pard\\intbl "
      "\\\\SCAN(CO)\\\\Name\\cell Mail\\cell\\row\\pard "
      "{\\pict\\wmetafile8 0102ff}After\\par}",
      document);
  EXPECT_EQ(load.Error, "");
  EXPECT_EQ(load.Dropped, (std::vector<std::string>{"headers and footers", "pictures"}));
  // The first newline comes from the empty paragraph that a text document keeps in front of a
  // table at its start. The words of the header are not part of the body text.
  EXPECT_EQ(document.toPlainText().toStdString(), "\n\\SCAN(CO)\\Name\nMail\nAfter");
}

TEST(RtfDocument, TablesAreReadCellByCellAndWrittenBackAsTheyWere) {
  // Rows as a word processor writes them: the row definition, then each cell's paragraphs.
  const std::string row = "\\trowd\\cellx1500\\cellx4500\\cellx9000 ";
  // The second row holds tags and a cell of two paragraphs, so that \par inside a cell is told
  // apart from \cell, which ends it.
  const std::string rtf = "{\\rtf1 Contacts\\par " + row +
                          "\\pard\\intbl{\\b Name}\\cell Phone\\cell Notes\\cell\\row " + row +
                          "\\pard\\intbl \\\\CO:LastName\\\\\\cell \\\\CO:Phone1\\\\\\cell "
                          "first\\par second\\cell\\row\\pard End\\par}";
  QTextDocument first;
  const TRtfLoad load = ReadRtfDocument(rtf, first);
  EXPECT_EQ(load.Error, "");
  EXPECT_TRUE(load.Dropped.empty());
  // Describes the table as one line per row with a bar after each cell, then the column widths in
  // twips. With several tables in the document the last one is described.
  const auto table_of = [](const QTextDocument& document) {
    std::string cells;
    QTextTable* table = nullptr;
    // The root frame's iterator also stops at plain paragraphs, where currentFrame is null; the
    // cast then gives null and the paragraph is passed over.
    for (auto it = document.rootFrame()->begin(); !it.atEnd(); ++it)
      if (auto* t = qobject_cast<QTextTable*>(it.currentFrame())) table = t;
    if (table == nullptr) return std::string("no table");
    for (int r = 0; r < table->rows(); ++r) {
      for (int c = 0; c < table->columns(); ++c) {
        QTextCursor cursor = table->cellAt(r, c).firstCursorPosition();
        // Selects from the first to the last position of the cell. The selected text marks
        // paragraph breaks with U+2029, which the next line turns into a slash, giving
        // "first/second".
        cursor.setPosition(table->cellAt(r, c).lastPosition(), QTextCursor::KeepAnchor);
        cells += cursor.selectedText().replace(QChar::ParagraphSeparator, '/').toStdString() + "|";
      }
      cells += "\n";
    }
    const auto widths = table->format().columnWidthConstraints();
    // Widths are held in pixels, and 15 twips make one. Rounding, rather than cutting off, keeps a
    // width such as 1417 twips (94.47 pixels) from coming back one too small.
    for (const QTextLength& width : widths) cells += std::to_string(std::lround(width.rawValue() * 15)) + " ";
    return cells;
  };
  // The widths are the distances between the edges: 1500, then 4500 - 1500 = 3000, then 9000 -
  // 4500 = 4500.
  const std::string expected =
      "Name|Phone|Notes|\n\\CO:LastName\\|\\CO:Phone1\\|first/second|\n1500 3000 4500 ";
  EXPECT_EQ(table_of(first), expected);
  EXPECT_EQ(first.toPlainText().toStdString().substr(0, 9), "Contacts\n");
  EXPECT_TRUE(first.toPlainText().endsWith(QStringLiteral("\nEnd")));
  const std::string written = WriteRtfDocument(first);
  QTextDocument second;
  EXPECT_EQ(ReadRtfDocument(written, second).Error, "");
  EXPECT_EQ(table_of(second), expected) << written;
  // table_of sees only the cells; this comparison also notices a paragraph added or lost before or
  // after the table.
  EXPECT_EQ(second.toPlainText(), first.toPlainText());
  EXPECT_EQ(WriteRtfDocument(second), written);
}

// A file with a group left open is refused as cut short, as is anything that does not begin as
// RTF, the empty string included. The exact messages are compared, so a change of wording has to
// be made here too.
TEST(RtfDocument, DamagedFilesAreRefused) {
  const struct {
    const char* rtf;
    const char* error;
  } cases[] = {
      {"Dear Sir", "The file is not an RTF document."},
      {"{\\rtf1 Dear {\\b Sir\\par}", "The RTF document is cut short."},
      {"", "The file is not an RTF document."},
  };
  for (const auto& c : cases) {
    QTextDocument document;
    EXPECT_EQ(ReadRtfDocument(c.rtf, document).Error, c.error) << c.rtf;
  }
}

TEST(RtfDocument, ListsOfEveryLookKeepTheirLevelsAndStaySeparateAfterWritingAndReading) {
  QTextDocument first;
  // The size matters to the search in the written text further down: 12 points come out as \fs24,
  // because \fs counts half points.
  first.setDefaultFont(QFont(QStringLiteral("Arial"), 12));
  QTextCursor cursor(&first);
  // Appends one paragraph per item and joins them into a single list of the given look and level.
  const auto list = [&cursor](QTextListFormat::Style style, int indent, std::initializer_list<const char*> items) {
    QTextListFormat format;
    format.setStyle(style);
    format.setIndent(indent);
    QTextList* made = nullptr;
    for (const char* item : items) {
      // The explicit empty format keeps the new paragraph out of the list before it; a plain
      // insertBlock would carry the membership on and run the lists together.
      cursor.insertBlock(QTextBlockFormat());
      cursor.insertText(QString::fromLatin1(item));
      // Only the first item creates the list and the others are added to it. Creating one for each
      // item would number every one of them 1.
      if (made == nullptr) made = cursor.createList(format); else made->add(cursor.block());
    }
  };
  cursor.insertText(QStringLiteral("Agenda"));
  list(QTextListFormat::ListDecimal, 1, {"\\TA:Description\\", "\\TA:DueDate\\"});
  list(QTextListFormat::ListDisc, 2, {"bullet"});
  list(QTextListFormat::ListCircle, 1, {"circle"});
  list(QTextListFormat::ListSquare, 1, {"square"});
  list(QTextListFormat::ListLowerAlpha, 1, {"a"});
  list(QTextListFormat::ListUpperAlpha, 1, {"A"});
  list(QTextListFormat::ListLowerRoman, 1, {"i"});
  list(QTextListFormat::ListUpperRoman, 3, {"I"});
  // A plain paragraph separates two lists of the same look, so the last one must come back as a
  // list of its own and not as the third item of the first.
  cursor.insertBlock(QTextBlockFormat());
  cursor.insertText(QStringLiteral("between"));
  list(QTextListFormat::ListDecimal, 1, {"again one"});
  // A paragraph's own indent stays its own.
  QTextBlockFormat indented = cursor.blockFormat();
  // The format was taken from the paragraph itself, so it still carries the list it belongs to;
  // setting a fresh format would take the paragraph out of its list.
  indented.setLeftMargin(48);
  cursor.setBlockFormat(indented);
  // Between the angle brackets stand the look, the level and which list of the document it is. The
  // look is the list style without its minus sign: 4 is decimal, 1 a disc, 8 upper roman. "again
  // one" is in list 9, although it looks just like list 1.
  const std::vector<std::string> expected = {
      "Agenda", "\\TA:Description\\<4,1,1>", "\\TA:DueDate\\<4,1,1>", "bullet<1,2,2>", "circle<2,1,3>",
      "square<3,1,4>", "a<5,1,5>", "A<6,1,6>", "i<7,1,7>", "I<8,3,8>", "between",
      "again one<4,1,9>[li=48]"};
  ASSERT_EQ(ListLines(first), expected);

  const std::string written = WriteRtfDocument(first);
  // Readers that do not number lists see the markers as text.
  EXPECT_NE(written.find("{\\listtext\\f0 2.\\tab}{\\f0\\fs24 \\\\TA:DueDate\\\\}"), std::string::npos) << written;
  QTextDocument second;
  const TRtfLoad load = ReadRtfDocument(written, second);
  EXPECT_EQ(load.Error, "");
  EXPECT_TRUE(load.Dropped.empty());
  EXPECT_EQ(ListLines(second), expected) << written;
  EXPECT_EQ(WriteRtfDocument(second), written);
}

TEST(RtfDocument, ListsAWordProcessorWroteAreReadWithTheirLooksAndLevels) {
  // Nine-level list definitions, the level's number as its placeholder, \ls and \ilvl on the
  // paragraphs and the marker text that readers without lists show.
  const std::string level_bullet =
      "{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}\\fi-360\\li720}";
  const std::string level_circle =
      "{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext\\'01o;}{\\levelnumbers;}\\fi-360\\li1440}";
  const std::string level_number =
      "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}";
  const std::string level_roman =
      "{\\listlevel\\levelnfc2\\levelstartat1{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}\\fi-360\\li1440}";
  // The paragraphs reach their list in two steps: \ls2 names an entry of the override table, which
  // points to list 11, and \ls1 points to list 22. The numbers run against the order of the
  // definitions, so a reader that took \ls as a position in the list table would swap bullets and
  // numbers.
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listtemplateid7" + level_bullet +
      level_circle + "{\\listname ;}\\listid11}{\\list\\listtemplateid8" + level_number + level_roman +
      "{\\listname ;}\\listid22}}{\\*\\listoverridetable{\\listoverride\\listid22\\listoverridecount0\\ls1}"
      "{\\listoverride\\listid11\\listoverridecount0\\ls2}}"
      "\\pard\\ls2\\ilvl0\\li720\\fi-360{\\listtext\\'b7\\tab}Milk\\par "
      "\\pard\\ls2\\ilvl1\\li1440\\fi-360{\\listtext o\\tab}Skimmed\\par "
      "\\pard\\ls1\\ilvl0\\li720\\fi-360{\\listtext 1.\\tab}Call\\par "
      "\\pard\\ls1\\ilvl1\\li1440\\fi-360{\\listtext i.\\tab}Ben\\par "
      "\\pard Done\\par}";
  QTextDocument document;
  const TRtfLoad load = ReadRtfDocument(rtf, document);
  EXPECT_EQ(load.Error, "");
  EXPECT_TRUE(load.Dropped.empty());
  // Each level becomes a list of its own, hence four lists. The margins fit 24 pixels being taken
  // off for each level: \li720 is 48 pixels, less 24 leaves 24; \li1440 is 96, less 48 leaves 48.
  // The marker text in \listtext must not appear in front of the items.
  EXPECT_EQ(ListLines(document), (std::vector<std::string>{"Milk<1,1,1>[li=24]", "Skimmed<2,2,2>[li=48]",
                                                           "Call<4,1,3>[li=24]", "Ben<7,2,4>[li=48]", "Done"}));
}

TEST(RtfDocument, PictureAWordProcessorWroteTwiceIsReadOnceAndNeverDroppedSilently) {
  // A 2x1 PNG; the picture comes once as PNG for new readers and once as a metafile for old
  // ones. A picture only in a format the editor cannot show is named, so it is not lost.
  QImage image(2, 1, QImage::Format_RGB32);
  // A new QImage has undefined pixels, so it is filled before it is encoded.
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  const std::string hex = png.toHex().toStdString();
  // The first case holds the picture twice, and the metafile copy must be neither shown nor named
  // as dropped. The last one claims to be PNG but its bytes are no image, so it is named like an
  // unsupported format. The expected text has U+FFFC where a picture stands; the literal is split
  // before B because B is a hexadecimal digit and would be taken into the escape.
  const struct {
    std::string rtf;
    std::string text;
    std::vector<std::string> dropped;
    int pictures;
  } cases[] = {
      {"{\\rtf1 A{\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn x}{\\sv 1}}}\\pngblip\\picw2\\pich1"
       "\\picwgoal300\\pichgoal150 " + hex + "}}{\\nonshppict{\\pict\\wmetafile8 0102}}B\\par}",
       "A\xEF\xBF\xBC" "B", {}, 1},
      {"{\\rtf1 A{\\pict\\pngblip\\picscalex50\\picscaley50\\picwgoal600\\pichgoal300 " + hex + "}B\\par}",
       "A\xEF\xBF\xBC" "B", {}, 1},
      {"{\\rtf1 A{\\pict\\emfblip 0102ff}B\\par}", "AB", {"pictures"}, 0},
      {"{\\rtf1 A{\\pict\\pngblip 0102ff}B\\par}", "AB", {"pictures"}, 0},
  };
  for (const auto& c : cases) {
    QTextDocument document;
    const TRtfLoad load = ReadRtfDocument(c.rtf, document);
    EXPECT_EQ(load.Error, "") << c.rtf;
    EXPECT_EQ(load.Dropped, c.dropped) << c.rtf;
    EXPECT_EQ(document.toPlainText().toStdString(), c.text) << c.rtf;
    int pictures = 0;
    for (auto it = document.firstBlock().begin(); !it.atEnd(); ++it) {
      if (!it.fragment().charFormat().isImageFormat()) continue;
      ++pictures;
      const QTextImageFormat format = it.fragment().charFormat().toImageFormat();
      // The first case asks for 300 twips outright, the second for 600 scaled to 50 percent; both
      // give 300 / 15 = 20 pixels. The height is 150 / 15 = 10 in the same way.
      EXPECT_EQ(format.width(), 20) << c.rtf;  // 300 twips
      EXPECT_EQ(format.height(), 10) << c.rtf;
    }
    // The size checks in the loop are skipped when no picture is found, so the count has to be
    // checked on its own.
    EXPECT_EQ(pictures, c.pictures) << c.rtf;
  }
}

// Cells swallowed by a merge still have their own \cell in the row, here with no text. The reader
// has to count them, or the contents after them would slip into the wrong column.
TEST(RtfDocument, MergedColouredAndAlignedCellsAreReadAndWrittenBack) {
  // Row 1: a heading over two columns on green; rows 2 and 3: a first column merged downwards,
  // its contents in the middle, beside a cell whose contents sit at the bottom.
  const std::string rtf =
      "{\\rtf1{\\colortbl ;\\red0\\green128\\blue0;}"
      "\\trowd\\clmgf\\clcbpat1\\cellx3000\\clmrg\\cellx6000\\pard\\intbl Phones\\cell\\cell\\row "
      "\\trowd\\clvmgf\\clvertalc\\cellx3000\\clvertalb\\cellx6000\\pard\\intbl \\\\CO:LastName\\\\\\cell \\\\CO:Phone1\\\\\\cell\\row "
      "\\trowd\\clvmrg\\cellx3000\\cellx6000\\pard\\intbl \\cell \\\\CO:Phone2\\\\\\cell\\row "
      "\\pard End\\par}";
  // Spans are written as rows by columns, and a dash marks a place covered by a neighbour's span.
  // "Phones" covers two columns, the tag below it two rows. The colour is entry 1 of the colour
  // table, green 128, which is 80 in hexadecimal.
  const std::string expected =
      "Phones(1x2)#008000|-|\n\\CO:LastName\\(2x1)@middle|\\CO:Phone1\\@bottom|\n-|\\CO:Phone2\\|\n";
  QTextDocument first;
  const TRtfLoad load = ReadRtfDocument(rtf, first);
  EXPECT_EQ(load.Error, "");
  EXPECT_EQ(TableCells(first), expected);
  EXPECT_TRUE(first.toPlainText().endsWith(QStringLiteral("\nEnd")));
  const std::string written = WriteRtfDocument(first);
  QTextDocument second;
  EXPECT_EQ(ReadRtfDocument(written, second).Error, "");
  EXPECT_EQ(TableCells(second), expected) << written;
  EXPECT_EQ(WriteRtfDocument(second), written);
}

TEST(RtfDocument, RowsWithTheirOwnCellEdgesKeepTheirSpansAndWhatCannotBeKeptIsNamed) {
  // Rows as word processors write them: a cell merged across columns is one wide cell of the
  // row (its own \cellx), a cell merged downwards is \clvmgf over \clvmrg. The table's columns
  // lie between the edges of all its rows; every row's cells keep their edges.
  const std::string heading =
      "\\trowd\\clcbpat1\\cellx5668\\clvmgf\\clvertalc\\cellx7085\\cellx8504"
      "\\pard\\intbl Name\\cell Phones\\cell Notes\\cell\\row "
      "\\trowd\\cellx2834\\cellx5668\\clvmrg\\clvertalc\\cellx7085\\cellx8504"
      "\\pard\\intbl First\\cell Last\\cell\\cell Remarks\\cell\\row ";
  // Its inner edge at 4251 lies between 2834 and 5668, so this row splits a column that the
  // heading rows alone would have in one piece.
  const std::string printed = "\\trowd\\cellx4251\\cellx8504\\pard\\intbl Printed\\cell Cafe\\cell\\row ";
  // With 4251 added, the edges are 2834, 4251, 5668, 7085 and 8504. "Name" reaches to 5668 and so
  // spans three columns; "Last" runs from 2834 to 5668 and spans two.
  const std::string heading_cells =
      "Name(1x3)#00ff00|-|-|Phones(2x1)@middle|Notes|\n"
      "First|Last(1x2)|-|-|Remarks|\n";
  // The widths are the gaps between the joined edges, such as 8504 - 7085 = 1419. A left start of
  // -108 counts too: 1800 + 108 = 1908. For edges that nearly agree the first row's are kept, 2834
  // and 8504 - 2834 = 5670. A cell beyond the last edge gets a column of 1440. "c||" shows a short
  // row filled up with an empty cell, which is not a dash because no span covers it.
  const struct {
    const char* what;
    std::string rows;
    std::string cells;
    std::string widths;
    std::vector<std::string> dropped;
  } cases[] = {
      {"a later row splits the columns of the rows before it", heading + printed,
       heading_cells + "Printed(1x2)|-|Cafe(1x3)|-|-|\n", "2834 1417 1417 1417 1419", {}},
      {"an earlier row does", printed + heading,
       "Printed(1x2)|-|Cafe(1x3)|-|-|\n" + heading_cells, "2834 1417 1417 1417 1419", {}},
      {"merges by \\clmgf and \\clmrg are the same",
       "\\trowd\\clmgf\\cellx3000\\clmrg\\cellx6000\\pard\\intbl Both\\cell\\cell\\row "
       "\\trowd\\cellx3000\\cellx6000\\pard\\intbl a\\cell b\\cell\\row ",
       "Both(1x2)|-|\na|b|\n", "3000 3000", {}},
      {"edges a twip or two apart are one",
       "\\trowd\\cellx2834\\cellx8504\\pard\\intbl a\\cell b\\cell\\row "
       "\\trowd\\cellx2835\\cellx8503\\pard\\intbl c\\cell d\\cell\\row ",
       "a|b|\nc|d|\n", "2834 5670", {}},
      {"rows that begin left of the margin alike",
       "\\trowd\\trleft-108\\cellx1800\\cellx6000\\pard\\intbl a\\cell b\\cell\\row "
       "\\trowd\\trleft-108\\cellx6000\\pard\\intbl wide\\cell\\row ",
       "a|b|\nwide(1x2)|-|\n", "1908 4200", {}},
      {"a row shorter than the others",
       "\\trowd\\cellx3000\\cellx6000\\pard\\intbl a\\cell b\\cell\\row "
       "\\trowd\\cellx3000\\pard\\intbl c\\cell\\row ",
       "a|b|\nc||\n", "3000 3000", {"table rows of different widths"}},
      {"a row with more cells than edges",
       "\\trowd\\cellx3000\\pard\\intbl a\\cell b\\cell\\row "
       "\\trowd\\cellx3000\\pard\\intbl c\\cell\\row ",
       "a|b|\nc||\n", "3000 1440", {"table rows of different widths"}},
      {"a merge downwards into a cell of another width",
       "\\trowd\\clvmgf\\cellx3000\\cellx6000\\pard\\intbl a\\cell b\\cell\\row "
       "\\trowd\\clvmrg\\cellx6000\\pard\\intbl c\\cell\\row ",
       "a|b|\nc(1x2)|-|\n", "3000 3000", {"irregularly merged table cells"}},
      {"a merge into no cell",
       "\\trowd\\clmrg\\cellx3000\\cellx6000\\pard\\intbl a\\cell b\\cell\\row ",
       "a|b|\n", "3000 3000", {"irregularly merged table cells"}},
  };
  for (const auto& c : cases) {
    const std::string rtf = "{\\rtf1{\\colortbl ;\\red0\\green255\\blue0;}" + c.rows + "\\pard End\\par}";
    QTextDocument first;
    const TRtfLoad load = ReadRtfDocument(rtf, first);
    EXPECT_EQ(load.Error, "") << c.what;
    EXPECT_EQ(load.Dropped, c.dropped) << c.what;
    EXPECT_EQ(TableCells(first), c.cells) << c.what;
    EXPECT_EQ(ColumnWidths(first), c.widths) << c.what;
    EXPECT_TRUE(first.toPlainText().endsWith(QStringLiteral("\nEnd"))) << c.what;
    // What the editor keeps comes back from its file as it was read.
    const std::string written = WriteRtfDocument(first);
    QTextDocument second;
    const TRtfLoad again = ReadRtfDocument(written, second);
    EXPECT_EQ(again.Error, "") << c.what;
    // A table that lost something on reading need not match its description again; its written
    // copy only has to be readable.
    if (!c.dropped.empty()) continue;
    EXPECT_TRUE(again.Dropped.empty()) << c.what;
    EXPECT_EQ(TableCells(second), c.cells) << c.what << "\n" << written;
    EXPECT_EQ(ColumnWidths(second), c.widths) << c.what;
    EXPECT_EQ(WriteRtfDocument(second), written) << c.what;
  }
  // A wide cell is written as word processors write it: one cell with its own edge.
  QTextDocument document;
  // Uses the first case, so that one has to stay at the head of the list: the edge 4251 searched
  // for below is the right edge of its "Printed" cell, which spans two columns.
  ASSERT_EQ(ReadRtfDocument("{\\rtf1" + cases[0].rows + "}", document).Error, "");
  const std::string written = WriteRtfDocument(document);
  EXPECT_EQ(written.find("\\clmgf"), std::string::npos) << written;
  EXPECT_EQ(written.find("\\clmrg"), std::string::npos) << written;
  EXPECT_NE(written.find("\\cellx4251"), std::string::npos) << written;
}

TEST(RtfDocument, DamagedTablesListsAndPictureSizesKeepTheirTextAndNeverCrash) {
  // Merges that overlap, run off the table or point nowhere; a list number no definition
  // has; picture sizes no page holds.
  QImage image(4, 2, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  const std::string hex = png.toHex().toStdString();
  // For the two damaged tables only the text after the table is looked for, in letters that no
  // cell contains. How the impossible merges are resolved is left open.
  const struct {
    std::string rtf;
    std::string text;
  } cases[] = {
      {"{\\rtf1\\trowd\\clmgf\\clvmgf\\cellx100\\clmrg\\clvmgf\\cellx200\\clmrg\\cellx300"
       "\\pard\\intbl a\\cell b\\cell c\\cell\\row"
       "\\trowd\\clvmrg\\clmgf\\cellx100\\clvmrg\\clmrg\\cellx200\\clvmrg\\cellx300"
       "\\pard\\intbl d\\cell e\\cell f\\cell\\row\\pard g\\par}",
       "g"},
      {"{\\rtf1\\trowd\\clmrg\\clvmrg\\cellx100\\clmgf\\cellx200\\pard\\intbl a\\cell b\\cell\\row"
       "\\trowd\\clvmgf\\cellx100\\pard\\intbl c\\cell d\\cell\\row\\pard e\\par}",
       "e"},
      {"{\\rtf1\\pard\\ls7\\ilvl99 one\\par\\pard\\ls-3 two\\par}", "one\ntwo"},
      {"{\\rtf1 x{\\pict\\pngblip\\picwgoal999999999\\pichgoal-5\\picscalex99999 " + hex + "}y\\par}",
       "x\xEF\xBF\xBCy"},
  };
  for (const auto& c : cases) {
    QTextDocument document;
    const TRtfLoad load = ReadRtfDocument(c.rtf, document);
    EXPECT_EQ(load.Error, "") << c.rtf;
    EXPECT_TRUE(document.toPlainText().toStdString().find(c.text) != std::string::npos)
        << c.rtf << "\n" << document.toPlainText().toStdString();
    // What was read writes and reads again.
    QTextDocument again;
    EXPECT_EQ(ReadRtfDocument(WriteRtfDocument(document), again).Error, "") << c.rtf;
    // Only the plain text has to survive here; spans, list looks and picture sizes are not
    // compared.
    EXPECT_EQ(again.toPlainText(), document.toPlainText()) << c.rtf;
  }
  QTextDocument picture;
  // Reads the picture case again by its position, so a case added before it would shift the index.
  // The sizes expected below are those of the 4 by 2 image made above, not the ones the RTF asks
  // for.
  ReadRtfDocument(cases[3].rtf, picture);
  for (auto it = picture.firstBlock().begin(); !it.atEnd(); ++it) {
    if (!it.fragment().charFormat().isImageFormat()) continue;
    EXPECT_EQ(it.fragment().charFormat().toImageFormat().width(), 4);  // its own size
    EXPECT_EQ(it.fragment().charFormat().toImageFormat().height(), 2);
  }
}

namespace {

// Reads rtf and expects describe to tell expected of it, and again after the document is
// written and read back; writing that gives the same text. first holds what was read.
void ExpectKeptThroughWriting(const std::string& rtf, std::string (*describe)(const QTextDocument&),
                              const std::string& expected, QTextDocument& first) {
  // A failed ASSERT leaves only this function, which must return void for that reason. The caller
  // carries on, so it has to cope with a document that was not filled.
  ASSERT_EQ(ReadRtfDocument(rtf, first).Error, "");
  EXPECT_EQ(describe(first), expected);
  const std::string written = WriteRtfDocument(first);
  QTextDocument second;
  ASSERT_EQ(ReadRtfDocument(written, second).Error, "");
  EXPECT_EQ(describe(second), expected) << written;
  EXPECT_EQ(second.toPlainText(), first.toPlainText());
  // Equal descriptions could still hide a detail that describe leaves out; equal RTF shows that
  // the second document lost nothing the writer writes.
  EXPECT_EQ(WriteRtfDocument(second), written);
}

}  // namespace

// \box gives the border words after it to all four sides, while \brdrt, \brdrb, \brdrl and \brdrr
// each open one side that the following words describe.
TEST(RtfDocument, ParagraphBordersOfEveryStyleSurviveWritingAndReadingAgain) {
  // A red double box with room around the text; dotted over and thick under; dashed at the
  // left; a word processor's horizontal line (a plain line under an empty paragraph); a text
  // under a plain line, which is a border; no borders after \pard.
  const std::string rtf =
      "{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;}"
      "\\pard\\box\\brdrdb\\brdrw15\\brdrcf1\\brsp80 Boxed\\par "
      "\\pard\\brdrt\\brdrdot\\brdrw30\\brdrb\\brdrth\\brdrw10 Over and under\\par "
      "\\pard\\brdrl\\brdrdash\\brdrw20\\brsp40 Left\\par "
      "\\pard\\brdrb\\brdrs\\brdrw15\\brsp20\\par "
      "\\pard\\brdrb\\brdrs Underlined paragraph\\par "
      "\\pard After\\par}";
  QTextDocument document;
  // The sides stand in the order top, bottom, left, right, with style, width, colour and, after
  // the plus sign, the space to the text in twips. \brdrs without \brdrw comes out 15 wide. A
  // plain line under an empty paragraph is described as "line"; the same border under text stays a
  // border.
  ExpectKeptThroughWriting(
      rtf, ParagraphBorderLines,
      "double 15 #ff0000 +80|double 15 #ff0000 +80|double 15 #ff0000 +80|double 15 #ff0000 +80\n"
      "dotted 30|thick 10|-|-\n"
      "-|-|dashed 20 +40|-\n"
      "line\n"
      "-|single 15|-|-\n"
      "-|-|-|-\n",
      document);
}

TEST(RtfDocument, CellBordersTheirOwnAndTheTablesSurviveWritingAndReadingAgain) {
  // The row's border is a thin line; the first cell has none at its top, the second a red
  // double line at its bottom, the cells of the second row none at all.
  const std::string rtf =
      "{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;}"
      "\\trowd\\trbrdrt\\brdrs\\brdrw15\\trbrdrl\\brdrs\\brdrw15"
      "\\clbrdrt\\brdrnone\\clbrdrl\\brdrs\\brdrw15\\clbrdrb\\brdrs\\brdrw15\\clbrdrr\\brdrs\\brdrw15\\cellx3000"
      "\\clbrdrt\\brdrs\\brdrw15\\clbrdrl\\brdrs\\brdrw15\\clbrdrb\\brdrdb\\brdrw15\\brdrcf1\\clbrdrr\\brdrs\\brdrw15\\cellx6000"
      "\\pard\\intbl a\\cell b\\cell\\row "
      "\\trowd\\trbrdrt\\brdrs\\brdrw15"
      "\\clbrdrt\\brdrnone\\clbrdrl\\brdrnone\\clbrdrb\\brdrnone\\clbrdrr\\brdrnone\\cellx3000"
      "\\clbrdrt\\brdrnone\\clbrdrl\\brdrnone\\clbrdrb\\brdrnone\\clbrdrr\\brdrnone\\cellx6000"
      "\\pard\\intbl c\\cell d\\cell\\row\\pard End\\par}";
  QTextDocument first;
  // A small letter is a side that has the table's line, a capital one a side with a line of its
  // own, and a missing letter a side without any. So "blr" lacks its top, and "tBlr" has its own
  // bottom.
  ExpectKeptThroughWriting(rtf, CellSides, "table single 15\nblr|tBlr|\n||\n", first);
  QTextTable* table = nullptr;
  for (auto it = first.rootFrame()->begin(); !it.atEnd() && table == nullptr; ++it)
    table = qobject_cast<QTextTable*>(it.currentFrame());
  ASSERT_NE(table, nullptr);
  // The capital B tells only that the line differs from the table's; this checks which line it is.
  EXPECT_EQ(BorderLineText(CellBorder(table->cellAt(0, 1).format(), bsBottom, table->format())), "double 15 #ff0000");

  // Files written before tables had a border of their own state only the cells' sides: the
  // table takes the line most of them have.
  QTextDocument old;
  // The only cell has no line on any side, so none is the commonest, and the table takes that as
  // its own border.
  ASSERT_EQ(ReadRtfDocument("{\\rtf1\\trowd\\clbrdrt\\brdrnone\\clbrdrl\\brdrnone\\clbrdrb\\brdrnone"
                            "\\clbrdrr\\brdrnone\\cellx3000\\pard\\intbl x\\cell\\row\\pard\\par}",
                            old).Error, "");
  EXPECT_EQ(CellSides(old), "table -\n|\n");

  // A heading merged over two columns keeps its own thick line under it.
  QTextDocument merged;
  // Both places of the first row show B, because the merged cell answers for each column it
  // covers. The table's own line is none here, so the thick line counts as the cell's.
  ExpectKeptThroughWriting(
      "{\\rtf1\\trowd\\trbrdrt\\brdrnone\\clmgf\\clbrdrb\\brdrth\\brdrw15\\cellx3000\\clmrg\\clbrdrb\\brdrth\\brdrw15\\cellx6000"
      "\\pard\\intbl Heading\\cell\\cell\\row\\trowd\\trbrdrt\\brdrnone\\cellx3000\\cellx6000"
      "\\pard\\intbl a\\cell b\\cell\\row\\pard\\par}",
      CellSides, "table -\nB|B|\n||\n", merged);
  EXPECT_EQ(TableCells(merged), "Heading(1x2)|-|\na|b|\n");
}

// The second group turns the overline on and off again before its text, so \overline0 has to be
// read as "off" and not as another "on".
TEST(RtfDocument, OverlineIsKeptUnderAWordOtherReadersSkip) {
  QTextDocument first;
  ASSERT_EQ(ReadRtfDocument("{\\rtf1 {\\overline over}{\\overline\\overline0 not}\\par}", first).Error, "");
  std::vector<bool> overlined;
  // Walks the fragments of the first paragraph. "over" and "not" differ in format, so they are two
  // fragments and give two entries.
  for (auto it = first.begin().begin(); !it.atEnd(); ++it) overlined.push_back(it.fragment().charFormat().fontOverline());
  EXPECT_EQ(overlined, (std::vector<bool>{true, false}));
  const std::string written = WriteRtfDocument(first);
  // Looks only at the end of the group, where the word stands directly before its text; what comes
  // before it is left open.
  EXPECT_NE(written.find("\\overline over}"), std::string::npos) << written;
  QTextDocument second;
  ASSERT_EQ(ReadRtfDocument(written, second).Error, "");
  EXPECT_TRUE(second.begin().begin().fragment().charFormat().fontOverline());
  EXPECT_EQ(WriteRtfDocument(second), written);
}
