// The big clock's settings in a real settings file: defaults of a first start, what is
// written and read back, texts that are no colour, and the recent countdown messages.
#include "plugins/dialmoor/clock_settings.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "platform/core/ini_file.h"
#include "platform/core/string_list.h"

namespace {

using namespace dialmoor;

// A settings file in a fresh folder under /tmp, removed with the folder.
class ClockSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's final name over the X characters, so this has to be a writable
    // array and not a pointer to a literal.
    char name[] = "/tmp/kestrum_dialmoor_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  // Only the name is made here, so a test that writes nothing reads from a settings file that was
  // never filled.
  std::string File() const { return folder_ + "/Dialmoor.ini"; }
  std::string folder_;
};

// Nothing is written first, so the values come from the initializers of TClockSettings; a changed
// default has to be changed here too.
TEST_F(ClockSettingsTest, FirstStartIsAnAnalogClockWithYellowHandsRedSecondsAndBlackFace) {
  const TClockSettings s = ReadClockSettings(TIniFile(File()), "3 - Settings");
  EXPECT_TRUE(s.Analog);
  EXPECT_EQ(s.Color, 0x000000u);
  EXPECT_EQ(s.HourColor, 0x00FFFFu);
  EXPECT_EQ(s.MinuteColor, 0x00FFFFu);
  EXPECT_EQ(s.SecondColor, 0x0000FFu);
  EXPECT_EQ(s.DigitalOff, 0x104E4Au);
  EXPECT_EQ(s.DigitalOn, 0x00FFFFu);
  EXPECT_EQ(s.DigitalSize, 2);
  EXPECT_EQ(std::vector<int>({s.HourLength, s.MinuteLength, s.SecondLength, s.HourWidth,
                              s.MinuteWidth, s.SecondWidth}),
            std::vector<int>({60, 80, 90, 4, 3, 1}));
  EXPECT_TRUE(s.ShowSecond && s.SolidHands && s.DrawMarks && s.DigitalMilitaryTime &&
              s.DigitalShowSeconds);
  EXPECT_EQ(s.ClockMode, 0);
  EXPECT_FALSE(s.ActiveMessage);
  EXPECT_TRUE(s.ClockFace.empty());
}

TEST_F(ClockSettingsTest, TheLookIsWrittenInOrderWithColourTextsAndReadBack) {
  TClockSettings s;
  // The values set here differ from the defaults, so a key that is not written or not read shows
  // up as a default in the checks further down.
  s.Analog = false;
  s.Color = 0x112233;
  s.HourColor = 0xFFFFFF;
  s.DigitalSize = 5;
  s.SecondLength = 100;
  s.SolidHands = false;
  s.ClockFace = "  /pictures/face.bmp ";
  s.HourOffset = -3;
  s.SecondOffset = 59;
  s.ClockMode = 3;         // written elsewhere
  s.ActiveMessage = true;  // written elsewhere
  TIniFile ini(File());
  WriteClockSettings(ini, "3 - Settings", s);

  TStringList keys;
  ini.ReadSection("3 - Settings", keys);
  // The whole text is compared, so this fixes the order of the keys as well as the set of them:
  // Color stands last, and ClockMode and ActiveMessage are absent.
  EXPECT_EQ(keys.Text(),
            "Analog\nDigitalOff\nDigitalOn\nDigitalMilitaryTime\nDigitalShowSeconds\n"
            "DigitalSize\nHourColor\nMinuteColor\nSecondColor\nHourLength\nMinuteLength\n"
            "SecondLength\nHourWidth\nMinuteWidth\nSecondWidth\nShowSecond\nSolidHands\n"
            "DrawMarks\nClockFace\nHourOffset\nMinuteOffset\nSecondOffset\nColor\n");
  // A colour without a name is written as eight hex digits, while 0xFFFFFF below comes out under
  // its name.
  EXPECT_EQ(ini.ReadString("3 - Settings", "Color", ""), "$00112233");
  EXPECT_EQ(ini.ReadString("3 - Settings", "HourColor", ""), "clWhite");
  EXPECT_EQ(ini.ReadString("3 - Settings", "DigitalOff", ""), "$00104E4A");

  const TClockSettings back = ReadClockSettings(ini, "3 - Settings");
  EXPECT_FALSE(back.Analog);
  EXPECT_EQ(back.Color, 0x112233u);
  EXPECT_EQ(back.HourColor, 0xFFFFFFu);
  EXPECT_EQ(back.DigitalSize, 5);
  EXPECT_EQ(back.SecondLength, 100);
  EXPECT_FALSE(back.SolidHands);
  // The blanks around the name went when it was written.
  EXPECT_EQ(back.ClockFace, "/pictures/face.bmp");
  EXPECT_EQ(back.HourOffset, -3);
  EXPECT_EQ(back.SecondOffset, 59);
  // The struct held 3 and true, but WriteClockSettings leaves both keys out, so reading gives the
  // defaults 0 and false.
  EXPECT_EQ(back.ClockMode, 0);
  EXPECT_FALSE(back.ActiveMessage);
  // Another user's section stays at the defaults.
  EXPECT_TRUE(ReadClockSettings(ini, "4 - Settings").Analog);

  // The two separate writers add their keys to the section that already holds the look.
  WriteClockMode(ini, "3 - Settings", 2);
  WriteActiveMessage(ini, "3 - Settings", true);
  EXPECT_EQ(ReadClockSettings(ini, "3 - Settings").ClockMode, 2);
  EXPECT_TRUE(ReadClockSettings(ini, "3 - Settings").ActiveMessage);
}

