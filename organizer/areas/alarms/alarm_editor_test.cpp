// Tests of the alarm editor, the item dialogs' Alarm button, the item alarm links and the
// e-mail settings.
#include "organizer/areas/alarms/alarm_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include "organizer/areas/alarms/alarms_test_support.h"
#include "organizer/areas/alarms/email_config.h"
#include "organizer/areas/alarms/email_password.h"
#include "organizer/areas/alarms/item_alarm.h"
#include "organizer/areas/alarms/item_alarm_records.h"
#include "organizer/shell/core/alarm_records.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/edit_popup_test_support.h"
#include "organizer/shell/core/shell_popups.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/message_catcher.h"

namespace {

using namespace alarms_test;
using gui_test::OnNextModal;

// Drives the real alarm editor and e-mail settings windows against a test database and compares
// what they show with the rows left behind. The path followed most closely runs from the editor's
// controls through the scratch row in tblAlarmTemp to a row in tblAlarms, which gets the alarm
// once the item's own row is posted. A modal editor blocks its caller, so those tests register
// their actions with OnNextModal before calling AlarmButtonClick, then check its result and the
// tables. Message boxes are answered and recorded by the fixture's catcher. The fixture also keeps
// the password file inside the test's own folder.
class AlarmEditorTest : public AlarmsDatabaseTest {
 protected:
  // The password path is set through a free function, so it outlives this object. The constructor
  // points it into the test's folder, and the destructor resets it while that folder, a base class
  // member, still exists.
  AlarmEditorTest() { SetEmailPasswordFile(db.folder.File("config/smtp-passwords")); }
  ~AlarmEditorTest() override { SetEmailPasswordFile(""); }

  // A saved appointment without alarm, as the calendar area writes it.
  int AddPlainAppointment() {
    // AlarmID -1 means "no alarm" wherever these tests read an item's link. It is written
    // explicitly so that the item starts without one.
    return RawRow(Module().tblEventMaster, {{"ResourceID", Variant(kUser)},
                                            {"EventDate", Stamp(Day(2025, 6, 9))},
                                            {"Description", Variant("Dentist")},
                                            {"AlarmID", Variant(-1)}});
  }
  // The item dialog's OK on an existing item: the master row edited and posted.
  void SaveItem(int master_id) {
    // Posting the item's row is the step that carries a scratch alarm over to tblAlarms, so tests
    // call this after the editor has closed. A failing ASSERT here returns from this helper only;
    // the calling test goes on.
    TTableUse master(Module().tblEventMaster);
    ASSERT_TRUE(master.Find("ID", Variant(master_id)));
    master->Edit();
    master->FieldByName("Description").SetAsString("Dentist (saved)");
    master->Post();
  }
  // Reads three columns of each scratch row as text, so booleans compare as "True" or "False". An
  // empty result means that there is no scratch row.
  std::vector<std::vector<std::string>> TempRows() {
    return Rows(Module().tblAlarmTemp, {"TypeMessageEnabled", "TypeMessageMessage", "AlarmEnabled"});
  }

