// The ruler controls: TWyRuler, a measuring scale along one side of an area with ticks and
// numbers in centimetres, millimetres, inches or pixels at a zoom factor; TWyRulerCorner, the
// square that joins two rulers at a corner and names the unit; and their common base.
// The scale arithmetic is in ruler_scale.h; the controls draw it. They take no mouse input of
// their own: the window they stand on gets it.
#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>

#include <string>

#include "plugins/ruler/ruler_scale.h"

// The side of an area along which a ruler lies; its ticks and numbers sit on the edge facing
// the area (the bottom edge for rdTop, the top edge for rdBottom, the right edge for rdLeft,
// the left edge for rdRight).
enum class TRulerDir { rdTop, rdLeft, rdRight, rdBottom };
enum class THairLineStyle { hlsLine, hlsRect };
enum class TCornerPos { cpLeftTop, cpRightTop, cpLeftBottom, cpRightBottom };

inline bool IsHorizontal(TRulerDir direction) {
  return direction == TRulerDir::rdTop || direction == TRulerDir::rdBottom;
}

class TWyBaseRuler : public QWidget {
 public:
  explicit TWyBaseRuler(QWidget* parent = nullptr);

  TRulerUnit Units() const { return units_; }
  virtual void SetUnits(TRulerUnit units);
  bool Flat() const { return flat_; }
  void SetFlat(bool flat);
  QColor Color() const { return color_; }
  void SetColor(const QColor& color);
  QColor ScaleColor() const { return scale_color_; }
  void SetScaleColor(const QColor& color);
  QColor TickColor() const { return tick_color_; }
  void SetTickColor(const QColor& color);

  // Screen pixels per inch of the display the ruler measures on (the screen's by default).
  double PixelsPerInch() const { return pixels_per_inch_; }
  void SetPixelsPerInch(double pixels_per_inch);

 protected:
  // The base paint: the client area in Color, and a raised edge unless Flat.
  void PaintBase(QPainter& p);
  // Height of the text "0" in the control's font.
  int DigitHeight() const;
  // 1 when flat, else 2: where the number band starts inside the edge.
  int EdgeWidth() const { return flat_ ? 1 : 2; }

  TRulerUnit units_ = TRulerUnit::ruCenti;

 private:
  bool flat_ = false;
  QColor color_;
  QColor scale_color_;
  QColor tick_color_;
  double pixels_per_inch_;
};

class TWyRuler : public TWyBaseRuler {
 public:
  explicit TWyRuler(QWidget* parent = nullptr);

  TRulerDir Direction() const { return direction_; }
  // Turning between a horizontal and a vertical direction swaps width and height.
  void SetDirection(TRulerDir direction);
  // Converts Offset into the new unit, then takes it.
  void SetUnits(TRulerUnit units) override;
  int Scale() const { return scale_; }
  // Zoom in percent; values of 0 or less are ignored.
  void SetScale(int scale);
  bool HairLine() const { return hair_line_; }
  void SetHairLine(bool on);
  int HairLinePos() const { return hair_line_pos_; }
  // Pixels along the ruler, -1 for none.
  void SetHairLinePos(int pos);
  THairLineStyle HairLineStyle() const { return hair_line_style_; }
  void SetHairLineStyle(THairLineStyle style);
  double Offset() const { return offset_; }
  // The value shown at the start of the scale.
  void SetOffset(double offset);
  bool ShowMinus() const { return show_minus_; }
  void SetShowMinus(bool show);

  double UnitMultiplier() const { return unit_multiplier_; }
  double StepPixels() const;

  // What a distance of pixels measures in the ruler's unit at its scale and offset.
  double PixelToUnit(double pixels) const;
  // Offset expressed in new_unit.
  double ConvertOffset(TRulerUnit new_unit) const;

  // The number band, where the numbers stand, in the control's coordinates.
  QRect NumberBand() const;
  // The part of the number band the hair line inverts, empty without one.
  QRect HairLineRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int Length() const { return IsHorizontal(direction_) ? width() : height(); }

  TRulerDir direction_ = TRulerDir::rdTop;
  int scale_ = 100;
  bool hair_line_ = false;
  int hair_line_pos_ = -1;
  THairLineStyle hair_line_style_ = THairLineStyle::hlsLine;
  double offset_ = 0;
  bool show_minus_ = true;
  double unit_multiplier_ = 1.0;
};

class TWyRulerCorner : public TWyBaseRuler {
 public:
  explicit TWyRulerCorner(QWidget* parent = nullptr);

  TCornerPos Position() const { return position_; }
  void SetPosition(TCornerPos position);
  // Also the unit's short name and the hint.
  void SetUnits(TRulerUnit units) override;
  const std::string& UnitText() const { return unit_text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TCornerPos position_ = TCornerPos::cpLeftTop;
  std::string unit_text_ = "cm";
};
