// The picture of an area's filter button: a filled funnel while the user's filter of the area
// is on, an empty one while it is off.
#pragma once

class QAbstractButton;
class TDataSet;

// The button shows picture 80 of ImageList1 when the user's row of filter_table (one of the
// six area filter tables) is filtered, else picture 81.
void SetFilterButtonGlyph(QAbstractButton& button, TDataSet& filter_table);
