/*
 * Drives the phone dialer and its connection settings dialog by clicks and keys, and checks what
 * reaches the settings file, a pseudo modem, the desktop's tel: handler and the message boxes.
 * Each test runs in a fixture with a settings file in a temporary folder; the usual order is to
 * write settings there, build a dialog, act on it and read back the result. A modal window blocks
 * its caller, so what must happen inside one is queued with OnNextModal before the call that opens
 * it, and message boxes are answered by a handler installed beforehand.
 */
#include "organizer/areas/contacts/contact_dial.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

#include "organizer/areas/contacts/contact_dial_settings.h"
#include "organizer/areas/contacts/dialer_test_support.h"
#include "organizer/shell/core/edit_popup_test_support.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/shell_test_support.h"
#include "platform/core/ini_file.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

constexpr int kUser = 7;
// Begins with the value of kUser. The two are written separately, so a change to one must be made
// to the other, or the tests would fill a section that is not the one of the user they run as.
const char kSection[] = "7 - ConnectionSettings";

// Receives the links the dialer hands to the desktop.
class TelLinkCatcher : public QObject {
  Q_OBJECT
 public:
  // Qt calls the handler by its name through the meta-object, so Open must stay a slot taking one
  // QUrl, and the class needs Q_OBJECT and the moc include at the end. The registration holds for
  // the whole process, hence the removal in the destructor.
  TelLinkCatcher() { QDesktopServices::setUrlHandler("tel", this, "Open"); }
  ~TelLinkCatcher() override { QDesktopServices::unsetUrlHandler("tel"); }
  std::vector<std::string> links;
 public slots:
  void Open(const QUrl& url) { links.push_back(url.toString().toStdString()); }
};

// A user with a settings file of their own for the length of a test.
class ContactDialTest : public testing::Test {
 protected:
  ContactDialTest() : scope_(kUser, folder_.filePath("Settings.ini").toStdString()) {}

  // Makes a new TIniFile on each call, so a check after a click does not lean on an object made
  // before it.
  TIniFile Ini() { return TIniFile(Globals.SettingsFile); }
  // The port counts from 0 while the device keys count from 1: port 0 stores its device under
  // "COM1", port 2 under "COM3".
  void ConfigureModem(int port, const std::string& device) {
    TIniFile ini = Ini();
    ini.WriteBool(kSection, "ConnectModem", true);
    ini.WriteInteger(kSection, "ModemPort", port);
    ini.WriteString(kSection, "COM" + std::to_string(port + 1), device);
  }
  void ConfigureTapi() { Ini().WriteBool(kSection, "ConnectTapi", true); }

  // Must stay declared before scope_, whose construction takes a path inside this folder. Members
  // are destroyed in reverse order, so the scope also ends before the folder is removed.
  QTemporaryDir folder_;
  shell_test::TGlobalsScope scope_;
};

using gui_test::ClickRadio;
using gui_test::OnNextModal;

// Writes a picture of window as name and checks that the control shown holds something drawn.
void Shoot(const TShotFolder& shots, QWidget& window, const char* name, const QWidget& shown) {
  const QImage shot = shots.Shoot(window, name);
  EXPECT_TRUE(DrawnIn(shot, AreaOf(window, shown))) << name;
}