  // Handed to AlarmButtonClick as the item dialog that opens the editor; it is never shown itself.
  QWidget item_dialog;
  // Records the text and type of each message box. Its default answer confirms, which the deletion
  // test for a new item relies on.
  MessageCatcher messages;
};

// A message alarm as a user types it.
void TypeMessageAlarm(TfrmAlarm& editor, const char* text) {
  // Yields an alarm that passes the checks of OK: Message is on, has a text and has one message
  // type. The Enable box is clicked, which toggles it, so the helper needs an editor whose Message
  // page is still off.
  editor.pageMain->setCurrentIndex(0);
  editor.chkEnableMessage->click();
  editor.memMessage->setPlainText(text);
  editor.chkMessageBox->setChecked(true);
}

// Runs the checks without a window. Each case breaks or extends one valid state, and the cases
// with two faults pin down the order in which they are reported.
TEST(AlarmEditorChecksTest, TheFirstFailingCheckNamesItsPageAndMessage) {
  // The starting point passes all checks, so whatever a case reports comes from that case's own
  // change.
  TAlarmEditorState valid;
  valid.Message = valid.MessageHasText = valid.MessageBox = true;
  // A page of -1 occurs both for success and for "nothing enabled", so the verdict lies in the
  // message: it is empty only when the state passes.
  struct Case {
    const char* condition;
    std::function<void(TAlarmEditorState&)> change;
    int page;
    const char* message;
  } cases[] = {
      {"all well", [](TAlarmEditorState&) {}, -1, ""},
      {"message without text", [](TAlarmEditorState& s) { s.MessageHasText = false; }, 0, "Please enter a message"},
      {"message without a type", [](TAlarmEditorState& s) { s.MessageBox = false; }, 0,
       "Please select at least one message type"},
      {"balloon only", [](TAlarmEditorState& s) { s.MessageBox = false, s.Balloon = true; }, -1, ""},
      {"no text before no type", [](TAlarmEditorState& s) { s.MessageHasText = s.MessageBox = false; }, 0,
       "Please enter a message"},
      {"internal message without title", [](TAlarmEditorState& s) { s.Kestrum = true; }, 1, "Please enter a title"},
      {"sound without file", [](TAlarmEditorState& s) { s.Sound = true; }, 2, "Please enter a filename"},
      {"program without application", [](TAlarmEditorState& s) { s.Program = true; }, 3,
       "Please enter an application filename"},
      {"e-mail not configured", [](TAlarmEditorState& s) { s.Email = true; }, 4,
       "Please configure your email settings"},
      {"e-mail without subject",
       [](TAlarmEditorState& s) { s.Email = s.EmailSettingsComplete = true, s.EmailAddress = "a@b.c"; }, 4,
       "Please enter an email name"},
      {"e-mail without address",
       [](TAlarmEditorState& s) { s.Email = s.EmailSettingsComplete = true, s.EmailName = "x"; }, 4,
       "Please enter an email address"},
      {"complete e-mail",
       [](TAlarmEditorState& s) { s.Email = s.EmailSettingsComplete = true, s.EmailName = "x", s.EmailAddress = "a"; },
       -1, ""},
      {"pages in order: message before program",
       [](TAlarmEditorState& s) { s.MessageBox = false, s.Program = true; }, 0,
       "Please select at least one message type"},
      {"nothing enabled", [](TAlarmEditorState& s) { s.Message = false; }, -1,
       "Please enable at least one alarm type"},
  };
  for (const Case& c : cases) {
    // Each case changes a fresh copy; otherwise a fault set by one case would still be there for
    // the next.
    TAlarmEditorState state = valid;
    c.change(state);
    const TAlarmCheck check = CheckAlarmEditor(state);
    EXPECT_EQ(check.Message, c.message) << c.condition;
    EXPECT_EQ(check.Page, c.page) << c.condition;
  }
}

// OK must check before it saves: a refusal shows the error, moves to the faulty page, keeps the
// window open and writes no scratch row.
TEST_F(AlarmEditorTest, ARefusedOkShowsThePageAndLeavesTheEditorOpen) {
  TfrmAlarm editor;
  editor.show();
  // The editor starts on page 2 while the fault is on page 3, so the later index check proves that
  // the refusal changed the page.
  editor.pageMain->setCurrentIndex(2);
  editor.chkEnableProgram->setChecked(true);
  editor.btnOK->click();
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0], "\"Program\" Page:\r\n\r\nPlease enter an application filename");
  EXPECT_EQ(messages.Types()[0], TMsgDlgType::mtError);
  EXPECT_EQ(editor.pageMain->currentIndex(), 3);
  EXPECT_TRUE(editor.isVisible());
  // Had the values been saved before the checks, a scratch row would exist here and the next item
  // saved could pick up an invalid alarm.
  EXPECT_FALSE(AlarmTempExists());
  // With its only kind switched off, the same editor now fails the final check, which belongs to
  // no page and therefore has no page prefix. The first message is still recorded, hence back().
  editor.chkEnableProgram->setChecked(false);
  editor.btnOK->click();
  EXPECT_EQ(messages.Shown().back(), "Please enable at least one alarm type");
  EXPECT_TRUE(editor.isVisible());
}

