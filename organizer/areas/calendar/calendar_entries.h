// The entries of the calendar's appointment list: the user's own appointment occurrences and
// the items of four other areas that show through (expenses, anniversaries, planner days and
// tasks). What one entry looks like is a plain function of its row; LoadCalendarEntries reads
// the data module's calendar queries and replaces the kinds of entries a reload asks for.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/date_time.h"
#include "platform/gui/appointment_list.h"

// Tags of the show-through entries; an own appointment's tag is its EventDetail ID (0 or more).
constexpr int kExpenseEntryTag = -6;
constexpr int kAnniversaryEntryTag = -5;
constexpr int kPlannerEntryTag = -4;
constexpr int kTaskEntryTag = -2;

// Image indexes of the entry kinds while icons are shown (calendar_images.h draws them).
constexpr int kExpenseImage = 0;
constexpr int kAnniversaryImage = 1;
constexpr int kPlannerImage = 2;
constexpr int kTaskImage = 3;
constexpr int kAppointmentImage = 4;

// What the user chose to see: the show-through kinds, the kind prefixes and the icons.
struct TShowThroughSettings {
  bool Expenses = false;
  bool Anniversaries = false;
  bool Planner = false;
  bool Tasks = false;
  bool TasksCompleted = false;  // completed tasks too
  bool EntityType = false;      // "EXP: ", "ANN: ", "PLN: ", "TSK: " before the texts
  bool Icons = false;           // entries carry their kind's image

  // The settings as TGlobals holds them.
  static TShowThroughSettings FromGlobals();
};

// The kinds of entries one reload replaces (the six switches of RefreshCalendar).
struct TCalendarReload {
  bool ClearAll = false;
  bool Events = false;
  bool Expenses = false;
  bool Anniversaries = false;
  bool Planner = false;
  bool Tasks = false;
};

// One own appointment occurrence: on Day at the master's StartTime (its time of day).
TFEAppointment AppointmentEntry(int DetailID, TDateTime Day, TDateTime StartTime, int Duration,
                                const std::string& Description, const TShowThroughSettings& Show);
// Show-through entries: a whole-day note (00:00, one minute) tagged by kind.
TFEAppointment ExpenseEntry(TDateTime Day, const std::string& Description, double Amount,
                            const TShowThroughSettings& Show);
TFEAppointment AnniversaryEntry(TDateTime Day, const std::string& Title,
                                const TShowThroughSettings& Show);
TFEAppointment PlannerEntry(TDateTime Day, const std::string& LegendDescription, int InstanceID,
                            const TShowThroughSettings& Show);

// A task as the calendar shows it.
struct TCalendarTask {
  TDateTime StartDate = 0;
  TDateTime DueDate = 0;
  int Priority = 0;
  int PercentComplete = 0;
  std::string Description;
};
// The entries of one task seen on Today: an open task gets one on its start, and when start
// and due differ one on its due date and (unless it starts today) one on today with its
// progress, marked overdue past the due date; a completed task, only when Show.TasksCompleted,
// one on its start and one on its due date.
std::vector<TFEAppointment> TaskEntries(const TCalendarTask& Task, TDateTime Today,
                                        const TShowThroughSettings& Show);

// Whole days From to To, both included; empty while To is before From.
struct TDaySpan {
  TDateTime From = 0;
  TDateTime To = -1;

  bool Empty() const { return To < From; }
  bool Holds(TDateTime Day) const;
  bool Covers(const TDaySpan& Other) const;
  // The smallest span holding both (an empty one adds nothing).
  TDaySpan Joined(const TDaySpan& Other) const;
};

// The days the calendar views placed on Date draw from the list: the day views' two days,
// the week views' week and the month view's six weeks, and (with a few days of the months
// beside them) the days each half-year calendar in Shown shows.
TDaySpan CalendarViewDays(TDateTime Date, const std::vector<TDaySpan>& Shown);
// The days a list that must hold Needed loads: Needed with two months either side, so that
// moving the views by a day, a week or a month mostly finds its days loaded.
TDaySpan CalendarLoadDays(const TDaySpan& Needed);

// Reloads List from the data module for the logged-in user: ClearAll empties it, Events
// replaces the own occurrences (only those of the categories of the user's event filter
// while it is on and names any), and each other switch, when Show lets that kind through,
// replaces the entries of its kind. Today dates the task entries. With Days, only the
// entries on those days are loaded; without, the own occurrences of 1900 to 2100 and every
// show-through entry.
void LoadCalendarEntries(TFEAppointmentList& List, const TCalendarReload& Reload,
                         const TShowThroughSettings& Show, TDateTime Today,
                         const std::optional<TDaySpan>& Days = std::nullopt);

// The calendar's list and the days it holds. The views draw only some days of it
// (CalendarViewDays); a reload keeps to the days loaded while they hold what the views need,
// and otherwise loads every kind anew for CalendarLoadDays of what they need, so that every
// view shows what a load of all days would show.
class TCalendarListDays {
 public:
  // The reload asked for, or (ClearAll, nothing loaded yet into List, or Needed outside the
  // loaded days) every kind anew.
  void Reload(TFEAppointmentList& List, const TCalendarReload& Reload,
              const TShowThroughSettings& Show, TDateTime Today, const TDaySpan& Needed);
  // Loads every kind anew when Needed is outside the loaded days; true when it did. Nothing
  // while nothing is loaded into List.
  bool Cover(TFEAppointmentList& List, const TShowThroughSettings& Show, TDateTime Today,
             const TDaySpan& Needed);
  const TDaySpan& Loaded() const { return loaded_; }

 private:
  const TFEAppointmentList* list_ = nullptr;  // the list the days were loaded into
  TDaySpan loaded_;
};
