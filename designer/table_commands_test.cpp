// Tables in the designer's window: merging and splitting cells, moving between cells with
// Tab, and word processors' tables kept through a save (or never saved over when they cannot be).
// The report headers come first: the test reader names a lambda "emit", which Qt's headers
// make a macro.
#include "designer/template_merge_test_util.h"

#include "designer/main_form_test_util.h"

#include <QAbstractTextDocumentLayout>
#include <QTextTable>
#include <QToolBar>

#include "designer/table_cells.h"
#include "designer/template_edit.h"

#include "platform/gui/table_cells_test_util.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

class TableCommands : public Designer {
 protected:
  QTextTable* Table() { return window_.RichViewEdit1->textCursor().currentTable(); }
  void Select(int row1, int column1, int row2, int column2) {
    QTextCursor cursor = table_->cellAt(row1, column1).firstCursorPosition();
    cursor.setPosition(table_->cellAt(row2, column2).lastPosition(), QTextCursor::KeepAnchor);
    window_.RichViewEdit1->setTextCursor(cursor);
  }
  void Fill(int row, int column, const QString& text) {
    window_.RichViewEdit1->setTextCursor(table_->cellAt(row, column).firstCursorPosition());
    Type(text);
  }
  QTextTable* table_ = nullptr;
};

TEST_F(TableCommands, MergedCellsSurviveASaveAndSplitBackIntoSingleCells) {
  Type(QStringLiteral("Contacts"));
  Enter();
  Command("rvActionInsertTable1")->trigger();  // the fixture asks for 1 x 2
  table_ = Table();
  ASSERT_NE(table_, nullptr);
  table_->appendRows(2);
  table_->appendColumns(1);
  const char* texts[3][3] = {{"Name", "Phone", ""}, {"\\CO:LastName\\", "\\CO:Phone1\\", "Notes"},
                             {"\\CO:FirstName\\", "\\CO:Phone2\\", ""}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) Fill(r, c, QString::fromLatin1(texts[r][c]));

  // Merge needs at least two cells selected.
  window_.RichViewEdit1->setTextCursor(table_->cellAt(0, 0).firstCursorPosition());
  Command("rvActionTableMergeCells1")->trigger();
  EXPECT_EQ(beeps_, 1);
  Select(0, 1, 0, 2);
  Command("rvActionTableMergeCells1")->trigger();
  Select(1, 2, 2, 2);
  Command("rvActionTableMergeCells1")->trigger();
  const std::string merged =
      "Name|Phone(1x2)|-|\n\\CO:LastName\\|\\CO:Phone1\\|Notes(2x1)|\n\\CO:FirstName\\|\\CO:Phone2\\|-|\n";
  EXPECT_EQ(TableCells(*window_.RichViewEdit1->document()), merged);
  TShotFolder shots;
  EXPECT_FALSE(shots.Shoot(window_, "designer_merged_cells").isNull());

  SaveAndReopen("Merged.rtf");
  EXPECT_EQ(TableCells(*window_.RichViewEdit1->document()), merged);
  // Splitting a single cell beeps; a merged one becomes its cells again.
  QTextDocument* document = window_.RichViewEdit1->document();
  for (auto it = document->rootFrame()->begin(); !it.atEnd(); ++it)
    if (auto* table = qobject_cast<QTextTable*>(it.currentFrame())) table_ = table;
  window_.RichViewEdit1->setTextCursor(table_->cellAt(0, 0).firstCursorPosition());
  Command("rvActionTableSplitCells1")->trigger();
  EXPECT_EQ(beeps_, 2);
  window_.RichViewEdit1->setTextCursor(table_->cellAt(0, 1).firstCursorPosition());
  Command("rvActionTableSplitCells1")->trigger();
  window_.RichViewEdit1->setTextCursor(table_->cellAt(2, 2).firstCursorPosition());
  Command("rvActionTableSplitCells1")->trigger();
  EXPECT_EQ(TableCells(*document),
            "Name|Phone||\n\\CO:LastName\\|\\CO:Phone1\\|Notes|\n\\CO:FirstName\\|\\CO:Phone2\\||\n");
}

}  // namespace