// Follows one page through off, on and off again. Its controls, its tab picture and the help line
// must change together with the Enable box and the chosen page.
TEST_F(AlarmEditorTest, EnableBoxesSwitchTheirPageAndItsPictureAndEachPageHasItsHelp) {
  TfrmAlarm editor;
  // These hold straight after construction, before the window is shown. The Enable box and the
  // e-mail Configure button are exempt from the disabling, since the first is the way to switch a
  // page on and the second works without it.
  EXPECT_FALSE(editor.memMessage->isEnabled());
  EXPECT_TRUE(editor.chkEnableMessage->isEnabled());
  EXPECT_TRUE(editor.btnConfigureEmail->isEnabled());
  EXPECT_FALSE(editor.txtEmailEmail->isEnabled());
  EXPECT_EQ(editor.lblStatus->text(), "Global Alarms Enabled");
  editor.show();
  // A page that is off shows picture 2k, so the five pages start with 0, 2, 4, 6 and 8. Switching
  // on page 3 gives 2 * 3 + 1 = 7, and switching it off returns it to 6.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(editor.PageImage(k), 2 * k);
  editor.pageMain->setCurrentIndex(3);
  // click() is used rather than setChecked() because it also emits clicked, as a user's click
  // does.
  editor.chkEnableProgram->click();
  EXPECT_EQ(editor.PageImage(3), 7);
  EXPECT_TRUE(editor.txtProgramApplication->isEnabled());
  EXPECT_TRUE(editor.btnProgramWork->isEnabled());
  EXPECT_NE(editor.HelpText().find("The \"Program\" option will run any application"), std::string::npos);
  // rfind with start position 0 can match only at the very beginning, so a result of 0 means that
  // the help line starts with this general text, before the part for the page.
  EXPECT_EQ(editor.HelpText().rfind("Use the various options to configure the required alarm settings. "
                                    "An alarm may include one or many different notification methods. ",
                                    0),
            0u);
  editor.chkEnableProgram->click();
  EXPECT_EQ(editor.PageImage(3), 6);
  EXPECT_FALSE(editor.txtProgramApplication->isEnabled());
  editor.pageMain->setCurrentIndex(4);
  EXPECT_NE(editor.HelpText().find("\"Configure\" button"), std::string::npos);
}

// The whole way of an alarm for an item that has no row yet: the editor leaves a scratch row, and
// the item's row takes it over when it is appended.
TEST_F(AlarmEditorTest, NewItemOkMakesTheScratchAlarmThatTheNewRowTakes) {
  DeleteAlarmTemp();
  // The actions must be registered before AlarmButtonClick, which does not return until the editor
  // has closed.
  OnNextModal<TfrmAlarm>([](TfrmAlarm& editor) {
    EXPECT_EQ(editor.tmAlarm->time(), QTime(14, 30));  // the appointment's start time
    // No alarm exists yet, neither saved nor scratch, so there is nothing to delete.
    EXPECT_FALSE(editor.btnDelete->isEnabled());
    TypeMessageAlarm(editor, "Leave now");
    editor.spinCountOffset->setValue(2);
    editor.cmbPeriodOffset->setCurrentIndex(1);
    editor.btnOK->click();
  });
  // The arguments are the owner, the preset time, the item's table, the entity type (1, Calendar)
  // and the item's ID, where -1 stands for an item not yet saved.
  EXPECT_EQ(AlarmButtonClick(item_dialog, Time(14, 30), Module().tblEventMaster, 1, -1), kAlarmSet);
  ASSERT_EQ(TempRows(), (std::vector<std::vector<std::string>>{{"True", "Leave now", "True"}}));
  // The calendar appends the row; the data module's rule gives it the alarm.
  const int id = shell_test::AddRow(Module().tblEventMaster,
                                    {{"ResourceID", Variant(kUser)}, {"Description", Variant("Train")}});
  // The appended row named no alarm, so an ID other than -1 here was assigned while the row was
  // being posted.
  const int alarm = ItemAlarmID(Module().tblEventMaster, id);
  ASSERT_NE(alarm, -1);
  TTableUse alarms(Module().tblAlarms);
  ASSERT_TRUE(alarms.Find("ID", Variant(alarm)));
  EXPECT_EQ(alarms->FieldByName("ActivationTime").AsDateTime(), Time(14, 30));
  // The count is stored as typed, 2, and the unit as the index of the chosen combo entry, 1.
  // Reordering the entries of that combo box would change the meaning of stored alarms.
  EXPECT_EQ(alarms->FieldByName("ActivationCountOffset").AsInteger(), 2);
  EXPECT_EQ(alarms->FieldByName("ActivationPeriodOffset").AsInteger(), 1);
  EXPECT_EQ(alarms->FieldByName("EntityTypeID").AsInteger(), 1);
}

// Cancel still leaves a scratch row behind for an existing item. Saving the item afterwards must
// not turn that row, in which no kind is enabled, into an alarm.
TEST_F(AlarmEditorTest, CancelOnAnItemWithoutAlarmLeavesItWithoutOne) {
  const int id = AddPlainAppointment();
  DeleteAlarmTemp();
  OnNextModal<TfrmAlarm>([](TfrmAlarm& editor) {
    EXPECT_EQ(editor.tmAlarm->time(), QTime(9, 0));
    editor.btnCancel->click();
  });
  EXPECT_EQ(AlarmButtonClick(item_dialog, Time(9, 0), Module().tblEventMaster, 1, id), kAlarmUnchanged);
  EXPECT_EQ(TempRows().size(), 1u) << "opening the editor on an existing item makes the scratch row";
  // The save runs with the scratch row present, which is the case that could wrongly create an
  // alarm.
  SaveItem(id);
  EXPECT_EQ(ItemAlarmID(Module().tblEventMaster, id), -1);
  EXPECT_EQ(Count(Module().tblAlarms), 0);
}

