// Scripted tests of the big clock plug-in's window, started through the common entry inside
// a page: the first look, modes and the countdown with its message, the options dialog with
// its live preview, OK and Cancel, the clock face picture, and what is kept per user.
#include "plugins/dialmoor/main_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/ini_file.h"
#include "platform/gui/color_picker_button.h"
#include "platform/gui/file_dialogs.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/message_catcher.h"
#include "platform/gui/screenshot_test_util.h"
#include "plugins/common/plugin_globals.h"
#include "plugins/common/plugin_test_support.h"
#include "plugins/dialmoor/options_form.h"

namespace {

using dialmoor::TfrmMain;
using dialmoor::TfrmOptions;

// The fixture plays the host. page_ stands for the organizer's page, a temporary folder for the
// program folder, and now_ and tick_ for the time, so a test can run a whole minute without
// waiting. Each test gets a new fixture and so starts without a settings file.
class DialmoorWindowTest : public ::testing::Test {
 protected:
  // The settings file lies in Data/, so that folder is made before the plug-in starts. The page is
  // wider than high, which the first-start test relies on for its centring checks.
  DialmoorWindowTest() {
    folder_ = dir_.path().toStdString() + "/";
    std::filesystem::create_directories(DataDir());
    page_.resize(640, 420);
    page_.show();
  }
  // The window is closed while the page, the folder and the globals still exist, because members
  // are destroyed only after this body. PluginGlobals outlives the fixture, so it is reset to keep
  // one test's paths and user from reaching the next.
  ~DialmoorWindowTest() override {
    Close();
    PluginGlobals = TPluginGlobals();
  }

  std::string DataDir() const { return folder_ + "Data/"; }
  std::string SettingsFile() const { return DataDir() + "Dialmoor.ini"; }
  // Opened anew for each check, so no check depends on an object made before the action it looks
  // at.
  TIniFile Ini() const { return TIniFile(SettingsFile()); }

  // Starts the plug-in in the page for user, as the host does, on the test's clock.
  TfrmMain* Open(int user = 3) {
    form = dynamic_cast<TfrmMain*>(plugin_test::StartPlugin(page_, folder_, SettingsFile(), user));
    EXPECT_NE(form, nullptr);
    form->resize(page_.size());
    // The sources read the members through this, so changing now_ or tick_ later is enough. They
    // are set after the plug-in has started, so a test that wants the test's time on the clock
    // first calls Pass, if need be with 0.
    form->clock1->SetTimeSources([this] { return now_; }, [this] { return tick_; });
    return form;
  }
  void Close() { plugin_test::ClosePlugin(form); }
  void Run(const char* action) { form->Action(action)->trigger(); }
  // Moves both time sources by the same span and then ticks the clock once, however long the span.
  // TDateTime counts days, so 30'000 ms adds 30'000 to tick_ and about 0.000347 to now_.
  void Pass(int milliseconds) {
    tick_ += milliseconds;
    now_ += milliseconds / 86'400'000.0;
    form->clock1->Tick();
  }
  // Opens the options dialog, runs act on it and presses OK (or leaves with Cancel).
  void Options(const std::function<void(TfrmOptions&)>& act, bool ok = true) {
    // Set up before the action is triggered, since the action does not return until the dialog is
    // closed.
    gui_test::OnNextModal<TfrmOptions>([act, ok](TfrmOptions& dialog) {
      act(dialog);
      if (ok) QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    });
    Run("acOptions");
  }
  // Selecting everything first makes the first key replace the old value. The keys arrive one by
  // one as from a user, so typing 50 goes through 5 and the preview runs for both values.
  static void Type(QSpinBox* spin, int value) {
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(value));
  }
  std::string Setting(const char* key, int user = 3) const {
    return Ini().ReadString(std::to_string(user) + " - Settings", key, "<none>");
  }

  // Declared before page_ and so destroyed after it: the folder is deleted only when the widgets
  // are gone.
  QTemporaryDir dir_;
  std::string folder_;
  QWidget page_;
  TDateTime now_ = EncodeDate(2026, 12, 14) + EncodeTime(10, 8, 30, 0);
  uint64_t tick_ = 1'000'000;
  TfrmMain* form = nullptr;
};

