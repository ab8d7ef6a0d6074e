// The alarm queue and its tick.
#include "organizer/shell/core/alarm_queue.h"

TAlarmQueue AlarmQueue;

bool TAlarmQueue::Append(int Id, TDateTime Fire, bool QuickReminder, bool Snooze) {
  if (Count >= Capacity) return false;
  ++Count;
  ID[Count] = Id;
  FireTime[Count] = Fire;
  IsQuickReminder[Count] = QuickReminder;
  IsSnooze[Count] = Snooze;
  return true;
}

TDateTime FiredAlarmTime() { return EncodeDate(3000, 1, 1); }

void FireDueAlarms(TAlarmQueue& Queue, TDateTime Now,
                   const std::function<void(int ID, bool IsQuickReminder, bool IsSnooze)>& Fire) {
  const int count = Queue.Count;
  for (int i = 1; i <= count && i <= TAlarmQueue::Capacity; ++i) {
    if (Now < Queue.FireTime[i]) continue;
    Queue.FireTime[i] = FiredAlarmTime();
    if (Fire) Fire(Queue.ID[i], Queue.IsQuickReminder[i], Queue.IsSnooze[i]);
  }
}