TEST_F(ContactDialTest, SettingsDialogStartsWithOkDisabledUntilAConnectionIsChosen) {
  LoadConnectionSettings();
  TfrmContactDialSettings dialog;
  EXPECT_EQ(dialog.windowTitle(), "Connection Settings");
  EXPECT_FALSE(dialog.rbTapi->isChecked());
  EXPECT_FALSE(dialog.rbModem->isChecked());
  EXPECT_FALSE(dialog.btnOK->isEnabled());
  EXPECT_EQ(dialog.cmbCom->currentText(), "COM1");
  EXPECT_EQ(dialog.cmbCom->count(), 4);
  EXPECT_EQ(dialog.txtInit->text(), "ATDT");
  // isHidden reports an explicit hide and can be asked before the dialog is shown, when isVisible
  // would be false for every widget.
  EXPECT_TRUE(dialog.imgTapi->isHidden());
  EXPECT_TRUE(dialog.imgModem->isHidden());
  EXPECT_FALSE(dialog.lblTapi->isEnabled());
  EXPECT_FALSE(dialog.cmbCom->isEnabled());
  EXPECT_FALSE(dialog.txtInit->isEnabled());

  dialog.show();
  ClickRadio(dialog.rbModem);
  EXPECT_TRUE(dialog.btnOK->isEnabled());
  EXPECT_FALSE(dialog.imgModem->isHidden());
  EXPECT_TRUE(dialog.imgTapi->isHidden());
  EXPECT_TRUE(dialog.cmbCom->isEnabled());
  EXPECT_TRUE(dialog.lblInit->isEnabled());
  EXPECT_FALSE(dialog.lblTapi->isEnabled());
  dialog.cmbCom->setCurrentIndex(2);
  dialog.txtInit->clear();
  QTest::keyClicks(dialog.txtInit, "ATDT9,");

  // A detour to telephony and back must not lose the port and init string entered for the modem;
  // both are checked in the file after OK.
  ClickRadio(dialog.rbTapi);
  EXPECT_FALSE(dialog.rbModem->isChecked());
  EXPECT_FALSE(dialog.imgTapi->isHidden());
  EXPECT_FALSE(dialog.cmbCom->isEnabled());
  ClickRadio(dialog.rbModem);

  QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  TIniFile ini = Ini();
  // The defaults given to the reads are the opposite of what is expected, or a value that cannot
  // be right such as -1, so a key that was never written fails the test.
  EXPECT_FALSE(ini.ReadBool(kSection, "ConnectTapi", true));
  EXPECT_TRUE(ini.ReadBool(kSection, "ConnectModem", false));
  EXPECT_EQ(ini.ReadInteger(kSection, "ModemPort", -1), 2);
  EXPECT_EQ(ini.ReadString(kSection, "ModemInitString", ""), "ATDT9,");
}

// The list has four entries, so a stored port of 6 selects none of them and the index is -1. OK
// must then write 6 back, not -1 or the first entry.
TEST_F(ContactDialTest, AStoredPortTheListDoesNotHoldStaysUntilOneIsPicked) {
  ConfigureModem(6, "/dev/ttyUSB0");
  LoadConnectionSettings();
  TfrmContactDialSettings dialog;
  EXPECT_EQ(dialog.cmbCom->currentIndex(), -1);
  // The keys land behind the default "ATDT" already in the field, which gives "ATDT9,".
  QTest::keyClicks(dialog.txtInit, "9,");
  QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
  EXPECT_EQ(Ini().ReadInteger(kSection, "ModemPort", -1), 6);
  EXPECT_EQ(Ini().ReadString(kSection, "ModemInitString", ""), "ATDT9,");
}

TEST_F(ContactDialTest, ShowConnectionSettingsReloadsTheSettingsOnOkOnly) {
  LoadConnectionSettings();
  OnNextModal<TfrmContactDialSettings>([](TfrmContactDialSettings& d) {
    ClickRadio(d.rbTapi);
    // Leaves by Escape after a choice was clicked: the choice must neither make the call return
    // true nor reach Globals.
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  EXPECT_FALSE(ShowConnectionSettings(nullptr));
  EXPECT_FALSE(Globals.PhoneDialer.UseDialer);

  OnNextModal<TfrmContactDialSettings>([](TfrmContactDialSettings& d) {
    ClickRadio(d.rbTapi);
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
  });
  EXPECT_TRUE(ShowConnectionSettings(nullptr));
  EXPECT_TRUE(Globals.PhoneDialer.UseDialer);
  EXPECT_TRUE(Globals.PhoneDialer.ConnectTapi);
  EXPECT_FALSE(Globals.PhoneDialer.ConnectModem);

  // The dialog shows what is stored.
  TfrmContactDialSettings again;
  EXPECT_TRUE(again.rbTapi->isChecked());
  EXPECT_TRUE(again.btnOK->isEnabled());
  EXPECT_FALSE(again.imgTapi->isHidden());
}

TEST_F(ContactDialTest, DialBeforeConfigurationOffersTheSettings) {
  TfrmContactDial dialog;
  dialog.txtNumber->setText("555");
  {
    // Lives in a block of its own so that it is gone before the catcher that answers Yes is
    // installed.
    MessageCatcher messages(mrNo);
    QTest::mouseClick(dialog.btnDial, Qt::LeftButton);
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0],
              "Connection Settings have not been configured\r\n\r\n"
              "Would you like to configure these settings now?");
    EXPECT_EQ(messages.Types()[0], TMsgDlgType::mtError);
  }
  MessageCatcher messages(mrYes);
  bool opened = false;
  OnNextModal<TfrmContactDialSettings>([&](TfrmContactDialSettings& d) {
    opened = true;
    // Nothing has been stored for this user, so the dialog opens with no connection chosen and OK
    // disabled.
    EXPECT_FALSE(d.btnOK->isEnabled());
  });
  QTest::mouseClick(dialog.btnDial, Qt::LeftButton);
  EXPECT_TRUE(opened);
}

