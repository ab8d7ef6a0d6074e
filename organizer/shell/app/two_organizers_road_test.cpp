// One user in two organizers on one data folder: Alice's first organizer runs in a process of
// its own with its own connection, her second is the real program from her login to its
// shutdown, with a script in place of her. What the first one saves or deletes shows in the
// second's calendar once she moves a day forward and back; and when both save the same
// appointment, the second asks her in its own box (shot for the record) and does what she
// chose.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "organizer/areas/calendar/appointment.h"
#include "organizer/areas/calendar/appointment_form.h"
#include "organizer/areas/calendar/appointment_records.h"
#include "organizer/shell/app/entry_sequence.h"
#include "organizer/shell/app/ui_script.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/calendar_page.h"
#include "organizer/shell/core/messages_board_test_support.h"
#include "organizer/shell/core/row_guard.h"
#include "organizer/shell/core/table_use.h"
#include "organizer/shell/windows/access_test_support.h"
#include "organizer/shell/windows/login.h"
#include "organizer/shell/windows/main_window.h"
#include "organizer/shell/windows/splash_window.h"
#include "platform/core/ini_file.h"
#include "platform/gui/appointment_list.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/message_catcher.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using board_test::TOtherOrganizer;
using shell_test::kOtherPassword;
using shell_test::kOtherUser;

// The texts of the appointments the calendar list holds on day.
std::vector<std::string> ListedOn(TDateTime day) {
  std::vector<std::string> texts;
  const TFEAppointmentList* list = CalendarPage.appointList1;
  for (int i = 0; list && i < list->Count(); ++i)
    if (DateOf(list->Items(i).Start) == day && list->Items(i).Tag >= 0) texts.push_back(list->Items(i).Text);
  return texts;
}

class TwoOrganizersRoadTest : public ::testing::Test {
 protected:
  TwoOrganizersRoadTest() {
    TIniFile settings(organizer.folder.File("Settings.ini"));
    settings.WriteBool("Settings", "ShowWelcomeScreen", false);
    settings.WriteBool(std::to_string(organizer.other_id) + " - General", "PromptOnExit", false);
  }

  // Alice's first organizer: her own connection to the same file.
  void Connect(TdbMod& module) const {
    shell_test::AttachModule(module, organizer.DataDir(), "Kestrum.qvo");
    module.LoginCredentials = [](std::string& user, std::string& password) {
      user = kOtherUser;
      password = kOtherPassword;
    };
    module.dbMain.SetMasterKey(organizer.account.MasterKey);
    module.dbMain.Open();
  }

  // The steps of the first organizer: 'n' a new appointment today, 'a' and 'b' its text
  // changed, 'd' the appointment deleted, 'x' every appointment "Version D" deleted.
  void FirstStep(char step) {
    switch (step) {
      case 'n': {
        TAppointmentValues values;
        values.Date = today;
        values.StartTime = EncodeTime(10, 0, 0, 0);
        values.Description = "Version 1";
        master = AppendAppointment(values, false);
        AppendEventDetail(master, today);
        break;
      }
      case 'a':
      case 'b': {
        TAppointmentValues values;
        bool repeating = false;
        int alarm = -1;
        if (!ReadAppointment(master, values, repeating, alarm)) throw std::runtime_error("gone");
        values.Description = step == 'a' ? "Version A" : "Version B";
        WriteAppointment(master, values, repeating);
        break;
      }
      case 'd':
        DeleteSingleAppointment(master);
        break;
      case 'x': {
        std::vector<int> found;
        {
          TTableUse rows(dbMod->tblEventMaster);
          for (rows->First(); !rows->Eof(); rows->Next())
            if (rows->FieldByName("Description").AsString() == "Version D") found.push_back(rows->FieldByName("ID").AsInteger());
        }
        for (int id : found) DeleteSingleAppointment(id);
        break;
      }
      default:
        throw std::runtime_error("unknown step");
    }
  }

  shell_test::TSecuredOrganizer organizer;
  const TDateTime today = DateOf(Now());
  int master = -1;  // in the first organizer
  app_test::TUiScript script;
};

