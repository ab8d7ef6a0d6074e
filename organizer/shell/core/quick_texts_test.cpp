// Quick texts on a real organizer database: each user's entries in their order, rewritten
// without touching another user's, the text added from an edit, the width setting, and the
// date/time values of every format specifier at a fixed moment.
#include "organizer/shell/core/quick_texts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/globals.h"
#include "platform/core/ini_file.h"

namespace {

class QuickTextsTest : public ::testing::Test {
 protected:
  template <typename F>
  void AsUser(int user, F f) {
    Globals.ResourceID = user;
    f();
    Globals.ResourceID = 7;
  }

  shell_test::TOrganizerDatabase db_{7};
};

TEST_F(QuickTextsTest, EachUsersEntriesAreRewrittenInTheirOrderAndOthersStay) {
  const std::vector<TQuickTextEntry> his = {{false, "Regards"}, {true, "hh:nn"}};
  AsUser(8, [&] { SaveQuickTexts(his); });
  std::vector<TQuickTextEntry> mine = {{false, "Kind regards"}, {false, "-"}, {true, "dd/mm/yyyy"}};
  SaveQuickTexts(mine);
  AsUser(8, [&] { AddQuickText("Cheers"); });
  EXPECT_EQ(LoadQuickTexts(), mine);

  // Several rewrites in changing orders, as the editor makes them when it closes.
  for (int round = 0; round < 12; ++round) {
    std::rotate(mine.begin(), mine.begin() + round % 3 + 1, mine.end());
    if (round % 4 == 3) mine.erase(mine.begin() + 1, mine.begin() + 3);
    for (int i = 0; i < round; ++i) mine.push_back({i % 2 == 0, "round " + std::to_string(round)});
    AsUser(8 + round % 2, [&] { AddQuickText("between"); });
    SaveQuickTexts(mine);
    EXPECT_EQ(LoadQuickTexts(), mine) << "round " << round;
  }
  AsUser(8, [&] {
    const std::vector<TQuickTextEntry> now = LoadQuickTexts();
    ASSERT_EQ(now.size(), 9u);
    EXPECT_EQ(
        std::vector<TQuickTextEntry>(now.begin(), now.begin() + 3),
        (std::vector<TQuickTextEntry>{{false, "Regards"}, {true, "hh:nn"}, {false, "Cheers"}}));
  });
  SaveQuickTexts({});
  EXPECT_TRUE(LoadQuickTexts().empty());
  AsUser(8, [&] { EXPECT_EQ(LoadQuickTexts().size(), 9u); });
}

TEST_F(QuickTextsTest, AddedTextIsAPlainEntryAtTheEnd) {
  SaveQuickTexts({{true, "yyyy"}});
  AddQuickText("Selected words");
  AddQuickText("dd/mm");  // a text that looks like a format is still plain
  EXPECT_EQ(LoadQuickTexts(), (std::vector<TQuickTextEntry>{
                                  {true, "yyyy"}, {false, "Selected words"}, {false, "dd/mm"}}));
}

TEST_F(QuickTextsTest, TheWidthGoesToGlobalsAndTheUsersSettings) {
  SaveQuickTextWidth(40);
  EXPECT_EQ(Globals.QuickTextWidth, 40);
  EXPECT_EQ(TIniFile(Globals.SettingsFile).ReadInteger("7 - Settings", "QuickTextWidth", 0), 40);
}

// Thursday 5 March 2026, 14:07:09.045, and 08:30 of the same day.
const TDateTime kAfternoon = EncodeDate(2026, 3, 5) + EncodeTime(14, 7, 9, 45);
const TDateTime kMorning = EncodeDate(2026, 3, 5) + EncodeTime(8, 30, 0, 0);

TEST(QuickTextValues, EveryDateTimeSpecifierAtAFixedMoment) {
  struct Case {
    const char* format;
    TDateTime at;
    const char* value;
  } cases[] = {
      {"c", kAfternoon, "05/03/2026 14:07:09"},
      {"c", EncodeDate(2026, 3, 5), "05/03/2026"},  // no time at midnight
      {"d", kAfternoon, "5"},
      {"dd", kAfternoon, "05"},
      {"ddd", kAfternoon, "Thu"},
      {"dddd", kAfternoon, "Thursday"},
      {"ddddd", kAfternoon, "05/03/2026"},
      {"dddddd", kAfternoon, "Thursday, 5 March 2026"},
      {"m", kAfternoon, "3"},
      {"mm", kAfternoon, "03"},
      {"mmm", kAfternoon, "Mar"},
      {"mmmm", kAfternoon, "March"},
      {"yy", kAfternoon, "26"},
      {"yyyy", kAfternoon, "2026"},
      {"h", kMorning, "8"},
      {"hh", kMorning, "08"},
      {"n", kAfternoon, "7"},
      {"nn", kAfternoon, "07"},
      {"s", kAfternoon, "9"},
      {"ss", kAfternoon, "09"},
      {"z", kAfternoon, "45"},
      {"zzz", kAfternoon, "045"},
      {"t", kAfternoon, "14:07"},
      {"tt", kAfternoon, "14:07:09"},
      {"h am/pm", kAfternoon, "2 pm"},
      {"h AM/PM", kMorning, "8 AM"},
      {"h a/p", kAfternoon, "2 p"},
      {"h a/p", kMorning, "8 a"},
      {"h ampm", kAfternoon, "2 PM"},
      {"h ampm", kMorning, "8 AM"},
      {"d/m/yy", kAfternoon, "5/3/26"},
      {"hh:nn", kAfternoon, "14:07"},
      {"hh:mm", kAfternoon, "14:07"},  // mm right after hh is minutes
      {"'Today is' dddd", kAfternoon, "Today is Thursday"},
      {"\"dd\" dd", kAfternoon, "dd 05"},
      {"dd/mm/yyyy hh:nn", kAfternoon, "05/03/2026 14:07"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuickTextValue({true, c.format}, c.at), c.value) << c.format;
    EXPECT_EQ(QuickTextDisplayText({true, c.format}, c.at), std::string("* ") + c.value)
        << c.format;
  }
  // A plain entry is its text, whatever it holds.
  EXPECT_EQ(QuickTextValue({false, "dd/mm"}, kAfternoon), "dd/mm");
  EXPECT_EQ(QuickTextDisplayText({false, "dd/mm"}, kAfternoon), "dd/mm");
}

}  // namespace
