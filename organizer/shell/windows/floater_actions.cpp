// The command window's action list.
#include "organizer/shell/windows/floater_actions.h"

#include "organizer/shell/core/image_list.h"
#include "platform/core/format.h"

namespace I = TImageIndex;

// Supplies the data from which the window's actions are made and runs no command itself. The two
// long lists are static tables, built on first use and handed out by reference, so callers share
// one copy. The two time picker lists are built anew at each call and returned by value. A name
// ties a row to its handler: BindHandlers files its handlers under the same strings, and
// FillAreaPopups looks actions up by them, so a renamed row has to be renamed there too. The time
// picker rows share one name per list and differ by Tag.
const std::vector<TActionSpec>& FloaterActionSpecs() {
  // Rows are positional: name, caption, picture, tag, tick, hint. What a row leaves out takes the
  // defaults of TActionSpec, so the acBackup row has Tag 0, no tick and an empty hint. A row with
  // a hint must spell out tag and tick as well, as acQuickReminder does with 0 and false. Captions
  // such as "New" and "Edit" occur in several areas, so the name is what tells such rows apart.
  // Tags need not follow the row order: Work Week View has 5 although it stands between 2 and 3.
  static const std::vector<TActionSpec> specs = {
      // File
      {"acQuickNewCalendar", "Calendar", I::Calendar},
      {"acQuickNewTask", "Task", I::Tasks},
      {"acQuickNewContact", "Contact", I::Contacts},
      {"acQuickNewPlanner", "Planner", I::Planner},
      {"acQuickNewAnniversary", "Anniversary", I::Anniversary},
      {"acQuickNewExpense", "Expense", I::Expenses},
      {"acQuickReminder", "Quick Reminder...", I::QuickReminder, 0, false, "New quick reminder"},
      {"acScreenshot", "Screenshot", I::Screenshot},
      {"acBackup", "Backup", I::Backup},
      {"acKestrumExit", "Exit", I::Exit},
      // View
      {"acViewMagnet", "Magnetic", I::Magnet, 0, true},
      {"acViewMyMessages", "My Messages...", I::Messages},
      {"acViewWhereAmI", "Where Am I...", I::WhereAmI},
      {"acViewShut", "Shut", I::Shut},
      {"acViewLock", "Lock", I::Lock, 0, true, "Lock your PIM"},
      {"acCategories", "Categories...", I::Categories},
      {"acViewShowAll", "Show All By Category...", I::ShowAll},
      {"acQuickText", "QuickText...", I::QuickText},
      {"acPhoneDialer", "Phone Dialer...", I::PhoneDialer},
      {"acAlarms", "Alarms...", I::Alarms},
      {"acViewSettings", "Settings...", I::Settings},
      // Calendar
      {"acCalendarNew", "New", I::New},
      {"acCalendarEdit", "Edit", I::Edit},
      {"acCalendarDelete", "Delete", I::Delete},
      {"acCalendarDeleteAll", "Delete All", I::DeleteAll},
      {"acCalendarBreak", "Break...", I::Break},
      {"acCalendarFilter", "Filter", I::FilterInactive},
      {"acCalendarPrint", "Print...", I::Print},
      {"acCalendarDay", "Day View", I::DayView, 1, true},
      {"acCalendarWeek", "Week View", I::WeekView, 2, true},
      {"acCalendarWorkWeek", "Work Week View", I::WorkWeekView, 5, true},
      {"acCalendarMonth", "Month View", I::MonthView, 3, true},
      {"acCalendarYear", "Year View", I::YearView, 4, true},
      {"acCalendarMinusYear", "- Year", I::PreviousYear},
      {"acCalendarMinusMonth", "- Month", I::PreviousTab},
      {"acCalendarMinusWeek", "- Week", I::PreviousTab},
      {"acCalendarMinusDay", "- Day", I::PreviousTab},
      {"acCalendarToday", "Today", I::Today},
      {"acCalendarPlusDay", "+ Day", I::NextTab},
      {"acCalendarPlusWeek", "+ Week", I::NextTab},
      {"acCalendarPlusMonth", "+ Month", I::NextTab},
      {"acCalendarPlusYear", "+ Year", I::NextYear},
      {"acCalendarCustom", "Custom Date...", I::CustomDate},
      // Tasks
      {"acTaskNew", "New", I::New},
      {"acTaskEdit", "Edit", I::Edit},
      {"acTaskDelete", "Delete", I::Delete},
      {"acTaskFilter", "Filter", I::FilterInactive},
      {"acTaskEditComplete", "Edit", I::Edit},
      {"acTaskDeleteComplete", "Delete", I::Delete},
      {"acTaskPrint", "Print...", I::Print},
      {"acTaskDeleteAll", "Delete All", I::DeleteAll},
      // Contacts
      {"acContactsNew", "New", I::New},
      {"acContactsEdit", "Edit", I::Edit},
      {"acContactsDelete", "Delete", I::Delete},
      {"acContactsDeleteAll", "Delete All", I::DeleteAll},
      {"acContactsRefresh", "Refresh", I::Refresh},
      {"acContactsFilter", "Filter", I::FilterInactive},
      {"acContactsPrint", "Print...", I::Print},
      {"acContactsShowAll", "Show All...", I::ShowAll},
      {"acContactsSortLastName", "Last Name", I::Sort, 1, true},
      {"acContactsSortFirstName", "First Name", I::Sort, 2, true},
      {"acContactsSortCompanyName", "Company Name", I::Sort, 3, true},
      {"acContactsDial", "Phone Contact...", I::Dial},
      // Planner
      {"acPlannerNew", "New", I::New},
      {"acPlannerEdit", "Edit", I::Edit},
      {"acPlannerDelete", "Delete", I::Delete},
      {"acPlannerDeleteAll", "Delete All", I::DeleteAll},
      {"acPlannerFilter", "Filter", I::FilterInactive},
      {"acPlannerPrint", "Print...", I::Print},
      {"acPlannerClearSelection", "Clear Selection", I::ClearSelection},
      {"acPlannerBreak", "Break...", I::Break},
      {"acPlannerCurrentYear", "Current Year", I::Today},
      {"acPlannerPreviousYear", "Previous Year", I::PreviousYear},
      {"acPlannerNextYear", "Next Year", I::NextYear},
      // Anniversary
      {"acAnniversaryNew", "New", I::New},
      {"acAnniversaryEdit", "Edit", I::Edit},
      {"acAnniversaryDelete", "Delete", I::Delete},
      {"acAnniversaryDeleteAll", "Delete All", I::DeleteAll},
      {"acAnniversaryMonthView", "Month View", I::MonthView, 0, true},
      {"acAnniversaryZodiacView", "Zodiac View", I::ZodiacView, 0, true},
      {"acAnniversaryFilter", "Filter", I::FilterInactive},
      {"acAnniversaryPrint", "Print...", I::Print},
      {"acAnniversaryCurrentYear", "Current Year", I::Today},
      {"acAnniversaryPreviousYear", "Previous Year", I::PreviousYear},
      {"acAnniversaryNextYear", "Next Year", I::NextYear},
      // Expenses
      {"acExpensesNew", "New", I::New},
      {"acExpensesEdit", "Edit", I::Edit},
      {"acExpensesDelete", "Delete", I::Delete},
      {"acExpensesDeleteAll", "Delete All", I::DeleteAll},
      {"acExpensesBreak", "Break...", I::Break},
      {"acExpensesFilter", "Filter", I::FilterInactive},
      {"acExpensesPrint", "Print...", I::Print},
      // Plugins
      {"acPluginsUnloadCurrentPlugin", "Unload Current", I::UnloadPlugin},
      {"acPluginsUnloadAllPlugins", "Unload All...", I::UnloadAllPlugins},
      // Tabs
      {"acTabsFirstTab", "First Tab", I::FirstTab},
      {"acTabsPreviousTab", "Previous Tab", I::PreviousTab},
      {"acTabsNextTab", "Next Tab", I::NextTab},
      {"acTabsLastTab", "Last Tab", I::LastTab},
      {"acTabsMoveTabUp", "Move Tab Up", I::MoveTabUp},
      {"acTabsMoveTabDown", "Move Tab Down", I::MoveTabDown},
      // Help
      {"acHelp", "Kestrum Help", I::Help},
      {"acHelpBrintova", "Kestrum Home Page", I::HomePage},
      {"acHelpEmailSupport", "Email Support", I::EmailSupport},
      {"acHelpNews", "Latest News...", I::News},
      {"acHelpAbout", "About...", I::About},
      // Edit popup
      {"acEditsUndo", "Undo", I::Undo},
      {"acEditsCut", "Cut", I::Cut},
      {"acEditsCopy", "Copy", I::Copy},
      {"acEditsPaste", "Paste", I::Paste},
      {"acEditsDelete", "Delete", I::Delete},
      {"acEditsSelectAll", "Select All", I::SelectAll},
      {"acEditsSelectNone", "Select None", I::SelectNone},
      {"acEditsAddToQuickText", "Add to QuickText", I::AddToQuickText},
  };
  // The table is static, so the reference stays good after the call returns.
  return specs;
}

