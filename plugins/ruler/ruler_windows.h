// The screen ruler windows: borderless, always on top, without a task-bar button, moved by
// dragging anywhere and sized at their grips or with the arrow keys, with a context menu for
// the unit, the zoom and the colour. TfrmRuler is a straight ruler that can lie along any
// side; TfrmCorner1 (rulers on the left and at the bottom), TfrmCorner2 (at the top and on
// the left) and TfrmSquare (all four sides) frame a see-through hole, through which the
// screen below shows and takes the mouse.
#pragma once

#include <QRect>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/common/plugin_actions.h"
#include "plugins/ruler/ruler_frames.h"
#include "plugins/ruler/wy_ruler.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;

namespace ruler {

// The colour of new ruler windows and the last one picked ($00BBGGRR); the launcher reads it
// from the user's settings when shown and writes it back when closed.
extern uint32_t RulerColor;

class TRulerWindow : public QWidget {
 public:
  // A window of kind owned by owner (freed with it at the latest); shown centred over
  // owner's top-level window.
  TRulerWindow(TRulerKind kind, QWidget* owner);

  TRulerKind Kind() const { return kind_; }
  // Rulers and corner pieces; the first ruler leads the unit and the scale.
  const std::vector<TWyRuler*>& Rulers() const { return rulers_; }
  const std::vector<TWyRulerCorner*>& Corners() const { return corners_; }
  TWyRuler* FirstRuler() const { return rulers_.front(); }
  QLabel* lblLength = nullptr;
  QLabel* lblLength2 = nullptr;  // the square's second length
  QMenu* pop1 = nullptr;
  QMenu* mnuColors = nullptr;    // "Ruler Color"
  QLineEdit* txtScale = nullptr;  // "Scale %"
  // The menu's actions by name ("acDelete", "acPixels" ...).
  QAction* Action(const std::string& name) const;
  // The see-through part, in client coordinates (empty for the straight ruler).
  virtual QRect Hole() const { return {}; }
  bool IsVertical() const { return !IsHorizontal(FirstRuler()->Direction()); }

  // For tests: the display's pixels per inch that the rulers measure with.
  void SetPixelsPerInch(double pixels_per_inch);

  // ---- handlers and published methods
  void FormShow();
  void FormResize();
  void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void pop1Popup();
  void txtScaleAcceptText();
  void tbColorsClick(uint32_t color);
  void acUnitsExecute(int tag);  // 1 pixels, 2 millimetres, 3 centimetres, 4 inches
  void acDeleteExecute();
  void SetRulercolor(const QColor& color, const QColor& scale_color);
  virtual void DisplayLength() = 0;

 protected:
  // Lays the rulers, corner pieces, labels and hole out for the client size.
  virtual void LayOut() = 0;
  TWyRuler* AddRuler(const char* name, TRulerDir direction);
  TWyRulerCorner* AddCorner(const char* name, TCornerPos position);
  // A new action of pop1.
  QAction* AddAction(const char* name, const char* caption, const char* hint, int tag = 0);
  // The length text of the frames from the width and height rulers.
  void DisplayFrameLength(const TWyRuler* width_ruler, const TWyRuler* height_ruler);

  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void BuildMenu();

  TRulerKind kind_;
  std::vector<TWyRuler*> rulers_;         // owned by the window
  std::vector<TWyRulerCorner*> corners_;  // owned by the window
  TPluginActions actions_;  // pop1's
  bool shown_ = false;  // FormShow has run
  // A drag the window follows itself, where the windowing system does not take it over.
  THitArea drag_area_ = THitArea::haCaption;
  bool dragging_ = false;
  QPoint drag_start_;   // global mouse position at the press
  QRect drag_geometry_;  // the window's geometry at the press
};

class TfrmRuler : public TRulerWindow {
 public:
  explicit TfrmRuler(QWidget* owner);
  TWyRuler* rule1;
  void DisplayLength() override;
  void acVerticalExecute();
  void acHorizontalExecute();
  // Top, Bottom, Left, Right: the ticks to that edge.
  void acEdgeExecute(TRulerDir direction);

 protected:
  void LayOut() override;
};

class TfrmCorner1 : public TRulerWindow {
 public:
  explicit TfrmCorner1(QWidget* owner);
  TWyRuler *rule1, *rule2;
  TWyRulerCorner* cnr1;
  QRect Hole() const override;
  void DisplayLength() override;

 protected:
  void LayOut() override;
};

class TfrmCorner2 : public TRulerWindow {
 public:
  explicit TfrmCorner2(QWidget* owner);
  TWyRuler *ruleTop, *ruleLeft;
  TWyRulerCorner* cnr1;
  QRect Hole() const override;
  void DisplayLength() override;

 protected:
  void LayOut() override;
};

class TfrmSquare : public TRulerWindow {
 public:
  explicit TfrmSquare(QWidget* owner);
  TWyRuler *ruleTop, *ruleBottom, *ruleLeft, *ruleRight;
  TWyRulerCorner *cnrTopLeft, *cnrTopRight, *cnrBottomLeft, *cnrBottomRight;
  QRect Hole() const override;
  void DisplayLength() override;

 protected:
  void LayOut() override;
};

}  // namespace ruler
