// TTimePanel: a vertical time line of one or two days on which the user sets a start time, a
// finish time and a pause by dragging small labelled boxes; a duration box between them shows
// finish less start less pause and can be dragged too. A simple mode shows one time box
// instead. Hour labels run down a margin column, working hours in their own colour; the line
// scrolls with two small arrows or the Page Up and Page Down keys. The arithmetic lives in
// time_panel_rules.h.
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "organizer/controls/time_panel_rules.h"
#include "platform/core/date_time.h"
#include "platform/gui/border_style.h"
#include "platform/gui/colors.h"

class TCustomTimePanel;
class TTimeBoxProxy;

// Kinds of time boxes; the numbers are the ones CanChange is asked with.
enum TTimeBoxKind { tbStart = 0, tbFinish = 1, tbPause = 2, tbDuration = 3, tbSimple = 4 };

// Panel frame pieces, as a standard panel draws them.
enum TPanelBevel { bvNone, bvLowered, bvRaised };

// Fields shared by every time box. A box belongs to its panel, which creates and owns it.
class TCustomTimeBox {
 public:
  TCustomTimeBox(TCustomTimePanel* panel, TTimeBoxKind kind) : panel_(panel), kind_(kind) {}
  TCustomTimeBox(const TCustomTimeBox&) = delete;
  TCustomTimeBox& operator=(const TCustomTimeBox&) = delete;
  virtual ~TCustomTimeBox() = default;

  TTimeBoxKind Kind() const { return kind_; }
  // The rectangle the box was last laid out in, and whether it lies inside the panel.
  QRect BoxRect() const { return rect_; }
  bool Shown() const { return shown_; }

 protected:
  friend class TCustomTimePanel;

  TCustomTimePanel* panel_;    // the owner
  TTimeBoxKind kind_;
  QColor color_;               // fill of the box
  std::string display_format_; // date-time format, or hours/minutes format (Duration, Pause)
  uint8_t hours_ = 0;          // stored time (not used by Duration)
  uint8_t mins_ = 0;
  uint8_t day_ = 1;            // day of the time, meaningful for Finish
  QRect rect_;                 // last laid-out rectangle
  bool shown_ = false;         // rect_ lies (partly) inside the panel
  bool visible_ = true;        // Duration and Pause can be hidden
};

// A box with a time. Every change goes through the panel: it asks CanChange, keeps the
// boxes consistent, repaints and raises OnChange when a time really changed.
class TTimeBox : public TCustomTimeBox {
 public:
  using TCustomTimeBox::TCustomTimeBox;

  QColor Color() const { return color_; }
  void SetColor(const QColor& Value);
  const std::string& DisplayFormat() const { return display_format_; }
  void SetDisplayFormat(const std::string& Value);

  // Hours and minutes; for the Duration box the whole hours of the duration and the
  // minutes beyond them.
  uint8_t GetHours() const;
  uint8_t GetMins() const;
  // Values above 23 hours or 59 minutes are taken as 23 and 59. Setting the Duration moves
  // the finish.
  void SetHours(uint8_t Value);
  void SetMins(uint8_t Value);
  // The box's value as a time of day.
  TDateTime GetTime() const;
  // Sets hours and minutes from the time part of Value (seconds dropped); nothing happens,
  // and no OnChange is raised, when they stay the same.
  void SetTime(TDateTime Value);
  // Day of the box's time: Finish keeps its own, every other box lies on day 1.
  int Day() const { return kind_ == tbFinish ? day_ : 1; }
  // Move the box by Hours * 60 + Mins minutes; moving the Duration moves the whole span.
  void IncTime(int Hours, int Mins);
  void DecTime(int Hours, int Mins);
  // The text shown in the box.
  std::string Text() const;
};

// The Duration and Pause boxes, which can be hidden.
class TPDTimeBox : public TTimeBox {
 public:
  using TTimeBox::TTimeBox;
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
};

// The Finish box, which has a day.
class TFTimeBox : public TTimeBox {
 public:
  using TTimeBox::TTimeBox;
  // Ignored when Value is out of 1..ShowDays or the panel refuses the change.
  void SetDay(int Value);
};

