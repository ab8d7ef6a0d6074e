// Small routines that the organizer's windows and dialogs share: a pause that keeps window
// messages running, playing a wave file, whether a combo box has its list open, and the
// week numbers of the user's locale.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/date_time.h"
#include "platform/gui/sound_sink.h"

class QComboBox;

// Lets window messages (timers, paints, queued events) run until the monotonic clock has
// advanced by at least milliseconds. Event handlers may run again during the pause.
void PauseWithMessages(uint32_t milliseconds);

// Plays the wave file without waiting when the file exists; nothing otherwise.
void PlaySoundFile(const std::string& file_name, TSoundSink& sink = SystemSoundSink());

// The list of the combo box is dropped down; dialogs cancel on Esc only when it is not.
bool IsComboDroppedDown(const QComboBox& combo);

// The week of Date as the user's locale counts weeks (Settings.FirstDayOfWeek). Weeks that
// start on Monday are numbered as ISO 8601 does: week 1 holds the year's first Thursday, so
// the last days of December may be in week 1 of the next year and the first days of January
// in week 52 or 53 of the year before; Year gets the year the week belongs to. Weeks that
// start on another day are counted from the one that holds 1 January (week 1), so 31
// December may fall in week 53 or 54; Year is Date's year.
int WeekOfYear(TDateTime Date, int& Year, const TFormatSettings& Settings = DefaultFormatSettings());
int WeekOfYear(TDateTime Date, const TFormatSettings& Settings = DefaultFormatSettings());
