// Tests of the board control: its size, colours, drawing, the mouse and its cursors.
#include "plugins/gomoku/go_moku.h"

#include <gtest/gtest.h>

#include <QTest>

#include "platform/core/random.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

// Drives a shown control with simulated Qt mouse events and compares its layout, cursors,
// callbacks and grabbed pixels with fixed numbers. Each fixture test starts with a fresh frameless
// board 354 pixels wide, which is 19 squares of 18 pixels plus two margins of 6. Clicks and pixel
// probes take their positions from SquareRect, so they follow the control's own layout. Positions
// are mostly set up with PlaceStone, which leaves the turn alone, while handlers record what the
// control reports. The colour functions are tested without a control.
class GoMokuControlTest : public ::testing::Test {
 protected:
  GoMokuControlTest() {
    board.SetBorderStyle(TBorderStyle::bsNone);
    board.resize(354, 354);
    board.show();
  }
  void Click(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(&board, button, Qt::NoModifier, board.SquareRect(x, y).center());
  }
  // The offsets count from the square's top left corner. The image must have one pixel per widget
  // unit, or the probe lands elsewhere.
  QColor PixelAt(const QImage& image, int x, int y, int dx, int dy) const {
    const QRect r = board.SquareRect(x, y);
    return image.pixelColor(r.left() + dx, r.top() + dy);
  }

  // Declared before board, which keeps its address: members are destroyed in reverse order, so the
  // source outlives the control.
  RandomSource random{99};
  TYqGoMoku board{nullptr, &random};
};

TEST(GoMokuColorTest, ShiftsAndChessboardShades) {
  struct Case {
    QColor color;
    int n;
    QColor shifted;
  } cases[] = {
      {QColor(100, 200, 250), 50, QColor(150, 250, 255)},
      {QColor(100, 205, 206), 50, QColor(150, 255, 255)},  // 205 is not below 205: 255
      {QColor(100, 40, 50), -50, QColor(50, 0, 0)},        // 50 - 50 is not above 0
      {QColor(10, 20, 30), 0, QColor(11, 21, 31)},         // 0 counts as 1
  };
  for (const Case& c : cases) EXPECT_EQ(ColorShift(c.color, c.n), c.shifted) << c.n;
  // Each channel moves by 25, down from 230 upwards and up below that: 230 becomes 205, but 229
  // becomes 254.
  EXPECT_EQ(ChessboardAlternate(QColor(212, 208, 200)), QColor(237, 233, 225));
  EXPECT_EQ(ChessboardAlternate(QColor(255, 230, 229)), QColor(230, 205, 254));
  // Pure black is a case of its own and rises by 65; a single channel of 1 is enough to bring back
  // the usual 25.
  EXPECT_EQ(ChessboardAlternate(QColor(0, 0, 0)), QColor(65, 65, 65));
  EXPECT_EQ(ChessboardAlternate(QColor(0, 0, 1)), QColor(25, 25, 26));
}