TEST_F(TwoOrganizersRoadTest, TheSecondOrganizerShowsTheFirstOnesChangesAndAsksBeforeOverwritingThem) {
  TOtherOrganizer first([this](TdbMod& module) { Connect(module); }, organizer.other_id,
                        [this](char step) { FirstStep(step); });
  ASSERT_TRUE(first.Run('n'));

  script.OnModal<TfrmLogin>([](TfrmLogin& login) {
    QTest::keyClicks(login.txtUserid, kOtherUser);
    QTest::keyClicks(login.txtPassword, kOtherPassword);
    login.btnOK->click();
  });
  int steps = 0;
  std::vector<std::string> conflict_texts;
  // Once the program has started: its main window shown with the calendar loaded, the splash
  // window gone.
  const auto started = [] {
    if (frmMain == nullptr || !frmMain->isVisible() || !Globals.CalendarLoaded) return false;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (dynamic_cast<TfrmSplash*>(window) && window->isVisible()) return false;
    return true;
  };
  script.When(started, [&] {
    struct TCloseAtEnd {
      ~TCloseAtEnd() { frmMain->close(); }
    } close_at_end;
    TfrmMain& main = *frmMain;
    const auto move_a_day_and_back = [&main] {
      main.CommandLinks.RunAction("acCalendarPlusDay");
      main.CommandLinks.RunAction("acCalendarMinusDay");
    };
    EXPECT_EQ(ListedOn(today), std::vector<std::string>{"Version 1"});

    // The first organizer saves "Version A": shown once the calendar moves away and back.
    ASSERT_TRUE(first.Run('a'));
    move_a_day_and_back();
    EXPECT_EQ(ListedOn(today), std::vector<std::string>{"Version A"});

    // Both save the same appointment: the first one is quicker; the second asks in its box.
    int detail = -1;
    for (int i = 0; i < CalendarPage.appointList1->Count(); ++i)
      if (CalendarPage.appointList1->Items(i).Text == "Version A") detail = CalendarPage.appointList1->Items(i).Tag;
    ASSERT_NE(detail, -1);
    gui_test::OnNextModal<TfrmAppointment>([&](TfrmAppointment& d) {
      d.txtDescription->setText("Version C");
      EXPECT_TRUE(first.Run('b'));
      script.When([] { return dynamic_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }, [&] {
        auto& box = *dynamic_cast<QMessageBox*>(QApplication::activeModalWidget());
        conflict_texts.push_back(box.text().toStdString());
        TShotFolder().Shoot(box, "road_entry_changed_by_another_user");
        for (QAbstractButton* button : box.buttons())
          if (button->text() == "&Keep Both") button->click();
      });
      d.btnOK->click();
    });
    AreaLinks.EditAppointment(detail);
    ASSERT_EQ(conflict_texts.size(), 1u);
    EXPECT_NE(conflict_texts[0].find("Description: Version B"), std::string::npos) << conflict_texts[0];
    std::vector<std::string> listed = ListedOn(today);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"Version B", "Version C"})) << "both kept";

    // Her edit of the first organizer's appointment while that one deletes it: the real box
    // says so and offers to keep the edit as a new entry, which she takes.
    detail = -1;
    for (int i = 0; i < CalendarPage.appointList1->Count(); ++i)
      if (CalendarPage.appointList1->Items(i).Text == "Version B") detail = CalendarPage.appointList1->Items(i).Tag;
    ASSERT_NE(detail, -1);
    std::vector<std::string> gone_texts;
    TMessageDlgHandler catcher;
    gui_test::OnNextModal<TfrmAppointment>([&](TfrmAppointment& d) {
      d.txtDescription->setText("Version D");
      EXPECT_TRUE(first.Run('d'));
      script.When([] { return dynamic_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }, [&] {
        SetMessageDlgHandler(catcher);
        auto& box = *dynamic_cast<QMessageBox*>(QApplication::activeModalWidget());
        gone_texts.push_back(box.text().toStdString());
        TShotFolder().Shoot(box, "road_entry_removed_by_another_user");
        box.button(QMessageBox::Yes)->click();
      });
      catcher = SetMessageDlgHandler(nullptr);  // the real box, until it shows
      d.btnOK->click();
    });
    AreaLinks.EditAppointment(detail);
    EXPECT_EQ(gone_texts, std::vector<std::string>{GoneText()});
    listed = ListedOn(today);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"Version C", "Version D"}));

    // The first organizer deletes that one: gone once the calendar moves and back.
    ASSERT_TRUE(first.Run('x'));
    move_a_day_and_back();
    EXPECT_EQ(ListedOn(today), std::vector<std::string>{"Version C"});
    steps = 1;
  });

  MessageCatcher catcher(mrOk);
  app_test::TLoopGuard guard;
  EXPECT_EQ(RunKestrum(organizer.folder.Path()), 0);
  ASSERT_FALSE(guard.Fired()) << "the program ended by itself";
  EXPECT_EQ(steps, 1) << "the script ran to its end";
}

}  // namespace
