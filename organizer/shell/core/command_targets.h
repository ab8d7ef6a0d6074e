// The routines the command window's actions run that live in the areas and in other shell
// windows. Those sit beside or below the command window, so each fills its entries here when
// it is set up, and the command window calls through them. An entry left empty means the
// feature is not built yet: a command says so plainly, a query gives its "none" value (-1,
// false). The routines the main window calls too are in AreaLinks; these are the others.
#pragma once

#include <functional>
#include <string>

struct TCommandTargets {
  // ---- Calendar ----
  std::function<int()> SelectedAppointmentID;  // EventDetail ID of the selection, -1 none
  std::function<void(int DetailID)> DeleteAppointment;
  std::function<void(int DetailID)> BreakRepeatingEvent;
  std::function<int(int DetailID)> EventMasterIDOfDetail;  // -1 when not found
  std::function<bool(int MasterID)> IsEventRepeating;
  // ---- Tasks ----
  std::function<int()> SelectedActiveTaskID;     // -1 none
  std::function<int()> SelectedCompletedTaskID;  // -1 none
  // ---- Contacts ----
  std::function<void()> NewContact;
  std::function<void()> EditContact;    // the selected contact
  std::function<void()> DeleteContact;  // the selected contact
  std::function<int()> SelectedContactID;  // -1 none
  std::function<void()> ShowAllContacts;
  // ---- Planner ----
  std::function<void(int DetailID)> DeletePlannerEvent;
  std::function<void(int DetailID)> BreakRepeatingPlannerEvent;
  std::function<void()> ClearPlannerHighlight;
  // ---- Anniversaries ----
  std::function<void(int MasterID)> EditAnniversary;
  std::function<void(bool Zodiac)> ShowAnniversaryHeaders;
  // ---- Expenses ----
  std::function<int()> SelectedExpenseID;  // ExpenseDetail ID, -1 unless one row is selected
  std::function<int(int DetailID)> ExpenseMasterIDOfDetail;  // -1 when not found
  std::function<bool(int MasterID)> IsExpenseRepeating;
  std::function<void(int DetailID)> BreakRepeatingExpense;  // -1: the selected row
  // ---- Alarms ----
  std::function<bool()> RunQuickReminder;  // the quick reminder dialog; true on OK
  std::function<void()> ReloadAlarmQueue;
  std::function<void()> ShowAlarms;
  // ---- Shell windows ----
  std::function<void()> BackupNow;
  std::function<void()> ShowMyMessages;  // modeless, created once
  std::function<void()> ShowWhereAmI;    // modeless, created once
  std::function<void()> ShowDeskClock;   // hides the organizer behind the desk clock
  std::function<void(bool Locked)> SetLocked;
  std::function<void()> EditCategories;
  std::function<void()> ShowAllByCategory;
  std::function<void()> EditQuickTexts;  // the QuickText list editor, modal
  std::function<void(const std::string& Text)> AddQuickText;
  std::function<void()> BuildQuickTextMenu;
  // The settings dialog on a page, modal; true on OK.
  std::function<bool(int Page)> RunSettings;
  std::function<void()> ShowNews;
  std::function<void()> ShowAbout;
  // Delete-all of an area: "Calendar", "Tasks", "Contacts", "Planner", "Anniversary",
  // "Expenses".
  std::function<void(const std::string& Area)> DeleteAll;
  // The reporting window for an area (1 calendar .. 6 expenses) and a record, -1 none.
  std::function<void(int Area, int RecordID)> ShowReporting;
  // ---- Plug-in host ----
  std::function<bool(const std::string& FileName)> IsPluginLoaded;
  std::function<void(const std::string& FileName)> LoadPlugin;
  std::function<void(const std::string& FileName)> UnloadPlugin;
  std::function<void()> UnloadAllPlugins;
  std::function<int(const std::string& FileName)> PluginPageIndex;  // -1 none
  std::function<void()> BuildPluginMenus;    // the Load and Unload submenus
  std::function<void()> ResizePluginPages;
};

// The one set of targets, filled by the units that own the routines.
extern TCommandTargets CommandTargets;
