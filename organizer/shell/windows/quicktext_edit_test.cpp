// The QuickText editors and menu, scripted on a real organizer database with a fixed clock:
// the list editor's keys and buttons, storing however it closes, another user's entries
// untouched; the date/time dialog's preview, refusal and rules; the command window's
// QuickText submenu built from the entries, items inserted at the caret of the focused edit,
// and the menu rebuilt after "Add to QuickText" and after the editor.
#include "organizer/shell/windows/quicktext_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>

#include "organizer/controls/tab_notebook.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/edit_popup_test_support.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/quick_texts.h"
#include "organizer/shell/windows/floater.h"
#include "organizer/shell/windows/list_editor_test_support.h"
#include "organizer/shell/windows/quick_text_menu.h"
#include "organizer/shell/windows/quicktext_datetime.h"
#include "platform/core/ini_file.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/edit_list_box.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using list_editor_test::Key;
using list_editor_test::ListTexts;
using list_editor_test::Type;
// Thursday 5 March 2026, 14:07:09.
const TDateTime kNow = EncodeDate(2026, 3, 5) + EncodeTime(14, 7, 9, 0);

// Works the list editor, the date/time dialog and the submenu on a real database, with now_ as the
// clock and message boxes answered by a handler. A modal dialog blocks its caller, so its script
// is registered through OnNextModal before the step that opens it. The message handler and
// CommandTargets are shared by the whole process; the constructor keeps the old ones and the
// destructor puts them back. QuickTextMenuTest adds a command window on top and compares its
// submenu with the stored entries after a rebuild.
class QuickTextTest : public ::testing::Test {
 protected:
  QuickTextTest() {
    main_.resize(800, 500);
    Globals.MainWindowHandle = &main_;
    Globals.QuickTextWidth = 64;
    // Records the question and returns answer_ without showing a box, so a test sets answer_
    // before the step that asks.
    messages_ = SetMessageDlgHandler([this](const std::string& text, TMsgDlgType, int) {
      shown_.push_back(text);
      return answer_;
    });
    // Saved here in the base constructor, before QuickTextMenuTest installs its own commands.
    saved_targets_ = CommandTargets;
  }
  ~QuickTextTest() override {
    SetMessageDlgHandler(messages_);
    CommandTargets = saved_targets_;
  }

  shell_test::TOrganizerDatabase db_{7};
  QWidget main_;
  TMessageDlgHandler messages_;
  std::vector<std::string> shown_;
  int answer_ = mrOk;
  TCommandTargets saved_targets_;
  // The tests pass lambdas that read this member, so changing it moves the clock of dialogs
  // already open.
  TDateTime now_ = kNow;
};

