// The routines of the areas that the main window calls when the user works on its pages.
// The areas sit below the shell's windows, so each area fills its entries here when it is
// set up; the main window calls through them. An entry left empty does nothing (and a query
// answers its "none" value).
#pragma once

#include <functional>
#include <string>

#include "platform/core/date_time.h"

class QObject;

struct TAreaLinks {
  // Calendar.
  std::function<void(TDateTime Date)> ShowCalendarDate;
  // The half-year calendars show other days: the list is to hold them.
  std::function<void()> CoverCalendarViewDays;
  std::function<void(bool ClearAll, bool Events, bool Expenses, bool Anniversaries, bool Planner,
                     bool Tasks)> RefreshCalendar;
  std::function<void()> NewAppointment;
  std::function<void(int DetailID)> EditAppointment;
  std::function<void()> ShowEventFilter;
  // Each page reloads what another program has written to its tables since it read them,
  // before it is drawn or brought to the front again; nothing when no table has moved.
  std::function<void()> RefreshChangedCalendar;
  std::function<void()> RefreshChangedTasks;
  std::function<void()> RefreshChangedContacts;
  std::function<void()> RefreshChangedPlanner;
  std::function<void()> RefreshChangedAnniversaries;
  std::function<void()> RefreshChangedExpenses;
  // Tasks.
  std::function<void()> LoadTasks;
  std::function<void()> NewTask;
  std::function<void(int TaskID)> EditTask;
  std::function<void(int TaskID)> DeleteTask;
  std::function<void()> ShowTaskFilter;
  // Contacts.
  std::function<void(int Letter)> LoadContactsForLetter;  // 0 = "A" .. 25, -1 all
  std::function<void(int ContactID)> ShowContactDetails;
  std::function<void()> ClearContactDetails;
  std::function<void()> ShowContactSortOrder;
  std::function<bool()> ContactHasImage;
  std::function<void()> LoadContactImage;
  std::function<void()> ShowContactImage;
  std::function<void(const std::string& Name, const std::string& Number)> ShowPhoneDialer;
  std::function<void()> ShowContactFilter;
  // Planner.
  std::function<void(int LegendID)> LoadPlanner;
  std::function<void()> PlannerStartUp;  // colours, legends and the first load
  std::function<void(QObject* Panel)> TogglePlannerLegend;
  std::function<void()> ClearPlannerLegendSelection;
  std::function<void()> ShowPlannerLegendEditor;
  std::function<void()> CreatePlannerEventFromSelection;
  std::function<void(int X, int Y)> ShowPlannerDayInfo;
  std::function<void()> NewPlannerEvent;
  std::function<void(int DetailID)> EditPlannerEvent;
  std::function<void(int DetailID, bool Toggle)> HighlightPlannerEvent;
  std::function<int()> PlannerFilterLegendID;
  std::function<void()> ShowPlannerFilter;
  // Anniversaries.
  std::function<void()> AnniversaryStartUp;  // zodiac table and headers
  std::function<void(int Year)> LoadAnniversaries;
  std::function<void(int Month)> ToggleAnniversaryMonthZoom;
  std::function<void(int Month)> FocusAnniversaryMonth;
  std::function<void(int Month)> PlaceAnniversaryScrollButtons;
  std::function<void(int Month, int How)> MoveAnniversarySelection;  // 1 up, 2 down, 3 first, 4 last
  std::function<void(int Month, int Year)> NewAnniversary;
  std::function<void(QObject* List)> EditAnniversaryFromList;
  std::function<void(int MasterID)> DeleteAnniversary;
  std::function<void()> ShowAnniversaryFilter;
  // Expenses.
  std::function<void()> LoadExpenses;
  std::function<void()> NewExpense;
  std::function<void(int ExpenseID)> EditExpense;
  std::function<void(int ExpenseID)> DeleteExpense;
  std::function<void()> ShowExpenseFilter;
  // Alarms: performs one due entry of the alarm queue; builds the queue anew at a moment.
  std::function<void(int ID, bool IsQuickReminder, bool IsSnooze)> FireAlarm;
  std::function<void(TDateTime Now)> RebuildAlarmQueue;
};

// The one set of links, filled by the areas.
extern TAreaLinks AreaLinks;