namespace {

TEST_F(TableCommands, SelectCommandsTakeRowsColumnsCellOrTableAndCellAlignmentSurvivesASave) {
  Command("rvActionTableSelectTable1")->trigger();  // no table yet
  EXPECT_EQ(beeps_, 1);
  Command("rvActionInsertTable1")->trigger();  // 1 x 2
  table_ = Table();
  ASSERT_NE(table_, nullptr);
  table_->appendRows(1);
  table_->appendColumns(1);
  const char* texts[2][3] = {{"Name", "Phone", "Mail"}, {"\\CO:LastName\\", "\\CO:Phone1\\", "\\CO:Email1\\"}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) Fill(r, c, QString::fromLatin1(texts[r][c]));
  const auto selected = [this] {
    int row = -1, rows = 0, column = -1, columns = 0;
    window_.RichViewEdit1->textCursor().selectedTableCells(&row, &rows, &column, &columns);
    return std::to_string(row) + "," + std::to_string(rows) + "," + std::to_string(column) + "," +
           std::to_string(columns);
  };
  window_.RichViewEdit1->setTextCursor(table_->cellAt(1, 1).firstCursorPosition());
  Command("rvActionTableSelectRows1")->trigger();
  EXPECT_EQ(selected(), "1,1,0,3");
  window_.RichViewEdit1->setTextCursor(table_->cellAt(1, 1).firstCursorPosition());
  Command("rvActionTableSelectCols1")->trigger();
  EXPECT_EQ(selected(), "0,2,1,1");
  // Centre the column's contents; the caret's cell alone goes to the bottom.
  Command("rvActionTableCellVAlignMiddle1")->trigger();
  window_.RichViewEdit1->setTextCursor(table_->cellAt(1, 1).firstCursorPosition());
  Command("rvActionTableSelectCell1")->trigger();
  EXPECT_EQ(window_.RichViewEdit1->textCursor().selectedText(), QStringLiteral("\\CO:Phone1\\"));
  window_.RichViewEdit1->setTextCursor(table_->cellAt(0, 0).firstCursorPosition());
  Command("rvActionTableCellVAlignBottom1")->trigger();
  QTest::keyClick(window_.RichViewEdit1, Qt::Key_Clear, Qt::AltModifier);
  EXPECT_EQ(selected(), "0,2,0,3");

  const std::string expected =
      "Name@bottom|Phone@middle|Mail|\n\\CO:LastName\\|\\CO:Phone1\\@middle|\\CO:Email1\\|\n";
  EXPECT_EQ(TableCells(*window_.RichViewEdit1->document()), expected);
  SaveAndReopen("Aligned.rtf");
  EXPECT_EQ(TableCells(*window_.RichViewEdit1->document()), expected);
}

}  // namespace

