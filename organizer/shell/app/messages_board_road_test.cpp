// Messages and the where-am-I board between two users of one database file, each in an
// organizer of his own: Bob's runs in a process of its own with its own connection, Alice's
// is the real program from her login to its shutdown, with a script in place of her. The
// unread-messages question at start opens My Messages through the command window, the board
// opens at start as she asked; she reads Bob's message, answers it and posts where she is;
// Bob's organizer sees her answer, removes her entry and sends more, which her lists take in;
// the shutdown closes both windows and keeps their settings.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <stdexcept>

#include "organizer/shell/app/entry_sequence.h"
#include "organizer/shell/app/ui_script.h"
#include "organizer/shell/core/image_list.h"
#include "organizer/shell/core/user_messages.h"
#include "organizer/shell/core/where_am_i_board.h"
#include "organizer/shell/windows/access_test_support.h"
#include "organizer/shell/windows/date_time_fields.h"
#include "organizer/shell/windows/floater.h"
#include "organizer/shell/windows/login.h"
#include "organizer/shell/windows/main_window.h"
#include "organizer/shell/windows/messages_board_test_support.h"
#include "organizer/shell/windows/mymessages.h"
#include "organizer/shell/windows/mymessages_maintain.h"
#include "organizer/shell/windows/shell_seams.h"
#include "organizer/shell/windows/whereami.h"
#include "organizer/shell/windows/whereami_maintain.h"
#include "platform/gui/dialog_basics.h"
#include "tools/database_builder.h"

namespace {

using board_test::ClickRow;
using board_test::Rows;
using board_test::ShowsImage;
using board_test::TOtherOrganizer;
using gui_test::OnNextModal;
using shell_test::kOtherPassword;
using shell_test::kOtherUser;

constexpr char kBobLogin[] = "bob";
constexpr char kBobPassword[] = "Harbour Lights 4";
constexpr TDateTime kHour = 1.0 / 24;

// Fails the step of Bob's organizer.
void Expect(bool holds, const char* what) {
  if (!holds) throw std::runtime_error(what);
}

class MessagesBoardRoadTest : public ::testing::Test {
 protected:
  MessagesBoardRoadTest()
      : alice(organizer.other_id),
        bob(TDatabaseBuilder(organizer.DataDir(), "Kestrum.qvo", organizer.account)
                .AddUser(organizer.account.DefaultPassword,
                         {kBobLogin, "Bob", "Ray", kBobPassword})) {
    TIniFile settings = Settings();
    settings.WriteBool("Settings", "ShowWelcomeScreen", false);
    const std::string general = Section("General");
    settings.WriteBool(general, "PromptOnExit", false);
    settings.WriteBool(general, "UnreadMessagesPrompt", true);
    settings.WriteBool(general, "ShowWhereAmIOnStart", true);
  }
  ~MessagesBoardRoadTest() override { ShellSeams() = TShellSeams(); }

  TIniFile Settings() const { return TIniFile(organizer.folder.File("Settings.ini")); }
  std::string Section(const std::string& own) const { return std::to_string(alice) + " - " + own; }

  // Bob logged in on the same file through a data module of his own.
  void ConnectBob(TdbMod& module) const {
    shell_test::AttachModule(module, organizer.DataDir(), "Kestrum.qvo");
    module.LoginCredentials = [](std::string& user, std::string& password) {
      user = kBobLogin;
      password = kBobPassword;
    };
    module.dbMain.SetMasterKey(organizer.account.MasterKey);
    module.dbMain.Open();
  }

  // What Bob's organizer does, one step per letter.
  void BobStep(char step) const {
    const TDateTime now = Now();
    switch (step) {
      case 'm': {  // a message for Alice, and one that only activates tomorrow
        TUserMessage message;
        message.ResourceIDTo = alice;
        message.Title = "Budget meeting";
        message.Notes = "Room 4 at ten.\nBring the March figures.";
        message.Activation = now - kHour;
        message.Priority = mpHigh;
        SendUserMessage(message, now);
        message.Title = "Tomorrow's agenda";
        message.Activation = now + 24 * kHour;
        SendUserMessage(message, now);
        break;
      }
      case 'w': {  // where Bob is, and an entry that has expired
        TBoardEntry entry;
        entry.ResourceID = bob;
        entry.Message = "Visiting Acme";
        entry.Activation = now - kHour;
        entry.Expiry = bob_back;
        SaveBoardEntry(-1, entry, now);
        entry.Message = "At the dentist";
        entry.Activation = now - 3 * kHour;
        entry.Expiry = now - 2 * kHour;
        SaveBoardEntry(-1, entry, now);
        break;
      }
      case 'r': {  // Alice's answer is in Bob's list, from her and not read yet
        const std::vector<TMessageListRow> list = LoadMessageList(Now());
        Expect(list.size() == 1, "one message for Bob");
        Expect(list[0].From == "Liddell, Alice", "from Alice");
        Expect(list[0].Title == "Re: Budget meeting", "her title");
        Expect(!list[0].IsRead, "not read yet");
        break;
      }
      case 'd': {  // Bob removes the entry Alice made
        for (const TBoardListRow& row : LoadBoard(now))
          if (row.Message == "Working from home") {
            Expect(DeleteBoardEntry(row.ID), "her entry deleted");
            return;
          }
        throw std::runtime_error("no entry of Alice");
      }
      case 'n': {  // one more message while Alice's list updates itself
        TUserMessage message;
        message.ResourceIDTo = alice;
        message.Title = "Coffee?";
        message.Activation = now - kHour / 60;
        message.Priority = mpLow;
        SendUserMessage(message, now);
        break;
      }
      default:
        throw std::runtime_error("unknown step");
    }
  }

