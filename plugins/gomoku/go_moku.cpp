// The five-in-a-row board control: geometry, drawing through the board picture, mouse input
// and cursors.
#include "plugins/gomoku/go_moku.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "platform/core/random.h"
#include "platform/gui/canvas.h"
#include "platform/gui/colors.h"
#include "platform/gui/cursors.h"
#include "platform/gui/property.h"

namespace {

// The application workspace colour of the classic look.
QColor AppWorkSpace() { return QColor(128, 128, 128); }

}  // namespace

// Each component is clamped before the QColor is built, because QColor accepts only 0 to 255. With
// n = 75, 100 becomes 175 and 200 becomes 255; with n = -75, 60 becomes 0.
QColor ColorShift(const QColor& color, int n) {
  if (n == 0) n = 1;
  const auto shift = [n](int c) {
    if (n > 0) return c >= 255 - n ? 255 : c + n;
    return c + n <= 0 ? 0 : c + n;
  };
  return QColor(shift(color.red()), shift(color.green()), shift(color.blue()));
}

// The step turns downward early enough to stay in range: 229 becomes 254, while 230 becomes 205.
QColor ChessboardAlternate(const QColor& color) {
  if (color.red() == 0 && color.green() == 0 && color.blue() == 0) return QColor(65, 65, 65);
  const auto step = [](int c) { return c > 229 ? c - 25 : c + 25; };
  return QColor(step(color.red()), step(color.green()), step(color.blue()));
}

QImage DefaultStonePicture(TYqGoStone stone) {
  QImage picture(16, 16, QImage::Format_RGB32);
  // The ellipse below curves away from pixel (1, 1), so that pixel keeps this colour and
  // SetStonePicture takes it as the one to mask out. Painting without antialiasing leaves no
  // blended rim that the mask would miss.
  picture.fill(QColor(255, 0, 255));  // the transparent ground
  QPainter p(&picture);
  const bool white = stone == 1;
  p.setPen(white ? QColor(96, 96, 96) : QColor(0, 0, 0));
  p.setBrush(white ? QColor(250, 250, 250) : QColor(24, 24, 24));
  p.drawEllipse(QRect(1, 1, 13, 13));
  // A small gleam towards the top left.
  p.setPen(Qt::NoPen);
  p.setBrush(white ? QColor(255, 255, 255) : QColor(110, 110, 110));
  p.drawEllipse(QRect(4, 4, 3, 3));
  return picture;
}

TYqGoMoku::TYqGoMoku(QWidget* parent, RandomSource* random)
    : QFrame(parent),
      game_(random != nullptr ? *random : DefaultRandom()),
      background_(clBtnFace()),
      background_five_(clRed()),
      light_(clBtnHighlight()),
      shadow_(clBtnShadow()),
      margin_color_(AppWorkSpace()) {
  setAutoFillBackground(false);
  // paintEvent covers the area itself, so Qt need not erase it before each paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, Qt sends move events only while a button is held, and the cursors would not
  // follow a hovering mouse.
  setMouseTracking(true);
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(2);
  SetStonePicture(0, DefaultStonePicture(1));
  SetStonePicture(1, DefaultStonePicture(2));
  // These lambdas look up the control's own events when they fire, so a handler may be assigned or
  // replaced at any time after construction.
  game_.OnChange = [this] {
    if (OnChange) OnChange();
  };
  game_.OnClickSquare = [this](int x, int y, bool can_change, bool& allow_change,
                               TYqGoStone& stone) {
    if (OnClickSquare) OnClickSquare(x, y, can_change, allow_change, stone);
  };
  game_.OnEndGame = [this](TYqGoStone winner) {
    // A plain repaint is enough: paintEvent draws the five over the copied picture, which itself
    // stays current.
    update();  // the five's highlight
    if (OnEndGame) OnEndGame(winner);
  };
  game_.OnSquareChanged = [this](int x, int y) { SquareChanged(x, y); };
  game_.OnBoardChanged = [this] { Invalidate(); };
  // This is below the minimum, so fitting gives 18-pixel squares and a client side of 2 * 6 + 19 *
  // 18 = 354. A hidden widget gets its resize event only when it is shown.
  resize(16, 16);
}

TYqGoMoku::~TYqGoMoku() = default;

// ---- properties

