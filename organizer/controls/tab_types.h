// Look types, hand cursors and the sound routine shared by the organizer's tab controls (the
// ring-binder notebook, the letter index strip and the side tab strip). The drawing routines
// that use these types are in tab_draw_lib.h.
#pragma once

#include <QCursor>

#include <cstdint>
#include <string>

#include "platform/gui/canvas.h"
#include "platform/gui/cursors.h"
#include "platform/gui/sound_sink.h"

// Outline of a tab drawn by DrawTab. The order is part of the stored look.
enum class TTabStyle : uint8_t { taRound, taRect, taRoundRect, taCut };

// The side on which a tab is attached to its page; the tab sticks out on the opposite side
// (taLeft: attached on its left edge, free edge on the right). The order is stored.
enum class TTabPosition : uint8_t { taLeft, taRight, taTop, taBottom };

// Shading quality of a control; passed to the shading routines as their pixel Mode.
enum class TQuality : uint8_t { quHi, quLow };

// Pixel Mode of the shading routines: 0 touches every pixel, 1 only those whose X and Y are
// both even or both odd, any other value touches nothing.
using TPixelMode = uint8_t;

// quHi -> Mode 0, quLow -> Mode 1.
TPixelMode ModeOf(TQuality Quality);

// Cursor numbers of the hand cursors the tab controls register; the other numbers are the
// standard cursors of platform/gui/cursors.h.
constexpr TCursor crTopHand = -1018;    // over tabs
constexpr TCursor crRightHand = -1019;  // over a page's right page-curl
constexpr TCursor crLeftHand = -1020;   // over a page's left page-curl

// Makes the three hand cursors from the program's cursor artwork ("TopHand_T",
// "RightHand_T", "LeftHand_T") and registers them in their slots. Idempotent; CursorFromSlot
// calls it on first use. REQUIRES: a QGuiApplication exists.
void RegisterTabCursors();

// The cursor of a slot: the registered hands, else StandardCursor(Slot).
QCursor CursorFromSlot(TCursor Slot);

// Plays FileName through Sink. All callers pass SND_ASYNC. The full name is passed on,
// however long.
void PlayTabSound(TSoundSink& Sink, const std::string& FileName, uint16_t Flags);
