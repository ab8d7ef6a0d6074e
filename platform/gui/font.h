// A font together with the colour its text is drawn in. A QFont carries no colour, while the
// controls' font properties (a planner's day font, a card table's caption font) choose both.
#pragma once

#include <QColor>
#include <QFont>

struct TFont {
  QFont Font;                     // face, size and style
  QColor Color = QColor(0, 0, 0);  // colour of the text
  bool operator==(const TFont& other) const { return Font == other.Font && Color == other.Color; }
};
