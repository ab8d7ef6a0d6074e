// Small routines that the organizer's windows and dialogs share: a pause that keeps window
// messages running, playing a wave file, and whether a combo box has its list open.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/sound_sink.h"

class QComboBox;

// Lets window messages (timers, paints, queued events) run until the monotonic clock has
// advanced by at least milliseconds. Event handlers may run again during the pause.
void PauseWithMessages(uint32_t milliseconds);

// Plays the wave file without waiting when the file exists; nothing otherwise.
void PlaySoundFile(const std::string& file_name, TSoundSink& sink = SystemSoundSink());

// The list of the combo box is dropped down; dialogs cancel on Esc only when it is not.
bool IsComboDroppedDown(const QComboBox& combo);