// For an item without a row, the scratch row is the only place that holds the alarm between two
// openings, so the second editor must be filled from it.
TEST_F(AlarmEditorTest, TheSecondOpeningShowsWhatTheFirstOkLeft) {
  OnNextModal<TfrmAlarm>([](TfrmAlarm& editor) {
    TypeMessageAlarm(editor, "First");
    editor.chkEnableAlarm->setChecked(false);
    // Differs from the 9:00 passed to both openings, so finding 7:15 later shows that the stored
    // time wins over the preset.
    editor.tmAlarm->setTime(QTime(7, 15));
    editor.btnOK->click();
  });
  AlarmButtonClick(item_dialog, Time(9, 0), Module().tblTasks, 2, -1);
  OnNextModal<TfrmAlarm>([](TfrmAlarm& editor) {
    EXPECT_EQ(editor.memMessage->toPlainText(), "First");
    EXPECT_FALSE(editor.chkEnableAlarm->isChecked());
    EXPECT_EQ(editor.tmAlarm->time(), QTime(7, 15));
    EXPECT_TRUE(editor.chkEnableMessage->isChecked());
    // Loading a row has to do more than tick the Enable box: the page's controls become usable and
    // picture 0 becomes 2 * 0 + 1 = 1.
    EXPECT_TRUE(editor.memMessage->isEnabled());
    EXPECT_TRUE(editor.btnDelete->isEnabled());
    EXPECT_EQ(editor.PageImage(0), 1);
    editor.btnCancel->click();
  });
  // Cancel reports "unchanged" even though a scratch alarm exists, because this opening did not
  // alter it.
  EXPECT_EQ(AlarmButtonClick(item_dialog, Time(9, 0), Module().tblTasks, 2, -1), kAlarmUnchanged);
}

// With no saved item there is no link to follow, so the deletion may touch the scratch row alone.
// A second, unrelated alarm is there to show that it survives.
TEST_F(AlarmEditorTest, DeleteOnANewItemRemovesOnlyTheScratchRow) {
  TAlarmSpec other;
  other.Message = true;
  // This alarm must still be the single row in tblAlarms after the deletion.
  AddAppointment("Someone's", {Day(2025, 6, 9)}, other);
  OnNextModal<TfrmAlarm>([](TfrmAlarm& editor) {
    TypeMessageAlarm(editor, "Soon gone");
    editor.btnOK->click();
  });
  AlarmButtonClick(item_dialog, Time(9, 0), Module().tblExpenseMaster, 6, -1);
  OnNextModal<TfrmAlarm>([](TfrmAlarm& editor) { editor.btnDelete->click(); });
  EXPECT_EQ(AlarmButtonClick(item_dialog, Time(9, 0), Module().tblExpenseMaster, 6, -1), kAlarmDeleted);
  EXPECT_EQ(messages.Shown(), std::vector<std::string>{"Delete this alarm?"});
  EXPECT_TRUE(TempRows().empty());
  EXPECT_EQ(Count(Module().tblAlarms), 1);
  // An item appended after the deletion gets no alarm, so the deleted scratch values have left
  // nothing behind for it to take.
  const int id = shell_test::AddRow(Module().tblExpenseMaster, {{"ResourceID", Variant(kUser)}});
  EXPECT_EQ(ItemAlarmID(Module().tblExpenseMaster, id), -1);
}

// For a saved item, Delete has two effects that must go together: the row in tblAlarms disappears
// and the item's AlarmID returns to -1, so that no link points to a missing alarm.
TEST_F(AlarmEditorTest, DeleteOnAnItemWithAnAlarmRemovesTheAlarmAndTheLink) {
  TAlarmSpec spec;
  spec.Message = spec.MessageBox = true;
  spec.MessageText = "Old text";
  spec.Time = Time(8, 45);
  const int alarm = AddAppointment("Dentist", {Day(2025, 6, 9)}, spec);
  // The counter lives in the mutable lambda: the first question sees n = 0 and is cancelled, later
  // ones are confirmed. This catcher is created after the fixture's and has to be the one that
  // answers.
  MessageCatcher cancel_first([n = 0](const std::string&, TMsgDlgType, int) mutable {
    return n++ == 0 ? mrCancel : mrOk;
  });
  // Cancel in the confirmation keeps the editor open; the second Delete is confirmed.
  OnNextModal<TfrmAlarm>([](TfrmAlarm& editor) {
    EXPECT_EQ(editor.memMessage->toPlainText(), "Old text");
    EXPECT_EQ(editor.tmAlarm->time(), QTime(8, 45));  // the alarm's own time, not the preset
    editor.btnDelete->click();
    EXPECT_TRUE(editor.isVisible());
    editor.btnDelete->click();
  });
  // The two ones differ in meaning: the first is the entity type Calendar, the second the ID of
  // the appointment added above.
  EXPECT_EQ(AlarmButtonClick(item_dialog, Time(10, 0), Module().tblEventMaster, 1, 1), kAlarmDeleted);
  EXPECT_EQ(ItemAlarmID(Module().tblEventMaster, 1), -1);
  TTableUse alarms(Module().tblAlarms);
  EXPECT_FALSE(alarms.Find("ID", Variant(alarm)));
}