TEST_F(DialmoorWindowTest, FirstStartShowsARunningAnalogClockSquareInTheMiddle) {
  Open();
  // No time passes, but the tick makes the clock take its time from the test's sources.
  Pass(0);
  EXPECT_EQ(form->windowTitle(), "Dialmoor");
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->pos(), QPoint(0, 0));
  TOvcClock* clock = form->clock1;
  EXPECT_EQ(clock->DisplayMode(), TOvcClockDisplayMode::dmAnalog);
  EXPECT_EQ(clock->ClockMode(), TOvcClockMode::cmClock);
  EXPECT_TRUE(clock->Active());
  // 10:08:30 as seconds since midnight, 36510.
  EXPECT_EQ(clock->Counter().Shown(), 10 * 3600 + 8 * 60 + 30);
  EXPECT_EQ(clock->AnalogOptions().HourHandColor, QColor(Qt::yellow));
  EXPECT_EQ(clock->AnalogOptions().MinHandColor, QColor(Qt::yellow));
  EXPECT_EQ(clock->AnalogOptions().SecHandColor, QColor(Qt::red));
  EXPECT_EQ(clock->Color(), QColor(Qt::black));
  EXPECT_EQ(form->pnlMain->palette().color(QPalette::Window), QColor(Qt::black));
  EXPECT_EQ(form->tbControl->windowTitle(), "Control");
  EXPECT_EQ(form->Action("acTypeCountdownTimer")->toolTip(), "Countdown timer");
  // Wider than high: the height is the clock's edge, and it stands in the middle.
  const QRect panel = form->pnlMain->rect();
  EXPECT_EQ(clock->width(), panel.height());
  EXPECT_EQ(clock->height(), panel.height());
  // Each half is rounded down by itself, as the expected position must be. A panel of 640 by 381
  // gives 320 - 190 = 130, while (640 - 381) / 2 would give 129.
  EXPECT_EQ(clock->x(), panel.width() / 2 - panel.height() / 2);
  EXPECT_EQ(clock->y(), 0);
  // Higher than wide: the width.
  form->resize(300, 500);
  EXPECT_EQ(clock->width(), form->pnlMain->width());
  EXPECT_EQ(clock->x(), 0);
  form->resize(page_.size());

  const QImage shot = TShotFolder().Shoot(*form, "dialmoor_first_start");
  EXPECT_TRUE(DrawnIn(shot, AreaOf(*form, *clock)));
  // The menu opens on the current mode.
  form->mnuClockType->popup(QPoint(0, 0));
  EXPECT_TRUE(form->Action("acTypeClock")->isChecked());
  EXPECT_FALSE(form->Action("acTypeTimer")->isChecked());
  form->mnuClockType->close();
}

