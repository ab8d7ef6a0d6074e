// The Where Am I window and its dialog, scripted on a real organizer database: the board as it
// stands with expired entries purged, a new entry with its checks in order and the date and
// time buttons, editing and deleting with another organizer purging or deleting meanwhile,
// and the order by expiry.
#include "organizer/shell/windows/whereami.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>

#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/shell_popups.h"
#include "organizer/shell/core/show_date_picker.h"
#include "organizer/shell/windows/date_time_fields.h"
#include "organizer/shell/windows/messages_board_commands.h"
#include "organizer/shell/windows/messages_board_test_support.h"
#include "organizer/shell/windows/shell_seams.h"
#include "organizer/shell/windows/whereami_maintain.h"
#include "platform/gui/qt_dates.h"

namespace {

using namespace board_test;
using gui_test::OnNextModal;

// Drives the list window and its dialog with simulated clicks and keys, then compares the rows
// shown with those in the table. Times are counted in days, hence 1/24 for an hour, and are set
// relative to kNow, while the variable now moves the clock. A callback given to OnNextModal must
// be installed before the click that opens the dialog, because that click returns only when the
// dialog has closed. Message boxes are recorded in messages and answered with answer.
const TDateTime kHour = 1.0 / 24;

class WhereAmITest : public TListWindowTest {
 protected:
  // A missing entry fails the test but still returns a default entry, so the caller's checks go
  // on. ASSERT_TRUE cannot be used in a function that returns a value.
  TBoardEntry Read(int id) {
    TBoardEntry entry;
    EXPECT_TRUE(ReadBoardEntry(id, entry)) << id;
    return entry;
  }
};

// At 12:00 two of the four entries are current, "At lunch" has ended and "Dentist" begins an hour
// later. Two rows are therefore listed, but three entries stay in the table: the future one is
// hidden, not purged.
TEST_F(WhereAmITest, TheBoardShowsTheCurrentEntriesAndPurgesTheExpired) {
  AddEntry(db.module, kAnn, "In the office", kNow - kHour, kNow + 5 * kHour);
  const int gone = AddEntry(db.module, kCy, "At lunch", kNow - 2 * kHour, kNow - kHour);
  // 26 hours and 30 minutes after 12:00 on 10 March is 14:30 on 11 March. The last argument is the
  // user who made the entry, which must not affect the name listed.
  AddEntry(db.module, kBob, "Visiting Acme", kNow - kHour, kNow + 26 * kHour + 30 * kMinute, kAnn);
  const int soon = AddEntry(db.module, kCy, "Dentist", kNow + kHour, kNow + 2 * kHour);

  TfrmWhereAmI f;
  Open(f);
  EXPECT_EQ(f.windowTitle(), "Where Am I");
  EXPECT_EQ(f.btnDetails->text(), "Edit");
  const QTreeWidgetItem* header = f.lvMain->headerItem();
  EXPECT_EQ(header->text(0), "Name");
  EXPECT_EQ(header->text(1), "Message");
  EXPECT_EQ(header->text(2), "Expires");
  EXPECT_EQ(Rows(*f.lvMain), (std::vector<std::string>{"Lee, Ann | In the office | 10/03/2026 17:00",
                                                       "Ray, Bob | Visiting Acme | 11/03/2026 14:30"}))
      << "an entry Ann made for Bob is listed under Bob";
  EXPECT_TRUE(ShowsImage(f.lvMain->topLevelItem(0)->icon(0), TImageIndex::Person));
  const std::vector<int> left = IDs(db.module.tblWhereAmI);
  EXPECT_EQ(std::count(left.begin(), left.end(), gone), 0) << "purged";
  EXPECT_EQ(left.size(), 3u);

  // At 13:30 "Dentist", which runs from 13:00 to 14:00, has become current and the other two have
  // not yet expired, so three rows are expected.
  now = kNow + 90 * kMinute;
  QTest::mouseClick(f.btnRefresh, Qt::LeftButton);
  EXPECT_EQ(Rows(*f.lvMain).size(), 3u);
  ClickRow(*f.lvMain, 1);
  const QImage shot = TShotFolder().Shoot(f, "where_am_i");
  EXPECT_EQ(ExpectRowsShown(shot, f, *f.lvMain), (std::vector<bool>{false, true, false}));
  (void)soon;
}

TEST_F(WhereAmITest, ANewEntryIsCheckedInOrderAndNamesTheLoggedInUserAsItsAuthor) {
  TfrmWhereAmI f;
  Open(f);
  // The date and clock buttons run the shared choosers.
  const TDatePickerHandler saved_dates = SetDatePickerHandler(
      [](QDateTimeEdit& picker) { picker.setDate(picker.date().addDays(-1)); });
  const TTimePickerHandler saved_times = SetTimePickerHandler([](const QPoint&, int& h, int& m) {
    h = 16;
    m = 45;
    return true;
  });
  // Without this flag a dialog that never opened would skip every check in the callback and the
  // test would still pass.
  bool ran = false;
  OnNextModal<TfrmWhereAmIMaintain>([&](TfrmWhereAmIMaintain& d) {
    ran = true;
    EXPECT_EQ(d.windowTitle(), "New Entry");
    EXPECT_EQ(d.cmbTo->currentIndex(), -1);
    EXPECT_EQ(d.From->Value(), kNow);
    EXPECT_EQ(d.To->Value(), kNow);
    // A message is typed first, so that the missing recipient is the only thing wrong at the first
    // OK.
    QTest::keyClicks(d.txtMessage, "x");

    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    EXPECT_EQ(messages.Shown().back(), "Please select a recipient");
    EXPECT_EQ(d.focusWidget(), d.cmbTo);

    // Typing "Ray" selects Bob. The date button then moves the expiry to 9 March 12:00, a day
    // before the activation, so the second check fails while the message is still filled in.
    QTest::keyClicks(d.cmbTo, "Ray");
    QTest::mouseClick(d.To->DateButton, Qt::LeftButton);  // the day before
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    EXPECT_EQ(messages.Shown().back(), "Expiry date/time is earlier than activation date/time");
    EXPECT_EQ(d.focusWidget(), d.From->Date);

    // The expiry becomes 10 March 16:45, which is valid again, leaving the message as the only
    // fault. Three blanks must count as no message.
    d.To->Date->setDate(ToQDate(kNow));
    QTest::mouseClick(d.To->TimeButton, Qt::LeftButton);  // 16:45
    d.txtMessage->clear();
    QTest::keyClicks(d.txtMessage, "   ");
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    EXPECT_EQ(messages.Shown().back(), "Please enter a message");
    EXPECT_EQ(d.focusWidget(), d.txtMessage);
    // Three clicks on OK gave three messages, so each click reports one fault and stops there.
    EXPECT_EQ(messages.Shown().size(), 3u);

    // The three blanks are still in the field, so the text has blanks at both ends; the entry read
    // back below has neither.
    QTest::keyClicks(d.txtMessage, "Visiting a client ");
    // This is the size the constructor asks for, so the picture shows whether the fields are drawn
    // at that size.
    d.resize(420, 200);
    const QImage shot = TShotFolder().Shoot(d, "new_where_am_i_entry");
    for (QWidget* w : std::initializer_list<QWidget*>{d.cmbTo, d.txtMessage, d.From->Time, d.To->Time})
      EXPECT_TRUE(DrawnIn(shot, AreaOf(d, *w))) << w->objectName().toStdString();
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
  });
  QTest::mouseClick(f.btnNew, Qt::LeftButton);
  // The handlers are shared by the whole program and are put back before ASSERT_TRUE, which would
  // leave the test at once on failure.
  SetDatePickerHandler(saved_dates);
  SetTimePickerHandler(saved_times);
  ASSERT_TRUE(ran);

  const std::vector<int> ids = IDs(db.module.tblWhereAmI);
  ASSERT_EQ(ids.size(), 1u);
  const TBoardEntry entry = Read(ids[0]);
  EXPECT_EQ(entry.ResourceID, kBob);
  // Ann is logged in, so she is recorded as the author of an entry about Bob.
  EXPECT_EQ(entry.EnteredByResourceID, kAnn);
  EXPECT_EQ(entry.EnteredDateTime, kNow);
  EXPECT_EQ(entry.Message, "Visiting a client");
  EXPECT_EQ(entry.Activation, kNow);
  // DateOf drops the time of day from kNow, so the sum is 10 March 16:45.
  EXPECT_EQ(entry.Expiry, DateOf(kNow) + EncodeTime(16, 45, 0, 0));
  EXPECT_TRUE(Rows(*f.lvMain).empty()) << "shown once its activation has passed";
  // The activation equals the clock exactly and does not yet count as passed. One minute later a
  // direct call of the timer's handler must bring the entry up.
  now += kMinute;
  f.tmrMainTimer();
  EXPECT_EQ(Rows(*f.lvMain), (std::vector<std::string>{"Ray, Bob | Visiting a client | 10/03/2026 16:45"}));
}

TEST_F(WhereAmITest, EditingSavesOverTheEntryAndReportsOneAnotherOrganizerPurged) {
  const int lunch = AddEntry(db.module, kBob, "At lunch", kNow - kHour, kNow + kHour, kBob);
  const int trip = AddEntry(db.module, kCy, "Trip", kNow - kHour, kNow + 3 * kHour, kCy);
  TfrmWhereAmI f;
  Open(f);
  // Nothing is selected yet, so Edit only gives its message and opens no dialog.
  QTest::mouseClick(f.btnDetails, Qt::LeftButton);
  EXPECT_EQ(messages.Shown(), (std::vector<std::string>{"Please select a record first"}));

  OnNextModal<TfrmWhereAmIMaintain>([&](TfrmWhereAmIMaintain& d) {
    EXPECT_EQ(d.windowTitle(), "Edit Entry");
    EXPECT_EQ(d.cmbTo->currentText(), "Ray, Bob");
    EXPECT_EQ(d.txtMessage->text(), "At lunch");
    EXPECT_EQ(d.From->Value(), kNow - kHour);
    EXPECT_EQ(d.To->Value(), kNow + kHour);
    d.txtMessage->selectAll();
    QTest::keyClicks(d.txtMessage, "Back at two");
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
  });
  // The last argument makes this a double click, which opens the editor just as the Edit button
  // does.
  ClickRow(*f.lvMain, 0, true);
  EXPECT_EQ(Read(lunch).Message, "Back at two");
  // The entry was made by Bob; saving it as Ann changes the author but not the user it is about.
  EXPECT_EQ(Read(lunch).EnteredByResourceID, kAnn);
  EXPECT_EQ(Read(lunch).ResourceID, kBob);
  EXPECT_EQ(Rows(*f.lvMain).front(), "Ray, Bob | Back at two | 10/03/2026 13:00");

  // Bob's organizer, two hours later, purges "Back at two" while this list still shows it.
  TOtherOrganizer bob(db, kBob, [](char) { LoadBoard(kNow + 2 * kHour); });
  ASSERT_TRUE(bob.Run('r'));
  ClickRow(*f.lvMain, 0);
  // Makes sure the stale row is the one selected, since otherwise Edit would open a dialog for the
  // other entry.
  ASSERT_EQ(f.SelectedID(), lunch);
  messages.Clear();
  QTest::mouseClick(f.btnDetails, Qt::LeftButton);
  EXPECT_EQ(messages.Shown(), (std::vector<std::string>{kEntryGone}));
  EXPECT_EQ(Rows(*f.lvMain), (std::vector<std::string>{"young, cy | Trip | 10/03/2026 15:00"}))
      << "refreshed";

  // Removed while the dialog is open: reported on OK with the offer to keep the edit as a new
  // entry; declined, nothing is written.
  messages.Clear();
  answer = mrNo;
  OnNextModal<TfrmWhereAmIMaintain>([&](TfrmWhereAmIMaintain& d) {
    // The dialog has already read the entry and taken its snapshot, so the loss comes to light
    // only in SaveEditedRow.
    DeleteBoardEntry(trip);
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
  });
  ClickRow(*f.lvMain, 0, true);
  EXPECT_EQ(messages.Shown(), (std::vector<std::string>{GoneText()}));
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // longer text begins with kEntryGone.
  EXPECT_EQ(GoneText().rfind(kEntryGone, 0), 0u);
  EXPECT_TRUE(IDs(db.module.tblWhereAmI).empty());
  EXPECT_TRUE(Rows(*f.lvMain).empty());
}

TEST_F(WhereAmITest, DeleteAsksAndSkipsAnEntryGoneMeanwhile) {
  const int first = AddEntry(db.module, kAnn, "One", kNow - kHour, kNow + kHour);
  const int second = AddEntry(db.module, kBob, "Two", kNow - kHour, kNow + kHour);
  TfrmWhereAmI f;
  Open(f);
  QTest::mouseClick(f.btnDelete, Qt::LeftButton);
  EXPECT_EQ(messages.Shown(), (std::vector<std::string>{"Please select a record first"}));
  ClickRow(*f.lvMain, 0);
  answer = mrNo;
  QTest::mouseClick(f.btnDelete, Qt::LeftButton);
  EXPECT_EQ(messages.Shown().back(), "Delete this record?");
  EXPECT_EQ(IDs(db.module.tblWhereAmI), (std::vector<int>{first, second}));
  answer = mrYes;
  // The row is not clicked again: the selection must have survived the refused deletion.
  QTest::mouseClick(f.btnDelete, Qt::LeftButton);
  EXPECT_EQ(IDs(db.module.tblWhereAmI), (std::vector<int>{second}));

  // The second entry is deleted elsewhere while this list still shows it. The question is still
  // asked, but no other message follows and the refresh empties the list.
  TOtherOrganizer cy(db, kCy, [second](char) { DeleteBoardEntry(second); });
  ASSERT_TRUE(cy.Run('d'));
  ClickRow(*f.lvMain, 0);
  messages.Clear();
  QTest::mouseClick(f.btnDelete, Qt::LeftButton);
  EXPECT_EQ(messages.Shown(), (std::vector<std::string>{"Delete this record?"}));
  EXPECT_TRUE(Rows(*f.lvMain).empty());
}

// The expiries are 15:00, 13:00 and 14:00 in order of entry. Neither that order nor the order by
// name, which gives Late, Soon, Middle, can be mistaken for the order by expiry.
TEST_F(WhereAmITest, SortedByExpiryTheEntryThatEndsSoonestIsFirst) {
  AddEntry(db.module, kAnn, "Late", kNow - kHour, kNow + 3 * kHour);
  AddEntry(db.module, kBob, "Soon", kNow - kHour, kNow + kHour);
  AddEntry(db.module, kCy, "Middle", kNow - kHour, kNow + 2 * kHour);
  TfrmWhereAmI f;
  Open(f);
  ClickHeader(*f.lvMain, 2);
  // Reads the message column from top to bottom. The window is captured by reference, so the same
  // lambda shows the new order after each click.
  auto messages_shown = [&f] {
    std::vector<std::string> texts;
    for (int i = 0; i < f.lvMain->topLevelItemCount(); ++i)
      texts.push_back(f.lvMain->topLevelItem(i)->text(1).toStdString());
    return texts;
  };
  EXPECT_EQ(messages_shown(), (std::vector<std::string>{"Soon", "Middle", "Late"}));
  EXPECT_TRUE(ShowsImage(f.lvMain->headerItem()->icon(2), TImageIndex::SortAscending));
  ClickHeader(*f.lvMain, 2);
  EXPECT_EQ(messages_shown(), (std::vector<std::string>{"Late", "Middle", "Soon"}));
  f.close();
  // The fallbacks -1 and false differ from the values expected, so a setting that was never
  // written fails the test.
  EXPECT_EQ(Settings().ReadInteger(Section("WhereAmI"), "SortColumn", -1), 2);
  EXPECT_TRUE(Settings().ReadBool(Section("WhereAmI"), "ReverseSort", false));
}

TEST_F(WhereAmITest, TheCommandAndTheSeamsReachTheOneWindow) {
  // Installing the commands changes these program-wide tables, so copies are kept and put back at
  // the end.
  const TCommandTargets saved_targets = CommandTargets;
  const TShellSeams saved_seams = ShellSeams();
  // A main window of its own on the heap can be destroyed in mid-test. It must be set before the
  // first ShowWhereAmI, which ties the new window to it.
  auto owner = std::make_unique<QWidget>();
  Globals.MainWindowHandle = owner.get();
  InstallMessagesBoardCommands();
  EXPECT_EQ(ShellSeams().WhereAmIWindow(), nullptr);
  CommandTargets.ShowWhereAmI();
  QWidget* window = ShellSeams().WhereAmIWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  CommandTargets.ShowWhereAmI();
  EXPECT_EQ(ShellSeams().WhereAmIWindow(), window);
  gui_test::ClickIndicator(static_cast<TfrmWhereAmI*>(window)->chkAutoUpdate);
  window->close();
  EXPECT_TRUE(Settings().ReadBool(Section("WhereAmI"), "AutoUpdate", false));
  // Destroying the owner takes the list window with it, and the QPointer behind the accessor
  // becomes null.
  owner.reset();
  EXPECT_EQ(ShellSeams().WhereAmIWindow(), nullptr);
  // The handle still points at the destroyed owner, so it is set back to the fixture's window.
  Globals.MainWindowHandle = &main;
  CommandTargets = saved_targets;
  ShellSeams() = saved_seams;
}

}  // namespace
