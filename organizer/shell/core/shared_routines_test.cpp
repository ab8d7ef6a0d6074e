#include "organizer/shell/core/shared_routines.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <fstream>
#include <vector>

#include "engine/storage/storage_test_util.h"
#include "platform/core/tick.h"

namespace {

class RecordingSink : public TSoundSink {
 public:
  void PlaySound(const std::string& file, uint16_t flags) override {
    played.push_back(file);
    this->flags = flags;
  }
  std::vector<std::string> played;
  uint16_t flags = 0;
};

TEST(SharedRoutinesTest, PauseWithMessagesRunsQueuedEventsUntilTheTimeHasPassed) {
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  const uint64_t start = MonotonicMilliseconds();
  PauseWithMessages(30);
  EXPECT_TRUE(ran);
  EXPECT_GE(MonotonicMilliseconds() - start, 30u);
}

TEST(SharedRoutinesTest, PlaySoundFilePlaysOnlyFilesThatExist) {
  TTempFolder dir;
  std::ofstream(dir.File("alarm.wav")) << "RIFF";
  RecordingSink sink;
  PlaySoundFile(dir.File("missing.wav"), sink);
  PlaySoundFile("", sink);
  PlaySoundFile(dir.Path(), sink);
  EXPECT_TRUE(sink.played.empty());
  PlaySoundFile(dir.File("alarm.wav"), sink);
  ASSERT_EQ(1u, sink.played.size());
  EXPECT_EQ(dir.File("alarm.wav"), sink.played[0]);
  EXPECT_EQ(SND_ASYNC, sink.flags);
}

TEST(SharedRoutinesTest, ComboIsDroppedDownOnlyWhileItsListShows) {
  QComboBox combo;
  combo.addItems({"Days", "Weeks", "Months"});
  combo.show();
  EXPECT_FALSE(IsComboDroppedDown(combo));
  combo.showPopup();
  EXPECT_TRUE(IsComboDroppedDown(combo));
  combo.hidePopup();
  QApplication::processEvents();
  EXPECT_FALSE(IsComboDroppedDown(combo));
}

TEST(SharedRoutinesTest, WeeksRunFromSundayWithTheWeekOfTheFirstOfJanuaryFirst) {
  const struct {
    int year, month, day, week;
  } cases[] = {
      {2024, 1, 1, 1},    // a Monday
      {2024, 1, 6, 1},    // the Saturday after
      {2024, 1, 7, 2},    // the first Sunday starts week 2
      {2024, 2, 29, 9},
      {2026, 1, 3, 1},    // 1 January 2026 is a Thursday
      {2026, 1, 4, 2},
      {2023, 1, 1, 1},    // a Sunday: week 1 starts on the day itself
      {2023, 12, 31, 53},
      {2028, 12, 31, 54}, // a leap year beginning on a Saturday
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    int year = 0;
    EXPECT_EQ(WeekOfYear(EncodeDate(c.year, c.month, c.day) + 0.75, year, EnglishFormatSettings()), c.week);
    EXPECT_EQ(year, c.year);
  }
}

// Where weeks start on Monday they are numbered as ISO 8601 does, and a week at the turn of
// the year belongs to the year that holds its Thursday; a locale starting them on Saturday
// counts from the week of 1 January.
TEST(SharedRoutinesTest, WeeksFollowTheLocalesFirstDay) {
  const struct {
    int first_day;  // 1 = Sunday
    int year, month, day, week, week_year;
  } cases[] = {
      {2, 2026, 12, 14, 51, 2026},  // a Monday
      {2, 2026, 12, 13, 50, 2026},  // the Sunday before ends week 50
      {2, 2024, 12, 30, 1, 2025},   // Monday of the week of 2 January 2025 (a Thursday)
      {2, 2027, 1, 1, 53, 2026},    // a Friday: in the last week of 2026
      {2, 2027, 1, 4, 1, 2027},
      {2, 2026, 1, 1, 1, 2026},     // a Thursday
      {7, 2026, 1, 2, 1, 2026},     // Friday 2 January, before the first Saturday
      {7, 2026, 1, 3, 2, 2026},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first_day << ": " << c.year << "-" << c.month << "-" << c.day);
    TFormatSettings settings = EnglishFormatSettings();
    settings.FirstDayOfWeek = c.first_day;
    int year = 0;
    EXPECT_EQ(WeekOfYear(EncodeDate(c.year, c.month, c.day), year, settings), c.week);
    EXPECT_EQ(year, c.week_year);
  }
}

}  // namespace