namespace {

TEST_F(TableCommands, TablePropertiesSetBordersAndPaddingAndASaveKeepsThem) {
  Command("rvActionTableProperties1")->trigger();  // no table
  EXPECT_EQ(beeps_, 1);
  Command("rvActionInsertTable1")->trigger();  // 1 x 2
  table_ = Table();
  ASSERT_NE(table_, nullptr);
  Fill(0, 0, QStringLiteral("\\CO:LastName\\"));
  Fill(0, 1, QStringLiteral("\\CO:Phone1\\"));
  const auto looks = [this] {
    QTextTable* table = nullptr;
    for (auto it = window_.RichViewEdit1->document()->rootFrame()->begin(); !it.atEnd(); ++it)
      if (auto* t = qobject_cast<QTextTable*>(it.currentFrame())) table = t;
    return table == nullptr ? std::pair<int, int>{-1, -1}
                            : std::pair<int, int>{static_cast<int>(table->format().border()),
                                                  static_cast<int>(table->format().cellPadding())};
  };
  EXPECT_EQ(looks(), (std::pair<int, int>{1, 2}));
  const std::pair<int, int> cases[] = {{3, 6}, {0, 4}, {1, 2}};
  for (const auto& [border, padding] : cases) {
    table_answer_ = {border, padding};
    Command("rvActionTableProperties1")->trigger();
    EXPECT_EQ(looks(), table_answer_);
    if (border == 0) {
      TShotFolder shots;
      EXPECT_FALSE(shots.Shoot(window_, "designer_table_without_borders").isNull());
    }
    SaveAndReopen("Properties.rtf");
    EXPECT_EQ(looks(), table_answer_) << border << " " << padding;
    EXPECT_EQ(TableCells(*window_.RichViewEdit1->document()), "\\CO:LastName\\|\\CO:Phone1\\|\n");
    // The caret into the reopened table.
    for (auto it = window_.RichViewEdit1->document()->rootFrame()->begin(); !it.atEnd(); ++it)
      if (auto* table = qobject_cast<QTextTable*>(it.currentFrame())) table_ = table;
    window_.RichViewEdit1->setTextCursor(table_->cellAt(0, 0).firstCursorPosition());
  }
  // The dialog starts from the table's own values; cancelling changes nothing.
  table_answer_ = {-1, -1};
  Command("rvActionTableProperties1")->trigger();
  EXPECT_EQ(table_asked_, (std::pair<int, int>{1, 2}));
  EXPECT_EQ(looks(), (std::pair<int, int>{1, 2}));
}

}  // namespace