void TYqGoMoku::SetAutoForegroundColors(bool value) {
  // Setters that leave the geometry alone only mark the picture stale; those that change it go
  // through FitSize.
  if (StoreChanged(auto_foreground_, value)) Invalidate();
}
void TYqGoMoku::SetBackground(const QColor& value) {
  if (StoreChanged(background_, value)) Invalidate();
}
void TYqGoMoku::SetBackround5InARow(const QColor& value) {
  if (StoreChanged(background_five_, value)) Invalidate();
}
void TYqGoMoku::SetBevel(TYqBevelStyle value) {
  if (StoreChanged(bevel_, value)) FitBevel();
}
void TYqGoMoku::SetBevelWidth(int value) {
  if (StoreChanged(bevel_width_, std::clamp(value, 1, 6))) FitBevel();
}
// SetMargin ends in FitSize itself, so either branch fits the size once. With margin 2 and bevel
// width 5 the margin becomes 5; removing the bevel later does not lower it again.
void TYqGoMoku::FitBevel() {
  // The frame lies in the margin.
  if (bevel_ != TYqBevelStyle::bvNone && margin_ < bevel_width_)
    SetMargin(bevel_width_);
  else
    FitSize();
}
void TYqGoMoku::SetBorderStyle(TBorderStyle value) {
  if (!StoreChanged(border_style_, value)) return;
  // The frame takes its room from the control; the squares keep their size.
  const QSize client = contentsRect().size();
  if (border_style_ == TBorderStyle::bsSingle) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
  } else {
    setFrameStyle(QFrame::NoFrame);
  }
  // contentsRect() already reflects the new frame here, so the difference is the new frame's
  // thickness: a 354-pixel client with a 2-pixel border needs 358.
  resize(client + (size() - contentsRect().size()));
  FitSize();
}
void TYqGoMoku::SetChessBoardStyle(bool value) {
  if (StoreChanged(chessboard_, value)) Invalidate();
}
void TYqGoMoku::SetForegroundLight(const QColor& value) {
  if (StoreChanged(light_, value)) Invalidate();
}
void TYqGoMoku::SetForegroundShadow(const QColor& value) {
  if (StoreChanged(shadow_, value)) Invalidate();
}
void TYqGoMoku::SetMargin(int value) {
  // The width decides the square size, so a wider margin can shrink the squares: at client width
  // 373, going from margin 6 to 8 takes them from 19 to 18 pixels and the side to 358.
  if (StoreChanged(margin_, std::clamp(value, 0, 16))) FitSize();
}
void TYqGoMoku::SetMarginColor(const QColor& value) {
  if (StoreChanged(margin_color_, value)) Invalidate();
}
void TYqGoMoku::SetOwnerDraw(bool value) {
  // SquareChanged does not update the picture during owner drawing, so it must be rebuilt when the
  // built-in drawing returns.
  if (StoreChanged(owner_draw_, value)) Invalidate();
}
void TYqGoMoku::SetPlayer1Stone(const QImage& value) { SetStonePicture(0, value); }
void TYqGoMoku::SetPlayer2Stone(const QImage& value) { SetStonePicture(1, value); }
void TYqGoMoku::SetSquareBevel(TYqBevelStyle value) {
  if (StoreChanged(square_bevel_, value)) Invalidate();
}
void TYqGoMoku::SetSquareBevelWidth(int value) {
  if (StoreChanged(square_bevel_width_, std::clamp(value, 1, 4))) Invalidate();
}
void TYqGoMoku::SetUseCursors(bool value) {
  // Switching off drops the cursor at once; switching on shows one at the next mouse move.
  if (StoreChanged(use_cursors_, value) && !use_cursors_) unsetCursor();
}

void TYqGoMoku::SetStonePicture(int index, const QImage& picture) {
  // The unmasked image is kept for the getters. A null image leaves a null pixmap, and DrawSquare
  // then draws the square without a stone.
  stone_pictures_[index] = picture;
  stone_pixmaps_[index] = QPixmap();
  if (!picture.isNull()) {
    QPixmap pixmap = QPixmap::fromImage(picture);
    // Pixel (1, 1) exists only from 2 x 2 upwards; a smaller picture gets no mask.
    if (picture.width() > 1 && picture.height() > 1)
      pixmap.setMask(pixmap.createMaskFromColor(picture.pixelColor(1, 1), Qt::MaskInColor));
    stone_pixmaps_[index] = pixmap;
  }
  Invalidate();
}

// ---- geometry

QRect TYqGoMoku::SquareRect(int x, int y) const {
  if (!OnBoard(x, y)) return QRect();
  const QPoint origin = contentsRect().topLeft();
  return QRect(origin.x() + (x - 1) * cell_size_ + margin_,
               origin.y() + (y - 1) * cell_size_ + margin_, cell_size_, cell_size_);
}

