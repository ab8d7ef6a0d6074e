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
    EXPECT_EQ(SundayWeekOfYear(EncodeDate(c.year, c.month, c.day) + 0.75), c.week);
  }
}

}  // namespace