// Editing must reuse the alarm's row. The test looks it up by its old ID after saving and counts
// the rows, so a second row or a changed ID would show.
TEST_F(AlarmEditorTest, EditingAnItemsAlarmUpdatesItsRowWhenTheItemIsSaved) {
  TAlarmSpec spec;
  spec.Sound = true;
  spec.SoundFile = "/sounds/old.wav";
  const int alarm = AddAppointment("Dentist", {Day(2025, 6, 9)}, spec);
  DeleteAlarmTemp();
  OnNextModal<TfrmAlarm>([](TfrmAlarm& editor) {
    EXPECT_EQ(editor.txtSound->text(), "/sounds/old.wav");
    EXPECT_TRUE(editor.txtSound->isEnabled());
    // Blanks around the file name are deliberate: the saved value must be "/sounds/new.wav", since
    // texts are trimmed on their way into the scratch row.
    editor.txtSound->setText("  /sounds/new.wav ");
    editor.btnOK->click();
  });
  // At this point the new file name has reached the scratch row; the row in tblAlarms is compared
  // only after SaveItem has posted the item.
  EXPECT_EQ(AlarmButtonClick(item_dialog, Time(10, 0), Module().tblEventMaster, 1, 1), kAlarmSet);
  SaveItem(1);
  TTableUse alarms(Module().tblAlarms);
  ASSERT_TRUE(alarms.Find("ID", Variant(alarm)));
  EXPECT_EQ(alarms->FieldByName("TypeSoundFilename").AsString(), "/sounds/new.wav");
  EXPECT_EQ(Count(Module().tblAlarms), 1);
}

// Separates what is remembered from what is not. Texts and message types return in the next
// editor, while Enable boxes, count, unit and time start afresh.
TEST_F(AlarmEditorTest, TheLastTypedTextsComeBackEvenAfterCancelButNotTheSwitches) {
  {
    TfrmAlarm editor;
    editor.show();
    TypeMessageAlarm(editor, "Remember me");
    editor.chkMessageBalloon->setChecked(true);
    // Blanks here must survive, unlike in a saved alarm: the last-used texts are kept exactly as
    // typed.
    editor.txtKestrum->setText(" Title ");
    editor.txtProgramParameters->setText("-v");
    editor.txtEmailEmail->setText("ann@example.test");
    editor.spinCountOffset->setValue(3);
    editor.tmAlarm->setTime(QTime(6, 0));
    // Esc takes the same closing path as the buttons, so it stores the texts although the alarm
    // itself is discarded.
    QTest::keyClick(&editor, Qt::Key_Escape);
    EXPECT_FALSE(editor.isVisible());
  }
  // This editor is never shown, so what it displays was loaded by its constructor.
  TfrmAlarm next;
  EXPECT_EQ(next.memMessage->toPlainText(), "Remember me");
  EXPECT_TRUE(next.chkMessageBox->isChecked());
  EXPECT_TRUE(next.chkMessageBalloon->isChecked());
  EXPECT_EQ(next.txtKestrum->text(), " Title ");  // as typed
  EXPECT_EQ(next.txtProgramParameters->text(), "-v");
  EXPECT_EQ(next.txtEmailEmail->text(), "ann@example.test");
  EXPECT_FALSE(next.chkEnableMessage->isChecked());
  EXPECT_EQ(next.spinCountOffset->value(), 0);
  EXPECT_EQ(next.cmbPeriodOffset->currentText(), "Days");
  EXPECT_EQ(next.tmAlarm->time(), QTime(0, 0));
  EXPECT_TRUE(next.chkEnableAlarm->isChecked());
}