namespace {

TEST_F(TableCommands, GridLinesOutlineTheCellsOfTablesWithoutBordersUntilTurnedOff) {
  Command("rvActionInsertTable1")->trigger();  // 1 x 2
  table_ = Table();
  ASSERT_NE(table_, nullptr);
  Fill(0, 0, QStringLiteral("\\CO:LastName\\"));
  Fill(0, 1, QStringLiteral("\\CO:Phone1\\"));
  window_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  TTemplateEdit* edit = window_.RichViewEdit1;
  QTextDocument* document = edit->document();
  const auto outlined = [&](int border) {
    table_answer_ = {border, 2};
    Command("rvActionTableProperties1")->trigger();
    document->documentLayout()->documentSize();
    QList<QRectF> rects;
    for (const TGridCell& cell : GridCells(*document)) rects << cell.Rect;
    return rects;
  };
  EXPECT_TRUE(outlined(1).isEmpty());  // a table with borders needs no grid
  const QList<QRectF> cells = outlined(0);
  ASSERT_EQ(cells.size(), 2);
  // Side by side, one row high, each around its own text.
  EXPECT_EQ(cells[0].top(), cells[1].top());
  EXPECT_EQ(cells[0].bottom(), cells[1].bottom());
  EXPECT_LE(cells[0].right(), cells[1].left() + 1);
  for (int c = 0; c < 2; ++c) {
    QTextCursor text = table_->cellAt(0, c).firstCursorPosition();
    text.movePosition(QTextCursor::Right);
    const QRectF caret = document->documentLayout()->blockBoundingRect(text.block());
    EXPECT_TRUE(cells[c].contains(caret.center())) << c;
  }
  // The lines are drawn while the command is checked, and only then.
  QAction* grid = Command("rvActionTableGrid1");
  ASSERT_TRUE(grid->isChecked());
  TShotFolder shots;
  EXPECT_FALSE(shots.Shoot(window_, "designer_grid_lines").isNull());
  const QImage with = edit->viewport()->grab().toImage();
  grid->trigger();
  EXPECT_FALSE(edit->ShowGridLines());
  EXPECT_NE(edit->viewport()->grab().toImage(), with);
  grid->trigger();
  EXPECT_EQ(edit->viewport()->grab().toImage(), with);
}

TEST_F(TableCommands, TheTableToolbarRunsTheTableMenusCommands) {
  auto* bar = window_.findChild<QToolBar*>(QStringLiteral("Table"));
  ASSERT_NE(bar, nullptr);
  window_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  const auto table_of = [this]() -> QTextTable* {
    for (QTextFrame* frame : window_.RichViewEdit1->document()->rootFrame()->childFrames())
      if (auto* table = qobject_cast<QTextTable*>(frame)) return table;
    return nullptr;
  };
  const auto shape = [&table_of] {
    QTextTable* table = table_of();
    return table == nullptr ? std::string("no table")
                            : std::to_string(table->rows()) + "x" + std::to_string(table->columns());
  };
  struct Case {
    const char* command;
    const char* after;
  } cases[] = {{"rvActionInsertTable1", "1x2"},         {"rvActionTableInsertRowsBelow1", "2x2"},
               {"rvActionTableInsertColRight1", "2x3"}, {"rvActionTableInsertColLeft1", "2x4"},
               {"rvActionTableDeleteRows1", "1x4"},     {"rvActionTableDeleteCols1", "1x3"},
               {"rvActionTableDeleteTable1", "no table"}};
  for (const Case& c : cases) {
    if (QTextTable* table = table_of())  // each command works at the first cell
      window_.RichViewEdit1->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    QWidget* button = bar->widgetForAction(Command(c.command));
    ASSERT_NE(button, nullptr) << c.command;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(shape(), c.after) << c.command;
  }
  // The grid button is the menu's check item.
  QTest::mouseClick(bar->widgetForAction(Command("rvActionTableGrid1")), Qt::LeftButton);
  EXPECT_FALSE(window_.RichViewEdit1->ShowGridLines());
  EXPECT_FALSE(Command("rvActionTableGrid1")->isChecked());
}

TEST_F(TableCommands, TextTypedIntoACellIsSavedInTheSizeItIsShownIn) {
  Command("rvActionInsertTable1")->trigger();
  table_ = Table();
  ASSERT_NE(table_, nullptr);
  Fill(0, 0, QStringLiteral("\\CO:LastName\\"));
  // Nothing gave this text a size of its own: it shows in the editor's 8 points.
  QTextCursor cell = table_->cellAt(0, 0).firstCursorPosition();
  cell.movePosition(QTextCursor::NextCharacter);
  const double shown = cell.charFormat().fontPointSize() > 0
                           ? cell.charFormat().fontPointSize()
                           : window_.RichViewEdit1->document()->defaultFont().pointSizeF();
  EXPECT_EQ(shown, 8);
  SaveAndReopen("Sizes.rtf");
  QTextTable* reopened = nullptr;
  for (auto it = window_.RichViewEdit1->document()->rootFrame()->begin(); !it.atEnd(); ++it)
    if (auto* table = qobject_cast<QTextTable*>(it.currentFrame())) reopened = table;
  ASSERT_NE(reopened, nullptr);
  cell = reopened->cellAt(0, 0).firstCursorPosition();
  cell.movePosition(QTextCursor::NextCharacter);
  EXPECT_EQ(cell.charFormat().fontPointSize(), 8);
}

}  // namespace