// These rows need handlers under their own mnuOperations names. The date rows share their steps
// with the Calendar commands: mnuOperationsYearMinus and acCalendarMinusYear both lead to
// TDateStep::MinusYear in BindHandlers, so a new step belongs in both lists and in that table.
const std::vector<TActionSpec>& OperationsItemSpecs() {
  // Image -1 means no picture, which leaves the date items with their short text alone. The hint
  // spells that text out, as "Previous year" does for "- Y".
  static const std::vector<TActionSpec> specs = {
      {"mnuOperationsNew", "New", I::New, 0, false, "New"},
      {"mnuOperationsEdit", "Edit", I::Edit, 0, false, "Edit"},
      {"mnuOperationsDelete", "Delete", I::Delete, 0, false, "Delete"},
      {"mnuOperationsYearMinus", "- Y", -1, 0, false, "Previous year"},
      {"mnuOperationsMonthMinus", "- M", -1, 0, false, "Previous month"},
      {"mnuOperationsWeekMinus", "- W", -1, 0, false, "Previous week"},
      {"mnuOperationsDayMinus", "- D", -1, 0, false, "Previous day"},
      {"mnuOperationsToday", "Today", -1, 0, false, "Today"},
      {"mnuOperationsDayPlus", "+ D", -1, 0, false, "Next day"},
      {"mnuOperationsWeekPlus", "+ W", -1, 0, false, "Next week"},
      {"mnuOperationsMonthPlus", "+ M", -1, 0, false, "Next month"},
      {"mnuOperationsYearPlus", "+ Y", -1, 0, false, "Next year"},
      {"mnuOperationsCustomDate", "Custom Date", -1, 0, false, "Custom date"},
  };
  return specs;
}

