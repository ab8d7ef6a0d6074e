// The designer's windows, scripted: typing, the insert-field dialog, saving and opening
// through answered dialogs, and the report component merging the saved templates.
// The report headers come first: the test reader names a lambda "emit", which Qt's headers
// make a macro.
#include "designer/template_merge_test_util.h"

#include "designer/main_form_test_util.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include "designer/designer_icons.h"
#include "designer/field_catalog.h"
#include "designer/insert_field.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

// Follows one letter through the whole chain: fields inserted from the dialog, the document saved
// under a new name, and the saved file merged with one contact. Later steps depend on earlier
// ones, because the text, the chosen category and the recorded questions carry on from step to
// step.
TEST_F(Designer, ContactsLetterTypedWithFieldsIsSavedAndMergedByTheReportComponent) {
  EXPECT_EQ(window_.windowTitle(), QStringLiteral("Untitled.rtf (*) - Kestrum Report Designer"));
  Type(QStringLiteral("Dear "));
  QTest::mouseClick(window_.btnInsertDatabaseField, Qt::LeftButton);
  ASSERT_TRUE(Dialog().isVisible());
  EXPECT_EQ(Dialog().windowTitle(), QStringLiteral("Insert Database Field"));
  // Above the designer as its tool window, so that the designer's prompts are not hidden
  // behind it.
  EXPECT_EQ(Dialog().windowType(), Qt::Tool);
  EXPECT_FALSE(Dialog().windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(Dialog().parentWidget(), &window_);
  // The dialog opens with no category preselected, so the field list has to stay empty until one
  // is chosen.
  EXPECT_EQ(Dialog().cmbFields->currentIndex(), -1);
  EXPECT_EQ(Dialog().lstFields->count(), 0);
  ChooseCategory("Contacts");
  // 29 fields of the category come first, then the 12 entries marked with a star. Counting from
  // zero, the first starred entry is therefore item 29.
  EXPECT_EQ(Dialog().lstFields->count(), 29 + 12);
  EXPECT_EQ(Dialog().lstFields->item(29)->text(), QStringLiteral("* ShortDate"));
  // Insert with nothing selected inserts nothing.
  QTest::mouseClick(Dialog().btnInsert, Qt::LeftButton);
  EXPECT_EQ(Text(), QStringLiteral("Dear "));

  DoubleClick("FirstName");
  Type(QStringLiteral(" "));
  DoubleClick("LastName");
  Type(QStringLiteral(","));
  Enter();
  Type(QStringLiteral("Phone: "));
  // Uses the Insert button, where the names above were inserted by double-clicking; both ways must
  // leave the same form of tag, category code and field name between backslashes.
  SelectAndInsert("Phone1");
  EXPECT_EQ(Text(), QStringLiteral("Dear \\CO:FirstName\\ \\CO:LastName\\,\nPhone: \\CO:Phone1\\"));
  // The click landed in the dialog, yet the keyboard focus must be back in the editor so that the
  // user can go on typing after a field.
  EXPECT_TRUE(window_.RichViewEdit1->hasFocus());
  // Close hides the dialog; the category stays chosen for the next showing.
  QTest::mouseClick(Dialog().Button1, Qt::LeftButton);
  EXPECT_FALSE(Dialog().isVisible());
  window_.mnuInsertDatabaseField->trigger();
  EXPECT_TRUE(Dialog().isVisible());
  EXPECT_EQ(Dialog().cmbFields->currentText(), QStringLiteral("Contacts"));

  // Has to be set before the shortcut, since it is the answer the scripted save dialog gives.
  save_path_ = dir_.filePath(QStringLiteral("Report1.rtf"));
  Shortcut(Qt::Key_S);
  // Comparing the whole list also proves that no other question was asked up to here.
  EXPECT_EQ(asked_, std::vector<std::string>{"Save Kestrum Report As"});
  EXPECT_EQ(window_.windowTitle(), QStringLiteral("Report1.rtf - Kestrum Report Designer"));
  const std::string saved = Bytes(save_path_);
  // RTF escapes a backslash by doubling it and the C++ literal doubles it once more, so four in
  // this source are two in the file and one in the editor's text.
  EXPECT_NE(saved.find("Dear \\\\CO:FirstName\\\\ \\\\CO:LastName\\\\,"), std::string::npos) << saved;

  TTestDataSet co;
  co.SetName("CO");
  co.defs = {TFieldDef("FirstName", ftString, 30, false), TFieldDef("LastName", ftString, 30, false),
             TFieldDef("Phone1", ftString, 30, false)};
  co.Open();
  AddRow(co, {{"FirstName", "Ada"}, {"LastName", "Byron"}, {"Phone1", "555-0101"}});
  // This template has no Scan to walk through the rows, so the dataset is placed on its row by
  // hand; the tests with a Scan leave this step out.
  co.First();
  EXPECT_EQ(Merge(save_path_, co), "Dear Ada Byron,\nPhone: 555-0101\n");

  // Saving again writes to the same file without asking.
  Type(QStringLiteral("!"));
  Shortcut(Qt::Key_S);
  // The list is not cleared between saves. A size of still 1 means that the second save added no
  // question to the one from the first.
  EXPECT_EQ(asked_.size(), 1u);
  EXPECT_NE(Bytes(save_path_).find("\\\\CO:Phone1\\\\!"), std::string::npos);
}

// Checks that whatever stands between Scan and Endscan is repeated for each row, while the text
// after Endscan appears once.
TEST_F(Designer, TaskListWithScanAndEndscanRepeatsPerTask) {
  window_.btnInsertDatabaseField->click();
  ChooseCategory("Tasks");
  SelectAndInsert("* Scan");
  // The dialog lists the entry as "* Scan", but the inserted tag names the chosen category's
  // dataset, here TA. The dataset handed to the merge below must bear that name.
  EXPECT_EQ(Text(), QStringLiteral("\\Scan(TA)\\"));
  Type(QStringLiteral("- "));
  DoubleClick("Description");
  // This paragraph break lies inside the scanned part, so it is repeated with the row and puts
  // each task on its own line.
  Enter();
  DoubleClick("* Endscan");
  Type(QStringLiteral("Done"));
  // Next has no category in it.
  ChooseCategory("Planner");
  // Planner has 9 fields of its own, followed by as many starred entries as Contacts has: 9 + 12 =
  // 21.
  EXPECT_EQ(Dialog().lstFields->count(), 9 + 12);
  save_path_ = dir_.filePath(QStringLiteral("Tasks.rtf"));
  ASSERT_TRUE(window_.SaveAs());

  TTestDataSet ta;
  ta.SetName("TA");
  ta.defs = {TFieldDef("Description", ftString, 30, false)};
  ta.Open();
  AddRow(ta, {{"Description", "Call Ben"}});
  AddRow(ta, {{"Description", "Buy tea"}});
  // Two rows give two "- " lines and a single "Done". The tags themselves leave neither text nor
  // an empty line behind.
  EXPECT_EQ(Merge(save_path_, ta), "- Call Ben\n- Buy tea\nDone\n");
}

// Puts a one-row table between Scan and Endscan, so that the merge must repeat a table row instead
// of a paragraph.
TEST_F(Designer, ContactTableBuiltFromTheMenusRepeatsItsRowPerContact) {
  window_.btnInsertDatabaseField->click();
  ChooseCategory("Contacts");
  SelectAndInsert("* Scan");
  window_.findChild<QAction*>(QStringLiteral("rvActionInsertTable1"))->trigger();
  DoubleClick("LastName");
  // textCursor() returns a copy, so moving it does nothing to the editor until setTextCursor()
  // hands it back. Without that call Phone1 would be inserted in the first cell, behind LastName.
  QTextCursor cursor = window_.RichViewEdit1->textCursor();
  ASSERT_NE(cursor.currentTable(), nullptr);
  cursor = cursor.currentTable()->cellAt(0, 1).firstCursorPosition();
  window_.RichViewEdit1->setTextCursor(cursor);
  DoubleClick("Phone1");
  // Below the table.
  window_.RichViewEdit1->moveCursor(QTextCursor::End);
  DoubleClick("* Endscan");
  Type(QStringLiteral("End of list"));
  save_path_ = dir_.filePath(QStringLiteral("Phones.rtf"));
  ASSERT_TRUE(window_.SaveAs());

  TTestDataSet co;
  co.SetName("CO");
  co.defs = {TFieldDef("LastName", ftString, 30, false), TFieldDef("Phone1", ftString, 30, false)};
  co.Open();
  AddRow(co, {{"LastName", "Byron"}, {"Phone1", "555-0101"}});
  AddRow(co, {{"LastName", "Ode"}, {"Phone1", "555-0199"}});
  // In the expected text each cell ends with "|" and each row with a line break, so two contacts
  // make two rows of two cells. "End of list" follows once, being outside the scan.
  EXPECT_EQ(Merge(save_path_, co), "Byron|555-0101|\nOde|555-0199|\nEnd of list\n");
}

// Input that a combo box cannot apply must beep and leave the selected text as it was; valid input
// must change the text without a beep. The beep counter runs through the whole test, so it goes 1,
// 1, 2, 2.
TEST_F(Designer, FontCombosBeepAtWhatTheyCannotApply) {
  Type(QStringLiteral("Heading"));
  window_.RichViewEdit1->selectAll();
  // Kept as the reference for both refusals: the size after "abc" and the font families after the
  // unknown font name.
  const QTextCharFormat before = window_.RichViewEdit1->currentCharFormat();
  EXPECT_EQ(window_.cmbFontSize->currentText(), QStringLiteral("8"));

  QTest::keyClicks(window_.cmbFontSize->lineEdit(), QStringLiteral("abc"));
  QTest::keyClick(window_.cmbFontSize->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(beeps_, 1);
  EXPECT_EQ(window_.RichViewEdit1->currentCharFormat().fontPointSize(), before.fontPointSize());

  // Selects what the refused attempt left in the box, so that 14 replaces it and is not added to
  // it.
  window_.cmbFontSize->lineEdit()->selectAll();
  QTest::keyClicks(window_.cmbFontSize->lineEdit(), QStringLiteral("14"));
  QTest::keyClick(window_.cmbFontSize->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(beeps_, 1);
  EXPECT_EQ(window_.RichViewEdit1->currentCharFormat().fontPointSize(), 14);

  window_.cmbFont->lineEdit()->selectAll();
  QTest::keyClicks(window_.cmbFont->lineEdit(), QStringLiteral("No Such Font"));
  QTest::keyClick(window_.cmbFont->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(beeps_, 2);
  EXPECT_EQ(window_.RichViewEdit1->currentCharFormat().fontFamilies(), before.fontFamilies());

  // Takes the last font of the list by position, so the test needs no particular font name on the
  // machine it runs on.
  const QString other = window_.cmbFont->itemText(window_.cmbFont->count() - 1);
  window_.cmbFont->lineEdit()->selectAll();
  QTest::keyClicks(window_.cmbFont->lineEdit(), other);
  QTest::keyClick(window_.cmbFont->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(beeps_, 2);
  EXPECT_EQ(window_.RichViewEdit1->currentCharFormat().fontFamilies().toStringList(),
            QStringList{other});
  // Bold through its shortcut, and both survive a save.
  Shortcut(Qt::Key_B);
  save_path_ = dir_.filePath(QStringLiteral("Heading.rtf"));
  ASSERT_TRUE(window_.SaveAs());
  // RTF gives font sizes in half points, so 14 points are written as \fs28. The text has been
  // selected since the start, which is why size and bold both cover the whole word.
  EXPECT_NE(Bytes(save_path_).find("\\fs28\\b Heading"), std::string::npos) << Bytes(save_path_);
}

// Cancel must keep the window open, and Yes must save before closing. The document has no file
// yet, so Yes also needs a name, which save_path_ supplies.
TEST_F(Designer, ClosingAModifiedDocumentAsksFirst) {
  Type(QStringLiteral("draft"));
  answer_ = QMessageBox::Cancel;
  window_.mitExit->trigger();
  EXPECT_TRUE(window_.isVisible());
  EXPECT_EQ(asked_, std::vector<std::string>{"Save changes to Untitled.rtf?"});
  answer_ = QMessageBox::Yes;
  save_path_ = dir_.filePath(QStringLiteral("Draft.rtf"));
  window_.mitExit->trigger();
  EXPECT_FALSE(window_.isVisible());
  EXPECT_NE(Bytes(save_path_).find("draft"), std::string::npos);
}

// The editor does not take over this file's picture, so saving over the original would lose it.
// The test compares the original byte for byte after each attempt to save.
TEST_F(Designer, ATemplateWithAPictureIsNeverOverwrittenWithoutIt) {
  const QString original = dir_.filePath(QStringLiteral("Picture.rtf"));
  // In the file each tag has its doubled backslashes, and the first is followed directly by the
  // control word \tab. That is why the literal has six backslashes in a row before "tab": four for
  // the escaped one and two for the control word.
  const std::string bytes =
      "{\\rtf1 \\\\CA:EventDate\\\\\\tab \\\\CA:Description\\\\\\par "
      "{\\pict\\wmetafile8 0102ff}End\\par}";
  WriteFile(original, bytes);
  open_path_ = original;
  Shortcut(Qt::Key_O);
  EXPECT_EQ(asked_, std::vector<std::string>{"Open Kestrum Report"});
  EXPECT_EQ(window_.windowTitle(), QStringLiteral("Picture.rtf - Kestrum Report Designer"));
  // The picture group adds nothing to the text: "End" comes straight after the paragraph break.
  EXPECT_EQ(Text(), QStringLiteral("\\CA:EventDate\\\t\\CA:Description\\\nEnd"));
  Type(QStringLiteral("x"));
  // Save warns and asks for another name; the same name is refused.
  save_path_ = original;
  Shortcut(Qt::Key_S);
  // One shortcut yields two messages, first the warning about pictures and then the refusal of the
  // original's name.
  ASSERT_EQ(messages_.size(), 2u);
  // rfind() with position 0 can match only at the start, so this checks how the message begins and
  // leaves the rest of its wording free.
  EXPECT_EQ(messages_[0].rfind("This template holds pictures", 0), 0u) << messages_[0];
  EXPECT_EQ(Bytes(original), bytes);
  save_path_ = dir_.filePath(QStringLiteral("Copy.rtf"));
  Shortcut(Qt::Key_S);
  EXPECT_EQ(Bytes(original), bytes);
  EXPECT_NE(Bytes(save_path_).find("\\\\CA:Description\\\\"), std::string::npos);
  // After the copy is written the document belongs to the new file, and the title no longer names
  // the original.
  EXPECT_EQ(window_.windowTitle(), QStringLiteral("Copy.rtf - Kestrum Report Designer"));
  // A file that is no template is refused and leaves the document alone.
  const QString plain = dir_.filePath(QStringLiteral("notes.txt"));
  WriteFile(plain, "just notes");
  open_path_ = plain;
  // Should opening ask about unsaved changes, No lets it carry on to the file, whose refusal is
  // what is tested here.
  answer_ = QMessageBox::No;
  window_.rvActionOpen1->trigger();
  EXPECT_EQ(messages_.back(), "Cannot open " + plain.toStdString() + ": The file is not an RTF document.");
  EXPECT_EQ(window_.windowTitle(), QStringLiteral("Copy.rtf - Kestrum Report Designer"));
}

// Combines what the other merge tests leave out: a picture, merged cells and a list inside a scan,
// all made with the designer's own commands.
TEST_F(Designer, TemplateWithAPictureMergedCellsAndABulletedScanIsMergedByTheReportComponent) {
  Type(QStringLiteral("Phone list"));
  Enter();
  QImage logo(24, 12, QImage::Format_RGB32);
  logo.fill(Qt::darkBlue);
  picture_path_ = dir_.filePath(QStringLiteral("logo.png"));
  ASSERT_TRUE(logo.save(picture_path_));
  Command("rvActionInsertPicture1")->trigger();
  Enter();
  Command("rvActionInsertTable1")->trigger();  // 1 x 2, the caret in its first cell
  Type(QStringLiteral("Name and phone"));
  QTextCursor cursor = window_.RichViewEdit1->textCursor();
  QTextTable* table = cursor.currentTable();
  ASSERT_NE(table, nullptr);
  // Keeping the anchor in the first cell while moving to the end of the second makes a selection
  // across both, which gives the merge command its cells.
  cursor.setPosition(table->cellAt(0, 1).lastPosition(), QTextCursor::KeepAnchor);
  window_.RichViewEdit1->setTextCursor(cursor);
  Command("rvActionTableMergeCells1")->trigger();
  window_.RichViewEdit1->moveCursor(QTextCursor::End);
  window_.btnInsertDatabaseField->click();
  ChooseCategory("Contacts");
  SelectAndInsert("* Scan");
  Enter();
  // Bullets are switched on only for the paragraph between the Scan and Endscan tags. The Enter
  // after Phone1 continues the list, so the second trigger is needed to take the Endscan paragraph
  // out of it.
  Command("rvActionParaBullets1")->trigger();
  DoubleClick("LastName");
  Type(QStringLiteral(": "));
  DoubleClick("Phone1");
  Enter();
  Command("rvActionParaBullets1")->trigger();
  DoubleClick("* Endscan");
  save_path_ = dir_.filePath(QStringLiteral("PhoneList.rtf"));
  ASSERT_TRUE(window_.SaveAs());

  TTestDataSet co;
  co.SetName("CO");
  co.defs = {TFieldDef("LastName", ftString, 30, false), TFieldDef("Phone1", ftString, 30, false)};
  co.Open();
  AddRow(co, {{"LastName", "Byron"}, {"Phone1", "555-0101"}});
  AddRow(co, {{"LastName", "Ode"}, {"Phone1", "555-0199"}});
  // Runs the report component directly and reads the result itself, because the number of pictures
  // is checked as well as the text.
  TTestRTF report;
  report.SetInFile(save_path_.toStdString());
  TMemoryStream out;
  report.ExecuteToStream({&co}, out);
  const TRtfReading read = ReadRtf(std::string(out.Bytes().begin(), out.Bytes().end()));
  EXPECT_EQ(read.Error, "");
  EXPECT_EQ(read.Pictures, 1);
  // The picture's paragraph, the merged heading, one wide cell (in place of the empty paragraph
  // the table was inserted at, so no blank line) and one bullet per contact, each with its
  // marker as text.
  EXPECT_EQ(read.Text, "Phone list\n\nName and phone|\n\xE2\x80\xA2\tByron: 555-0101\n"
                       "\xE2\x80\xA2\tOde: 555-0199\n");
}

TEST_F(Designer, ToolbarsShowPicturesWithTheirCaptionsAsToolTips) {
  // Each button of the Main and Formatting toolbars shows a picture only; its caption is its
  // tool tip. The machine's desktop may have no icon theme: the drawn pictures serve then.
  const auto tips = [this](const char* bar_name) {
    auto* bar = window_.findChild<QToolBar*>(QString::fromLatin1(bar_name));
    EXPECT_NE(bar, nullptr) << bar_name;
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly) << bar_name;
    std::vector<std::string> texts;
    for (QAction* action : bar->actions()) {
      // Separators are actions of the toolbar too, but they have neither a picture nor a caption
      // to check.
      if (action->isSeparator()) continue;
      auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
      EXPECT_NE(button, nullptr) << bar_name;
      // An ASSERT cannot be used in a lambda that returns a value, so a missing button is reported
      // above and then skipped here, before it is dereferenced.
      if (button == nullptr) continue;
      EXPECT_FALSE(button->icon().isNull()) << button->toolTip().toStdString();
      EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << button->toolTip().toStdString();
      texts.push_back(button->toolTip().toStdString());
    }
    return texts;
  };
  // The tool tips are collected in toolbar order, so this fixes the order of the buttons as well
  // as their captions.
  EXPECT_EQ(tips("Main"), (std::vector<std::string>{"New", "Open", "Save", "Insert Field", "Cut", "Copy", "Paste",
                                                     "Undo", "Redo", "Picture", "Insert Table", "Hyperlink"}));
  EXPECT_EQ(tips("Formatting"),
            (std::vector<std::string>{"Bold", "Italic", "Underline", "Strikeout", "Overline", "Grow by One Point",
                                      "Shrink by One Point", "Text Color", "Text Background Color", "Align Left",
                                      "Align Center", "Align Right", "Justify", "Bullets", "Numbering",
                                      "Decrease Indent", "Increase Indent", "Paragraph Background Color"}));
  // The Font toolbar: a picture before each combo box, both with the caption as tool tip.
  for (const auto& [name, tip] : {std::pair{"cmbFont", "Font"}, {"cmbFontSize", "Font Size"}}) {
    // The picture is a label found by its object name, which is the combo box's name with
    // "Picture" added, such as "cmbFontPicture".
    auto* picture = window_.findChild<QLabel*>(QString::fromLatin1(name) + QStringLiteral("Picture"));
    ASSERT_NE(picture, nullptr) << name;
    EXPECT_FALSE(picture->pixmap().isNull()) << name;
    EXPECT_EQ(picture->toolTip(), QString::fromLatin1(tip));
    EXPECT_EQ(window_.findChild<QComboBox*>(QString::fromLatin1(name))->toolTip(), QString::fromLatin1(tip));
  }
  // Every command has a drawn picture of its own.
  std::vector<QImage> drawn;
  for (const QString& name : DesignerIconNames()) {
    const QImage image = DrawnDesignerIcon(name).pixmap(16, 16).toImage();
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    // Compares each picture with all those before it, pixel by pixel at 16 x 16, so two commands
    // that look the same fail whatever their order in the list.
    for (size_t i = 0; i < drawn.size(); ++i) EXPECT_NE(drawn[i], image) << name.toStdString() << " looks like another";
    drawn.push_back(image);
  }
  // The number equals the 12 buttons of Main, the 18 of Formatting and the 2 pictures beside the
  // combo boxes. A newly drawn icon has to be counted here.
  EXPECT_EQ(drawn.size(), 32u);
  TShotFolder shots;
  for (const char* bar : {"Main", "Formatting", "Font"}) {
    QWidget* toolbar = window_.findChild<QToolBar*>(QString::fromLatin1(bar));
    EXPECT_FALSE(shots.Shoot(*toolbar, std::string("designer_toolbar_") + bar).isNull());
  }
}

// Builds a realistic template for pictures of the window and the dialog, then checks only that the
// editor and the field list are not blank.
TEST_F(Designer, Screenshots) {
  QTextEdit* edit = window_.RichViewEdit1;
  QTextCharFormat heading;
  heading.setFontPointSize(14);
  heading.setFontWeight(QFont::Bold);
  // With nothing selected, this sets the format for the text typed next, so it has to come before
  // the typing.
  edit->mergeCurrentCharFormat(heading);
  Type(QStringLiteral("Contact list"));
  Enter();
  QTextCharFormat body;
  body.setFontPointSize(10);
  // Merging changes only the properties that are set. Without an explicit normal weight, the bold
  // of the heading would carry on into the body.
  body.setFontWeight(QFont::Normal);
  edit->mergeCurrentCharFormat(body);
  window_.btnInsertDatabaseField->click();
  ChooseCategory("Contacts");
  Type(QStringLiteral("Name and phone of every contact:"));
  Enter();
  SelectAndInsert("* Scan");
  window_.findChild<QAction*>(QStringLiteral("rvActionInsertTable1"))->trigger();
  DoubleClick("FirstName");
  Type(QStringLiteral(" "));
  DoubleClick("LastName");
  QTextCursor cursor = edit->textCursor();
  cursor = cursor.currentTable()->cellAt(0, 1).firstCursorPosition();
  edit->setTextCursor(cursor);
  DoubleClick("Phone1");
  edit->moveCursor(QTextCursor::End);
  DoubleClick("* Endscan");
  Enter();
  Type(QStringLiteral("Printed on "));
  DoubleClick("* LongDate");
  // Only highlights an entry so that the dialog's picture shows a selection; nothing is inserted
  // by it.
  Dialog().lstFields->setCurrentItem(Entry("LastName"));
  // Set by hand, so that the hint is in the picture without the mouse having to rest on a command.
  window_.statusBar()->showMessage(
      QStringLiteral("Insert one of the available Kestrum database fields into the report"));

  TShotFolder shots;
  const QImage main = shots.Shoot(window_, "designer_window");
  const QImage dialog = shots.Shoot(Dialog(), "designer_insert_field");
  EXPECT_FALSE(InkBounds(main, edit->geometry(), Qt::white).isEmpty());
  EXPECT_FALSE(InkBounds(dialog, Dialog().lstFields->geometry(), Qt::white).isEmpty());
}

}  // namespace
