/*
 * Checks the dialer's text cleaning, its port naming and whole Dial runs against a pseudo-terminal
 * that plays the modem. Most Dial tests point a COM port at the terminal's slave path, dial, and
 * then compare the result string, the bytes received and the message boxes caught. Received()
 * empties its buffer, so each call shows only what came since the one before, and the order of
 * commands can be checked that way.
 */
#include "organizer/areas/contacts/dialer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "organizer/areas/contacts/dialer_test_support.h"
#include "platform/gui/dialog_basics.h"

namespace {

TEST(DialerTest, NumbersKeepOnlyDiallingCharacters) {
  // Dropping a separator does not drop the digits behind it: "555;ATH0" loses ";ATH" but keeps the
  // last 0, giving "5550".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"+1 (555) 123-4567", "+15551234567"},
      {"555\r\nATZ", "555"},
      {"abc", ""},
      {"", ""},
      {"*31#, 0800 12 12", "*31#,08001212"},
      {"555;ATH0", "5550"},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(DialableNumber(text), number) << text;
  EXPECT_EQ(WithoutControlCharacters("AT\r\nDT\x7f\t"), "ATDT");
  EXPECT_EQ(WithoutControlCharacters("AT&F1 X3 DT"), "AT&F1 X3 DT");
}

TEST(DialerTest, PortsAreSerialDevicesUnlessPathsAreSet) {
  TDialer dialer;
  EXPECT_EQ(dialer.DeviceName(), "COM1");
  EXPECT_EQ(dialer.DevicePath(), "/dev/ttyS0");
  dialer.SetComPort(dpCOM3);
  EXPECT_EQ(dialer.DeviceName(), "COM3");
  EXPECT_EQ(dialer.DevicePath(), "/dev/ttyS2");
  dialer.SetDevicePath(dpCOM3, "/dev/ttyUSB0");
  EXPECT_EQ(dialer.DevicePath(), "/dev/ttyUSB0");
  // An empty path brings back the default instead of being used as a device name.
  dialer.SetDevicePath(dpCOM3, "");
  EXPECT_EQ(dialer.DevicePath(), "/dev/ttyS2");
}

// A dialer of 555 with "ATDT" through the device on COM2.
TDialer DialerOnCOM2(const std::string& device) {
  // The path is set for the same port that is selected; a path set for another port would leave
  // Dial on the default device.
  TDialer dialer;
  dialer.SetComPort(dpCOM2);
  dialer.SetDevicePath(dpCOM2, device);
  dialer.SetDialCommand("ATDT");
  dialer.SetNumberToDial("555");
  return dialer;
}

TEST(DialerTest, DialSendsTheCommandThenHangsUpAfterOnDialed) {
  PseudoModem modem;
  MessageCatcher messages;
  TDialer dialer = DialerOnCOM2(modem.SlavePath());
  std::string during;
  // Reading inside the callback takes the handshake and the dial command out of the buffer, so the
  // later read can show only what was sent after OnDialed returned.
  dialer.OnDialed = [&] { during = modem.Received(); };
  std::string result;
  dialer.Dial(result);
  EXPECT_EQ(result, "OK");
  EXPECT_EQ(during, "AT\r\nATDT555\r\n");
  EXPECT_EQ(modem.Received(), "ATH\r\n");
  EXPECT_TRUE(messages.Shown().empty());
}

TEST(DialerTest, APortWithoutAModemIsReportedAndNothingIsDialled) {
  PseudoModem port(PseudoModem::TAnswers::Silent);
  MessageCatcher messages;
  TDialer dialer = DialerOnCOM2(port.SlavePath());
  // Nothing will answer, so the test would otherwise wait the default 3000 ms.
  dialer.AnswerTimeoutMs = 300;
  bool dialed = false;
  dialer.OnDialed = [&] { dialed = true; };
  std::string result;
  dialer.Dial(result);
  EXPECT_EQ(result, "DIALERROR");
  EXPECT_FALSE(dialed);
  // Only the handshake went out: neither the dial command nor a hang-up follows an unanswered
  // "AT".
  EXPECT_EQ(port.Received(), "AT\r\n");
  EXPECT_EQ(messages.Shown(),
            std::vector<std::string>{"Unable to dial number\n\nNo modem answers on COM2 (" + port.SlavePath() + ")"});
  EXPECT_EQ(messages.Types(), std::vector<TMsgDlgType>{TMsgDlgType::mtError});
}

TEST(DialerTest, HangupCommandIsFollowedByATH) {
  PseudoModem modem;
  TDialer dialer;
  dialer.SetDevicePath(dpCOM1, modem.SlavePath());
  // No number is set, so the command goes out alone.
  dialer.SetDialCommand("ATZ");
  std::string result;
  dialer.Dial(result);
  EXPECT_EQ(result, "OK");
  EXPECT_EQ(modem.Received(), "AT\r\nATZ\r\nATH\r\n");
}

TEST(DialerTest, CommandAndNumberCannotSmuggleInAnotherCommand) {
  PseudoModem modem;
  TDialer dialer;
  dialer.SetDevicePath(dpCOM1, modem.SlavePath());
  dialer.SetDialCommand("ATDT\r\nATZ");
  dialer.SetNumberToDial("555\r\nATH1");
  std::string result;
  dialer.Dial(result);
  // Without their line breaks the command becomes "ATDTATZ" and the number "5551", since the
  // letters of "ATH1" go too. The modem sees one line instead of three.
  EXPECT_EQ(modem.Received(), "AT\r\nATDTATZ5551\r\nATH\r\n");
}

TEST(DialerTest, PortThatCannotBeOpenedIsReportedWithItsDevice) {
  MessageCatcher messages;
  TDialer dialer;
  dialer.SetComPort(dpCOM3);
  dialer.SetDevicePath(dpCOM3, "/nonexistent/ttyS2");
  bool dialed = false;
  dialer.OnDialed = [&] { dialed = true; };
  std::string result;
  dialer.Dial(result);
  EXPECT_EQ(result, "COMOPENERROR");
  EXPECT_FALSE(dialed);
  ASSERT_EQ(messages.Shown().size(), 1u);
  // rfind from position 0 tests for a prefix; the reason after the colon comes from the system and
  // is left open.
  EXPECT_EQ(messages.Shown()[0].rfind("Unable to open COM3 (/nonexistent/ttyS2: ", 0), 0u)
      << messages.Shown()[0];
  EXPECT_EQ(messages.Types()[0], TMsgDlgType::mtError);

  // The same catcher goes on collecting, so the second attempt's message is at index 1. The German
  // text starts with the device, which is why the prefix differs.
  dialer.SetLanguage(dlGerman);
  dialer.Dial(result);
  EXPECT_EQ(messages.Shown()[1].rfind("COM3 (/nonexistent/ttyS2: ", 0), 0u);
  EXPECT_NE(messages.Shown()[1].find("kann nicht ge\xC3\xB6" "ffnet werden"), std::string::npos);
  EXPECT_EQ(dialer.PickUpMessage(), "Sie k\xC3\xB6nnen jetzt den H\xC3\xB6rer abnehmen");
  dialer.SetLanguage(dlDutch);
  EXPECT_EQ(dialer.PickUpMessage(), "U kunt nu de hoorn opnemen");
}

TEST(DialerTest, WriteThatTimesOutIsADialError) {
  // The modem answers "AT" and then stops reading, so the handshake passes and the failure falls
  // on the dial command. That is why the expected message has no line about a missing modem.
  PseudoModem modem(PseudoModem::TAnswers::OkThenStall);
  MessageCatcher messages;
  TDialer dialer;
  dialer.SetDevicePath(dpCOM1, modem.SlavePath());
  // 4 << 20 is 4,194,304 characters, so unsent bytes remain and the wait for them runs out.
  dialer.SetDialCommand(std::string(4 << 20, 'A'));  // far more than the terminal buffers
  bool dialed = false;
  dialer.OnDialed = [&] { dialed = true; };
  std::string result;
  dialer.Dial(result);
  EXPECT_EQ(result, "DIALERROR");
  EXPECT_FALSE(dialed);
  EXPECT_EQ(messages.Shown(), std::vector<std::string>{"Unable to dial number"});
}

TEST(DialerTest, TelephonyModeLeavesThePortAlone) {
  PseudoModem modem;
  TDialer dialer;
  dialer.SetDevicePath(dpCOM1, modem.SlavePath());
  dialer.SetMode(mTapi);
  dialer.SetDialCommand("ATDT");
  dialer.SetNumberToDial("555");
  // A starting value that Dial never produces shows that result was not touched.
  std::string result = "unchanged";
  dialer.Dial(result);
  EXPECT_EQ(result, "unchanged");
  EXPECT_EQ(modem.Received(), "");
}

}  // namespace