// Each call builds a fresh list in hour order, so the row index equals the hour and the Tag.
std::vector<TActionSpec> TimePickerHourSpecs() {
  std::vector<TActionSpec> specs;
  for (int h = 0; h < 24; ++h) {
    // Hours are shown on a twelve-hour dial. Hours 0 and 12 both leave remainder 0 and would read
    // "00:00", so they get words instead. Hour 1 and hour 13 both give "01:00", and hour 23 gives
    // "11:00".
    std::string caption = h == 0 ? "Midnight" : h == 12 ? "Midday" : Format("%.2d:00", h % 12);
    // The Tag keeps the full hour from 0 to 23. It is the only thing that tells 1 from 13, since
    // name and caption are the same for both.
    specs.push_back({"acTimeHour", caption, -1, h});
  }
  return specs;
}

// Steps of five minutes from 0 to 55 give twelve rows, so the row for minute m has index m / 5.
std::vector<TActionSpec> TimePickerMinuteSpecs() {
  std::vector<TActionSpec> specs;
  // The precision in "%.2d" pads to two digits, so 5 becomes "05:00". The number before the colon
  // is the minute, and the Tag carries it as a plain value, so the caption need not be parsed.
  for (int m = 0; m < 60; m += 5) specs.push_back({"acTimeMinute", Format("%.2d:00", m), -1, m});
  return specs;
}
