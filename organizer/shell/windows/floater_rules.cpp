// The command window's window-free rules.
#include "organizer/shell/windows/floater_rules.h"


#include "organizer/shell/core/globals.h"
#include "platform/core/format.h"
#include "platform/core/ini_file.h"

// Works out dates, action names, file names, captions and tab indexes from the arguments alone;
// the current time and the file check are passed in, so no window is needed. StepsByYear and
// YearActionForStep test the same two captions and must stay in agreement. A TDateTime counts
// days, so adding whole days keeps the time of day.
TDateTime StepCalendarDate(TDateTime from, TDateStep step, TDateTime now) {
  switch (step) {
    case TDateStep::MinusYear: return IncMonth(from, -12);
    case TDateStep::MinusMonth: return IncMonth(from, -1);
    case TDateStep::MinusWeek: return from - 7;
    case TDateStep::MinusDay: return from - 1;
    case TDateStep::Today: return now;
    case TDateStep::PlusDay: return from + 1;
    case TDateStep::PlusWeek: return from + 7;
    case TDateStep::PlusMonth: return IncMonth(from, 1);
    case TDateStep::PlusYear: return IncMonth(from, 12);
  }
  return from;
}

bool StepsByYear(const std::string& caption_upper) {
  return caption_upper == "PLANNER" || caption_upper == "ANNIVERSARY";
}

std::string YearActionForStep(const std::string& caption_upper, TDateStep step) {
  std::string area;
  if (caption_upper == "PLANNER")
    area = "acPlanner";
  else if (caption_upper == "ANNIVERSARY")
    area = "acAnniversary";
  else
    return {};
  switch (step) {
    case TDateStep::MinusYear: return area + "PreviousYear";
    case TDateStep::Today: return area + "CurrentYear";
    case TDateStep::PlusYear: return area + "NextYear";
    default: return {};
  }
}

std::string ScreenshotFileName(const std::string& data_dir,
                               const std::function<bool(const std::string&)>& exists) {
  std::string name;
  for (int i = 1; i <= 1000; ++i) {
    name = Format("%sScreenshot%d.bmp", data_dir.c_str(), i);
    // The name is set before the check, so running out of numbers leaves the one for 1000.
    if (!exists(name)) break;
  }
  return name;
}

std::string QuickTextCaption(const std::string& text, int width) {
  QString t = QString::fromStdString(text);
  // Cut as QString, because cutting the UTF-8 bytes could split a letter. A negative width
  // switches cutting off.
  if (width < 0 || t.size() <= width) return text;
  return (t.left(width) + "...").toStdString();
}

int FirstTab(int page_count) { return page_count > 2 ? 2 : -1; }
int PreviousTab(int index) { return index > 2 ? index - 1 : -1; }
int NextTab(int index, int page_count) { return index < page_count - 1 ? index + 1 : -1; }
int LastTab(int page_count) { return page_count > 0 ? page_count - 1 : -1; }
int MoveTabUpTarget(int index) { return index >= 3 ? index - 1 : -1; }
int MoveTabDownTarget(int index, int page_count) {
  return index >= 2 && index < page_count - 1 ? index + 1 : -1;
}

int TabAfterUnload(int current, int unloaded) {
  // With 9 shown and 8 unloaded this gives 8; with 5 shown it stays 5; 1 and 1 give 0, raised to
  // 1.
  int tab = current >= unloaded ? current - 1 : current;
  return tab < 1 ? 1 : tab;
}

int TabAfterUnloadCurrent(int current) { return current >= 2 ? current - 1 : 1; }

void StartTool(const TToolEntry& entry, const TProgramStarter& starter, const TDocumentOpener& opener) {
  // A missing opener is replaced here, while a missing starter is handed on empty.
  ShellOpen(entry.Application, entry.Parameters, entry.WorkDirectory, opener ? opener : DesktopOpener(),
            starter);
}