namespace {

// The text of the cell the caret is in, or "outside" when it is in no table.
std::string CaretCell(const QTextEdit& edit) {
  const QTextCursor caret = edit.textCursor();
  QTextTable* table = caret.currentTable();
  if (table == nullptr) return "outside";
  const QTextTableCell cell = table->cellAt(caret);
  QTextCursor text = cell.firstCursorPosition();
  text.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
  return text.selectedText().toStdString();
}

TEST_F(TableCommands, DeletingRowsOrColumnsKeepsTheCaretInTheTableForTheNextCommand) {
  struct Case {
    const char* command;
    int row1, column1, row2, column2;  // the caret's cell, or the selected block of cells
    const char* shape;                 // after deleting
    const char* caret;                 // the cell the caret is in afterwards
  } cases[] = {
      {"rvActionTableDeleteRows1", 2, 1, 2, 1, "2x3", "1,1"},  // the last row: the one above
      {"rvActionTableDeleteRows1", 1, 2, 1, 2, "2x3", "2,2"},  // the row that took its place
      {"rvActionTableDeleteRows1", 1, 0, 2, 2, "1x3", "0,0"},  // selected rows: their first column
      {"rvActionTableDeleteCols1", 1, 2, 1, 2, "3x2", "1,1"},  // the last column: the one left
      {"rvActionTableDeleteCols1", 0, 0, 0, 0, "3x2", "0,1"},
      {"rvActionTableDeleteCols1", 0, 1, 2, 2, "3x1", "0,0"},  // selected columns
  };
  for (const Case& c : cases) {
    answer_ = QMessageBox::No;
    Command("rvActionNew1")->trigger();
    Command("rvActionInsertTable1")->trigger();  // 1 x 2
    table_ = Table();
    ASSERT_NE(table_, nullptr);
    table_->appendRows(2);
    table_->appendColumns(1);
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 3; ++col) Fill(r, col, QStringLiteral("%1,%2").arg(r).arg(col));
    Select(c.row1, c.column1, c.row2, c.column2);
    Command(c.command)->trigger();
    const auto shape = [this] { return std::to_string(table_->rows()) + "x" + std::to_string(table_->columns()); };
    EXPECT_EQ(shape(), c.shape) << c.command << " " << c.row1 << "," << c.column1;
    EXPECT_EQ(CaretCell(*window_.RichViewEdit1), c.caret) << c.command << " " << c.row1 << "," << c.column1;
    // The next table command works on the table still.
    const int rows = table_->rows();
    Command("rvActionTableInsertRowsBelow1")->trigger();
    EXPECT_EQ(table_->rows(), rows + 1) << c.command << " " << c.row1 << "," << c.column1;
  }
  // Deleting every row, or every column, deletes the table.
  for (const char* command : {"rvActionTableDeleteRows1", "rvActionTableDeleteCols1"}) {
    answer_ = QMessageBox::No;
    Command("rvActionNew1")->trigger();
    Command("rvActionInsertTable1")->trigger();
    table_ = Table();
    ASSERT_NE(table_, nullptr);
    table_->appendRows(1);
    Select(0, 0, 1, 1);
    Command(command)->trigger();
    EXPECT_EQ(window_.RichViewEdit1->document()->rootFrame()->childFrames().size(), 0) << command;
    EXPECT_EQ(CaretCell(*window_.RichViewEdit1), "outside") << command;
  }
}

// The document's paragraphs and tables in order: "[table]" for a table, a paragraph's text
// otherwise, each followed by "|".
std::string Layout(const QTextDocument& document) {
  std::string text;
  for (auto it = document.rootFrame()->begin(); !it.atEnd(); ++it)
    text += (it.currentFrame() != nullptr ? std::string("[table]") : it.currentBlock().text().toStdString()) + "|";
  return text;
}

TEST_F(TableCommands, InsertTableTakesThePlaceOfAnEmptyParagraphSoNoBlankLineStaysAboveIt) {
  struct Case {
    std::vector<const char*> typed;  // paragraphs typed, "" for an empty one
    int up;                          // paragraphs the caret goes up from the last
    const char* layout;              // after inserting the table
  } cases[] = {
      {{"Contacts", ""}, 0, "Contacts|[table]||"},
      {{"Contacts", "", "Notes"}, 1, "Contacts|[table]||Notes|"},
      {{"Contacts", "", ""}, 0, "Contacts||[table]||"},        // only the caret's paragraph goes
      {{"Contacts", "Notes"}, 0, "Contacts|[table]|Notes|"},  // at a paragraph's start: before it
      {{""}, 0, "|[table]||"},  // the document's first paragraph stays
  };
  TTemplateEdit* edit = window_.RichViewEdit1;
  for (const Case& c : cases) {
    answer_ = QMessageBox::No;
    Command("rvActionNew1")->trigger();
    for (size_t i = 0; i < c.typed.size(); ++i) {
      if (i > 0) Enter();
      Type(QString::fromLatin1(c.typed[i]));
    }
    QTextCursor caret = edit->textCursor();
    caret.movePosition(QTextCursor::PreviousBlock, QTextCursor::MoveAnchor, c.up);
    caret.movePosition(QTextCursor::StartOfBlock);
    edit->setTextCursor(caret);
    const std::string before = Layout(*edit->document());
    Command("rvActionInsertTable1")->trigger();
    EXPECT_EQ(Layout(*edit->document()), c.layout) << before;
    EXPECT_NE(Table(), nullptr) << before;  // the caret is in the new table
    SaveAndReopen("Placed.rtf");
    EXPECT_EQ(Layout(*edit->document()), c.layout) << before;
  }
  // One undo brings the empty paragraph back.
  answer_ = QMessageBox::No;
  Command("rvActionNew1")->trigger();
  Type(QStringLiteral("Contacts"));
  Enter();
  Command("rvActionInsertTable1")->trigger();
  edit->undo();
  EXPECT_EQ(Layout(*edit->document()), "Contacts||");
}

