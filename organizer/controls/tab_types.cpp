// Shared basics of the tab controls: mapping of the stored cursor numbers to Qt cursors, the
// hand cursors made from the tab artwork, the sound routine and small canvas helpers. Sits
// below the drawing library and the three tab controls; knows none of them.
#include "organizer/controls/tab_types.h"

#include <QGuiApplication>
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
    case -1: return QCursor(Qt::BlankCursor);
    case -3: return QCursor(Qt::CrossCursor);
    case -4: return QCursor(Qt::IBeamCursor);
    case -6: return QCursor(Qt::SizeBDiagCursor);
    case -7: return QCursor(Qt::SizeVerCursor);
    case -8: return QCursor(Qt::SizeFDiagCursor);
    case -9: return QCursor(Qt::SizeHorCursor);
    case -10: return QCursor(Qt::UpArrowCursor);
    case crHourGlass: return QCursor(Qt::WaitCursor);
    case -12: return QCursor(Qt::DragMoveCursor);
    case -13: case -18: return QCursor(Qt::ForbiddenCursor);
    case -14: return QCursor(Qt::SplitHCursor);
    case -15: return QCursor(Qt::SplitVCursor);
    case -16: return QCursor(Qt::DragCopyCursor);
    case -17: case -19: return QCursor(Qt::BusyCursor);
    case -20: return QCursor(Qt::WhatsThisCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    case -22: return QCursor(Qt::SizeAllCursor);
    default: return QCursor(Qt::ArrowCursor);
  }
}

TWaitCursor::TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
TWaitCursor::~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }

void PlayTabSound(TSoundSink& Sink, const std::string& FileName, uint16_t Flags) {
  Sink.PlaySound(FileName, Flags);
}

void SetBrush(QPainter& Canvas, Qt::BrushStyle Style, const QColor& Color) {
  Canvas.setBrush(QBrush(Color, Style));
}

void SetPen(QPainter& Canvas, Qt::PenStyle Style, const QColor& Color, int Width) {
  QPen pen(Color);
  pen.setStyle(Style);
  pen.setWidth(Width);
  Canvas.setPen(pen);
}

bool PointInRect(int X, int Y, const QRect& Rect) {
  return Rect.left() <= X && X <= Rect.right() && Rect.top() <= Y && Y <= Rect.bottom();
}