// The line drawn between the boxes: from start to the end of the pause in TopColor, then
// to the finish in BottomColor.
class TTimeBoxConnect {
 public:
  explicit TTimeBoxConnect(TCustomTimePanel* panel) : panel_(panel) {}
  int Width() const { return width_; }
  void SetWidth(int Value);
  QColor TopColor() const { return top_color_; }
  void SetTopColor(const QColor& Value);
  QColor BottomColor() const { return bottom_color_; }
  void SetBottomColor(const QColor& Value);
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);

 private:
  TCustomTimePanel* panel_;  // the owner
  int width_ = 4;
  QColor top_color_ = clGray();
  QColor bottom_color_ = clBlack();
  bool visible_ = true;
};

// The time panel's behaviour: owns its five boxes and the minutes model, draws the time line
// and turns drags, scroll arrows and keys into box changes. TTimePanel publishes it.
class TCustomTimePanel : public QWidget {
  Q_OBJECT

 public:
  explicit TCustomTimePanel(QWidget* parent = nullptr);
  ~TCustomTimePanel() override;

  // Scroll states.
  static constexpr int kScrollUp = 0;
  static constexpr int kScrollDown = 1;
  static constexpr int kScrollIdle = 2;
  // Pause between two scroll steps, milliseconds.
  static constexpr int kScrollInterval = 15;

  TTimeBox& Start() { return *start_; }
  TFTimeBox& Finish() { return *finish_; }
  TPDTimeBox& Pause() { return *pause_; }
  TPDTimeBox& Duration() { return *duration_; }
  TTimeBox& Simple() { return *simple_; }
  TTimeBoxConnect& Connect() { return connect_; }

  QColor TimeColor() const { return time_color_; }
  void SetTimeColor(const QColor& Value);
  QColor WorkTimeColor() const { return work_time_color_; }
  void SetWorkTimeColor(const QColor& Value);
  QColor SelColor() const { return sel_color_; }
  void SetSelColor(const QColor& Value);
  QColor MarginColor() const { return margin_color_; }
  void SetMarginColor(const QColor& Value);
  QColor Color() const { return color_; }
  void SetColor(const QColor& Value);