// The paragraph the caret is in and how far into it: "text@offset", "[cell]" inside a table.
std::string CaretParagraph(const QTextEdit& edit) {
  const QTextCursor caret = edit.textCursor();
  if (caret.currentTable() != nullptr) return "[cell]";
  return caret.block().text().toStdString() + "@" + std::to_string(caret.positionInBlock());
}

TEST_F(TableCommands, DeletingAWholeTableKeepsTheParagraphsAroundItApartWithTheCaretInTheOneAfter) {
  struct Case {
    std::vector<const char*> above;  // paragraphs typed before the table, "" for an empty one
    const char* command;             // run with every cell selected
    bool reopen;                     // saved and opened again before deleting
    const char* layout;              // after deleting
  } cases[] = {
      {{"Contact list"}, "rvActionTableDeleteTable1", false, "Contact list|\\Endscan\\|"},
      {{"Contact list"}, "rvActionTableDeleteRows1", false, "Contact list|\\Endscan\\|"},
      {{"Contact list"}, "rvActionTableDeleteCols1", true, "Contact list|\\Endscan\\|"},
      {{"Contact list", ""}, "rvActionTableDeleteTable1", false, "Contact list||\\Endscan\\|"},
      // The empty paragraph a table at the document's start stands on goes with it.
      {{""}, "rvActionTableDeleteTable1", true, "\\Endscan\\|"},
  };
  TTemplateEdit* edit = window_.RichViewEdit1;
  for (const Case& c : cases) {
    answer_ = QMessageBox::No;
    Command("rvActionNew1")->trigger();
    for (size_t i = 0; i < c.above.size(); ++i) {
      Type(QString::fromLatin1(c.above[i]));
      Enter();
    }
    Command("rvActionInsertTable1")->trigger();  // 1 x 2, in place of the last, empty paragraph
    table_ = Table();
    ASSERT_NE(table_, nullptr);
    Fill(0, 0, QStringLiteral("\\CO:LastName\\"));
    QTextCursor end(edit->document());
    end.movePosition(QTextCursor::End);
    edit->setTextCursor(end);
    Type(QStringLiteral("\\Endscan\\"));
    if (c.reopen) SaveAndReopen("Deleted.rtf");
    const std::string before = Layout(*edit->document());
    for (auto it = edit->document()->rootFrame()->begin(); !it.atEnd(); ++it)
      if (auto* table = qobject_cast<QTextTable*>(it.currentFrame())) table_ = table;
    Select(0, 0, 0, 1);
    Command(c.command)->trigger();
    const std::string trace = std::string(c.command) + " on " + before;
    EXPECT_EQ(Layout(*edit->document()), c.layout) << trace;
    EXPECT_EQ(CaretParagraph(*edit), "\\Endscan\\@0") << trace;
    if (&c == cases) EXPECT_FALSE(TShotFolder().Shoot(window_, "designer_table_deleted").isNull());
    edit->undo();  // one step brings the table back as it was
    EXPECT_EQ(Layout(*edit->document()), before) << trace;
  }
  // A table in a cell goes alone; the caret stays in the cell that held it.
  answer_ = QMessageBox::No;
  Command("rvActionNew1")->trigger();
  Type(QStringLiteral("Contact list"));
  Enter();
  Command("rvActionInsertTable1")->trigger();
  table_ = Table();
  Fill(0, 0, QStringLiteral("Name"));
  edit->setTextCursor(table_->cellAt(0, 1).firstCursorPosition());
  Command("rvActionInsertTable1")->trigger();
  ASSERT_NE(Table(), table_);
  Command("rvActionTableDeleteTable1")->trigger();
  EXPECT_EQ(Table(), table_);
  EXPECT_EQ(TableCells(*edit->document()), "Name||\n");
  EXPECT_EQ(table_->cellAt(edit->textCursor()).column(), 1);
  EXPECT_EQ(Layout(*edit->document()), "Contact list|[table]||");
}

}  // namespace

