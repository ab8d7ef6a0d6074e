// The command window's rules that need no window: stepping the calendar date from the
// Operations toolbar, the screenshot file name, QuickText captions, moving between the
// notebook's tabs and the tab shown after a plug-in is unloaded, and the tool entries of the
// Tools menu with the way a tool is started.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "organizer/shell/core/tool_entries.h"
#include "platform/core/date_time.h"
#include "platform/gui/shell_open.h"

class TIniFile;

// The date navigation items of the Operations toolbar, in toolbar order.
enum class TDateStep {
  MinusYear, MinusMonth, MinusWeek, MinusDay, Today, PlusDay, PlusWeek, PlusMonth, PlusYear
};

// The date a step gives from `from`: months and years clamp the day to the target month
// (31 March - 1 month is the last day of February; 29 February + 1 year is 28 February);
// the time of day is kept. Today gives now.
TDateTime StepCalendarDate(TDateTime from, TDateStep step, TDateTime now);

// The year action a step runs on a tab whose caption (upper case) is "PLANNER" or
// "ANNIVERSARY": "- Y", "Today", "+ Y" give the area's previous, current and next year
// actions; the other steps give "" (nothing happens). Empty too for any other caption: there
// the calendar date steps.
std::string YearActionForStep(const std::string& caption_upper, TDateStep step);
// The tab caption chooses year stepping (planner, anniversaries) or date stepping.
bool StepsByYear(const std::string& caption_upper);

// The screenshot file: Format("%sScreenshot%d.bmp", data folder, i) for the first i in
// 1..1000 whose file does not exist; the file numbered 1000 when all exist.
std::string ScreenshotFileName(const std::string& data_dir,
                               const std::function<bool(const std::string&)>& exists);

// A QuickText menu caption: the text when it has at most width characters, else its first
// width characters followed by "...". Characters, not bytes, are counted.
std::string QuickTextCaption(const std::string& text, int width);

// Tab moves on the main notebook (page 0 the cover, 1 the product tab, 2 the first area).
// Each gives the new tab index, or -1 when nothing changes.
int FirstTab(int page_count);
int PreviousTab(int index);
int NextTab(int index, int page_count);
int LastTab(int page_count);
// The tab index after "Move Tab Up" / "Move Tab Down" moved the current page; -1 when the
// move is not allowed (up only from index 3 on, down unless the page is the last).
int MoveTabUpTarget(int index);
int MoveTabDownTarget(int index, int page_count);

// The tab shown after the plug-in on page `unloaded` was unloaded while `current` was shown:
// current - 1 when current is at or after the unloaded page, and at least 1.
int TabAfterUnload(int current, int unloaded);
// After "Unload Current" on page `current`: current - 1 from page 2 on, else 1.
int TabAfterUnloadCurrent(int current);

// Starts the tool the way the Tools menu does: ShellOpen (platform/gui/shell_open.h) of its
// application with its parameters in its working folder, so a program starts with an
// argument list and a document, folder or address opens with the desktop (opener, by
// default the desktop's); a failed start is ignored. Both are injectable for tests.
void StartTool(const TToolEntry& entry, const TProgramStarter& starter = {},
               const TDocumentOpener& opener = {});