void TYqGoMoku::FitSize() {
  const QRect client = contentsRect();
  // Rounding down leaves a remainder that the resize removes: client width 400 with margin 6 gives
  // 20-pixel squares and a side of 392. Computing again from 392 gives 20 once more, so the resize
  // event that follows does not start another round.
  cell_size_ = std::max(18, (client.width() - 2 * margin_) / kBoardSize);
  const int side = 2 * margin_ + kBoardSize * cell_size_;
  if (client.width() != side || client.height() != side) {
    resize(width() - client.width() + side, height() - client.height() + side);
    // A window under a layout may keep another size; the board is drawn at its own.
  }
  // A new pixmap has undefined pixels, so it has to be marked stale before it is shown.
  board_picture_ = QPixmap(side, side);
  Invalidate();
}

void TYqGoMoku::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  const QRect client = contentsRect();
  // This repeats FitSize's arithmetic to call it only when something differs, which ends the chain
  // of resizes. The picture's width is compared too, as no picture exists before the first fit.
  const int cell = std::max(18, (client.width() - 2 * margin_) / kBoardSize);
  const int side = 2 * margin_ + kBoardSize * cell;
  if (cell != cell_size_ || client.width() != side || client.height() != side ||
      board_picture_.width() != side)
    FitSize();
}

// x and y are left untouched when the result is false, so callers set their own fallback.
bool TYqGoMoku::SquareUnder(const QPoint& pos, int& x, int& y) const {
  const QRect client = contentsRect();
  const int px = pos.x() - client.left(), py = pos.y() - client.top();
  if (!(margin_ < px && px < client.width() - margin_ && margin_ < py &&
        py < client.height() - margin_))
    return false;
  // With margin 6 and 18-pixel squares, px 24 gives 18 / 18 + 1 = 2. The clamp matters when a
  // layout keeps the control larger than the board.
  x = std::clamp((px - margin_) / cell_size_ + 1, 1, kBoardSize);
  y = std::clamp((py - margin_) / cell_size_ + 1, 1, kBoardSize);
  return true;
}

// ---- drawing

void TYqGoMoku::Invalidate() {
  // The rebuild waits for the next paint, so several property changes in a row cost only one.
  needs_redraw_ = true;
  update();
}

void TYqGoMoku::DrawBevel(QPainter& painter, const QRect& rect, TYqBevelStyle style, int width,
                          const QColor& light, const QColor& shadow) const {
  if (style == TYqBevelStyle::bvNone) return;
  const bool raised = style == TYqBevelStyle::bvRaised;
  // The rings are nested inward, inset by 0, 1, 2 and so on, so the bevel stays inside rect.
  for (int i = 0; i < width; ++i)
    DrawFrame(painter, rect.adjusted(i, i, -i, -i), raised ? light : shadow,
              raised ? shadow : light);
}

void TYqGoMoku::DrawSquare(QPainter& painter, int x, int y, bool highlighted) {
  const QRect rect((x - 1) * cell_size_ + margin_, (y - 1) * cell_size_ + margin_, cell_size_,
                   cell_size_);
  TYqGoStone stone = game_.Board().At(x, y);
  // stone is a local copy, so a handler changes what is drawn and not the game. The call comes
  // before the owner-draw exit because the handler may do the whole drawing.
  if (OnDrawSquare) OnDrawSquare(x, y, rect, stone);
  if (owner_draw_) return;
  QColor color = highlighted ? background_five_ : background_;
  // The shade is applied after the highlight colour, so a winning five keeps the chessboard
  // pattern.
  if (chessboard_ && (x + y) % 2 == 0) color = ChessboardAlternate(color);
  painter.fillRect(rect, color);
  // The handler may have set another value, which must not reach the array index below.
  if (stone == 1 || stone == 2) {
    const QPixmap& picture = stone_pixmaps_[stone - 1];
    if (!picture.isNull()) {
      QPoint at = rect.topLeft();
      // A 16-pixel picture in an 18-pixel square moves in by 1. A larger one starts at the corner
      // and is cut off by the clip.
      if (picture.width() < cell_size_) at.rx() += (cell_size_ - picture.width()) / 2;
      if (picture.height() < cell_size_) at.ry() += (cell_size_ - picture.height()) / 2;
      painter.save();
      painter.setClipRect(rect);
      painter.drawPixmap(at, picture);
      painter.restore();
    }
  }
  // Derived from the final colour, so alternate and highlighted squares get matching edges.
  const QColor light = auto_foreground_ ? ColorShift(color, 75) : light_;
  const QColor shadow = auto_foreground_ ? ColorShift(color, -75) : shadow_;
  DrawBevel(painter, rect, square_bevel_, square_bevel_width_, light, shadow);
}

