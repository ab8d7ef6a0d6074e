// The organizer's shared pictures: ImageList1, the 16 x 16 images of the menus, toolbars and
// lists, and ImageListTiny, the same pictures 13 pixels high. Every picture is drawn here;
// several indexes have fixed meanings that other windows rely on (TImageIndex). The command
// window shows them; the areas and dialogs take the fixed ones by index.
#pragma once

#include <QIcon>
#include <QPixmap>

#include <vector>

// Indexes of ImageList1 with a fixed meaning.
namespace TImageIndex {
constexpr int Settings = 22;  // also "Configure Tools" and "Configure QuickText"
constexpr int Calendar = 37;
constexpr int Tasks = 76;
constexpr int Contacts = 75;
constexpr int Planner = 72;
constexpr int Anniversary = 77;
constexpr int Expenses = 79;
constexpr int DateTimeQuickText = 41;
constexpr int SortDescending = 54;
constexpr int SortAscending = 55;
constexpr int Person = 56;
constexpr int PriorityLow = 63;
constexpr int PriorityNormal = 64;
constexpr int PriorityHigh = 65;
constexpr int MessageRead = 66;
constexpr int MessageUnread = 68;
constexpr int New = 69;
constexpr int Edit = 70;
constexpr int Delete = 71;
constexpr int FilterActive = 80;
constexpr int FilterInactive = 81;
constexpr int QuickReminderRow = 86;  // rows of quick reminders in the alarm list
constexpr int SnoozedRow = 112;       // rows of snoozed alarms in the alarm list

// The pictures of the commands; these indexes are the command window's own choice.
constexpr int Exit = 0;
constexpr int Screenshot = 1;
constexpr int Backup = 2;
constexpr int QuickReminder = 3;
constexpr int Magnet = 4;
constexpr int Messages = 5;
constexpr int WhereAmI = 6;
constexpr int Shut = 7;
constexpr int Lock = 8;
constexpr int Categories = 9;
constexpr int ShowAll = 10;
constexpr int QuickText = 11;
constexpr int PhoneDialer = 12;
constexpr int Alarms = 13;
constexpr int Help = 14;
constexpr int HomePage = 15;
constexpr int EmailSupport = 16;
constexpr int News = 17;
constexpr int About = 18;
constexpr int FirstTab = 19;
constexpr int PreviousTab = 20;
constexpr int NextTab = 21;
constexpr int LastTab = 23;
constexpr int MoveTabUp = 24;
constexpr int MoveTabDown = 25;
constexpr int DayView = 26;
constexpr int WeekView = 27;
constexpr int WorkWeekView = 28;
constexpr int MonthView = 29;
constexpr int YearView = 30;
constexpr int Print = 31;
constexpr int Refresh = 32;
constexpr int Break = 33;
constexpr int DeleteAll = 34;
constexpr int Undo = 35;
constexpr int Cut = 36;
constexpr int Copy = 38;
constexpr int Paste = 39;
constexpr int SelectAll = 40;
constexpr int SelectNone = 42;
constexpr int AddToQuickText = 43;
constexpr int UnloadPlugin = 44;
constexpr int UnloadAllPlugins = 45;
constexpr int ClearSelection = 46;
constexpr int Today = 47;
constexpr int CustomDate = 48;
constexpr int PreviousYear = 49;
constexpr int NextYear = 50;
constexpr int ZodiacView = 51;
constexpr int Sort = 52;
constexpr int Dial = 53;
constexpr int Count = 113;
}  // namespace TImageIndex

class TImageList {
 public:
  explicit TImageList(std::vector<QPixmap> images) : images_(std::move(images)) {}
  int Count() const { return static_cast<int>(images_.size()); }
  // The picture at index; a null pixmap outside the list.
  QPixmap Pixmap(int index) const;
  // The picture as an icon; an empty icon outside the list (index -1: no picture).
  QIcon Icon(int index) const;

 private:
  std::vector<QPixmap> images_;
};

// The shared lists, drawn on first use; a QGuiApplication must exist.
const TImageList& ImageList1();
const TImageList& ImageListTiny();