TEST_F(ContactDialTest, NumbersWithoutDiallingCharactersOrTooLongAreRefused) {
  PseudoModem modem;
  ConfigureModem(0, modem.SlavePath());
  TfrmContactDial dialog;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "Please enter a number to dial"},
      {"   ", "Please enter a number to dial"},
      {"abc", "Please enter a number to dial"},
      {std::string(81, '5'), "The number to dial may have at most 80 characters"},
  };
  for (const auto& [number, message] : cases) {
    MessageCatcher messages;
    // Moves the focus away from the number first; otherwise the check below could pass without the
    // refusal having put it back.
    dialog.btnDial->setFocus();
    dialog.txtNumber->setText(QString::fromStdString(number));
    QTest::mouseClick(dialog.btnDial, Qt::LeftButton);
    EXPECT_EQ(messages.Shown(), std::vector<std::string>{message}) << number;
    EXPECT_EQ(dialog.focusWidget(), dialog.txtNumber);
  }
  EXPECT_EQ(modem.Received(), "");
  // Eighty digits among other characters are fine.
  MessageCatcher messages;
  // The text is 82 characters long, but the brackets are dropped before counting, so exactly 80
  // remain and the limit is met, not passed.
  dialog.txtNumber->setText(QString::fromStdString("(" + std::string(80, '1') + ")"));
  QTest::mouseClick(dialog.btnDial, Qt::LeftButton);
  // The whole exchange in one read: the probe, the dial command with its "ATDT" prefix, and the
  // hang-up once the message has been answered.
  EXPECT_EQ(modem.Received(), "AT\r\nATDT" + std::string(80, '1') + "\r\nATH\r\n");
}