TEST_F(DialmoorWindowTest, CountdownOfOneMinuteShowsTheChosenMessageOncePerCountdown) {
  Open();
  Run("acTypeCountdownTimer");
  EXPECT_EQ(Setting("ClockMode"), "3");
  // Choosing the countdown does not start it; it waits for acStartTimer.
  EXPECT_FALSE(form->clock1->Active());
  Options([](TfrmOptions& d) {
    // The offsets give the countdown its length, here one minute.
    Type(d.spinOffsetMin, 1);
    // The blanks around the text are there to be trimmed; MRU1 below must hold the bare message.
    d.cmbMessage->setEditText("  Tea is ready ");
  });
  EXPECT_EQ(Setting("MinuteOffset"), "1");
  // ActiveMessage is only a switch. The text itself is the first entry of the message list.
  EXPECT_EQ(Setting("ActiveMessage"), "1");
  EXPECT_EQ(Ini().ReadString("3 - Messages", "MRU1", ""), "Tea is ready");

  MessageCatcher messages;
  Run("acStartTimer");
  EXPECT_EQ(form->clock1->DigitalText(), "00:01:00");
  // One second is left, so nothing may be shown yet.
  Pass(59'000);
  EXPECT_TRUE(messages.Shown().empty());
  Pass(1'000);
  // The minute was up with the step before; this further second shows that the message does not
  // come again.
  Pass(1'000);
  EXPECT_EQ(messages.Shown(), std::vector<std::string>{"Tea is ready"});
  EXPECT_EQ(messages.Types(), std::vector<TMsgDlgType>{TMsgDlgType::mtInformation});
  EXPECT_FALSE(form->clock1->Active());

  // Again, stopped halfway: no message, the clock shows 00:00:00.
  Run("acStartTimer");
  Pass(30'000);
  Run("acStopTimer");
  EXPECT_EQ(form->clock1->DigitalText(), "00:00:00");
  // With the 30 seconds before the stop this makes 90, well past the end of the countdown had it
  // gone on. The count stays at the one message of the first run.
  Pass(60'000);
  EXPECT_EQ(messages.Shown().size(), 1u);
}

TEST_F(DialmoorWindowTest, ClearingTheMessageSwitchesItOffAndKeepsTheList) {
  Open();
  // Two messages in two rounds, so that the order can be checked: the newer one, "Tea", comes
  // first in the list.
  Options([](TfrmOptions& d) { d.cmbMessage->setEditText("Call Anna"); });
  Options([](TfrmOptions& d) { d.cmbMessage->setEditText("Tea"); });
  Options([](TfrmOptions& d) {
    EXPECT_EQ(d.cmbMessage->currentText(), "Tea");
    // Guards the access to the second item. A failed ASSERT leaves only this lambda, and Options
    // still presses OK afterwards.
    ASSERT_EQ(d.cmbMessage->count(), 2);
    EXPECT_EQ(d.cmbMessage->itemText(1), "Call Anna");
    // Blanks alone count as no message: the switch goes to 0 and the list is left as it was.
    d.cmbMessage->setEditText("   ");
  });
  EXPECT_EQ(Setting("ActiveMessage"), "0");
  EXPECT_EQ(form->GetActiveMessage(), "");
  EXPECT_EQ(Ini().ReadString("3 - Messages", "MRU1", ""), "Tea");
  EXPECT_EQ(Ini().ReadString("3 - Messages", "MRU2", ""), "Call Anna");
  // A countdown without a message ends silently.
  Run("acTypeCountdownTimer");
  MessageCatcher messages;
  Run("acStartTimer");
  Pass(1'000);
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(DialmoorWindowTest, OptionsPreviewLiveAndCancelRestoresTheSavedLook) {
  Open();
  Options(
      [this](TfrmOptions& d) {
        d.colHourhand->SetSelectionColor(Qt::green);
        Type(d.spinSecLength, 50);
        gui_test::ClickIndicator(d.chkDrawMarks);
        d.colFace->SetSelectionColor(Qt::white);
        gui_test::ClickRadio(d.rbDigital);
        // Everything shows on the clock at once.
        EXPECT_EQ(form->clock1->AnalogOptions().HourHandColor, QColor(Qt::green));
        EXPECT_EQ(form->clock1->AnalogOptions().SecHandLength, 50);
        EXPECT_FALSE(form->clock1->AnalogOptions().DrawMarks);
        EXPECT_EQ(form->clock1->Color(), QColor(Qt::white));
        // The window colour drives three places at once: the clock's face, the digital background
        // and the panel.
        EXPECT_EQ(form->clock1->DigitalOptions().BgColor, QColor(Qt::white));
        EXPECT_EQ(form->pnlMain->palette().color(QPalette::Window), QColor(Qt::white));
        EXPECT_EQ(form->clock1->DisplayMode(), TOvcClockDisplayMode::dmDigital);
        TShotFolder().Shoot(d, "dialmoor_options");
      },
      false);
  // Nothing has been saved for this user, so the saved look that comes back is the default one.
  EXPECT_EQ(form->clock1->AnalogOptions().HourHandColor, QColor(Qt::yellow));
  EXPECT_EQ(form->clock1->AnalogOptions().SecHandLength, 90);
  EXPECT_TRUE(form->clock1->AnalogOptions().DrawMarks);
  EXPECT_EQ(form->clock1->Color(), QColor(Qt::black));
  EXPECT_EQ(form->clock1->DisplayMode(), TOvcClockDisplayMode::dmAnalog);
  EXPECT_EQ(Setting("HourColor"), "<none>");  // nothing written
}

TEST_F(DialmoorWindowTest, LookModeAndToolbarAreKeptPerUser) {
  Open();
  Options([](TfrmOptions& d) {
    gui_test::ClickRadio(d.rbDigital);
    // A click flips the box. Military time is on by default, so it must come back as false after
    // the restart.
    gui_test::ClickIndicator(d.chkMilitary);
    Type(d.spinSize, 3);
    d.colDigitalOn->SetSelectionColor(QColor(0, 255, 0));
    Type(d.spinOffsetHour, -1);  // an offset of -1 is an offset like any other
  });
  Run("acTypeTimer");
  form->acToolbarControl->trigger();  // View > Toolbars > Control: hidden
  EXPECT_TRUE(form->tbControl->isHidden());
  EXPECT_EQ(Setting("Analog"), "0");
  // Colours are stored by name where they have one: (0, 255, 0) becomes clLime.
  EXPECT_EQ(Setting("DigitalOn"), "clLime");
  EXPECT_EQ(Setting("HourOffset"), "-1");
  Close();

  Open(4);  // another user: the defaults
  EXPECT_EQ(form->clock1->DisplayMode(), TOvcClockDisplayMode::dmAnalog);
  EXPECT_FALSE(form->tbControl->isHidden());
  Close();

  Open(3);
  TOvcClock* clock = form->clock1;
  EXPECT_EQ(clock->DisplayMode(), TOvcClockDisplayMode::dmDigital);
  EXPECT_FALSE(clock->DigitalOptions().MilitaryTime);
  EXPECT_EQ(clock->DigitalOptions().Size, 3);
  EXPECT_EQ(clock->HourOffset(), -1);
  EXPECT_EQ(clock->ClockMode(), TOvcClockMode::cmTimer);
  EXPECT_FALSE(clock->Active());  // a timer starts stopped
  EXPECT_TRUE(form->tbControl->isHidden());
  Run("acStartTimer");
  // 75 seconds are 1 minute 15. The hour offset of -1 loaded above does not enter the timer's
  // reading.
  Pass(75'000);
  EXPECT_EQ(clock->DigitalText(), "00:01:15");
  TShotFolder().Shoot(*form, "dialmoor_digital_timer");
  // Back to the clock: it runs at once.
  Run("acTypeClock");
  EXPECT_TRUE(clock->Active());
  EXPECT_TRUE(form->Action("acTypeClock")->isChecked());
}

TEST_F(DialmoorWindowTest, ClockFacePictureIsPreviewedSavedTrimmedAndLoadedAgain) {
  const std::string face = folder_ + "face.bmp";
  QImage picture(64, 64, QImage::Format_RGB32);
  // One plain colour, so any point the hands and marks leave free can prove that the picture is
  // drawn.
  picture.fill(QColor(0, 0, 200));
  ASSERT_TRUE(picture.save(QString::fromStdString(face), "BMP"));
  const std::string junk = folder_ + "junk.bmp";
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // dialog loads it.
  std::ofstream(junk) << "no picture";

  Open();
  Options([&](TfrmOptions& d) {
    SetFileDialogHandler([&](const TFileDialogOptions& options, std::string& file_name) {
      EXPECT_EQ(options.Filter, "Bitmaps (*.bmp)|*.bmp");
      EXPECT_EQ(options.DefaultExt, "bmp");
      file_name = face;
      return true;
    });
    QTest::mouseClick(d.btnSelectBitmap, Qt::LeftButton);
    // Removed at once, because the handler refers to locals of this test and would otherwise stay
    // set for later file dialogs.
    SetFileDialogHandler({});
    EXPECT_EQ(d.txtBitmap->text().toStdString(), face);
    EXPECT_FALSE(form->clock1->AnalogOptions().ClockFace.isNull());
    // A missing file empties the face, one that is no picture says so.
    d.txtBitmap->setText(QString::fromStdString(folder_ + "gone.bmp"));
    EXPECT_TRUE(form->clock1->AnalogOptions().ClockFace.isNull());
    MessageCatcher messages;
    d.txtBitmap->setText(QString::fromStdString(junk));
    EXPECT_EQ(messages.Types(), std::vector<TMsgDlgType>{TMsgDlgType::mtError});
    // The blanks must go both for loading the picture and for the stored name, which is compared
    // with the bare path below.
    d.txtBitmap->setText(QString::fromStdString("  " + face + " "));
  });
  EXPECT_EQ(Setting("ClockFace"), face);
  const QImage shot = TShotFolder().Shoot(*form, "dialmoor_face");
  const QRect clock = AreaOf(*form, *form->clock1);
  // The point lies to the lower right of the centre. Hands at 10:08:30 point to the upper left,
  // the upper right and straight down, so they leave it free.
  EXPECT_EQ(shot.pixelColor(clock.center() + QPoint(clock.width() / 4, clock.height() / 5)),
            QColor(0, 0, 200));
  Close();
  Open();
  EXPECT_FALSE(form->clock1->AnalogOptions().ClockFace.isNull());
  // Emptying the field and OK: no face any more.
  Options([](TfrmOptions& d) { d.txtBitmap->clear(); });
  EXPECT_EQ(Setting("ClockFace"), "");
  EXPECT_TRUE(form->clock1->AnalogOptions().ClockFace.isNull());
}

}  // namespace
