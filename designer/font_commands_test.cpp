// The menu captions the designer takes from its language, and the two font dialogs.
#include "designer/main_form_test_util.h"

#include <QCheckBox>
#include <QMenuBar>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextFragment>

#include "designer/designer_language.h"
#include "designer/font_dialog.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

// Reads the titles in menu bar order, so a comparison checks the order of the menus as well as
// their captions.
std::vector<std::string> MenuTitles(QMainWindow& window) {
  std::vector<std::string> titles;
  for (QAction* action : window.menuBar()->actions()) titles.push_back(action->text().toStdString());
  return titles;
}

class FontCommands : public Designer {
 protected:
  // The format of the first character of the document.
  QTextCharFormat FirstFormat() {
    // A cursor of its own, so looking at the format leaves the editor's caret and selection alone.
    QTextCursor cursor(window_.RichViewEdit1->document());
    // QTextCursor reports the format of the character before its position, so it has to stand
    // after the first character to read that one.
    cursor.movePosition(QTextCursor::NextCharacter);
    return cursor.charFormat();
  }
};

TEST_F(FontCommands, MenusTakeTheirCaptionsFromTheLanguageAndTheFontDialogsTellThemselvesApart) {
  EXPECT_EQ(MenuTitles(window_), (std::vector<std::string>{"&File", "&Edit", "Fo&nt", "&Paragraph",
                                                           "F&ormat", "&Insert", "&Table"}));
  EXPECT_EQ(window_.mitExit->text(), QStringLiteral("E&xit"));
  EXPECT_EQ(window_.rvActionFontEx1->text(), QStringLiteral("&Font... (Standard)"));
  EXPECT_EQ(window_.rvActionFonts1->text(), QStringLiteral("F&ont... (Advanced)"));
  // Another table: its entries replace the captions, missing ones leave them, and the font
  // dialogs are marked once however often the language changes.
  TDesignerLanguage other{"Test", {{1, "&Datei"}, {7, "&Tabelle"}, {10, "&Beenden"}}};
  // Only three entries are given: 1 reaches the first menu, 7 the last one and 10 the Exit
  // command. The second call would show a suffix added on every call, as "(Standard) (Standard)".
  window_.LocalizeDesigner(other);
  window_.LocalizeDesigner(other);
  EXPECT_EQ(MenuTitles(window_), (std::vector<std::string>{"&Datei", "&Edit", "Fo&nt", "&Paragraph",
                                                           "F&ormat", "&Insert", "&Tabelle"}));
  EXPECT_EQ(window_.mitExit->text(), QStringLiteral("&Beenden"));
  EXPECT_EQ(window_.rvActionFontEx1->text(), QStringLiteral("&Font... (Standard)"));
  EXPECT_EQ(window_.rvActionFonts1->text(), QStringLiteral("F&ont... (Advanced)"));
}

// Goes through one document in four stages: a chosen font, the same after a save, a served face,
// and a cancelled dialog. Each stage starts from the text the one before left, so their order
// matters.
TEST_F(FontCommands, TheSimpleFontDialogSetsFontSizeAndStylesAndKeepsAServedFacesName) {
  Type(QStringLiteral("\\CO:LastName\\"));
  window_.RichViewEdit1->selectAll();
  // The answer has to be in place before the command is triggered, because the dialog is asked and
  // answered within trigger().
  font_answer_ = QFont(QStringLiteral("Times New Roman"), 14);
  font_answer_.setBold(true);
  font_answer_.setUnderline(true);
  window_.rvActionFontEx1->trigger();
  // What the dialog was opened with: the font the typed text had before the change, Arial at 8
  // points.
  EXPECT_EQ(font_asked_.families(), QStringList{"Arial"});
  EXPECT_EQ(font_asked_.pointSize(), 8);
  // The stage goes into every failure message, since the same expectations run four times. Italic
  // is expected off because no answer turns it on.
  const auto check = [this](const char* family, const char* when) {
    const QTextCharFormat format = FirstFormat();
    EXPECT_EQ(format.fontFamilies().toStringList(), QStringList{QString::fromLatin1(family)}) << when;
    EXPECT_EQ(format.fontPointSize(), 14) << when;
    EXPECT_EQ(format.fontWeight(), QFont::Bold) << when;
    EXPECT_TRUE(format.fontUnderline()) << when;
    EXPECT_FALSE(format.fontItalic()) << when;
  };
  check("Times New Roman", "chosen");
  SaveAndReopen("Simple.rtf");
  check("Times New Roman", "reopened");
  // The desktop's dialog names the face it serves for Arial; the text keeps "Arial".
  window_.RichViewEdit1->selectAll();
  // QFont::substitute gives back the name it was asked for when no substitute is registered, so on
  // such a platform the answer is simply Arial and the expectation still holds.
  font_answer_ = QFont(QFont::substitute(QStringLiteral("Arial")), 14);
  font_answer_.setBold(true);
  font_answer_.setUnderline(true);
  QTextCharFormat arial_text;
  arial_text.setFontFamilies({QStringLiteral("Arial")});
  // The text is still in Times New Roman from the first stage, so it must become Arial again
  // before there is an Arial name to keep. Merging only the family leaves the size and styles
  // alone.
  window_.RichViewEdit1->mergeCurrentCharFormat(arial_text);
  window_.rvActionFontEx1->trigger();
  check("Arial", "served face");
  // Cancelling changes nothing.
  font_answer_ = QFont(QString());
  window_.rvActionFontEx1->trigger();
  check("Arial", "cancelled");
}

