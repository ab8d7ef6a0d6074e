// TYqGoMoku: the five-in-a-row board control. It shows a game (go_moku_game.h) on 19 x 19
// squares, turns left-button clicks on a square into the game's moves, highlights a winning
// five and lets the computer play. It knows nothing of the plug-in around it: a window places
// it and drives it through its properties, events and operations.
//
// All drawing goes through an off-screen picture of the whole control (the board picture): a
// repaint copies it, and a changed square is drawn into it alone, so it stays current
// without being built again. The control keeps itself square: its width decides the size of
// a square (at least 18 pixels), and its width and height follow.
#pragma once

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QPixmap>

#include <functional>
#include <string>

#include "platform/gui/border_style.h"
#include "plugins/gomoku/go_moku_game.h"

class RandomSource;

enum class TYqBevelStyle { bvNone, bvRaised, bvLowered };

// Colour with each of red, green and blue moved by n (0 counts as 1): a component is raised
// to 255 when it is not below 255 - n (n > 0), lowered to 0 when its sum with n is not above
// 0 (n < 0).
QColor ColorShift(const QColor& color, int n);
// The second shade of a chessboard: each component 25 higher, or 25 lower when above 229;
// RGB(65, 65, 65) for black.
QColor ChessboardAlternate(const QColor& color);
// The control's own stone pictures: 16 x 16, their ground (pixel 1, 1) drawn transparent.
QImage DefaultStonePicture(TYqGoStone stone);

class TYqGoMoku : public QFrame {
 public:
  // random: where the computer player takes its chance from (the process's shared source
  // when null); REQUIRES: it outlives the control.
  explicit TYqGoMoku(QWidget* parent = nullptr, RandomSource* random = nullptr);
  ~TYqGoMoku() override;

  // The game shown. Change it through the control's operations, which keep the picture
  // current.
  const TGoMokuGame& Game() const { return game_; }
  const TGoBoard& Board() const { return game_.Board(); }
  void SetRandomSource(RandomSource& random) { game_.SetRandomSource(random); }

