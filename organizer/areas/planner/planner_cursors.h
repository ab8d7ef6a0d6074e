// The fifteen mouse cursors of the planner's event types: while the user has chosen a type to
// drag a new event with, the grid shows that type's cursor, a pencil over a swatch of the
// type's colour. Drawn by the program itself.
#pragma once

#include <QCursor>

// Makes the cursors of the types 1..15 (start-up); later calls keep the ones made.
void LoadPlannerCursors();
// The cursor of LegendID 1..15 (made when LoadPlannerCursors has not run yet); the arrow for
// any other id.
QCursor PlannerCursor(int LegendID);
// The picture of LegendID's cursor (32 x 32, the pencil's tip at the hot spot 1, 30).
QPixmap PlannerCursorPicture(int LegendID);