// Leaving the application field fills an empty working folder from the program's path, but a
// folder already there is kept. The second half covers the choosers behind the small buttons.
TEST_F(AlarmEditorTest, AProgramWithoutWorkingFolderGetsItsOwnFolder) {
  TfrmAlarm editor;
  editor.show();
  editor.pageMain->setCurrentIndex(3);
  editor.chkEnableProgram->click();
  editor.txtProgramApplication->setText(" /opt/tools/backup.sh ");
  // setText() moves no focus, so the handler for leaving the field is called directly. "
  // /opt/tools/backup.sh " is trimmed and cut after its last slash, giving "/opt/tools/".
  editor.txtProgramApplicationExit();
  EXPECT_EQ(editor.txtProgramWork->text(), "/opt/tools/");
  editor.txtProgramApplication->setText("/usr/bin/other");
  editor.txtProgramApplicationExit();
  EXPECT_EQ(editor.txtProgramWork->text(), "/opt/tools/");
  // The file choosers fill the edits.
  editor.OpenFileDialog = [](const std::string& title, const std::string&) {
    return title == "Select Application" ? std::string("/srv/run.sh") : std::string("/snd/a.wav");
  };
  editor.BrowseFolder = [](const std::string& title) {
    return title == "Select Working Directory" ? std::string("/srv/work") : std::string();
  };
  editor.btnProgramApplication->click();
  editor.btnProgramWork->click();
  editor.btnSound->click();  // disabled with its page
  // click() has no effect on a disabled button, so the chooser was not asked. The same click works
  // below once the Sound page is on.
  EXPECT_EQ(editor.txtSound->text(), "");
  editor.pageMain->setCurrentIndex(2);
  editor.chkEnableSound->click();
  editor.btnSound->click();
  EXPECT_EQ(editor.txtProgramApplication->text(), "/srv/run.sh");
  EXPECT_EQ(editor.txtProgramWork->text(), "/srv/work");
  EXPECT_EQ(editor.txtSound->text(), "/snd/a.wav");
}

// Covers both answers of the time picker: a picked time replaces the shown one, a declined pick
// leaves it alone.
TEST_F(AlarmEditorTest, TheTimeButtonTakesThePickedTime) {
  TfrmAlarm editor;
  editor.show();
  editor.tmAlarm->setTime(QTime(9, 0));
  // The handler is shared beyond this window, so the previous one is kept and put back at the end.
  // An ASSERT in between could return early and leave this one installed for later tests.
  auto previous = SetTimePickerHandler([](const QPoint&, int& h, int& m) {
    h = 17;
    m = 45;
    return true;
  });
  editor.imgTimeAlarmMouseDown();
  EXPECT_EQ(editor.tmAlarm->time(), QTime(17, 45));
  // Returns false without touching the hour and minute, so the time must stay at the 17:45 of the
  // first pick.
  SetTimePickerHandler([](const QPoint&, int&, int&) { return false; });
  editor.imgTimeAlarmMouseDown();
  EXPECT_EQ(editor.tmAlarm->time(), QTime(17, 45));
  SetTimePickerHandler(previous);
}

// Works on the link between item and alarm without any window: reading it, giving a copied item
// its own alarm, and removing it from one item without harming another.
TEST_F(AlarmEditorTest, ItemAlarmLinksAreReadRemovedAndCopied) {
  TAlarmSpec spec;
  spec.Kestrum = true;
  spec.KestrumTitle = "Pay";
  const int alarm = AddExpense("Rent", Day(2025, 6, 1), spec);
  TTableUse first(Module().tblExpenseMaster);
  ASSERT_TRUE(first.Find("AlarmID", Variant(alarm)));
  const int master = first->FieldByName("ID").AsInteger();
  EXPECT_EQ(ItemAlarmID(Module().tblExpenseMaster, master), alarm);
  // An ID that matches no item gives -1, the same answer as an item without an alarm.
  EXPECT_EQ(ItemAlarmID(Module().tblExpenseMaster, 999), -1);

  // A split repeating expense: the copy names the same alarm until CopyItemAlarm.
  const int copy = RawRow(Module().tblExpenseMaster, {{"ResourceID", Variant(kUser)}, {"AlarmID", Variant(alarm)}});
  // A leftover scratch row with Sound switched on is planted before copying. If the copy took its
  // values from there, the new alarm would have Sound enabled, which is checked below.
  shell_test::AddRow(Module().tblAlarmTemp, {{"ResourceID", Variant(kUser)}, {"TypeSoundEnabled", Variant(true)}});
  CopyItemAlarm(Module().tblExpenseMaster, copy);
  const int copied = ItemAlarmID(Module().tblExpenseMaster, copy);
  EXPECT_NE(copied, alarm);
  EXPECT_FALSE(AlarmTempExists());
  {
    // The inner block ends this use of tblAlarms before the alarm is removed and the same table is
    // read again.
    TTableUse alarms(Module().tblAlarms);
    ASSERT_TRUE(alarms.Find("ID", Variant(copied)));
    EXPECT_EQ(alarms->FieldByName("TypeKestrumTitle").AsString(), "Pay");
    EXPECT_FALSE(alarms->FieldByName("TypeSoundEnabled").AsBoolean());
  }

  // Removing the first item's alarm leaves the copy's.
  RemoveItemAlarm(Module().tblExpenseMaster, 6, master);
  EXPECT_EQ(ItemAlarmID(Module().tblExpenseMaster, master), -1);
  // Only the copy's alarm is left, which shows that the two items no longer share a row.
  EXPECT_EQ(Rows(Module().tblAlarms, {"ID"}), (std::vector<std::vector<std::string>>{{std::to_string(copied)}}));
  // An alarm of another kind with that id is not touched.
  RemoveItemAlarm(Module().tblExpenseMaster, 1, copy);
  // The call named entity type 1 while the alarm belongs to an expense, type 6. The item's link is
  // cleared all the same, but the alarm's row stays, so the count is still 1.
  EXPECT_EQ(ItemAlarmID(Module().tblExpenseMaster, copy), -1);
  EXPECT_EQ(Count(Module().tblAlarms), 1);
}