TEST_F(QuickTextTest, TheListEditorWorksTheUsersEntriesAndStoresThemHoweverItCloses) {
  // ResourceID selects whose entries are saved and loaded; user 8 gets an entry first, to prove at
  // the end that user 7's editor leaves it alone.
  Globals.ResourceID = 8;
  SaveQuickTexts({{false, "Regards"}});
  Globals.ResourceID = 7;
  SaveQuickTexts({{false, "Kind regards"}, {false, "-"}, {true, "dd/mm/yyyy hh:nn"}});

  TfrmEditQuickText f(&main_, [this] { return now_; });
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  EXPECT_EQ(f.windowTitle(), "Configure Quick Text");
  EXPECT_EQ(ListTexts(*f.lstQuickText),
            (std::vector<std::string>{"Kind regards", "-", "* 05/03/2026 14:07"}));
  EXPECT_EQ(f.lstQuickText->currentRow(), 0);
  EXPECT_EQ(f.spinWidth->value(), 64);
  EXPECT_EQ(f.spinWidth->minimum(), 10);
  EXPECT_EQ(f.spinWidth->maximum(), 255);
  f.lstQuickText->setFocus();

  // Insert: a new entry at the top, edited in place; Esc ends the edit, not the window.
  Key(*f.lstQuickText, Qt::Key_Insert);
  ASSERT_TRUE(f.lstQuickText->Editing());
  EXPECT_EQ(ListTexts(*f.lstQuickText).front(), " Enter text here");
  Type(*f.lstQuickText, "Draft");
  Key(*f.lstQuickText, Qt::Key_Escape);
  EXPECT_TRUE(f.isVisible());
  EXPECT_FALSE(f.lstQuickText->Editing());
  // The new row survived Esc, so F2 edits that same row again.
  Key(*f.lstQuickText, Qt::Key_F2);
  Type(*f.lstQuickText, "See you on Monday");
  Key(*f.lstQuickText, Qt::Key_Return);
  EXPECT_EQ(ListTexts(*f.lstQuickText).front(), "See you on Monday");

  // Shift+Insert: a new date/time entry from the dialog, at the top, shown with its value.
  f.OnDateTimeDialog = [](TfrmEditQuickTextDateTime& d) {
    EXPECT_EQ(d.Format(), "");
    gui_test::OnNextModal<TfrmEditQuickTextDateTime>([](TfrmEditQuickTextDateTime& dialog) {
      QTest::keyClicks(dialog.txtFormat, "dddd");
      dialog.btnOK->click();
    });
  };
  Key(*f.lstQuickText, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(ListTexts(*f.lstQuickText).front(), "* Thursday");
  EXPECT_EQ(f.lstQuickText->currentRow(), 0);

  // F2 on a date/time entry edits its format in the dialog; Cancel changes nothing.
  f.OnDateTimeDialog = [](TfrmEditQuickTextDateTime& d) {
    EXPECT_EQ(d.Format(), "dd/mm/yyyy hh:nn");
    gui_test::OnNextModal<TfrmEditQuickTextDateTime>([](TfrmEditQuickTextDateTime& dialog) {
      // The changed format is cancelled, so the row must keep showing the old one.
      dialog.SetFormat("hh:nn 'o''clock'");
      dialog.btnCancel->click();
    });
  };
  // Two entries were inserted above the three loaded ones, which moved the date/time entry from
  // row 2 to row 4.
  f.lstQuickText->setCurrentRow(4);
  Key(*f.lstQuickText, Qt::Key_F2);
  EXPECT_EQ(ListTexts(*f.lstQuickText)[4], "* 05/03/2026 14:07");
  f.OnDateTimeDialog = [](TfrmEditQuickTextDateTime&) {
    gui_test::OnNextModal<TfrmEditQuickTextDateTime>([](TfrmEditQuickTextDateTime& dialog) {
      dialog.SetFormat("hh:nn");
      dialog.btnOK->click();
    });
  };
  // A double click (after the click that selects) edits too.
  const QRect fifth = f.lstQuickText->visualItemRect(f.lstQuickText->item(4));
  QTest::mouseClick(f.lstQuickText->viewport(), Qt::LeftButton, {}, fifth.center());
  QTest::mouseDClick(f.lstQuickText->viewport(), Qt::LeftButton, {}, fifth.center());
  EXPECT_EQ(ListTexts(*f.lstQuickText)[4], "* 14:07");

  // Up and down.
  f.lstQuickText->setCurrentRow(1);
  f.btnUpClick();
  f.btnUpClick();  // the first stays first
  f.lstQuickText->setCurrentRow(3);
  f.btnDownClick();
  f.btnDownClick();  // the last stays last
  EXPECT_EQ(ListTexts(*f.lstQuickText), (std::vector<std::string>{"See you on Monday", "* Thursday",
                                                                  "Kind regards", "* 14:07", "-"}));

  // Shift+D asks according to the kind of entry.
  f.lstQuickText->setCurrentRow(1);
  answer_ = mrCancel;
  Key(*f.lstQuickText, Qt::Key_D, Qt::ShiftModifier);
  f.lstQuickText->setCurrentRow(2);
  answer_ = mrOk;
  Key(*f.lstQuickText, Qt::Key_D, Qt::ShiftModifier);
  EXPECT_EQ(shown_, (std::vector<std::string>{"Delete this Date/Time text entry?",
                                              "Delete this text entry?"}));
  EXPECT_EQ(f.lstQuickText->currentRow(), 1) << "the entry above is selected";

  f.spinWidth->setValue(30);
  {
    // The picture: four entries in their rows and nothing below them, the legend beneath.
    const QImage shot = TShotFolder().Shoot(f, "configure_quick_text");
    EXPECT_EQ(list_editor_test::ExpectRowsShown(shot, f, *f.lstQuickText),
              (std::vector<bool>{false, true, false, false}));
    const QRect legend = f.lblLegend->geometry();
    // The colour at the label's top right corner serves as the background, so other colours found
    // in the area are the text.
    EXPECT_FALSE(InkBounds(shot, legend, shot.pixelColor(legend.topRight())).isEmpty());
  }
  // The list has four rows by now, but the database still holds the three entries saved at the
  // start.
  EXPECT_EQ(LoadQuickTexts().size(), 3u) << "nothing is stored while the editor runs";
  // No edit in place is open, so this time Esc closes the window and thereby stores the rows.
  Key(*f.lstQuickText, Qt::Key_Escape);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(LoadQuickTexts(),
            (std::vector<TQuickTextEntry>{
                {false, "See you on Monday"}, {true, "dddd"}, {true, "hh:nn"}, {false, "-"}}));
  EXPECT_EQ(Globals.QuickTextWidth, 30);
  // The width must reach both the running program's setting and the settings file, where the
  // section's name begins with the user's ResourceID.
  EXPECT_EQ(TIniFile(Globals.SettingsFile).ReadInteger("7 - Settings", "QuickTextWidth", 0), 30);
  Globals.ResourceID = 8;
  EXPECT_EQ(LoadQuickTexts(), (std::vector<TQuickTextEntry>{{false, "Regards"}}));
}

TEST_F(QuickTextTest, AfterADeleteTheEntryAboveOrTheNewFirstOfSeveralIsSelected) {
  // How many entries there are, which row is deleted and which row is current afterwards. In {3,
  // 0, 0} two rows remain and the new first is selected; in {2, 0, -1} one remains and nothing is
  // selected.
  struct Case {
    int entries;
    int deleted;
    int selected;
  } cases[] = {{3, 2, 1}, {3, 1, 0}, {3, 0, 0}, {2, 0, -1}, {1, 0, -1}};
  for (const Case& c : cases) {
    std::vector<TQuickTextEntry> entries;
    for (int i = 0; i < c.entries; ++i) entries.push_back({false, "e" + std::to_string(i)});
    // Replaces the entries that the editor of the case before stored when it closed.
    SaveQuickTexts(entries);
    TfrmEditQuickText f(&main_);
    f.show();
    f.lstQuickText->setCurrentRow(c.deleted);
    f.btnDeleteClick();
    EXPECT_EQ(f.lstQuickText->count(), c.entries - 1);
    EXPECT_EQ(f.lstQuickText->currentRow(), c.selected) << c.entries << " entries, " << c.deleted;
    f.reject();
  }
}

TEST_F(QuickTextTest, TheDateTimeDialogPreviewsRefusesAnEmptyFormatAndShowsTheRules) {
  TfrmEditQuickTextDateTime d(&main_, [this] { return now_; });
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  EXPECT_EQ(d.windowTitle(), "QuickText");
  EXPECT_EQ(d.lblPreview->text(), "No Format");
  QTest::keyClicks(d.txtFormat, "dddd, d mmmm yyyy 'at' hh:nn");
  EXPECT_EQ(d.lblPreview->text(), "Thursday, 5 March 2026 at 14:07");
  // A TDateTime counts days, so 1.0 / 24 is one hour and 14:07 becomes 15:07.
  now_ += 1.0 / 24;
  // Called directly, because the text has not changed and so no signal would refresh the preview.
  d.txtFormatChange();
  EXPECT_EQ(d.lblPreview->text(), "Thursday, 5 March 2026 at 15:07")
      << "the moment is read each time";
  // Three blanks count as no format, both for the preview and for OK.
  d.SetFormat("   ");
  EXPECT_EQ(d.lblPreview->text(), "No Format");
  d.btnOK->click();
  EXPECT_EQ(shown_, (std::vector<std::string>{"Please enter a Date/Time format"}));
  EXPECT_TRUE(d.isVisible());

  const int closed_height = d.height();
  // bottom() is the last row inside the button, so one more reaches its edge and 8 more is the
  // margin.
  EXPECT_EQ(closed_height, d.btnRules->geometry().bottom() + 1 + 8);
  EXPECT_EQ(d.btnRules->toolTip(), "Toggle formatting rules");
  d.btnRules->click();
  EXPECT_TRUE(d.RulesShown());
  EXPECT_EQ(d.btnRules->text(), "Hide Rules");
  EXPECT_EQ(d.height(), d.memRules->geometry().bottom() + 1 + 8);
  d.SetFormat("dd/mm/yyyy hh:nn");
  {
    // The picture: the preview of the format, and the rules' lines below the buttons.
    QApplication::processEvents();
    const QImage shot = TShotFolder().Shoot(d, "quick_text_date_time");
    EXPECT_EQ(shot.height(), d.height());
    EXPECT_EQ(d.lblPreview->text(), "05/03/2026 15:07");
    const QRect preview = d.lblPreview->geometry();
    // A width above 60 pixels shows that a whole line of text was painted, not just a stray mark.
    EXPECT_GT(InkBounds(shot, preview, shot.pixelColor(preview.bottomRight())).width(), 60);
    QWidget* page = d.memRules->viewport();
    const QRect rules(page->mapTo(&d, QPoint(0, 0)), page->size());
    // The background is sampled two pixels inside the corner, away from the viewport's edge.
    const QRect ink = InkBounds(shot, rules, shot.pixelColor(rules.bottomRight() - QPoint(2, 2)));
    EXPECT_GT(ink.height(), rules.height() / 2) << "the rules fill the memo";
  }
  d.btnRules->click();
  EXPECT_EQ(d.btnRules->text(), "Show Rules");
  EXPECT_EQ(d.height(), closed_height);
  // The dialog was opened with show(), so OK does not end an exec() and the outcome is read from
  // result().
  d.btnOK->click();
  EXPECT_EQ(d.result(), QDialog::Accepted);

  // The rules name every specifier of the formatting.
  const std::string rules = d.memRules->toPlainText().toStdString();
  EXPECT_NE(rules.find("DATE / TIME OPERATORS:"), std::string::npos);
  // The line break before and the tab after make the match exact: "d" is not found merely because
  // "dd" or "dddd" is listed.
  for (const char* specifier :
       {"c",    "d",  "dd",   "ddd",   "dddd", "ddddd", "dddddd", "m", "mm", "mmm",
        "mmmm", "yy", "yyyy", "h",     "hh",   "n",     "nn",     "s", "ss", "z",
        "zzz",  "t",  "tt",   "am/pm", "a/p",  "ampm",  "/",      ":"})
    EXPECT_NE(rules.find(std::string("\n") + specifier + "\t"), std::string::npos) << specifier;
  EXPECT_NE(rules.find("Text in 'single' or \"double\" quotes is shown as it stands."),
            std::string::npos);
}

// ---- The command window's QuickText submenu ----

class QuickTextMenuTest : public QuickTextTest {
 protected:
  // The host is filled in before the command window is built from it. The base constructor has
  // already saved CommandTargets, so installing the commands here is undone by the base
  // destructor.
  QuickTextMenuTest() {
    host_.MainWindow = &main_;
    host_.Notebook = new TTabNoteBook(&main_);
    host_.Now = [this] { return now_; };
    floater_ = std::make_unique<TfrmFloater>(host_);
    InstallQuickTextCommands();
  }

  struct Item {
    std::string caption;
    int tag;
    std::string hint;
    bool icon;
    bool operator==(const Item&) const = default;
  };
  // Separators are reduced to one fixed value, so a whole menu can be compared with a plain list.
  std::vector<Item> MenuItems() {
    std::vector<Item> items;
    for (QAction* a : floater_->mnuEditsQuickText->actions())
      items.push_back(a->isSeparator() ? Item{"-", 0, "", false}
                                       : Item{a->text().toStdString(), ItemTag(a), ItemHint(a),
                                              !a->icon().isNull()});
    return items;
  }
  // Looks an item up by its hint, since a date/time caption changes when the submenu opens. The
  // empty hint finds "Configure QuickText", as separators are skipped.
  QAction* MenuItem(const std::string& hint) {
    for (QAction* a : floater_->mnuEditsQuickText->actions())
      if (!a->isSeparator() && ItemHint(a) == hint) return a;
    ADD_FAILURE() << "no item " << hint;
    return nullptr;
  }

  TFloaterHost host_;
  std::unique_ptr<TfrmFloater> floater_;
};

TEST_F(QuickTextMenuTest, TheSubmenuListsTheUsersEntriesAndInsertsThemAtTheCaret) {
  Globals.ResourceID = 8;
  AddQuickText("Not mine");
  Globals.ResourceID = 7;
  SaveQuickTexts({{false, "Kind regards"}, {false, "-"}, {true, "dd/mm/yyyy hh:nn"}});
  CommandTargets.BuildQuickTextMenu();  // as the start-up builds it
  // The first separator is the user's own "-" entry, the second the one that sets off "Configure
  // QuickText".
  EXPECT_EQ(MenuItems(), (std::vector<Item>{{"Kind regards", 0, "Kind regards", false},
                                            {"-", 0, "", false},
                                            {"dd/mm/yyyy hh:nn", 1, "dd/mm/yyyy hh:nn", true},
                                            {"-", 0, "", false},
                                            {"Configure QuickText", -9999, "", true}}));

  // The focused memo: "Dear Ann,|" with the caret after the comma.
  QTextEdit memo;
  memo.setPlainText("Dear Ann,\nthanks.");
  QTextCursor caret = memo.textCursor();
  caret.setPosition(9);
  memo.setTextCursor(caret);
  // Opening the edit popup for the memo makes it the control that the chosen items are inserted
  // into.
  floater_->popupEditsGenericPopup(&memo);
  now_ = kNow + 1.0 / 24 / 60 * 3;  // the item is chosen three minutes later
  // Opening the submenu turns the date/time caption into the current moment: 14:07:09 plus three
  // minutes reads 14:10.
  floater_->mnuEditsQuickTextPopup();
  EXPECT_EQ(MenuItem("dd/mm/yyyy hh:nn")->text(), "05/03/2026 14:10");
  {
    // The picture: the pictures of the date/time item and of "Configure QuickText" at their
    // rows' left, none beside the plain text.
    QMenu* menu = floater_->mnuEditsQuickText;
    menu->popup(QPoint(100, 100));
    const QImage shot = TShotFolder().Shoot(*menu, "quick_text_menu");
    menu->hide();
    // Looks for painted pixels in a strip 16 wide at the row's left, taking the colour near the
    // row's right end as the background.
    auto icon_ink = [&](const std::string& hint) {
      const QRect r = menu->actionGeometry(MenuItem(hint));
      const QRect icon(r.left() + 3, r.top() + 3, 16, r.height() - 6);  // inside the frame
      return !InkBounds(shot, icon, shot.pixelColor(r.right() - 2, r.center().y())).isEmpty();
    };
    EXPECT_FALSE(icon_ink("Kind regards"));
    EXPECT_TRUE(icon_ink("dd/mm/yyyy hh:nn"));
    EXPECT_TRUE(icon_ink(""));
  }
  MenuItem("dd/mm/yyyy hh:nn")->trigger();
  EXPECT_EQ(memo.toPlainText(), "Dear Ann,05/03/2026 14:10\nthanks.");
  // The caret now stands behind the inserted date, so the next text follows it directly.
  MenuItem("Kind regards")->trigger();
  EXPECT_EQ(memo.toPlainText(), "Dear Ann,05/03/2026 14:10Kind regards\nthanks.");
  memo.undo();
  EXPECT_EQ(memo.toPlainText(), "Dear Ann,05/03/2026 14:10\nthanks.") << "one undo step per item";

  // "Add to QuickText" adds the selected text as a plain entry and rebuilds the menu.
  QLineEdit edit("Best wishes from Berlin");
  // The first 11 characters are "Best wishes".
  edit.setSelection(0, 11);
  floater_->popupEditsGenericPopup(&edit);
  floater_->RunAction("acEditsAddToQuickText");
  EXPECT_EQ(LoadQuickTexts().back(), (TQuickTextEntry{false, "Best wishes"}));
  const std::vector<Item> items = MenuItems();
  // The three saved entries, the added one, the separator and "Configure QuickText" make six; the
  // added entry comes last among the user's, at index 3.
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[3], (Item{"Best wishes", 0, "Best wishes", false}));
  EXPECT_EQ(items[5].caption, "Configure QuickText");
}