TEST_F(GoMokuControlTest, KeepsItselfSquareWithSquaresOfAtLeast18Pixels) {
  // The edge is the width less both frames and margins, divided by 19 and rounded down. For 500
  // and margin 6, 488 / 19 gives 25, and the side is 19 * 25 + 12 = 487. With the frame, 400 - 4 -
  // 12 = 384 gives 20, and the side is 380 + 16 = 396.
  struct Case {
    int width, margin;
    TBorderStyle border;
    int cell, side;  // the square's edge and the control's width and height
  } cases[] = {
      {200, 6, TBorderStyle::bsNone, 18, 354},   // 9 pixels raised to 18
      {500, 6, TBorderStyle::bsNone, 25, 487},
      {500, 16, TBorderStyle::bsNone, 24, 488},
      {500, 0, TBorderStyle::bsNone, 26, 494},
      {400, 6, TBorderStyle::bsSingle, 20, 396},  // a 2-pixel frame on each side
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    board.SetBorderStyle(c.border);
    board.SetMargin(c.margin);
    // The height of 100 must not matter: the expected side follows from the width alone.
    board.resize(c.width, 100);
    EXPECT_EQ(board.CellSize(), c.cell);
    EXPECT_EQ(board.size(), QSize(c.side, c.side));
    const int frame = c.border == TBorderStyle::bsSingle ? 2 : 0;
    EXPECT_EQ(board.SquareRect(1, 1), QRect(frame + c.margin, frame + c.margin, c.cell, c.cell));
    // QRect::right() is the last pixel inside the rectangle, hence the 1 taken off.
    EXPECT_EQ(board.SquareRect(19, 19).right(), c.side - 1 - frame - c.margin);
  }
  board.SetMargin(40);
  EXPECT_EQ(board.Margin(), 16);
  board.SetBevelWidth(9);
  EXPECT_EQ(board.BevelWidth(), 6);
  board.SetMargin(2);
  board.SetBevel(TYqBevelStyle::bvRaised);  // the frame needs its room in the margin
  EXPECT_EQ(board.Margin(), 6);
  board.SetSquareBevelWidth(0);
  EXPECT_EQ(board.SquareBevelWidth(), 1);
}

TEST_F(GoMokuControlTest, LeftClicksOnSquaresAreMovesAndOtherClicksAreNot) {
  std::vector<std::pair<int, int>> asked;
  board.OnClickSquare = [&](int x, int y, bool, bool&, TYqGoStone&) { asked.push_back({x, y}); };
  int plain_clicks = 0, changes = 0;
  board.OnClick = [&] { ++plain_clicks; };
  board.OnChange = [&] { ++changes; };
  Click(3, 4);
  EXPECT_EQ(board.Board().At(3, 4), 1);
  EXPECT_EQ(board.ClickedX(), 3);
  EXPECT_EQ(board.ClickedY(), 4);
  Click(19, 19);
  EXPECT_EQ(board.Board().At(19, 19), 2);
  Click(5, 5, Qt::RightButton);
  EXPECT_EQ(board.Board().At(5, 5), kEmpty);
  QTest::mouseClick(&board, Qt::LeftButton, Qt::NoModifier, QPoint(3, 100));  // the margin
  EXPECT_EQ(board.ClickedX(), 0);
  // The right click and the margin click together give one plain click, and neither asks
  // OnClickSquare.
  EXPECT_EQ(plain_clicks, 1);
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{3, 4}, {19, 19}}));
  EXPECT_EQ(changes, 2);

  // Against the computer every click is answered at once.
  board.SetPlayer2(TYqGoPlayer::plComputer);
  Click(10, 10);
  // Two stones from the clicks above, this one and the computer's answer make 4, so the turn is
  // back with player 1.
  EXPECT_EQ(board.Game().MoveCount(), 4);
  EXPECT_EQ(board.PlayerSequence(), TYqGoPlayerSequence::psPlayer1);
}

TEST_F(GoMokuControlTest, CursorsTellWhereAStoneCanGo) {
  std::vector<TYqGoStone> over;
  board.OnMouseOverSquare = [&](int, int, TYqGoStone stone) { over.push_back(stone); };
  board.PlaceStone(2, 2, 1);
  const auto move_to = [&](const QPoint& pos) {
    QTest::mouseMove(&board, pos);
    return board.cursor().shape();
  };
  EXPECT_EQ(move_to(board.SquareRect(3, 3).center()), Qt::PointingHandCursor);
  EXPECT_EQ(move_to(board.SquareRect(2, 2).center()), Qt::ForbiddenCursor);
  EXPECT_EQ(move_to(QPoint(2, 2)), Qt::ArrowCursor);
  // Two entries for three mouse moves: the margin reports no square.
  EXPECT_EQ(over, (std::vector<TYqGoStone>{kEmpty, 1}));
  EXPECT_EQ(board.SquareAt(board.SquareRect(2, 2).left(), board.SquareRect(2, 2).top()), 1);
  EXPECT_EQ(board.SquareAt(1, 1), kEmpty);
  // The two SquareAt calls add one entry between them, so asking for a square by its pixel
  // position fires the same handler as the mouse.
  EXPECT_EQ(over.size(), 3u);

  // A won game: no square takes a stone.
  for (int x = 5; x <= 9; ++x) board.PlaceStone(x, 12, 2);
  EXPECT_EQ(move_to(board.SquareRect(3, 3).center()), Qt::ForbiddenCursor);
  board.SetUseCursors(false);
  // The five is still on the board, so the arrow comes from switching the cursors off.
  EXPECT_EQ(move_to(board.SquareRect(4, 4).center()), Qt::ArrowCursor);
}

