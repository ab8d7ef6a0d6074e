// Shared basics of the tab controls: the hand cursors made from the tab artwork and their
// place among the stored cursor numbers and the sound routine. Sits
// below the drawing library and the three tab controls; knows none of them.
#include "organizer/controls/tab_types.h"

#include <QPixmap>

#include "organizer/controls/tab_resources.h"

TPixelMode ModeOf(TQuality Quality) { return Quality == TQuality::quHi ? 0 : 1; }

namespace {

// The three hand cursors, made once from the artwork.
struct THandCursors {
  QCursor Top;
  QCursor Right;
  QCursor Left;
};

QCursor CursorFromArt(const char* Name) {
  TCursorArt art = TabResourceCursor(Name);
  if (art.Image.isNull()) return QCursor(Qt::PointingHandCursor);
  return QCursor(QPixmap::fromImage(art.Image), art.HotSpot.x(), art.HotSpot.y());
}

const THandCursors& HandCursors() {
  static const THandCursors cursors{CursorFromArt("TopHand_T"), CursorFromArt("RightHand_T"),
                                    CursorFromArt("LeftHand_T")};
  return cursors;
}

}  // namespace

void RegisterTabCursors() { HandCursors(); }

QCursor CursorFromSlot(TCursor Slot) {
  switch (Slot) {
    case crTopHand: return HandCursors().Top;
    case crRightHand: return HandCursors().Right;
    case crLeftHand: return HandCursors().Left;
    default: return StandardCursor(Slot);
  }
}

void PlayTabSound(TSoundSink& Sink, const std::string& FileName, uint16_t Flags) {
  Sink.PlaySound(FileName, Flags);
}