  // ---- published properties; setting the current value does nothing.
  bool AutoForegroundColors() const { return auto_foreground_; }
  void SetAutoForegroundColors(bool value);
  QColor Background() const { return background_; }
  void SetBackground(const QColor& value);
  QColor Backround5InARow() const { return background_five_; }
  void SetBackround5InARow(const QColor& value);
  // A frame around the board; raises Margin to at least BevelWidth.
  TYqBevelStyle Bevel() const { return bevel_; }
  void SetBevel(TYqBevelStyle value);
  int BevelWidth() const { return bevel_width_; }
  void SetBevelWidth(int value);  // clamped to 1..6
  TBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TBorderStyle value);
  bool ChessBoardStyle() const { return chessboard_; }
  void SetChessBoardStyle(bool value);
  TYqComputerSkill ComputerSkill() const { return game_.ComputerSkill(); }
  void SetComputerSkill(TYqComputerSkill value) { game_.SetComputerSkill(value); }
  QColor ForegroundLight() const { return light_; }
  void SetForegroundLight(const QColor& value);
  QColor ForegroundShadow() const { return shadow_; }
  void SetForegroundShadow(const QColor& value);
  bool LockUndo() const { return game_.LockUndo(); }
  void SetLockUndo(bool value) { game_.SetLockUndo(value); }
  // Pixels between the control's edge and the squares.
  int Margin() const { return margin_; }
  void SetMargin(int value);  // clamped to 0..16
  QColor MarginColor() const { return margin_color_; }
  void SetMarginColor(const QColor& value);
  // OnPaint and OnDrawSquare replace the built-in drawing.
  bool OwnerDraw() const { return owner_draw_; }
  void SetOwnerDraw(bool value);
  TYqGoPlayer Player1() const { return game_.Player1(); }
  void SetPlayer1(TYqGoPlayer value) { game_.SetPlayer1(value); }
  TYqGoPlayer Player2() const { return game_.Player2(); }
  void SetPlayer2(TYqGoPlayer value) { game_.SetPlayer2(value); }
  // Stone pictures; the colour of pixel (1, 1) is transparent. Assigning copies the picture.
  const QImage& Player1Stone() const { return stone_pictures_[0]; }
  void SetPlayer1Stone(const QImage& value);
  const QImage& Player2Stone() const { return stone_pictures_[1]; }
  void SetPlayer2Stone(const QImage& value);
  TYqGoPlayerSequence PlayerSequence() const { return game_.PlayerSequence(); }
  void SetPlayerSequence(TYqGoPlayerSequence value) { game_.SetPlayerSequence(value); }
  // The 3D edge of each square.
  TYqBevelStyle SquareBevel() const { return square_bevel_; }
  void SetSquareBevel(TYqBevelStyle value);
  int SquareBevelWidth() const { return square_bevel_width_; }
  void SetSquareBevelWidth(int value);  // clamped to 1..4
  // The control shows its can-click and cannot-click cursors over the squares.
  bool UseCursors() const { return use_cursors_; }
  void SetUseCursors(bool value);

  // ---- geometry
  // Edge of a square in pixels, at least 18.
  int CellSize() const { return cell_size_; }
  // Square (x, y) in the control's pixels; empty outside 1..19.
  QRect SquareRect(int x, int y) const;
  // The square under the last left-button press; 0, 0 when it was outside the squares.
  int ClickedX() const { return clicked_x_; }
  int ClickedY() const { return clicked_y_; }

  // ---- operations
  void NewGame() { game_.NewGame(); }
  void PlaceStone(int x, int y, TYqGoStone stone) { game_.PlaceStone(x, y, stone); }
  bool CanUndo() const { return game_.CanUndo(); }
  bool CanRedo() const { return game_.CanRedo(); }
  void Undo() { game_.Undo(); }
  // Redo, then the can-click cursor, or the cannot-click one when the game is won again.
  void Redo();
  // The board holds a five; with paint, fires OnEndGame (the five is always highlighted).
  bool CheckWinner(bool paint) { return game_.CheckWinner(paint); }
  void ComputerMove() { game_.ComputerMove(); }
  // Shows the hourglass while the game file is read. Throws EGameFileError.
  void LoadGame(const std::string& file_name);
  void SaveGame(const std::string& file_name) const { game_.SaveGame(file_name); }
  // Stone of the square under the control's pixel (x, y), 0 outside the squares; fires
  // OnMouseOverSquare for a square.
  TYqGoStone SquareAt(int x, int y);

  // ---- events
  std::function<void()> OnChange;
  std::function<void(int x, int y, bool can_change, bool& allow_change, TYqGoStone& stone)>
      OnClickSquare;
  // Before a square is drawn: rect is its place; stone may be changed for the drawing.
  std::function<void(int x, int y, const QRect& rect, TYqGoStone& stone)> OnDrawSquare;
  std::function<void(int x, int y, TYqGoStone stone)> OnMouseOverSquare;
  // At the start of every paint.
  std::function<void()> OnPaint;
  std::function<void(TYqGoStone winner)> OnEndGame;
  // A click that was no move: outside the squares or on a won game.
  std::function<void()> OnClick;
  std::function<void(Qt::MouseButton button, const QPoint& pos)> OnMouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  // Makes the size fit 19 squares and the margins, then marks the picture stale.
  void FitSize();
  // Raises the margin to the board's frame, or fits the size.
  void FitBevel();
  void Invalidate();
  void RebuildBoardPicture();
  // Draws square (x, y) with painter, whose origin is the client area's top left.
  void DrawSquare(QPainter& painter, int x, int y, bool highlighted);
  void DrawBevel(QPainter& painter, const QRect& rect, TYqBevelStyle style, int width,
                 const QColor& light, const QColor& shadow) const;
  void SquareChanged(int x, int y);
  void SetStonePicture(int index, const QImage& picture);
  // Square under the control's pixel; false outside the squares.
  bool SquareUnder(const QPoint& pos, int& x, int& y) const;
  void ShowSquareCursor(bool can_click);

  TGoMokuGame game_;
  bool auto_foreground_ = true;
  QColor background_;
  QColor background_five_;
  TYqBevelStyle bevel_ = TYqBevelStyle::bvNone;
  int bevel_width_ = 1;
  TBorderStyle border_style_ = TBorderStyle::bsSingle;
  bool chessboard_ = true;
  QColor light_, shadow_;
  int margin_ = 6;
  QColor margin_color_;
  bool owner_draw_ = false;
  QImage stone_pictures_[2];   // as assigned
  QPixmap stone_pixmaps_[2];   // the same, with their transparent ground masked out
  TYqBevelStyle square_bevel_ = TYqBevelStyle::bvRaised;
  int square_bevel_width_ = 1;
  bool use_cursors_ = true;

  int cell_size_ = 18;
  int clicked_x_ = 0, clicked_y_ = 0;
  QPixmap board_picture_;  // the whole client area
  bool needs_redraw_ = true;  // board_picture_ is stale
};