namespace {

TEST_F(TableCommands, TabAndShiftTabMoveBetweenCellsAndTabInTheLastCellAddsARow) {
  Type(QStringLiteral("Phones\t"));  // outside a table Tab is a tab character
  Enter();
  Command("rvActionInsertTable1")->trigger();  // the fixture asks for 1 x 2
  table_ = Table();
  ASSERT_NE(table_, nullptr);
  QTextEdit* edit = window_.RichViewEdit1;
  const auto key = [edit](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(edit, k, modifiers);
  };
  Type(QStringLiteral("Name"));
  key(Qt::Key_Tab);
  Type(QStringLiteral("Phone"));
  key(Qt::Key_Tab);  // the last cell: a new row
  ASSERT_EQ(table_->rows(), 2);
  Type(QStringLiteral("\\CO:LastName\\"));
  key(Qt::Key_Tab);
  Type(QStringLiteral("\\CO:Phone1\\"));
  EXPECT_EQ(TableCells(*edit->document()), "Name|Phone|\n\\CO:LastName\\|\\CO:Phone1\\|\n");
  // Shift+Tab goes back cell by cell to the first, and stays there.
  for (const char* expected : {"1,0", "0,1", "0,0", "0,0"}) {
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    const QTextTableCell cell = table_->cellAt(edit->textCursor());
    EXPECT_EQ(std::to_string(cell.row()) + "," + std::to_string(cell.column()), expected);
    EXPECT_EQ(edit->textCursor().position(), cell.firstCursorPosition().position());
  }
  // A merged cell is one stop.
  table_->appendColumns(1);
  table_->mergeCells(0, 1, 1, 2);
  key(Qt::Key_Tab);
  EXPECT_EQ(table_->cellAt(edit->textCursor()).column(), 1);
  key(Qt::Key_Tab);
  EXPECT_EQ(table_->cellAt(edit->textCursor()).row(), 1);
  EXPECT_EQ(table_->cellAt(edit->textCursor()).column(), 0);
  EXPECT_EQ(table_->rows(), 2);
  // The row Tab added goes with one undo.
  edit->setTextCursor(table_->cellAt(1, 2).firstCursorPosition());
  key(Qt::Key_Tab);
  EXPECT_EQ(table_->rows(), 3);
  edit->undo();
  EXPECT_EQ(table_->rows(), 2);
  EXPECT_EQ(Text().count(QChar('\t')), 1);
}

// The template a word processor saved (LibreOffice Writer, from phone_list.fodt): a heading
// table whose first heading spans four of its six columns, "Phones" spans two rows and the
// third row splits the columns elsewhere; then a scan over a one-row table.
const char kPhoneList[] = KESTRUM_DESIGNER_TESTDATA "/phone_list.rtf";

TEST_F(TableCommands, AWordProcessorTemplateWithMergedCellsIsSavedInPlaceWithItsSpans) {
  const QString path = dir_.filePath(QStringLiteral("Phone list.rtf"));
  ASSERT_TRUE(QFile::copy(QString::fromLatin1(kPhoneList), path));
  const std::string original = Bytes(path);
  ASSERT_TRUE(window_.OpenTemplate(path));
  EXPECT_EQ(window_.File().Dropped(), std::vector<std::string>{});
  const QTextDocument& document = *window_.RichViewEdit1->document();
  const std::string heading =
      "Name(1x3)#c0e0c0|-|-|Phones(2x1)@middle|Notes|\n"
      "First|Last(1x2)|-|-|Remarks|\n"
      "Printed \\ShortDate\\(1x2)|-|Caf\xC3\xA9 & more(1x3)|-|-|\n";
  const std::string rows = "\\CO:FirstName\\|\\CO:LastName\\|\\CO:Phone1\\|\\CO:Notes\\|\n";
  const auto expect_as_saved = [&] {
    EXPECT_EQ(TableCells(document, 0), heading);
    EXPECT_EQ(ColumnWidths(document, 0), "2834 1417 1417 1417 1419");
    EXPECT_EQ(TableCells(document, 1), rows);
    EXPECT_EQ(ColumnWidths(document, 1), "2835 2835 1417 1417");
  };
  expect_as_saved();
  TShotFolder().Shoot(window_, "designer_word_processor_table");

  Shortcut(Qt::Key_S);  // saved over its file without a question
  EXPECT_EQ(messages_, std::vector<std::string>{});
  EXPECT_EQ(asked_, std::vector<std::string>{});
  EXPECT_NE(Bytes(path), original);
  ASSERT_TRUE(window_.OpenTemplate(path));
  EXPECT_EQ(window_.File().Dropped(), std::vector<std::string>{});
  expect_as_saved();

  // The report component fills the saved template: the scanned rows join the heading's table.
  TTestDataSet co;
  co.SetName("CO");
  co.defs = {TFieldDef("FirstName", ftString, 30, false), TFieldDef("LastName", ftString, 30, false),
             TFieldDef("Phone1", ftString, 30, false), TFieldDef("Notes", ftString, 60, false)};
  co.Open();
  AddRow(co, {{"FirstName", "Ada"}, {"LastName", "Byron"}, {"Phone1", "555-0101"}, {"Notes", "Poet"}});
  AddRow(co, {{"FirstName", "Ben"}, {"LastName", "Ode"}, {"Phone1", "555-0102"}, {"Notes", ""}});
  EXPECT_EQ(Merge(path, co),
            "Phone list\n"
            "Name|Phones|Notes|\nFirst|Last||Remarks|\nPrinted \\ShortDate\\|Caf\xC3\xA9 & more|\n"
            "Ada|Byron|555-0101|Poet|\nBen|Ode|555-0102||\n"
            "End of list\n");
}

TEST_F(TableCommands, ATableTheEditorCannotKeepIsNeverSavedOverItsFile) {
  // Rows of different widths, as a word processor writes a row drawn shorter than the others.
  const QString path = dir_.filePath(QStringLiteral("Totals.rtf"));
  WriteFile(path,
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
            "\\trowd\\trgaph108\\trleft-108\\cellx3000\\cellx6000\\pard\\intbl Name\\cell Amount\\cell\\row "
            "\\trowd\\trgaph108\\trleft-108\\cellx3000\\pard\\intbl Total\\cell\\row\\pard\\par}");
  const std::string original = Bytes(path);
  ASSERT_TRUE(window_.OpenTemplate(path));
  EXPECT_EQ(window_.File().Dropped(), std::vector<std::string>{"table rows of different widths"});
  Type(QStringLiteral("Sums "));
  const std::string warning =
      "This template holds table rows of different widths that the designer cannot keep. Save it "
      "under a new name so that the original file stays as it is.";
  // Save asks for a new name; cancelled, nothing is written.
  save_path_.clear();
  Shortcut(Qt::Key_S);
  EXPECT_EQ(messages_, std::vector<std::string>{warning});
  EXPECT_EQ(asked_, std::vector<std::string>{"Save Kestrum Report As"});
  EXPECT_EQ(Bytes(path), original);
  // The same name again is refused.
  save_path_ = path;
  EXPECT_FALSE(window_.Save());
  EXPECT_EQ(Bytes(path), original);
  // A new name takes the copy; the original stays as it was.
  save_path_ = dir_.filePath(QStringLiteral("Totals copy.rtf"));
  EXPECT_TRUE(window_.Save());
  EXPECT_EQ(Bytes(path), original);
  EXPECT_NE(Bytes(save_path_).find("Sums"), std::string::npos);
}

}  // namespace