// The password goes to its own file and its database column stays empty, while the other settings
// are stored in the user's tblAlarmsMRU row.
TEST_F(AlarmEditorTest, EmailSettingsKeepThePasswordOutOfTheDatabase) {
  Globals.DatabasePath = db.folder.Path() + "/";
  Globals.DatabaseName = "Kestrum.qvo";
  {
    TfrmEmailSettings settings;
    EXPECT_EQ(settings.windowTitle(), "Email Configuration");
    EXPECT_EQ(settings.txtPassword->echoMode(), QLineEdit::Password);
    settings.txtHost->setText("mail.example.test");
    // Not a number, so the port is stored as 0. OK still accepts the dialog; the 0 later makes the
    // settings count as incomplete.
    settings.txtPort->setText("25x");
    settings.txtUsername->setText("ann");
    settings.txtPassword->setText("s3cret");
    settings.txtFromName->setText("Ann");
    settings.txtFromAddress->setText("ann@example.test");
    settings.btnOK->click();
    EXPECT_EQ(settings.result(), QDialog::Accepted);
  }
  EXPECT_EQ(Rows(Module().tblAlarmsMRU, {"EmailHost", "EmailPort", "EmailUsername", "EmailPassword",
                                         "EmailFromName", "EmailFromAddress"}),
            (std::vector<std::vector<std::string>>{{"mail.example.test", "0", "ann", "", "Ann", "ann@example.test"}}));
  EXPECT_EQ(LoadEmailPassword(), "s3cret");
  EXPECT_FALSE(EmailSettingsComplete()) << "port 0";

  TfrmEmailSettings again;
  // A new window brings the password back from the file, as the database column holds none.
  EXPECT_EQ(again.txtPassword->text(), "s3cret");
  EXPECT_EQ(again.txtPort->text(), "0");
  // Blanks around the port are ignored, so this is read as 587 and completes the settings. 65535,
  // checked below, is the highest port number there is.
  again.txtPort->setText(" 587 ");
  again.btnOK->click();
  EXPECT_TRUE(EmailSettingsComplete());
  EXPECT_EQ(EmailPortOf("65535"), 65535);
  EXPECT_EQ(EmailPortOf(""), 0);
}

// The test keeps the callback and calls it later, which imitates a slow server and shows that the
// click returns before the answer arrives.
TEST_F(AlarmEditorTest, TheConnectionTestAnswersWithoutTheWindowWaiting) {
  TfrmEmailSettings settings;
  std::function<void(bool)> answer;
  TSmtpSettings asked;
  // Stores the request and the callback instead of connecting. Both variables are captured by
  // reference, so the button may be clicked only while they exist.
  settings.TestConnection = [&](const TSmtpSettings& s, std::function<void(bool)> done) {
    asked = s;
    answer = std::move(done);
  };
  settings.txtHost->setText("smtp.example.test");
  settings.txtPort->setText("2525");
  settings.txtPassword->setText("pw");
  settings.btnTest->click();
  // Disabled while an answer is pending, so a second test cannot start meanwhile.
  EXPECT_FALSE(settings.btnTest->isEnabled());
  EXPECT_EQ(asked.Host, "smtp.example.test");
  EXPECT_EQ(asked.Port, 2525);
  EXPECT_EQ(asked.Password, "pw");
  EXPECT_TRUE(messages.Shown().empty());
  answer(true);
  EXPECT_TRUE(settings.btnTest->isEnabled());
  // A disabled button ignores click(), so reaching the second answer also confirms that the first
  // one enabled it again.
  settings.btnTest->click();
  answer(false);
  EXPECT_EQ(messages.Shown(), (std::vector<std::string>{"Connection successful", "Connection failed"}));
  EXPECT_EQ(messages.Types(), (std::vector<TMsgDlgType>{TMsgDlgType::mtInformation, TMsgDlgType::mtError}));
}