// A style command shows the style at the caret, however the text got it: pressed on styled
// text it takes the style off, and in plain text it shows released.
TEST_F(FontCommands, StyleCommandsFollowTheCaretSoPressingThemOnStyledTextTakesTheStyleOff) {
  // Each row holds the action's object name, a function that sets the style and one that reads it
  // back. The lambdas capture nothing, which lets them convert to plain function pointers.
  const struct {
    const char* action;
    void (*set)(QTextCharFormat&);
    bool (*on)(const QTextCharFormat&);
  } styles[] = {
      {"rvActionFontBold1", [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); },
       [](const QTextCharFormat& f) { return f.fontWeight() > QFont::Normal; }},
      {"rvActionFontItalic1", [](QTextCharFormat& f) { f.setFontItalic(true); },
       [](const QTextCharFormat& f) { return f.fontItalic(); }},
      {"rvActionFontUnderline1", [](QTextCharFormat& f) { f.setFontUnderline(true); },
       [](const QTextCharFormat& f) { return f.fontUnderline(); }},
      {"rvActionFontStrikeout1", [](QTextCharFormat& f) { f.setFontStrikeOut(true); },
       [](const QTextCharFormat& f) { return f.fontStrikeOut(); }},
  };
  // "styled" takes up positions 0 to 6 and "plain" 7 to 12, so caret position 3 lies inside the
  // first word and 10 inside the second.
  Type(QStringLiteral("styled plain"));
  // Every round ends by taking its style off again, so the next one starts from unstyled text.
  for (const auto& style : styles) {
    QAction* action = window_.findChild<QAction*>(QString::fromLatin1(style.action));
    ASSERT_NE(action, nullptr) << style.action;
    // Without an anchor this only places the caret; with one it selects from anchor to position,
    // so caret_at(6, 0) selects "styled" and leaves the caret at its end. textCursor() returns a
    // copy, so nothing moves in the editor until setTextCursor.
    const auto caret_at = [this](int position, int anchor = -1) {
      QTextCursor cursor = window_.RichViewEdit1->textCursor();
      cursor.setPosition(anchor < 0 ? position : anchor);
      if (anchor >= 0) cursor.setPosition(position, QTextCursor::KeepAnchor);
      window_.RichViewEdit1->setTextCursor(cursor);
    };
    // "styled" gets the style the way a template read from a file has it.
    QTextCursor word(window_.RichViewEdit1->document());
    // A new document cursor starts at 0, so this selects the six letters of "styled" without
    // touching the editor's own selection.
    word.setPosition(6, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    style.set(format);
    word.mergeCharFormat(format);
    // Moved only after the style is in the text, so the action has to pick up its checked state
    // from the caret's new place and not from having been pressed.
    caret_at(3);
    EXPECT_TRUE(action->isChecked()) << style.action << " in styled text";
    caret_at(10);
    EXPECT_FALSE(action->isChecked()) << style.action << " in plain text";
    // The whole word is selected, so pressing the command acts on text that already has the style
    // and must remove it.
    caret_at(6, 0);
    action->trigger();
    EXPECT_FALSE(style.on(FirstFormat())) << style.action << " pressed on styled text";
  }
}

TEST_F(FontCommands, TheAdvancedFontDialogSetsEveryKeptFormatAndTheySurviveASave) {
  Type(QStringLiteral("Total: \\EX:Amount\\"));
  window_.RichViewEdit1->selectAll();
  QTextCharFormat answer;
  answer.setFontFamilies({QStringLiteral("Courier New")});
  answer.setFontPointSize(11);
  answer.setFontItalic(true);
  answer.setFontStrikeOut(true);
  answer.setFontCapitalization(QFont::AllUppercase);
  answer.setForeground(QColor(128, 0, 0));
  answer.setBackground(QColor(255, 255, 0));
  // Underline, bold and overline are left out of the answer; only the properties set above are
  // checked.
  char_format_answer_ = answer;
  window_.rvActionFonts1->trigger();
  // Recorded when the dialog opened, so it still shows the family from before the answer was
  // applied.
  EXPECT_EQ(char_format_asked_.fontFamilies().toStringList(), QStringList{"Arial"});
  const auto check = [this](const char* when) {
    const QTextCharFormat f = FirstFormat();
    EXPECT_EQ(f.fontFamilies().toStringList(), QStringList{"Courier New"}) << when;
    EXPECT_EQ(f.fontPointSize(), 11) << when;
    EXPECT_TRUE(f.fontItalic()) << when;
    EXPECT_TRUE(f.fontStrikeOut()) << when;
    EXPECT_EQ(f.fontCapitalization(), QFont::AllUppercase) << when;
    EXPECT_EQ(f.foreground().color(), QColor(128, 0, 0)) << when;
    EXPECT_EQ(f.background().color(), QColor(255, 255, 0)) << when;
  };
  check("chosen");
  // The second check reads the document loaded from the file, so a format that RTF writing or
  // reading drops fails under "reopened" and not under "chosen".
  SaveAndReopen("Advanced.rtf");
  check("reopened");
  // Backslash begins a control word in RTF, so the tag comes back whole only if saving escapes it
  // and loading undoes that.
  EXPECT_EQ(Text(), QStringLiteral("Total: \\EX:Amount\\"));
}