TEST_F(GoMokuControlTest, DrawsChessboardStonesBevelsAndTheWinningFive) {
  board.SetMarginColor(QColor(0, 128, 128));
  board.SetSquareBevel(TYqBevelStyle::bvRaised);
  QImage plain = board.grab().toImage();
  const QColor face(212, 208, 200);
  EXPECT_EQ(PixelAt(plain, 2, 1, 9, 9), face);                            // x + y odd
  EXPECT_EQ(PixelAt(plain, 1, 1, 9, 9), ChessboardAlternate(face));        // x + y even
  // A shift of 75 takes all three channels of the face past 255, so the lit edge is white; the
  // shaded edge below is (137, 133, 125). Offsets 0 and 17 are the first and last pixel of an
  // 18-pixel square.
  EXPECT_EQ(PixelAt(plain, 2, 1, 0, 0), ColorShift(face, 75));             // lit edge
  EXPECT_EQ(PixelAt(plain, 2, 1, 17, 17), ColorShift(face, -75));          // shaded edge
  EXPECT_EQ(plain.pixelColor(2, 2), QColor(0, 128, 128));                 // the margin

  std::vector<TYqGoStone> drawn;
  board.OnDrawSquare = [&](int x, int y, const QRect&, TYqGoStone& stone) {
    if (x == 5 && y == 6) drawn.push_back(stone);
  };
  TShotFolder shots;
  for (int x = 3; x <= 7; ++x) board.PlaceStone(x, 6, 1);  // a five in row 6
  board.PlaceStone(10, 4, 2);
  board.PlaceStone(11, 4, 2);
  const QImage won = shots.Shoot(board, "gomoku_control_five");
  EXPECT_EQ(PixelAt(won, 10, 4, 9, 9), QColor(24, 24, 24));   // the black stone's centre
  EXPECT_EQ(PixelAt(won, 10, 4, 2, 2), ChessboardAlternate(face));  // ground, not the picture's
  EXPECT_EQ(PixelAt(won, 3, 6, 2, 2), QColor(255, 0, 0));      // the five: red
  // The highlight keeps the chessboard: 4 + 6 is even, so red turns into its alternate shade (230,
  // 25, 25), while 3 + 6 is odd and stays plain red.
  EXPECT_EQ(PixelAt(won, 4, 6, 2, 2), ChessboardAlternate(QColor(255, 0, 0)));
  EXPECT_EQ(PixelAt(won, 5, 6, 9, 9), QColor(250, 250, 250));  // a white stone on it
  EXPECT_EQ(PixelAt(won, 9, 6, 2, 2), face);                    // beside it: not highlighted
  EXPECT_FALSE(drawn.empty());
  // The square may be drawn several times, also before its stone is there, so only the last draw
  // has to see stone 1.
  EXPECT_EQ(drawn.back(), 1);

  // Owner drawing: the control announces its paint and leaves the drawing to the owner.
  int painted = 0;
  board.OnPaint = [&] { ++painted; };
  board.SetOwnerDraw(true);
  board.grab();
  // grab() renders the control at once, without waiting for the event loop; the test allows more
  // than one paint.
  EXPECT_GE(painted, 1);
}

}  // namespace
