// The running organizer's program-wide state: one TGlobals record, Globals, filled by the
// start-up (folders, the logged-in user's id, the per-user settings) and read by every
// organizer unit; the naming of per-user sections in INI files; the table of per-user keys
// that the start-up reads into Globals; and the dialer's connection settings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/date_time.h"

class QFont;
class QWidget;
class TCheckListEdit;
class TIniFile;

// Connection settings of the phone dialer.
struct TPhoneDialer {
  bool UseDialer = false;  // ConnectTapi or ConnectModem
  bool ConnectTapi = false;
  bool ConnectModem = false;
  int32_t ModemPort = 0;  // index of the serial port in the dialog's list
  std::string ModemInitString;
};

// A zodiac sign of the anniversary display.
struct TZodiac {
  std::string Name;
  std::string Text;
  int32_t Index = 0;
  int32_t StartDay = 0;
  int32_t StartMonth = 0;
  int32_t EndDay = 0;
  int32_t EndMonth = 0;
};

// Colours the organizer stores are $00BBGGRR integers; widgets convert them.
using TColorValue = int32_t;

struct TGlobals {
  bool ShuttingDown = false;               // the shutdown has begun
  bool EnableAlarms = false;               // alarms are active
  bool CalendarLoaded = false;             // the calendar filled its lists once
  bool ShowThroughTasks = false;           // the calendar shows tasks
  bool ShowThroughTasksCompleted = false;  // ... completed tasks too
  bool ShowThroughPlanner = false;         // ... planner events
  bool ShowThroughAnniversaries = false;   // ... anniversaries
  bool ShowThroughExpenses = false;        // ... expenses
  bool ShowEntityType = false;             // calendar entries carry their kind prefix
  bool ShowIcons = false;                  // calendar entries show icons
  bool ShowScrollbars = false;             // day and work-week views scroll vertically
  int32_t DayViewInterval = 0;             // minutes per row of the day views
  int32_t WorkWeekViewInterval = 0;        // minutes per row of the work-week view
  float WorkingHoursFrom = 0;              // first working hour (9.0 = 09:00)
  float WorkingHoursTo = 0;                // end of the working hours
  TColorValue NonWorkingHoursColor = 0;    // cells outside the working range
  bool ShowReportingHelp = false;          // show the reporting help window
  TPhoneDialer PhoneDialer;
  QWidget* ActiveEdit = nullptr;           // edit under the shared popup menu; not owned
  int32_t QuickTextWidth = 0;              // quick-text menu captions are cut to this
  int32_t ContactsSortOrder = 0;           // contact display and sort mode 1, 2 or 3
  int32_t ContactsPreviousIndex = 0;       // letter tab last shown in the contacts area
  bool ContactsShowImage = false;          // contact details show the picture
  bool MinimizeOnClose = false;            // the command window's close button minimises
  bool UnreadMessagesPrompt = false;       // ask about unread messages after start
  bool PromptOnExit = false;               // confirm before closing
  bool SaveSizePosition = false;           // save window and toolbar places at shutdown
  bool MinimizeToTaskTray = false;         // minimising hides to the notification area
  bool SaveTabOrder = false;               // save the order of the area tabs
  bool StartMinimized = false;             // minimise after start
  bool ShowMessagesOnStart = false;        // open My Messages after start
  bool ShowWhereAmIOnStart = false;        // open Where Am I after start
  bool UseScreenSaver = false;             // run the screen saver inside the lock panel
  bool ShowDateTimeInCaption = false;      // caption clock of the command window
  int32_t SettingsStartPage = 0;           // page the settings dialog opens on next
  int32_t ResourceID = 0;                  // id of the logged-in user
  std::string DatabasePath;                // folder of the database file, with separator
  std::string DatabaseName;                // file name of the database
  std::string SettingsFile;                // AppDir + "Settings.ini"
  std::string AppDir;                      // program folder, with separator
  std::string PluginsDir;                  // AppDir + "Plugins" + separator
  std::string DataDir;                     // AppDir + "Data" + separator
  std::string ReportsDir;                  // DataDir + "Reports" + separator
  std::string ResourceLibrary;             // the program's library of textures and bitmaps
  QWidget* MainWindowHandle = nullptr;     // the main window; not owned
  QWidget* PluginPageWindow = nullptr;     // result slot of the empty-page search; not owned
  int32_t BackupError = 0;                 // error code of the last backup, 0 none
  int32_t CalendarView = 0;                // 1 day, 2 week, 3 month, 4 year, 5 work week
  bool DeskClockTopmost = false;           // the desk clock stays on top
  bool Magnetic = false;                   // main and command windows snap and glue
  QFont* PlannerHighlightFont = nullptr;   // bold planner font; not owned
  int32_t PlannerHighlightMasterID = 0;    // highlighted planner event, -1 none
  TDateTime PlannerHighlightDate = 0;      // date clicked on the highlighted event
  std::array<TColorValue, 16> PlannerColours{};  // colour of each planner legend
  std::array<TZodiac, 12> Zodiacs{};       // sign n at index n - 1
  bool DisplayZodiac = false;              // anniversaries shown by zodiac sign
  bool AnniversaryLeftExpanded = false;    // left anniversary page has one month enlarged
  bool AnniversaryRightExpanded = false;   // right page likewise
  int32_t AnniversaryLeftExpandIndex = 0;  // the enlarged month of the left page
  int32_t AnniversaryRightExpandIndex = 0; // ... of the right page
  TCheckListEdit* CategoryEdit = nullptr;  // category chooser of the open dialog; not owned
};

// The one instance, zero-initialised at program start.
extern TGlobals Globals;

// The per-user section of an INI file: the user's ResourceID in decimal, " - ", then
// own_name ("7 - Settings"). The empty own name gives the prefix of toolbar sections.
std::string UserSectionName(const std::string& own_name);

// One per-user key that the start-up reads into Globals: its section's own name, the key,
// the field it fills and the value a missing key gives.
struct TUserSettingKey {
  const char* Section;
  const char* Key;
  std::variant<bool TGlobals::*, int32_t TGlobals::*, float TGlobals::*> Field;
  double Default;  // 0 or 1 for Booleans
};

// The keys of the sections "Settings", "General" and "Calendar" that have a field in
// TGlobals, in the order the start-up reads them.
const std::vector<TUserSettingKey>& UserSettingKeys();

// Reads every key of UserSettingKeys from the user's sections of ini into Globals.
void ReadUserSettings(const TIniFile& ini);
// Puts value into the Globals field of the UserSettingKeys entry with that section's own name
// and key (a Boolean is value != 0); nothing when no entry has them. The other fields keep
// what the running program has made of them.
void SetUserSettingField(const std::string& section, const std::string& key, double value);

// "General"/DefaultPage of the user's settings: the page shown after start (default 0).
int DefaultPageSetting();

// Reads the user's "ConnectionSettings" into Globals.PhoneDialer (defaults: no TAPI, no
// modem, port 0, "ATDT"); UseDialer becomes ConnectTapi or ConnectModem.
void LoadConnectionSettings();
// Writes the connection settings dialog's values to the user's "ConnectionSettings".
void SaveConnectionSettings(bool connect_tapi, bool connect_modem, int modem_port,
                            const std::string& modem_init_string);