void TYqGoMoku::RebuildBoardPicture() {
  const int side = 2 * margin_ + kBoardSize * cell_size_;
  if (board_picture_.width() != side) board_picture_ = QPixmap(side, side);
  board_picture_.fill(margin_color_);
  QPainter painter(&board_picture_);
  const QColor light = auto_foreground_ ? ColorShift(margin_color_, 50) : light_;
  const QColor shadow = auto_foreground_ ? ColorShift(margin_color_, -50) : shadow_;
  DrawBevel(painter, board_picture_.rect(), bevel_, bevel_width_, light, shadow);
  // Squares are drawn without highlight here, since the five belongs to the screen only.
  for (int x = 1; x <= kBoardSize; ++x)
    for (int y = 1; y <= kBoardSize; ++y) DrawSquare(painter, x, y, false);
  needs_redraw_ = false;
}

void TYqGoMoku::SquareChanged(int x, int y) {
  // A stale picture is rebuilt whole at the next paint, so drawing one square into it would be
  // wasted, and it may still be null.
  if (!needs_redraw_ && !owner_draw_) {
    QPainter painter(&board_picture_);
    DrawSquare(painter, x, y, false);
  }
  // The whole picture is copied, so that a highlight that went goes from the screen too.
  update();
}

void TYqGoMoku::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);  // the border
  if (OnPaint) OnPaint();
  if (owner_draw_) return;
  if (needs_redraw_) RebuildBoardPicture();
  QPainter painter(this);
  const QPoint origin = contentsRect().topLeft();
  painter.drawPixmap(origin, board_picture_);
  const TFiveInARow five = game_.Five();
  if (five.Stone == kEmpty) return;
  // DrawSquare counts from the client area's corner, as in the board picture, so the painter is
  // moved past the border.
  painter.translate(origin);
  // Drawing onto the widget keeps the highlight out of board_picture_. OnDrawSquare fires again
  // for these five squares.
  for (int k = 0; k < 5; ++k) DrawSquare(painter, five.X[k], five.Y[k], true);
}

// ---- input

TYqGoStone TYqGoMoku::SquareAt(int x, int y) {
  int sx = 0, sy = 0;
  if (!SquareUnder(QPoint(x, y), sx, sy)) return kEmpty;
  const TYqGoStone stone = game_.Board().At(sx, sy);
  if (OnMouseOverSquare) OnMouseOverSquare(sx, sy, stone);
  return stone;
}

void TYqGoMoku::ShowSquareCursor(bool can_click) {
  if (!use_cursors_) return;
  setCursor(can_click ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
}

void TYqGoMoku::mousePressEvent(QMouseEvent* event) {
  QFrame::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  // Zero stands for no square and is tested on release. Other buttons return earlier and leave the
  // last square as it was.
  if (!SquareUnder(event->position().toPoint(), clicked_x_, clicked_y_)) clicked_x_ = clicked_y_ = 0;
}

void TYqGoMoku::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  const QPoint pos = event->position().toPoint();
  // A click: the left button pressed and released over the control.
  if (event->button() == Qt::LeftButton && rect().contains(pos)) {
    // The move goes to the square that was pressed, wherever in the control the button is
    // released.
    const bool moved = clicked_x_ != 0 && game_.ClickSquare(clicked_x_, clicked_y_);
    if (!moved && OnClick) OnClick();
  }
  // Fires for every button, after the game has handled the click.
  if (OnMouseUp) OnMouseUp(event->button(), pos);
}

void TYqGoMoku::mouseMoveEvent(QMouseEvent* event) {
  QFrame::mouseMoveEvent(event);
  const QPoint pos = event->position().toPoint();
  int x = 0, y = 0;
  const bool over_square = SquareUnder(pos, x, y);
  // Called before the cursor check because it also fires OnMouseOverSquare, which must work with
  // the cursors off.
  const TYqGoStone stone = SquareAt(pos.x(), pos.y());
  if (!use_cursors_) return;
  if (!over_square)
    unsetCursor();
  else
    ShowSquareCursor(stone == kEmpty && !game_.Board().FindFive());
}

void TYqGoMoku::Redo() {
  game_.Redo();
  // The mouse may not move after a redo, so the cursor is renewed here.
  if (use_cursors_) ShowSquareCursor(!game_.Board().FindFive());
}

void TYqGoMoku::LoadGame(const std::string& file_name) {
  // A named local lasts until the function ends, also when LoadGame throws.
  TWaitCursor hourglass;
  game_.LoadGame(file_name);
}
