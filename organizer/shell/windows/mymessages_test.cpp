// The My Messages window and its dialog, scripted on a real organizer database: the list of
// the user's active messages with their pictures, composing with its checks, the details that
// mark a message read, deleting, sorting by the headers kept across a close, the place and
// columns kept in the user's section, "Auto Update" bringing in a message another organizer
// sent, and the command and seams that reach the one window.
#include "organizer/shell/windows/mymessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTimeEdit>
#include <QToolButton>

#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/windows/date_time_fields.h"
#include "organizer/shell/windows/messages_board_commands.h"
#include "organizer/shell/windows/messages_board_test_support.h"
#include "organizer/shell/windows/mymessages_maintain.h"
#include "organizer/shell/windows/shell_seams.h"

namespace {

using namespace board_test;
using gui_test::OnNextModal;

// Drives the real window and dialog with simulated clicks and keys, then compares what the list
// shows with what the table and the settings file hold. The base fixture supplies Ann as the
// logged-in user, a clock fixed at noon until a test moves it, and message boxes answered by the
// member answer. Code for a modal dialog is registered before the click that opens it, because
// that click does not return until the dialog closes. Tests that change the shell's globals put
// them back at their end.
class MyMessagesTest : public TListWindowTest {
 protected:
  Variant Field(int id, const char* field) {
    TTableUse rows(db.module.tblMessages);
    return rows.Find("ID", Variant(id)) ? rows->FieldByName(field).Value() : Variant();
  }
  // The item texts in their order, so that one comparison checks both the content and the sorting
  // of a combo.
  std::vector<std::string> ComboTexts(const QComboBox& combo) {
    std::vector<std::string> texts;
    for (int i = 0; i < combo.count(); ++i) texts.push_back(combo.itemText(i).toStdString());
    return texts;
  }
};

// Two of the five messages must stay out: "To Bob" has another recipient, and "Later" becomes
// active five minutes after the test's clock. The other three differ in sender, priority and read
// state, so each picture can be told apart.
TEST_F(MyMessagesTest, TheListShowsTheUsersActiveMessagesWithTheirPictures) {
  const int lunch = AddMessage(db.module, kBob, kAnn, "Lunch on Friday", kNow - 60 * kMinute, 2);
  AddMessage(db.module, kCy, kAnn, "Budget figures", kNow - 30 * kMinute, 0, true);
  AddMessage(db.module, kAnn, kBob, "To Bob", kNow - 30 * kMinute);
  AddMessage(db.module, kBob, kAnn, "Later", kNow + 5 * kMinute);
  AddMessage(db.module, kAnn, kAnn, "Call the bank", kNow - 5 * kMinute, 1);

  TfrmMyMessages f;
  Open(f);
  EXPECT_EQ(f.windowTitle(), "My Messages");
  EXPECT_EQ(Rows(*f.lvMain), (std::vector<std::string>{"Lee, Ann | Call the bank | Normal",
                                                       "Ray, Bob | Lunch on Friday | High",
                                                       "young, cy | Budget figures | Low"}));
  // The sort picture sits on the sorted column alone: a new window sorts by sender, ascending, so
  // column 0 has it and column 1 has none.
  const QTreeWidgetItem* header = f.lvMain->headerItem();
  EXPECT_EQ(header->text(0), "From");
  EXPECT_EQ(header->text(1), "Subject");
  EXPECT_EQ(header->text(2), "Priority");
  EXPECT_TRUE(ShowsImage(header->icon(0), TImageIndex::SortAscending));
  EXPECT_TRUE(ShowsImage(header->icon(1), -1));
  // One entry for each row in list order, so these follow the sorted senders (Ann, Bob, Cy) and
  // not the order in which the messages were added.
  struct Pictures {
    int subject, priority;
  } pictures[] = {{TImageIndex::MessageUnread, TImageIndex::PriorityNormal},
                  {TImageIndex::MessageUnread, TImageIndex::PriorityHigh},
                  {TImageIndex::MessageRead, TImageIndex::PriorityLow}};
  for (int row = 0; row < 3; ++row) {
    const QTreeWidgetItem* item = f.lvMain->topLevelItem(row);
    EXPECT_TRUE(ShowsImage(item->icon(0), TImageIndex::Person)) << row;
    EXPECT_TRUE(ShowsImage(item->icon(1), pictures[row].subject)) << row;
    EXPECT_TRUE(ShowsImage(item->icon(2), pictures[row].priority)) << row;
  }
  // Showing the list was enough to clear IsNew in the table; the message was never opened, and its
  // picture above is still the unread one.
  EXPECT_FALSE(Field(lunch, "IsNew").AsBoolean());
  // The interval is in milliseconds, one minute. It is set although the timer stands still until
  // "Auto Update" is ticked.
  EXPECT_EQ(f.tmrMain.interval(), 60000);
  EXPECT_FALSE(f.tmrMain.isActive());

  ClickRow(*f.lvMain, 1);
  EXPECT_EQ(f.SelectedID(), lunch);
  const QImage shot = TShotFolder().Shoot(f, "my_messages");
  // Row 1 was clicked, so it alone may differ from the paper colour in the picture.
  EXPECT_EQ(ExpectRowsShown(shot, f, *f.lvMain), (std::vector<bool>{false, true, false}));
}

TEST_F(MyMessagesTest, ANewMessageIsSentFromTheLoggedInUserAfterItsChecks) {
  TfrmMyMessages f;
  Open(f);
  // Set by the callback and asserted after the click; without it the test would pass over the
  // checks inside if no dialog opened.
  bool ran = false;
  OnNextModal<TfrmMyMessagesMaintain>([&](TfrmMyMessagesMaintain& d) {
    ran = true;
    EXPECT_EQ(d.windowTitle(), "New Message");
    EXPECT_EQ(d.lblTo->text(), "To:");
    EXPECT_EQ(ComboTexts(*d.cmbTo), (std::vector<std::string>{"Lee, Ann", "Ray, Bob", "young, cy"}))
        << "offered users only, sorted";
    EXPECT_EQ(d.cmbTo->currentIndex(), -1);
    EXPECT_EQ(d.focusWidget(), d.cmbTo);
    EXPECT_EQ(d.cmbPriority->currentText(), "Normal");
    EXPECT_EQ(d.Activate->Value(), kNow);
    EXPECT_EQ(ComboTexts(*d.cmbPriority), (std::vector<std::string>{"Low", "Normal", "High"}));

    // Nothing is filled in yet, and the recipient is checked before the title, so one click brings
    // up one message.
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    EXPECT_EQ(messages.Shown(), (std::vector<std::string>{"Please select a recipient"}));
    EXPECT_EQ(messages.Types().back(), TMsgDlgType::mtError);
    EXPECT_EQ(d.focusWidget(), d.cmbTo);
    // Typing the start of a name picks the matching item in the combo, here "Ray, Bob".
    QTest::keyClicks(d.cmbTo, "Ray");
    EXPECT_EQ(d.cmbTo->currentText(), "Ray, Bob");
    // Blanks alone must count as no title.
    QTest::keyClicks(d.txtTitle, "   ");
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    EXPECT_EQ(messages.Shown().back(), "Please enter a title");
    EXPECT_EQ(d.focusWidget(), d.txtTitle);
    QTest::keyClicks(d.txtTitle, "Lunch at one ");
    QTest::keyClicks(d.memMessage, "At the corner.");
    // Return makes a new line in the memo and must not press OK; the stored Notes below hold it as
    // "\n".
    QTest::keyClick(d.memMessage, Qt::Key_Return);
    QTest::keyClicks(d.memMessage, "Bring the plans");
    // One step down from Normal, index 1, reaches High, index 2, the value expected in the
    // Priority field.
    QTest::keyClick(d.cmbPriority, Qt::Key_Down);
    // Ten minutes ahead of the clock, so that the activation and creation times checked below
    // cannot be mistaken for each other.
    d.Activate->SetValue(kNow + 10 * kMinute);
    // A fixed size keeps the picture the same however the dialog was laid out before.
    d.resize(420, 360);
    const QImage shot = TShotFolder().Shoot(d, "new_message");
    for (QWidget* w : std::initializer_list<QWidget*>{d.cmbTo, d.imgPerson, d.txtTitle, d.cmbPriority,
                                                      d.memMessage, d.Activate->Date})
      EXPECT_TRUE(DrawnIn(shot, AreaOf(d, *w))) << w->objectName().toStdString();
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
  });
  QTest::mouseClick(f.btnNew, Qt::LeftButton);
  ASSERT_TRUE(ran);
  const std::vector<int> ids = IDs(db.module.tblMessages);
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(Field(ids[0], "ResourceIDFrom").AsInteger(), kAnn);
  EXPECT_EQ(Field(ids[0], "ResourceIDTo").AsInteger(), kBob);
  // The title was typed with a blank at its end, which is gone from the stored text.
  EXPECT_EQ(Field(ids[0], "Title").AsString(), "Lunch at one");
  EXPECT_EQ(Field(ids[0], "Notes").AsString(), "At the corner.\nBring the plans");
  EXPECT_EQ(Field(ids[0], "Priority").AsInteger(), 2);
  EXPECT_EQ(Field(ids[0], "ActivationDateTime").AsDateTime(), kNow + 10 * kMinute);
  EXPECT_EQ(Field(ids[0], "DateTimeCreated").AsDateTime(), kNow);
  EXPECT_TRUE(Field(ids[0], "IsNew").AsBoolean());
  EXPECT_FALSE(Field(ids[0], "IsRead").AsBoolean());
  EXPECT_TRUE(Rows(*f.lvMain).empty()) << "a message to Bob is not in Ann's list";

  // A reminder to oneself shows once its time has come; Cancel sends nothing.
  OnNextModal<TfrmMyMessagesMaintain>([&](TfrmMyMessagesMaintain& d) {
    QTest::keyClicks(d.cmbTo, "Lee");
    QTest::keyClicks(d.txtTitle, "Water the plants");
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
  });
  // Calls the handler directly; it still runs the modal dialog, so the callback registered above
  // is used up before the next one is set.
  f.btnNewClick();
  OnNextModal<TfrmMyMessagesMaintain>([&](TfrmMyMessagesMaintain& d) {
    QTest::keyClicks(d.cmbTo, "Lee");
    QTest::keyClicks(d.txtTitle, "Never sent");
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  f.btnNewClick();
  // The message to Bob and the reminder; the cancelled one added no row.
  EXPECT_EQ(IDs(db.module.tblMessages).size(), 2u);
  // The reminder was made active at kNow, the dialog's default, so one minute later it is clearly
  // due. Bob's message stays out of this list however late it is.
  now += kMinute;
  QTest::mouseClick(f.btnRefresh, Qt::LeftButton);
  EXPECT_EQ(Rows(*f.lvMain), (std::vector<std::string>{"Lee, Ann | Water the plants | Normal"}));
}

// Covers both ways into the details, the double click and the button, and both kinds of sender,
// one the combo offers and one it does not.
TEST_F(MyMessagesTest, DetailsShowTheMessageReadOnlyAndMarkItRead) {
  AddMessage(db.module, kCy, kAnn, "Agenda", kNow - 60 * kMinute, 0, true);
  // By sender the list runs "From Dee" in row 0, "Plans" in row 1 and "Agenda" in row 2; the row
  // numbers clicked below rest on that.
  const int plans = AddMessage(db.module, kBob, kAnn, "Plans", kNow - 90 * kMinute, 2);
  const int hidden = AddMessage(db.module, kHidden, kAnn, "From Dee", kNow - 90 * kMinute);
  TfrmMyMessages f;
  Open(f);
  ASSERT_EQ(Rows(*f.lvMain).size(), 3u);

  QTest::mouseClick(f.btnDetails, Qt::LeftButton);
  EXPECT_EQ(messages.Shown(), (std::vector<std::string>{"Please select a record first"}));

  bool ran = false;
  OnNextModal<TfrmMyMessagesMaintain>([&](TfrmMyMessagesMaintain& d) {
    ran = true;
    EXPECT_EQ(d.windowTitle(), "Message Details");
    EXPECT_EQ(d.lblTo->text(), "From:");
    EXPECT_EQ(d.cmbTo->currentText(), "Ray, Bob");
    EXPECT_EQ(d.txtTitle->text(), "Plans");
    EXPECT_EQ(d.memMessage->toPlainText(), "Text of Plans");
    EXPECT_EQ(d.cmbPriority->currentText(), "High");
    EXPECT_EQ(d.Activate->Value(), kNow - 90 * kMinute);
    // Every field that could change the message is locked, and so is OK. The memo is missing here
    // because it is read-only instead, and Cancel must stay usable to leave the dialog.
    for (QWidget* w : std::initializer_list<QWidget*>{d.cmbTo, d.imgPerson, d.Activate->Date,
                                                      d.Activate->DateButton, d.Activate->Time,
                                                      d.Activate->TimeButton, d.cmbPriority,
                                                      d.txtTitle, d.btnOK})
      EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(d.memMessage->isReadOnly());
    EXPECT_TRUE(d.btnCancel->isEnabled());
    EXPECT_EQ(d.focusWidget(), d.memMessage);
    // Looked up while the dialog is still open: the mark comes from loading the message and does
    // not wait for the dialog to close.
    EXPECT_TRUE(Field(plans, "IsRead").AsBoolean()) << "read as soon as it is shown";
    d.resize(420, 360);
    const QImage shot = TShotFolder().Shoot(d, "message_details");
    for (QWidget* w : std::initializer_list<QWidget*>{d.cmbTo, d.txtTitle, d.memMessage})
      EXPECT_TRUE(DrawnIn(shot, AreaOf(d, *w))) << w->objectName().toStdString();
    // Escape is sent to the memo, which has the focus, and must still close the dialog.
    QTest::keyClick(d.memMessage, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
  });
  ClickRow(*f.lvMain, 1, true);  // "Plans", by a double click
  ASSERT_TRUE(ran);
  // The refresh after the dialog reloads the rows, so the selection has to be carried over by
  // message ID.
  EXPECT_EQ(f.SelectedID(), plans) << "the row stays selected";
  // The same refresh swaps the unread picture for the read one.
  EXPECT_TRUE(ShowsImage(f.lvMain->topLevelItem(1)->icon(1), TImageIndex::MessageRead));

  // A sender who is not offered as a recipient is not in the list: no one is selected (the
  // list's row names him).
  OnNextModal<TfrmMyMessagesMaintain>([&](TfrmMyMessagesMaintain& d) {
    EXPECT_EQ(d.cmbTo->currentIndex(), -1);
    EXPECT_EQ(d.txtTitle->text(), "From Dee");
  });
  ClickRow(*f.lvMain, 0);
  ASSERT_EQ(f.SelectedID(), hidden);
  QTest::mouseClick(f.btnDetails, Qt::LeftButton);
  // The message is marked read even though its sender could not be selected in the combo.
  EXPECT_TRUE(Field(hidden, "IsRead").AsBoolean());
}

// The list may lag behind the table, since another organizer can delete a row it still shows.
// Delete and Details must both cope with such a row and then catch up.
TEST_F(MyMessagesTest, DeleteAsksAndSkipsAMessageDeletedMeanwhile) {
  const int first = AddMessage(db.module, kBob, kAnn, "First", kNow - 1);
  const int second = AddMessage(db.module, kBob, kAnn, "Second", kNow - 1);
  const int third = AddMessage(db.module, kBob, kAnn, "Third", kNow - 1);
  TfrmMyMessages f;
  Open(f);
  // Without a selection the handler stops before its question, so the message box shown is the
  // hint alone.
  QTest::mouseClick(f.btnDelete, Qt::LeftButton);
  EXPECT_EQ(messages.Shown(), (std::vector<std::string>{"Please select a message first"}));

  ClickRow(*f.lvMain, 0);
  // The fixture's message boxes read answer at the moment they are shown, so changing it here
  // steers the next question.
  answer = mrNo;
  QTest::mouseClick(f.btnDelete, Qt::LeftButton);
  EXPECT_EQ(messages.Shown().back(), "Delete this message?");
  EXPECT_EQ(messages.Types().back(), TMsgDlgType::mtConfirmation);
  EXPECT_EQ(IDs(db.module.tblMessages), (std::vector<int>{first, second, third}));
  answer = mrYes;
  QTest::mouseClick(f.btnDelete, Qt::LeftButton);
  EXPECT_EQ(IDs(db.module.tblMessages), (std::vector<int>{second, third}));
  EXPECT_EQ(Rows(*f.lvMain).size(), 2u);

  // Ann's other organizer deletes "Second" while this list still shows it.
  TOtherOrganizer other(db, kAnn, [second](char) { DeleteUserMessage(second); });
  ASSERT_TRUE(other.Run('d'));
  // No refresh has run since the deletion, so row 0 is still "Second".
  ClickRow(*f.lvMain, 0);
  ASSERT_EQ(f.SelectedID(), second);
  // Cleared so that the comparison below covers this click alone: the question and no error after
  // it.
  messages.Clear();
  QTest::mouseClick(f.btnDelete, Qt::LeftButton);
  EXPECT_EQ(messages.Shown(), (std::vector<std::string>{"Delete this message?"}));
  // The stale row goes with the refresh and "Third" is untouched.
  EXPECT_EQ(Rows(*f.lvMain), (std::vector<std::string>{"Ray, Bob | Third | Normal"}));
  EXPECT_EQ(IDs(db.module.tblMessages), (std::vector<int>{third}));
  // Its details open nothing and the list catches up.
  AddMessage(db.module, kBob, kAnn, "Fourth", kNow - 1);
  QTest::mouseClick(f.btnRefresh, Qt::LeftButton);
  ClickRow(*f.lvMain, 1);
  {
    // The row is deleted through the table itself, so the window learns nothing of it. The block
    // closes the table use before Details is clicked.
    TTableUse rows(db.module.tblMessages);
    ASSERT_TRUE(rows.Find("Title", Variant("Fourth")));
    rows->Delete();
  }
  bool opened = false;
  // Runs in the event loop of a dialog if one opens, notes it and closes it, so a failure is
  // reported and does not hang the test.
  QTimer::singleShot(0, [&opened] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      opened = true;
      modal->close();
    }
  });
  QTest::mouseClick(f.btnDetails, Qt::LeftButton);
  // With no dialog there was no nested loop, so the timer may still be waiting. It has to fire
  // here, while opened, which it holds by reference, is alive.
  QApplication::processEvents();
  EXPECT_FALSE(opened);
  EXPECT_EQ(Rows(*f.lvMain), (std::vector<std::string>{"Ray, Bob | Third | Normal"}));
}

TEST_F(MyMessagesTest, SortingByTheHeadersSurvivesClosingAndReopening) {
  // Ann, Bob and Cy send the low, normal and high message, so sorting by sender and by ascending
  // priority give the same order. The header pictures tell those two apart, and the reversed order
  // shows the sort really changed.
  AddMessage(db.module, kBob, kAnn, "Normal one", kNow - 1, 1);
  AddMessage(db.module, kCy, kAnn, "High one", kNow - 1, 2);
  AddMessage(db.module, kAnn, kAnn, "Low one", kNow - 1, 0);
  auto subjects = [](const QTreeWidget& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
      texts.push_back(list.topLevelItem(i)->text(1).toStdString());
    return texts;
  };
  TfrmMyMessages f;
  Open(f);
  EXPECT_EQ(subjects(*f.lvMain), (std::vector<std::string>{"Low one", "Normal one", "High one"}))
      << "by sender: Lee, Ray, young";
  ClickHeader(*f.lvMain, 2);
  EXPECT_EQ(subjects(*f.lvMain), (std::vector<std::string>{"Low one", "Normal one", "High one"}));
  EXPECT_TRUE(ShowsImage(f.lvMain->headerItem()->icon(2), TImageIndex::SortAscending));
  EXPECT_TRUE(ShowsImage(f.lvMain->headerItem()->icon(0), -1));
  // A second click on the same header reverses the order.
  ClickHeader(*f.lvMain, 2);
  EXPECT_EQ(subjects(*f.lvMain), (std::vector<std::string>{"High one", "Normal one", "Low one"}));
  EXPECT_TRUE(ShowsImage(f.lvMain->headerItem()->icon(2), TImageIndex::SortDescending));
  // A click on another header starts ascending again, here by subject: High, Low, Normal.
  ClickHeader(*f.lvMain, 1);
  EXPECT_EQ(subjects(*f.lvMain), (std::vector<std::string>{"High one", "Low one", "Normal one"}));
  // Two clicks leave column 2 reversed, a state that differs from the default in both column and
  // direction, so the saved values cannot be defaults.
  ClickHeader(*f.lvMain, 2);
  ClickHeader(*f.lvMain, 2);
  QTest::mouseClick(f.btnClose, Qt::LeftButton);
  EXPECT_FALSE(f.isVisible());
  // The fallback values -1 and false differ from what is expected, so a missing key fails the
  // test.
  EXPECT_EQ(Settings().ReadInteger(Section("MyMessages"), "SortColumn", -1), 2);
  EXPECT_TRUE(Settings().ReadBool(Section("MyMessages"), "ReverseSort", false));

  // The same window shown again keeps its order, while the new window below has to take it from
  // the settings file.
  f.show();
  EXPECT_EQ(subjects(*f.lvMain), (std::vector<std::string>{"High one", "Normal one", "Low one"}));
  TfrmMyMessages again;
  Open(again);
  EXPECT_EQ(again.Sort().Column, 2);
  EXPECT_TRUE(again.Sort().Reverse);
  EXPECT_TRUE(ShowsImage(again.lvMain->headerItem()->icon(2), TImageIndex::SortDescending));
}

TEST_F(MyMessagesTest, PlaceAndColumnsAreReadWhenOpenedAndWrittenWhenClosed) {
  main.show();
  TfrmMyMessages f;
  Open(f);
  // One pixel of difference is allowed, since halving an odd width or height rounds.
  EXPECT_LE((f.frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 1)
      << "centred by default";
  // All the values set here differ from the window's design, whose first and third columns are 150
  // and 80 wide, so finding them again proves they were kept.
  f.setGeometry(130, 140, 600, 310);
  f.lvMain->setColumnWidth(0, 111);
  f.lvMain->setColumnWidth(2, 66);
  ClickHeader(*f.lvMain, 1);

  // Hidden and shown again, as the program lock does: nothing is read or written.
  f.hide();
  f.show();
  EXPECT_EQ(f.lvMain->columnWidth(0), 111);
  EXPECT_EQ(f.Sort().Column, 1);
  // Still the fallback -1: hiding is not closing, and the section is written on close.
  EXPECT_EQ(Settings().ReadInteger(Section("MyMessages"), "Width", -1), -1);

  // Escape closes the window as the Close button does, and so writes its section.
  QTest::keyClick(f.lvMain, Qt::Key_Escape);
  EXPECT_FALSE(f.isVisible());
  const std::string section = Section("MyMessages");
  // The place of the window's inside, as it was given.
  EXPECT_EQ(Settings().ReadInteger(section, "Left", -1), 130);
  EXPECT_EQ(Settings().ReadInteger(section, "Top", -1), 140);
  EXPECT_EQ(Settings().ReadInteger(section, "Width", -1), 600);
  EXPECT_EQ(Settings().ReadInteger(section, "Height", -1), 310);
  EXPECT_EQ(Settings().ReadInteger(section, "ColumnWidth0", -1), 111);
  EXPECT_EQ(Settings().ReadInteger(section, "ColumnWidth2", -1), 66);
  // The fallback is true, so reading false shows that the key was written.
  EXPECT_FALSE(Settings().ReadBool(section, "AutoUpdate", true));

  TfrmMyMessages again;
  Open(again);
  EXPECT_EQ(again.pos(), f.pos());
  EXPECT_EQ(again.size(), QSize(600, 310));
  EXPECT_EQ(again.lvMain->columnWidth(0), 111);
  EXPECT_EQ(again.lvMain->columnWidth(2), 66);
  EXPECT_EQ(again.Sort().Column, 1);
}

TEST_F(MyMessagesTest, AutoUpdateBringsInAMessageAnotherOrganizerSent) {
  AddMessage(db.module, kAnn, kAnn, "Own", kNow - 1);
  TfrmMyMessages f;
  Open(f);
  gui_test::ClickIndicator(f.chkAutoUpdate);
  ASSERT_TRUE(f.chkAutoUpdate->isChecked());
  EXPECT_TRUE(f.tmrMain.isActive());
  EXPECT_EQ(f.tmrMain.interval(), 60000);
  // Shortened while the timer runs; the checks above have already seen the real interval.
  f.tmrMain.setInterval(20);  // a minute is too long to wait for here

  // Bob's organizer sends to Ann, with an activation one minute before the clock so the message is
  // due at once. The step character picks the title, which keeps the two messages apart.
  TOtherOrganizer bob(db, kBob, [](char step) {
    TUserMessage message;
    message.ResourceIDTo = kAnn;
    message.Title = step == '1' ? "Coffee?" : "While shutting down";
    message.Activation = kNow - kMinute;
    SendUserMessage(message, kNow);
  });
  ASSERT_TRUE(bob.Run('1'));
  // Nothing here refreshes the list by hand, so the second row can come from the timer alone. The
  // wait ends as soon as it appears, at the latest after ten seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Rows(*f.lvMain).size() == 2; }, 10000));
  EXPECT_EQ(Rows(*f.lvMain).back(), "Ray, Bob | Coffee? | Normal");

  Globals.ShuttingDown = true;
  ASSERT_TRUE(bob.Run('2'));
  // About ten ticks of the 20 ms timer pass, enough for a refresh to show the second message if
  // the shutdown flag did not hold it back.
  QTest::qWait(200);
  EXPECT_EQ(Rows(*f.lvMain).size(), 2u) << "no refresh once the shutdown has begun";
  Globals.ShuttingDown = false;

  gui_test::ClickIndicator(f.chkAutoUpdate);
  EXPECT_FALSE(f.tmrMain.isActive());
  // Ticked again before closing, so that the value saved is true and the next window starts with
  // its timer running.
  gui_test::ClickIndicator(f.chkAutoUpdate);
  f.close();
  EXPECT_FALSE(f.tmrMain.isActive()) << "a closed window does not refresh";
  EXPECT_TRUE(Settings().ReadBool(Section("MyMessages"), "AutoUpdate", false));
  TfrmMyMessages again;
  Open(again);
  EXPECT_TRUE(again.chkAutoUpdate->isChecked());
  EXPECT_TRUE(again.tmrMain.isActive());
  // "Own", "Coffee?" and the message sent during the shutdown, which was stored all along and
  // shows with this window's first load.
  EXPECT_EQ(Rows(*again.lvMain).size(), 3u);
}

TEST_F(MyMessagesTest, TheCommandAndTheSeamsReachTheOneWindow) {
  // The installation overwrites these program-wide tables, so copies are kept and put back at the
  // end.
  const TCommandTargets saved_targets = CommandTargets;
  const TShellSeams saved_seams = ShellSeams();
  // A stand-alone main window that the test can destroy while the fixture's own stays alive.
  auto owner = std::make_unique<QWidget>();
  Globals.MainWindowHandle = owner.get();
  InstallMessagesBoardCommands();
  ASSERT_TRUE(CommandTargets.ShowMyMessages);
  // Asking the seam must not create the window; null tells the caller there is none yet.
  EXPECT_EQ(ShellSeams().MyMessagesWindow(), nullptr);
  CommandTargets.ShowMyMessages();
  QWidget* window = ShellSeams().MyMessagesWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  window->close();
  CommandTargets.ShowMyMessages();
  // The same pointer after a close shows that closing hides the window and does not destroy it.
  EXPECT_EQ(ShellSeams().MyMessagesWindow(), window) << "created once";
  EXPECT_TRUE(window->isVisible());
  // The shutdown closes it, which writes its section.
  window->move(150, 160);
  ShellSeams().MyMessagesWindow()->close();
  // Compared with geometry(), because move() places the frame while the section keeps the position
  // of the window's inside.
  EXPECT_EQ(Settings().ReadInteger(Section("MyMessages"), "Left", -1), window->geometry().x());
  owner.reset();
  EXPECT_EQ(ShellSeams().MyMessagesWindow(), nullptr) << "it went with the main window";
  // The owner is gone, so the global must point at a living window again.
  Globals.MainWindowHandle = &main;
  CommandTargets = saved_targets;
  ShellSeams() = saved_seams;
}

}  // namespace