TEST_F(ClockSettingsTest, ColourTextsThatAreNoColourTakeTheDefaults) {
  TIniFile ini(File());
  ini.WriteString("3 - Settings", "Color", "clNothing");
  // This is a readable number, but its top byte is not zero, so it is no $00BBGGRR value and the
  // default red is expected.
  ini.WriteString("3 - Settings", "SecondColor", "$12345678");
  // A known name is taken: green replaces the default yellow, which shows that the fallback is
  // decided for each key by itself.
  ini.WriteString("3 - Settings", "MinuteColor", "clLime");
  const TClockSettings s = ReadClockSettings(ini, "3 - Settings");
  EXPECT_EQ(s.Color, 0x000000u);
  EXPECT_EQ(s.SecondColor, 0x0000FFu);
  EXPECT_EQ(s.MinuteColor, 0x00FF00u);
}

TEST_F(ClockSettingsTest, RecentMessagesMoveUpAndKeepTheNewestTwenty) {
  using List = std::vector<std::string>;
  // The cases are a first message, an equal one that moves to the front, and one that differs only
  // in case and so counts as new.
  const struct {
    List before;
    std::string added;
    List after;
  } cases[] = {
      {{}, "Tea", {"Tea"}},
      {{"Tea", "Eggs"}, "Eggs", {"Eggs", "Tea"}},
      {{"Tea", "Eggs"}, "eggs", {"eggs", "Tea", "Eggs"}},
  };
  for (const auto& c : cases) EXPECT_EQ(AddRecentMessage(c.before, c.added), c.after) << c.added;

  List messages;
  // Of m1 to m25 the five oldest, m1 to m5, drop out, which leaves m25 in front and m6 at the end.
  for (int i = 1; i <= 25; ++i) messages = AddRecentMessage(messages, "m" + std::to_string(i));
  ASSERT_EQ(messages.size(), 20u);
  EXPECT_EQ(messages.front(), "m25");
  EXPECT_EQ(messages.back(), "m6");

  TIniFile ini(File());
  // This slot lies beyond the last one the writer fills, so it can only disappear if the section
  // is erased first.
  ini.WriteString("3 - Messages", "MRU21", "left from before");
  WriteRecentMessages(ini, "3 - Messages", messages);
  EXPECT_EQ(ini.ReadString("3 - Messages", "MRU1", ""), "m25");
  EXPECT_EQ(ini.ReadString("3 - Messages", "MRU20", ""), "m6");
  EXPECT_FALSE(ini.ValueExists("3 - Messages", "MRU21"));
  EXPECT_EQ(ReadRecentMessages(ini, "3 - Messages"), messages);
}

TEST_F(ClockSettingsTest, CountdownShowsTheNewestMessageTrimmedOnlyWhenSwitchedOn) {
  TIniFile ini(File());
  ini.WriteString("3 - Messages", "MRU1", "  Tea is ready  ");
  // The message is there, but no ActiveMessage key has been written yet, which counts as off.
  EXPECT_EQ(CountdownMessage(ini, "3 - Settings", "3 - Messages"), "");
  WriteActiveMessage(ini, "3 - Settings", true);
  EXPECT_EQ(CountdownMessage(ini, "3 - Settings", "3 - Messages"), "Tea is ready");
  // The switch stays on here; with no message left the result is empty all the same.
  ini.EraseSection("3 - Messages");
  EXPECT_EQ(CountdownMessage(ini, "3 - Settings", "3 - Messages"), "");
}

}  // namespace
