// Screen cursors by number, as the class library numbers them. Settings of the controls store
// these numbers (BkCursor, TabsCursor ...); a control turns a number into a Qt cursor only
// when it shows it. Controls that register cursors of their own use numbers below -1000.
#pragma once

#include <QCursor>

using TCursor = int;

// The standard cursors.
constexpr TCursor crDefault = 0;  // the control's default: the arrow
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

// The Qt cursor of a standard cursor number; the arrow for crDefault and for any number that
// is not a standard cursor.
QCursor StandardCursor(TCursor Cursor);

// Shows the hourglass over the application while it lives (a picture is being drawn), the
// previous cursor afterwards. REQUIRES: a QGuiApplication exists.
class TWaitCursor {
 public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Shows the database-wait cursor over the application while it lives (a database operation
// runs), the previous cursor afterwards. REQUIRES: a QGuiApplication exists.
class TSqlWaitCursor {
 public:
  TSqlWaitCursor();
  ~TSqlWaitCursor();
  TSqlWaitCursor(const TSqlWaitCursor&) = delete;
  TSqlWaitCursor& operator=(const TSqlWaitCursor&) = delete;
};