TEST_F(ContactDialTest, ModemDialsTellsTheUserToPickUpThenHangsUp) {
  PseudoModem modem;
  ConfigureModem(1, modem.SlavePath());
  TfrmContactDial dialog;
  dialog.txtNumber->setText("  555  ");
  std::vector<std::string> shown;
  std::string at_message;
  // A handler of its own instead of a MessageCatcher, because the test has to look at the modem
  // while the message is up.
  TMessageDlgHandler previous = SetMessageDlgHandler([&](const std::string& text, TMsgDlgType type, int) {
    shown.push_back(text);
    EXPECT_EQ(type, TMsgDlgType::mtInformation);
    // Received gives only what came since the last call. Reading here therefore splits the
    // traffic: probe and dialling come before the message, and "ATH" alone is left for the read
    // after the click.
    at_message = modem.Received();
    return static_cast<int>(mrOk);
  });
  QTest::mouseClick(dialog.btnDial, Qt::LeftButton);
  // The handler refers to locals of this test, so the previous one is put back as soon as the
  // click returns.
  SetMessageDlgHandler(previous);
  EXPECT_EQ(shown, std::vector<std::string>{"You may now pick up the phone"});
  EXPECT_EQ(at_message, "AT\r\nATDT555\r\n");
  EXPECT_EQ(modem.Received(), "ATH\r\n");

  MessageCatcher messages;
  QTest::mouseClick(dialog.btnHangup, Qt::LeftButton);
  EXPECT_EQ(modem.Received(), "AT\r\nATZ\r\nATH\r\n");
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(ContactDialTest, WithNoModemOnThePortNobodyIsToldToPickUp) {
  PseudoModem port(PseudoModem::TAnswers::Silent);
  ConfigureModem(0, port.SlavePath());
  TfrmContactDial dialog;
  // The port never answers, so the full wait is spent; 300 ms keeps the test short.
  dialog.modem1.AnswerTimeoutMs = 300;
  dialog.txtNumber->setText("555");
  MessageCatcher messages;
  QTest::mouseClick(dialog.btnDial, Qt::LeftButton);
  EXPECT_EQ(messages.Shown(),
            std::vector<std::string>{"Unable to dial number\n\nNo modem answers on COM1 (" + port.SlavePath() + ")"});
  // Only the probe went out: without an answer to "AT" the number itself is not sent.
  EXPECT_EQ(port.Received(), "AT\r\n");
}

TEST_F(ContactDialTest, UnavailablePortIsNamedInTheError) {
  ConfigureModem(2, "/nonexistent/modem");
  TfrmContactDial dialog;
  dialog.txtNumber->setText("555");
  MessageCatcher messages;
  QTest::mouseClick(dialog.btnDial, Qt::LeftButton);
  ASSERT_EQ(messages.Shown().size(), 1u);
  // rfind with position 0 can match only at the start, so this tests a prefix and leaves open the
  // reason that follows the device name. Stored port 2 is shown to the user as COM3.
  EXPECT_EQ(messages.Shown()[0].rfind("Unable to open COM3 (/nonexistent/modem: ", 0), 0u);
}

TEST_F(ContactDialTest, TelephonyHandsATelLinkToTheDesktop) {
  ConfigureTapi();
  TelLinkCatcher desktop;
  PseudoModem modem;
  // A working modem is stored although telephony is chosen, so that any use of it by dialling or
  // hanging up would show in Received.
  Ini().WriteString(kSection, "COM1", modem.SlavePath());
  TfrmContactDial dialog;
  MessageCatcher messages;
  dialog.txtNumber->setText("+1 (555) 123-4567");
  QTest::mouseClick(dialog.btnDial, Qt::LeftButton);
  dialog.txtNumber->setText("*31#555");
  QTest::mouseClick(dialog.btnDial, Qt::LeftButton);
  // Blanks, brackets and the hyphen are dropped while "+" and "*" stay. "#" has to travel as %23,
  // since a bare one would start the fragment of the URL and cut the number short.
  EXPECT_EQ(desktop.links, (std::vector<std::string>{"tel:+15551234567", "tel:*31%23555"}));
  // Hangup does nothing with telephony.
  QTest::mouseClick(dialog.btnHangup, Qt::LeftButton);
  EXPECT_EQ(modem.Received(), "");
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(ContactDialTest, ShowPhoneDialerOpensModallyWithNameAndNumber) {
  QWidget main_window;
  main_window.setGeometry(40, 30, 700, 500);
  main_window.show();
  Globals.MainWindowHandle = &main_window;
  bool seen = false;
  OnNextModal<TfrmContactDial>([&](TfrmContactDial& d) {
    seen = true;
    EXPECT_EQ(d.windowTitle(), "Phone Dialer");
    EXPECT_EQ(d.lblName->text(), "Ada Lovelace");
    EXPECT_EQ(d.txtNumber->text(), "+1 555 0100");
    EXPECT_TRUE(d.btnDial->isDefault());
    EXPECT_EQ(d.btnConnectionSettings->toolTip(), "Configure the connection settings");
    // One pixel of tolerance, because the centre of a rectangle with an even width or height is
    // rounded to whole pixels.
    EXPECT_NEAR(d.frameGeometry().center().x(), main_window.frameGeometry().center().x(), 1);
    EXPECT_NEAR(d.frameGeometry().center().y(), main_window.frameGeometry().center().y(), 1);
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
  });
  ShowPhoneDialer("Ada Lovelace", "+1 555 0100");
  EXPECT_TRUE(seen);
  // Without a number, from the command window.
  OnNextModal<TfrmContactDial>([](TfrmContactDial& d) { EXPECT_EQ(d.txtNumber->text(), ""); });
  ShowPhoneDialer("", "");
}

TEST_F(ContactDialTest, ScreenshotsOfBothWindows) {
  ConfigureModem(1, "/dev/ttyUSB0");
  Ini().WriteString(kSection, "ModemInitString", "ATDT");
  TfrmContactDial dialer;
  dialer.lblName->setText("Ada Lovelace");
  dialer.txtNumber->setText("+44 20 7946 0018");
  dialer.show();
  TShotFolder shots;
  Shoot(shots, dialer, "phone_dialer", *dialer.txtNumber);

  TfrmContactDialSettings settings(&dialer);
  settings.show();
  Shoot(shots, settings, "connection_settings_modem", *settings.cmbCom);
  // The same dialog serves both pictures: the stored modem settings first, then telephony after
  // this click.
  ClickRadio(settings.rbTapi);
  Shoot(shots, settings, "connection_settings_tapi", *settings.rbTapi);
}

TEST_F(ContactDialTest, NumberAndInitStringOfferTheSharedEditMenu) {
  TfrmContactDial dialog;
  EXPECT_EQ(shell_test::EditsWithSharedPopup(dialog, {"txtNumber"}),
            std::vector<std::string>{"txtNumber"});
  TfrmContactDialSettings settings;
  EXPECT_EQ(shell_test::EditsWithSharedPopup(settings, {"txtInit"}),
            std::vector<std::string>{"txtInit"});
}

}  // namespace

#include "contact_dial_test.moc"