  int TopDay() const { return top_day_; }
  // Values outside 1..ShowDays are ignored.
  void SetTopDay(int Value);
  int TopHour() const { return top_hour_; }
  void SetTopHour(int Value);  // clamped to 0..23
  int TopMin() const { return top_min_; }
  void SetTopMin(int Value);   // clamped to 0..59
  int ShowDays() const { return show_days_; }
  // 1 or 2; ignored in simple mode. Going to one day brings a day-2 finish back to day 1.
  void SetShowDays(int Value);
  bool SimplePanel() const { return simple_panel_; }
  // Switching simple mode on shows one day.
  void SetSimplePanel(bool Value);
  bool ShowMargin() const { return show_margin_; }
  void SetShowMargin(bool Value);
  bool ShowFocus() const { return show_focus_; }
  void SetShowFocus(bool Value);
  int WorkStart() const { return work_start_; }
  void SetWorkStart(int Value);   // never after WorkFinish
  int WorkFinish() const { return work_finish_; }
  void SetWorkFinish(int Value);  // never before WorkStart
  int TimeShift() const { return time_shift_; }
  void SetTimeShift(int Value);   // clamped to 2..15
  Qt::Alignment Alignment() const { return alignment_; }
  // Left, right or centre (the default): where the boxes and the connector go.
  void SetAlignment(Qt::Alignment Value);
  TPanelBevel BevelInner() const { return bevel_inner_; }
  void SetBevelInner(TPanelBevel Value);
  TPanelBevel BevelOuter() const { return bevel_outer_; }
  void SetBevelOuter(TPanelBevel Value);
  TBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TBorderStyle Value);

  // The model of the boxes in minutes.
  TTimeMinutes Minutes() const;
  // Moves the top of the line by Hours * 60 + Mins minutes, within the days shown.
  void ScrollBy(bool Down, int Hours, int Mins);
  int ScrollState() const { return scroll_state_; }
  // Pixels per hour: twice the font's text height.
  int HourHeight() const { return hour_height_; }
  // The last hour labelled (days included).
  int LastHour() const { return last_hour_; }

 signals:
  void OnChange();

 protected:
  // Asked before any box changes; false refuses the change.
  virtual bool CanChange(TTimeBoxKind Kind) { return true; }
  // Raises OnChange.
  virtual void Change();
  // Drag handlers of the boxes: Buttons held, Y the cursor's y in the box.
  virtual void DurationMouseMove(Qt::MouseButtons Buttons, int Y);
  virtual void FinishMouseMove(Qt::MouseButtons Buttons, int Y);
  virtual void PauseMouseMove(Qt::MouseButtons Buttons, int Y);
  virtual void SimpleMouseMove(Qt::MouseButtons Buttons, int Y);
  virtual void StartMouseMove(Qt::MouseButtons Buttons, int Y);

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  friend class TTimeBox;
  friend class TFTimeBox;
  friend class TPDTimeBox;
  friend class TTimeBoxConnect;
  friend class TTimeBoxProxy;

  // Every box, in drawing order: Duration, Pause, Start, Finish, Simple.
  std::array<TTimeBox*, 5> Boxes() const;

  // Normalises `after`, writes it into the boxes and, when anything changed from `before`,
  // repaints and raises Change.
  void Apply(const TTimeMinutes& before, TTimeMinutes after);
  // Measures the line and lays the boxes and their proxies out; then schedules a paint.
  void Invalidate();
  void LayOut();
  void LayOutBox(TTimeBox& box, int minutes, TTimeBoxProxy* proxy);
  // The drag of a box by its proxy.
  void DragBox(TTimeBox& box, Qt::MouseButtons buttons, int y);
  void StartScrolling(int state);
  void StopScrolling();
  void ScrollStep();
  int BottomBorder() const { return border_style_ == TBorderStyle::bsSingle ? 5 : 0; }
  int MarginWidth() const;
  void DrawFrame(QPainter& canvas);
  void DrawArrows(QPainter& canvas);
  void DrawArrow(QPainter& canvas, bool down, const QColor& color);
  QColor ArrowColor(bool down) const;

  // The five boxes, owned; the simple box is used in the simple mode only.
  std::unique_ptr<TTimeBox> start_;
  std::unique_ptr<TFTimeBox> finish_;
  std::unique_ptr<TPDTimeBox> pause_;
  std::unique_ptr<TPDTimeBox> duration_;
  std::unique_ptr<TTimeBox> simple_;
  std::array<TTimeBoxProxy*, 5> proxies_{};  // by kind; children of the panel
  TTimeBoxConnect connect_{this};

  QColor time_color_ = clGray();
  QColor work_time_color_ = clBlack();
  QColor sel_color_ = clTeal();
  QColor margin_color_;
  QColor color_;
  int top_day_ = 1;
  int top_hour_ = 8;
  int top_min_ = 0;
  int show_days_ = 2;
  bool simple_panel_ = false;
  bool show_margin_ = true;
  bool show_focus_ = false;
  int work_start_ = 9;
  int work_finish_ = 17;
  int time_shift_ = 5;
  Qt::Alignment alignment_ = Qt::AlignHCenter;
  TPanelBevel bevel_inner_ = bvNone;
  TPanelBevel bevel_outer_ = bvRaised;
  TBorderStyle border_style_ = TBorderStyle::bsNone;

  int hour_height_ = 0;             // pixels per hour, measured at each layout
  int last_hour_ = 0;               // last hour labelled
  QRect up_arrow_;                  // arrow rectangles, edges included
  QRect down_arrow_;
  int hot_arrow_ = kScrollIdle;     // arrow under the mouse
  int scroll_state_ = kScrollIdle;
  float speed_ = 1.0f;              // minutes per scroll step
  QTimer scroll_timer_;             // drives scrolling while ScrollState is not idle
};

// The panel as the forms use it.
class TTimePanel : public TCustomTimePanel {
  Q_OBJECT

 public:
  using TCustomTimePanel::TCustomTimePanel;
};