TEST_F(QuickTextMenuTest, TheEditorRunFromTheMenuRebuildsIt) {
  SaveQuickTexts({{false, "Kind regards"}});
  BuildQuickTextMenu();
  // Registered before the item is chosen, because QuickTextItemSelected does not return until the
  // editor has closed.
  gui_test::OnNextModal<TfrmEditQuickText>([](TfrmEditQuickText& f) {
    EXPECT_EQ(f.parentWidget(), Globals.MainWindowHandle);
    f.btnNewClick();
    f.lstQuickText->Editor()->setText("Thanks");
    // Close is clicked while the new entry is still being edited in place; the text typed must be
    // stored all the same.
    f.btnClose->click();
  });
  // "Configure QuickText" runs the editor through the command window's QuickText command.
  floater_->QuickTextItemSelected(MenuItem(""));
  EXPECT_EQ(MenuItems().front(), (Item{"Thanks", 0, "Thanks", false}));
  // Two entries, the separator and "Configure QuickText".
  EXPECT_EQ(MenuItems().size(), 4u);
  EXPECT_EQ(LoadQuickTexts(),
            (std::vector<TQuickTextEntry>{{false, "Thanks"}, {false, "Kind regards"}}));

  // Without entries the menu holds only the way to the editor.
  SaveQuickTexts({});
  // Saving alone leaves the submenu as it was, so the rebuild is asked for here.
  CommandTargets.BuildQuickTextMenu();
  EXPECT_EQ(MenuItems(),
            (std::vector<Item>{{"-", 0, "", false}, {"Configure QuickText", -9999, "", true}}));
}

TEST_F(QuickTextTest, TheDateTimeFormatOffersTheSharedEditMenu) {
  // The edit popup is attached in the constructor, so the dialog need not be shown for this check.
  TfrmEditQuickTextDateTime d(&main_, [this] { return now_; });
  EXPECT_EQ(shell_test::EditsWithSharedPopup(d, {"txtFormat"}),
            std::vector<std::string>{"txtFormat"});
}

}  // namespace
