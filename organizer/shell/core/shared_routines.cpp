// Small routines shared by the organizer's windows.
#include "organizer/shell/core/shared_routines.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <filesystem>

#include "platform/core/tick.h"

void PauseWithMessages(uint32_t milliseconds) {
  const uint64_t start = MonotonicMilliseconds();
  for (;;) {
    const uint64_t passed = MonotonicMilliseconds() - start;
    if (passed >= milliseconds) return;
    const int remaining = static_cast<int>(milliseconds - passed);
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
  if (file_name.empty() || !std::filesystem::is_regular_file(file_name, error)) return;
  sink.PlaySound(file_name, SND_ASYNC);
}

bool IsComboDroppedDown(const QComboBox& combo) {
  const QAbstractItemView* list = combo.view();
  return list != nullptr && list->window()->isVisible();
}

int SundayWeekOfYear(TDateTime Date) {
  const TDateTime first = EncodeDate(YearOf(Date), 1, 1);
  const int first_weekday = DayOfWeek(first) - 1;  // Sunday 0
  const int day_of_year = static_cast<int>(DateOf(Date) - first);
  return (day_of_year + first_weekday) / 7 + 1;
}
