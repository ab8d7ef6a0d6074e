// The lists of event types that the planner's dialogs offer: every entry drawn on its type's
// colour with the type's caption, the filter's list beginning with "All".
#pragma once

#include <QComboBox>

class QPainter;
class QRect;

// Draws entry Index of a type list into Rect: the text is "All" for LegendID 0, else the
// type's caption (PlannerLegendName); an enabled list draws black text on the type's colour
// (white for "All"), a disabled one grey text on white; the text starts 2 pixels right and
// down from the corner.
void DrawPlannerLegendItem(QPainter& Painter, int LegendID, const QRect& Rect, bool Enabled);

// A drop-down list of the event types, each entry painted by DrawPlannerLegendItem, the shown
// entry too. With WithAll the entries are "All" and the types 1..15 (index = LegendID), else
// the types 1..15 (index = LegendID - 1).
class TPlannerLegendCombo : public QComboBox {
 public:
  TPlannerLegendCombo(bool WithAll, int ItemHeight, QWidget* parent = nullptr);

  // The LegendID of an entry index, and of the chosen entry (0 for "All" or none).
  int LegendOfIndex(int Index) const { return index_base_ + Index; }
  int Legend() const { return currentIndex() < 0 ? 0 : LegendOfIndex(currentIndex()); }
  // Chooses the entry of LegendID; none for an id the list does not hold.
  void SetLegend(int LegendID);
  // The captions may have changed: repaint.
  void Refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int index_base_;  // LegendID of entry 0
};