TEST(FontDialog, ShowsTheFormatAndGivesBackWhatIsTicked) {
  QTextCharFormat format;
  format.setFontFamilies({QStringLiteral("Arial")});
  format.setFontPointSize(10);
  format.setFontWeight(QFont::Bold);
  // The picker is a plain function passed in, so the test needs no colour dialog: it answers green
  // whatever colour it is offered.
  TfrmFont dialog(format, [](const QColor&) { return QColor(0, 128, 0); });
  EXPECT_EQ(dialog.cmbFont->currentText(), QStringLiteral("Arial"));
  EXPECT_EQ(dialog.spnSize->value(), 10);
  EXPECT_TRUE(dialog.chkBold->isChecked());
  EXPECT_FALSE(dialog.chkAllCaps->isChecked());
  // The format has no foreground brush, so the dialog holds an invalid text colour and shows the
  // word for it.
  EXPECT_EQ(dialog.btnColor->text(), QStringLiteral("Automatic"));
  dialog.chkAllCaps->setChecked(true);
  dialog.btnColor->click();
  // The button shows the colour in hexadecimal: 128 is 80, so (0, 128, 0) reads #008000.
  EXPECT_EQ(dialog.btnColor->text(), QStringLiteral("#008000"));
  TShotFolder shots;
  EXPECT_FALSE(shots.Shoot(dialog, "designer_font").isNull());
  const QTextCharFormat chosen = dialog.Format();
  EXPECT_EQ(chosen.fontFamilies().toStringList(), QStringList{"Arial"});
  EXPECT_EQ(chosen.fontCapitalization(), QFont::AllUppercase);
  EXPECT_EQ(chosen.foreground().color(), QColor(0, 128, 0));
  // No background was given or picked, so the property must be absent: merging the result then
  // leaves a background the text already has.
  EXPECT_FALSE(chosen.hasProperty(QTextFormat::BackgroundBrush));
}

}  // namespace

namespace {

TEST_F(FontCommands, ColourPickersDropUnderTheirToolbarButtonsWhichStayPressedMeanwhile) {
  Type(QStringLiteral("\\CO:LastName\\"));
  window_.RichViewEdit1->selectAll();
  // The expected text names the button and its state while the picker was open, so each row checks
  // both the place and the pressed look.
  const struct {
    QToolButton* button;
    QColor color;
    const char* under;
  } cases[] = {
      {window_.ToolButton36, QColor(128, 0, 0), "ToolButton36 down"},
      {window_.ToolButton38, QColor(255, 255, 0), "ToolButton38 down"},
      {window_.ToolButton39, QColor(224, 224, 255), "ToolButton39 down"},
  };
  for (const auto& c : cases) {
    // Set before the click, because the pick is made while the click is being handled.
    picked_color_ = c.color;
    QTest::mouseClick(c.button, Qt::LeftButton);
    EXPECT_EQ(picker_under_, c.under);
    // Once the picker has closed, the button must be released again.
    EXPECT_FALSE(c.button->isDown()) << c.under;
  }
  // The clicks act on the same selection and their effects add up, so they are checked together:
  // text colour, text background, and the paragraph's background, which lives in the block format.
  const QTextCharFormat text = FirstFormat();
  EXPECT_EQ(text.foreground().color(), QColor(128, 0, 0));
  EXPECT_EQ(text.background().color(), QColor(255, 255, 0));
  EXPECT_EQ(window_.RichViewEdit1->document()->firstBlock().blockFormat().background().color(),
            QColor(224, 224, 255));
  // The menu's command drops its picker under the same button; the page's background colour
  // has no button.
  Command("rvActionFontColor1")->trigger();
  EXPECT_EQ(picker_under_, "ToolButton36 down");
  // The previous command left a button name recorded, so an empty result shows that this picker
  // was opened without one.
  Command("rvActionBackgroundColor1")->trigger();
  EXPECT_EQ(picker_under_, "");
}

}  // namespace