// Renders each page and the e-mail settings and checks that the text is really drawn, which
// comparing control values would not show.
TEST_F(AlarmEditorTest, PicturesOfTheEditorsPagesAndTheEmailSettings) {
  // The row must exist before the editor is created, because the constructor loads the last-used
  // texts from it.
  shell_test::AddRow(Module().tblAlarmsMRU,
                     {{"ResourceID", Variant(kUser)}, {"EmailHost", Variant("smtp.example.test")},
                      {"EmailPort", Variant(587)}, {"EmailUsername", Variant("ann")},
                      {"EmailFromName", Variant("Ann Byron")}, {"EmailFromAddress", Variant("ann@example.test")},
                      {"TypeMessageMessage", Variant("Dentist at 10:30\nBring the insurance card")},
                      {"TypeMessageBox", Variant(true)}, {"TypeKestrumTitle", Variant("Dentist")},
                      {"TypeKestrumMessage", Variant("Leave at 10:00")},
                      {"TypeSoundFilename", Variant("/usr/share/sounds/bell.wav")},
                      {"TypeProgramApplication", Variant("/usr/bin/backup-tool")},
                      {"TypeProgramWorkdir", Variant("/usr/bin/")},
                      {"TypeProgramParameters", Variant("--all \"My Documents\"")},
                      {"TypeEmailName", Variant("Dentist today")},
                      {"TypeEmailAddress", Variant("ann@example.test")}});
  SaveEmailPassword("s3cret");
  TfrmAlarm editor;
  editor.tmAlarm->setTime(QTime(9, 30));
  editor.spinCountOffset->setValue(1);
  editor.show();
  // Switches on pages 0, 2 and 4 and leaves 1 and 3 off, so the pictures cover both enabled and
  // disabled controls. Each box's parent is its tab page, which is made current before the click.
  for (QCheckBox* box : {editor.chkEnableMessage, editor.chkEnableSound, editor.chkEnableEmail}) {
    editor.pageMain->setCurrentWidget(box->parentWidget());
    box->click();
  }
  const TShotFolder shots;
  const char* names[] = {"editor_message", "editor_kestrum", "editor_sound", "editor_program", "editor_email"};
  // Runs parallel to the names and to the page order: entry k is a control on page k that holds
  // text. A new page needs an entry in both lists and a higher loop limit.
  const QWidget* filled[] = {editor.memMessage, editor.txtKestrum, editor.txtSound,
                             editor.txtProgramParameters, editor.txtEmailName};
  for (int k = 0; k < 5; ++k) {
    editor.pageMain->setCurrentIndex(k);
    // Lets pending layout and paint events run first, so the picture shows the page just chosen.
    QApplication::processEvents();
    const QImage picture = shots.Shoot(editor, names[k]);
    EXPECT_FALSE(InkOf(picture, editor, *filled[k]).isEmpty()) << names[k];
    // Ink taller than one line of text means that the help has wrapped instead of being cut off.
    EXPECT_GT(InkOf(picture, editor, *editor.lblHelp).height(), editor.fontMetrics().height()) << names[k];
  }
  TfrmEmailSettings settings(&editor);
  settings.show();
  QApplication::processEvents();
  const QImage picture = shots.Shoot(settings, "email_settings");
  EXPECT_FALSE(InkOf(picture, settings, *settings.txtPassword).isEmpty());
  // One mark for each of the six characters of the saved password, so the window reveals its
  // length but not its text.
  EXPECT_EQ(settings.txtPassword->displayText(), "######");
}

// The helper is given all six fields and returns those with the shared menu. The password field
// must be the only one missing from the answer.
TEST_F(AlarmEditorTest, EmailSettingsFieldsButThePasswordOfferTheSharedEditMenu) {
  TfrmEmailSettings settings;
  EXPECT_EQ(shell_test::EditsWithSharedPopup(settings, {"txtHost", "txtPort", "txtUsername",
                                                        "txtPassword", "txtFromName",
                                                        "txtFromAddress"}),
            (std::vector<std::string>{"txtHost", "txtPort", "txtUsername", "txtFromName",
                                      "txtFromAddress"}));
}

}  // namespace
