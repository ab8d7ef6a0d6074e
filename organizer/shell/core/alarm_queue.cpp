// The alarm queue, its rebuild from candidate firings and its tick.
#include "organizer/shell/core/alarm_queue.h"

#include <algorithm>
#include <cmath>

TAlarmQueue AlarmQueue;
TAlarmWindowLinks AlarmWindowLinks;

namespace {

constexpr double kOneHour = 1.0 / 24;

}  // namespace

bool TAlarmQueue::Append(int Id, TDateTime Fire, bool QuickReminder, bool Snooze) {
  if (Count >= Capacity) return false;
  // Count goes up before the entry is stored, so slot 0 stays unused and entry 150 still fits the
  // Capacity + 1 elements.
  ++Count;
  ID[Count] = Id;
  FireTime[Count] = Fire;
  IsQuickReminder[Count] = QuickReminder;
  IsSnooze[Count] = Snooze;
  return true;
}

void TAlarmQueue::SwitchOff() {
  Count = 0;
  // Zero makes the next rebuild take its own Now as the start of its window. Fired is left as it
  // is.
  HandledUntil = 0;
  ++Renewals;
}

TDateTime FiredAlarmTime() { return EncodeDate(3000, 1, 1); }

TDateTime AlarmWindowStart(const TAlarmQueue& Queue, TDateTime Now) {
  // After the clock goes back HandledUntil lies ahead of Now, and the window then starts at Now.
  return Queue.HandledUntil > 0 && Queue.HandledUntil < Now ? Queue.HandledUntil : Now;
}

void RebuildAlarmQueue(TAlarmQueue& Queue, std::vector<TAlarmFiring> Candidates, TDateTime Now) {
  ++Queue.Renewals;
  if (Queue.HandledUntil <= 0) Queue.HandledUntil = Now;
  const TDateTime from = AlarmWindowStart(Queue, Now);
  const TDateTime to = Now + kAlarmWindowDays;
  // Firings before the window cannot be offered again.
  std::erase_if(Queue.Fired, [from](const TAlarmFiring& f) { return f.FireTime < from; });
  std::erase_if(Candidates, [&](const TAlarmFiring& f) {
    return !(f.FireTime >= from && f.FireTime <= to) || Queue.Fired.count(f) > 0;
  });
  // Sorting comes before the cut at Capacity, so the entries left out are the latest ones and not
  // those handed in last.
  std::stable_sort(Candidates.begin(), Candidates.end(),
                   [](const TAlarmFiring& a, const TAlarmFiring& b) { return a.FireTime < b.FireTime; });
  Queue.Count = 0;
  for (const TAlarmFiring& f : Candidates)
    if (!Queue.Append(f.ID, f.FireTime, f.IsQuickReminder, f.IsSnooze)) break;
  Queue.LastRebuild = Now;
}

bool AlarmRebuildDue(const TAlarmQueue& Queue, TDateTime Now) {
  if (Queue.LastRebuild <= 0 || Now < Queue.LastRebuild) return true;
  // A queue built at 23:30 is due again at 00:01, after only 31 minutes, because the whole-day
  // part differs.
  return Now - Queue.LastRebuild >= kOneHour || std::floor(Now) != std::floor(Queue.LastRebuild);
}

void FireDueAlarms(TAlarmQueue& Queue, TDateTime Now, const TFireAlarm& Fire) {
  // Everything due is marked first, so that a rebuild started by a firing finds it done.
  std::vector<TAlarmFiring> due;
  const int count = std::min(Queue.Count, TAlarmQueue::Capacity);
  for (int i = 1; i <= count; ++i) {
    if (Now < Queue.FireTime[i]) continue;
    const TAlarmFiring firing{Queue.ID[i], Queue.IsQuickReminder[i], Queue.IsSnooze[i],
                              Queue.FireTime[i]};
    Queue.FireTime[i] = FiredAlarmTime();
    // A firing due exactly at HandledUntil still lies in the next rebuild's window; its entry in
    // Fired is what keeps it out.
    Queue.Fired.insert(firing);
    due.push_back(firing);
  }
  // The maximum keeps a clock that went back from lowering the mark.
  Queue.HandledUntil = std::max(Queue.HandledUntil, Now);
  if (!Fire) return;
  // The loop runs over a copy, because Fire may rebuild or extend the queue.
  for (const TAlarmFiring& f : due) Fire(f.ID, f.IsQuickReminder, f.IsSnooze);
}

void AlarmTimerTick(TAlarmQueue& Queue, TDateTime Now,
                    const std::function<void(TDateTime Now)>& Rebuild, const TFireAlarm& Fire) {
  // Rebuilding must come first: it still sees the mark of the previous tick, so what fell due
  // since then is queued and fires in this same tick.
  if (Rebuild && AlarmRebuildDue(Queue, Now)) Rebuild(Now);
  FireDueAlarms(Queue, Now, Fire);
}