  // The row of the table's ID column value id: field's value (Null when the row is gone).
  static Variant Field(TQvoTable& table, int id, const char* field) {
    TTableUse rows(table);
    return rows.Find("ID", Variant(id)) ? rows->FieldByName(field).Value() : Variant();
  }

  // The texts of the column field of every row of table.
  static std::vector<std::string> Texts(TQvoTable& table, const char* field) {
    std::vector<std::string> texts;
    for (const Variant& v : board_test::Column(table, field)) texts.push_back(v.AsString());
    return texts;
  }

  shell_test::TSecuredOrganizer organizer;
  const int alice;
  const int bob;
  const TDateTime bob_back = Now() + 3 * kHour;
  app_test::TUiScript script;
  std::vector<std::string> shown;  // the message boxes of Alice's organizer
};

TEST_F(MessagesBoardRoadTest, TwoUsersTradeMessagesAndBoardEntriesOnOneDatabaseFile) {
  TOtherOrganizer bob_organizer([this](TdbMod& module) { ConnectBob(module); }, bob,
                                [this](char step) { BobStep(step); });
  ASSERT_TRUE(bob_organizer.Run('m'));
  ASSERT_TRUE(bob_organizer.Run('w'));

  script.OnModal<TfrmLogin>([](TfrmLogin& login) {
    QTest::keyClicks(login.txtUserid, kOtherUser);
    QTest::keyClicks(login.txtPassword, kOtherPassword);
    login.btnOK->click();
  });
  int steps = 0;
  script.When(
      [] {
        return frmMain != nullptr && frmMain->isVisible() && MyMessagesWindow() != nullptr &&
               MyMessagesWindow()->isVisible() && WhereAmIWindow() != nullptr &&
               WhereAmIWindow()->isVisible();
      },
      [&] {
        // Whatever fails below, the program ends.
        struct TCloseAtEnd {
          ~TCloseAtEnd() { frmMain->close(); }
        } close_at_end;
        EXPECT_EQ(shown, std::vector<std::string>{"You have unread messages, view them now?"});
        TfrmMyMessages& messages = *MyMessagesWindow();
        TdbMod& module = *dbMod;
        // Bob's message is listed, no longer new; the one for tomorrow is not.
        ASSERT_EQ(Rows(*messages.lvMain), (std::vector<std::string>{"Ray, Bob | Budget meeting | High"}));
        const int meeting = board_test::IDs(module.tblMessages).front();
        EXPECT_FALSE(Field(module.tblMessages, meeting, "IsNew").AsBoolean());
        EXPECT_TRUE(ShowsImage(messages.lvMain->topLevelItem(0)->icon(1), TImageIndex::MessageUnread));

        // She reads it: shown read-only, from Bob, and read from now on.
        bool read = false;
        OnNextModal<TfrmMyMessagesMaintain>([&](TfrmMyMessagesMaintain& d) {
          read = true;
          EXPECT_EQ(d.windowTitle(), "Message Details");
          EXPECT_EQ(d.lblTo->text(), "From:");
          EXPECT_EQ(d.cmbTo->currentText(), "Ray, Bob");
          EXPECT_EQ(d.txtTitle->text(), "Budget meeting");
          EXPECT_EQ(d.cmbPriority->currentText(), "High");
          EXPECT_EQ(d.memMessage->toPlainText(), "Room 4 at ten.\nBring the March figures.");
          EXPECT_FALSE(d.btnOK->isEnabled());
          QTest::keyClick(&d, Qt::Key_Escape);
        });
        ClickRow(*messages.lvMain, 0, true);
        EXPECT_TRUE(read);
        EXPECT_TRUE(Field(module.tblMessages, meeting, "IsRead").AsBoolean());
        EXPECT_TRUE(ShowsImage(messages.lvMain->topLevelItem(0)->icon(1), TImageIndex::MessageRead));

        // She answers; Bob's organizer finds the answer in his list.
        OnNextModal<TfrmMyMessagesMaintain>([](TfrmMyMessagesMaintain& d) {
          EXPECT_EQ(d.windowTitle(), "New Message");
          QTest::keyClicks(d.cmbTo, "Ray");
          QTest::keyClicks(d.txtTitle, "Re: Budget meeting");
          QTest::keyClicks(d.memMessage, "I will be there.");
          QTest::mouseClick(d.btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(messages.btnNew, Qt::LeftButton);
        EXPECT_TRUE(bob_organizer.Run('r')) << "Bob's organizer lists Alice's answer";
        EXPECT_EQ(Rows(*messages.lvMain).size(), 1u) << "her answer is not in her own list";

        // The board: Bob's entry under his name; his expired one went with the first refresh.
        TfrmWhereAmI& board = *WhereAmIWindow();
        EXPECT_EQ(Rows(*board.lvMain), (std::vector<std::string>{
                                           "Ray, Bob | Visiting Acme | " + ExpiryText(bob_back)}));
        EXPECT_EQ(Texts(module.tblWhereAmI, "Message"), std::vector<std::string>{"Visiting Acme"});

        // She posts where she is until tomorrow.
        OnNextModal<TfrmWhereAmIMaintain>([](TfrmWhereAmIMaintain& d) {
          EXPECT_EQ(d.windowTitle(), "New Entry");
          QTest::keyClicks(d.cmbTo, "Lid");
          QTest::keyClicks(d.txtMessage, "Working from home");
          d.To->Date->setDate(d.To->Date->date().addDays(1));
          QTest::mouseClick(d.btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(board.btnNew, Qt::LeftButton);
        ASSERT_EQ(Rows(*board.lvMain).size(), 2u);
        EXPECT_EQ(Rows(*board.lvMain)[0].substr(0, 34), "Liddell, Alice | Working from home");
        const std::vector<int> entries = board_test::IDs(module.tblWhereAmI);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(Field(module.tblWhereAmI, entries[1], "EnteredByResourceID").AsInteger(), alice);

        // Shots of both windows with what the two organizers wrote.
        ClickRow(*board.lvMain, 1);
        const QImage board_shot = TShotFolder().Shoot(board, "road_where_am_i");
        EXPECT_EQ(board_test::ExpectRowsShown(board_shot, board, *board.lvMain),
                  (std::vector<bool>{false, true}));

        // Bob's organizer removes her entry; editing it now says it is gone.
        ASSERT_TRUE(bob_organizer.Run('d'));
        ClickRow(*board.lvMain, 0);
        shown.clear();
        QTest::mouseClick(board.btnDetails, Qt::LeftButton);
        EXPECT_EQ(shown, (std::vector<std::string>{kEntryGone}));
        EXPECT_EQ(Rows(*board.lvMain).size(), 1u);

        // With "Auto Update" ticked, Bob's next message comes in by itself.
        gui_test::ClickIndicator(messages.chkAutoUpdate);
        ASSERT_TRUE(messages.tmrMain.isActive());
        messages.tmrMain.setInterval(20);  // a minute is too long to wait for here
        ASSERT_TRUE(bob_organizer.Run('n'));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Rows(*messages.lvMain).size() == 2; }, 10000));
        ClickRow(*messages.lvMain, 0);
        const QImage messages_shot = TShotFolder().Shoot(messages, "road_my_messages");
        EXPECT_EQ(board_test::ExpectRowsShown(messages_shot, messages, *messages.lvMain),
                  (std::vector<bool>{true, false}));
        PlaceWindowAt(messages, {140, 150});
        steps = 1;
      });

  shown.clear();
  MessageCatcher catcher([this](const std::string& text, TMsgDlgType type, int) {
    shown.push_back(text);
    return type == TMsgDlgType::mtConfirmation ? int(mrYes) : int(mrOk);
  });
  app_test::TLoopGuard guard;
  EXPECT_EQ(RunKestrum(organizer.folder.Path()), 0);
  ASSERT_FALSE(guard.Fired()) << "the program ended by itself";
  ASSERT_EQ(steps, 1) << "the script ran to its end";
  EXPECT_EQ(MyMessagesWindow(), nullptr);
  EXPECT_EQ(WhereAmIWindow(), nullptr);

  // The shutdown closed both windows, which kept their settings.
  const TIniFile settings = Settings();
  EXPECT_TRUE(settings.ReadBool(Section("MyMessages"), "AutoUpdate", false));
  EXPECT_EQ(settings.ReadInteger(Section("MyMessages"), "Left", -1), 140);
  EXPECT_TRUE(settings.ValueExists(Section("WhereAmI"), "ColumnWidth2"));
  EXPECT_FALSE(settings.ReadBool(Section("WhereAmI"), "AutoUpdate", true));
}

}  // namespace
