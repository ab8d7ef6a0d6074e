// Small routines shared by the organizer's windows.
#include "organizer/shell/core/shared_routines.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <filesystem>

#include "platform/core/tick.h"

// Holds small helpers for pausing, sound, combo boxes and week numbers. The pause measures the
// time left on every pass, so a wait that ends early is followed by another.
void PauseWithMessages(uint32_t milliseconds) {
  const uint64_t start = MonotonicMilliseconds();
  for (;;) {
    const uint64_t passed = MonotonicMilliseconds() - start;
    if (passed >= milliseconds) return;
    const int remaining = static_cast<int>(milliseconds - passed);
    // Without an application object no Qt event loop can run, so the thread just sleeps.
    if (!QCoreApplication::instance()) {
      SleepMilliseconds(static_cast<uint32_t>(remaining));
      continue;
    }
    QEventLoop loop;
    QTimer::singleShot(remaining, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
  }
}

void PlaySoundFile(const std::string& file_name, TSoundSink& sink) {
  std::error_code error;
  // The error_code overload reports a failed lookup as false instead of throwing; folders are
  // refused too.
  if (file_name.empty() || !std::filesystem::is_regular_file(file_name, error)) return;
  sink.PlaySound(file_name, SND_ASYNC);
}

bool IsComboDroppedDown(const QComboBox& combo) {
  const QAbstractItemView* list = combo.view();
  return list != nullptr && list->window()->isVisible();
}

int WeekOfYear(TDateTime Date, int& Year, const TFormatSettings& Settings) {
  const TDateTime day = DateOf(Date);
  // Monday 30 December 2024 gives (2 + 5) % 7 = 0, so its Thursday is 2 January 2025: week 1 of
  // 2025.
  if (Settings.FirstDayOfWeek == 2) {
    // The week's Thursday decides its year.
    const TDateTime thursday = day - (DayOfWeek(day) + 5) % 7 + 3;
    Year = YearOf(thursday);
    return static_cast<int>(thursday - EncodeDate(Year, 1, 1)) / 7 + 1;
  }
  Year = YearOf(day);
  const TDateTime first = EncodeDate(Year, 1, 1);
  // Days of the first week that fall before 1 January. With Sunday weeks, Thursday 1 January 2026
  // gives 4, so 4 January is (3 + 4) / 7 + 1 = 2.
  const int before_first = (DayOfWeek(first) - Settings.FirstDayOfWeek + 7) % 7;
  return (static_cast<int>(day - first) + before_first) / 7 + 1;
}

int WeekOfYear(TDateTime Date, const TFormatSettings& Settings) {
  int year = 0;
  return WeekOfYear(Date, year, Settings);
}
