// Small routines that the organizer's windows and dialogs share: a pause that keeps window
// messages running, playing a wave file, whether a combo box has its list open, and the
// organizer's week numbers.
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

// The week of Date in the organizer's numbering: weeks run Sunday to Saturday, the week that
// holds 1 January is week 1, so 31 December may fall in week 53 or 54.
int SundayWeekOfYear(TDateTime Date);
