// TKWCalendar: a block of consecutive months, up to 10 across and 10 down, each month a box
// with a caption, a row of weekday initials and six week rows of day numbers. Days can be
// marked (bold) through OnMark, drawn by the owner, shown with week numbers, dividers and
// lines, and selected with the mouse or from code, either as one date range or as a list of
// single dates. Month buttons at the top corners step the months, repeating while held; a
// press on a month caption opens a pick list of the months around it.
//
// Today's date and the day and month names are injected (SetNowFunction, SetFormatSettings)
// so that the calendar can be driven deterministically.
#pragma once

#include <QCursor>
#include <QFont>
#include <QFrame>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

#include "organizer/controls/calendar_months.h"
#include "platform/core/date_time.h"
#include "platform/gui/border_style.h"
#include "platform/gui/colors.h"
#include "platform/gui/property.h"

class QPainter;

// Weekday of the first day column of every month box.
enum TKWCFirstWeekDay {
  fwdSunday,
  fwdMonday,
  fwdTuesday,
  fwdWednesday,
  fwdThursday,
  fwdFriday,
  fwdSaturday
};
// The first week day of a weekday numbered as DayOfWeek numbers it (1 = Sunday .. 7), as a
// TFormatSettings' FirstDayOfWeek gives the user's.
inline TKWCFirstWeekDay FirstWeekDayOf(int day_of_week) {
  return static_cast<TKWCFirstWeekDay>((day_of_week + 6) % 7);
}
// What a mouse drag selects: nothing, one day, whole weeks, a range that grows to the whole
// month under the mouse once it spans a week, or any range of days.
enum TKWCSelectionKind { skNone, skSingleDay, skWeek, skProgressive, skFree };

// One date of the multi-selection list.
struct TKWCSelection {
  TDateTime Date = 0;
};

class TKWCalendar;

// The month pick list: a borderless top-level list of "mmmm yyyy" items around BaseDate that
// follows the mouse while the button is held and scrolls when the mouse leaves it above or
// below. Owned by its calendar.
class TKWCPopupListBox : public QWidget {
  Q_OBJECT

 public:
  explicit TKWCPopupListBox(TKWCalendar* calendar);

  // The month in the middle of the list.
  TDateTime BaseDate = 0;
  const QStringList& Items() const { return items_; }
  int ItemIndex() const { return item_index_; }
  int ItemHeight() const { return item_height_; }
  // Item texts for BaseDate moved by -PopupListDays .. +PopupListDays months.
  void FillMonths();
  // Sizes the list for the calendar's font and PopupListDays.
  void UpdateSize();
  // Follows the mouse (screen position) while the button is held.
  void TrackMouse(const QPoint& global);
  // Button released at a screen position: hides the list and lets the calendar move to the
  // item under the point when it lies inside the list.
  void ReleaseAt(const QPoint& global);
  // Interval of the scrolling timer, 0 while it does not run.
  int ScrollInterval() const { return scroll_timer_.isActive() ? scroll_timer_.interval() : 0; }
  // One tick of the scrolling timer.
  void ScrollTick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TKWCalendar* calendar_;  // owner
  QStringList items_;
  int item_index_ = -1;
  int item_height_ = 16;
  QTimer scroll_timer_;
  bool scroll_up_ = false;
  bool scroll_down_ = false;
};

class TKWCalendar : public QFrame {
  Q_OBJECT

 public:
  explicit TKWCalendar(QWidget* parent = nullptr);
  ~TKWCalendar() override;

  // --- injected services ---
  // Clock for today's date; rebuilds the months (without OnDatesChanged).
  void SetNowFunction(TNowFunction now);
  // Day and month names; repaints.
  void SetFormatSettings(const TFormatSettings& settings);
  const TFormatSettings& FormatSettings() const { return format_settings_; }

  // --- months and layout ---
  int Year() const { return year_; }
  // Clamped to 1..9999 (and so that the last shown month stays within 9999); rebuild with
  // OnDatesChanged and repaint when it changed.
  void SetYear(int year);
  int Month() const { return month_; }
  void SetMonth(int month);
  int MonthsInWidth() const { return months_in_width_; }
  void SetMonthsInWidth(int value);
  int MonthsInHeight() const { return months_in_height_; }
  void SetMonthsInHeight(int value);
  TKWCFirstWeekDay FirstWeekDay() const { return first_week_day_; }
  void SetFirstWeekDay(TKWCFirstWeekDay value);
  bool FixedSize() const { return fixed_size_; }
  void SetFixedSize(bool value);
  int DayWidth() const { return day_width_; }
  void SetDayWidth(int value);
  int DayHeight() const { return day_height_; }
  void SetDayHeight(int value);
  int BorderWidth() const { return border_width_; }
  void SetBorderWidth(int value);
  int CaptionHeight() const { return caption_height_; }
  void SetCaptionHeight(int value);
  int TitlesHeight() const { return titles_height_; }
  void SetTitlesHeight(int value);
  bool ShowPrevMonth() const { return show_prev_month_; }
  void SetShowPrevMonth(bool value);
  bool ShowNextMonth() const { return show_next_month_; }
  void SetShowNextMonth(bool value);

  // --- look ---
  bool FlatLook() const { return flat_look_; }
  void SetFlatLook(bool value) { SetRepaint(flat_look_, value); }
  bool ShowLines() const { return show_lines_; }
  void SetShowLines(bool value) { SetRepaint(show_lines_, value); }
  bool KestrumSpecial() const { return kestrum_special_; }
  void SetKestrumSpecial(bool value) { SetRepaint(kestrum_special_, value); }
  bool PrevMonthButton() const { return prev_month_button_; }
  void SetPrevMonthButton(bool value) { SetRepaint(prev_month_button_, value); }
  bool NextMonthButton() const { return next_month_button_; }
  void SetNextMonthButton(bool value) { SetRepaint(next_month_button_, value); }
  bool ShowToday() const { return show_today_; }
  void SetShowToday(bool value) { SetRepaint(show_today_, value); }
  bool ShowDividers() const { return show_dividers_; }
  void SetShowDividers(bool value) { SetRepaint(show_dividers_, value); }
  bool ShowWeekNumbers() const { return show_week_numbers_; }
  void SetShowWeekNumbers(bool value) { SetRepaint(show_week_numbers_, value); }
  bool CustomCellsDraw() const { return custom_cells_draw_; }
  void SetCustomCellsDraw(bool value) { SetRepaint(custom_cells_draw_, value); }
  bool CustomCaptionsDraw() const { return custom_captions_draw_; }
  void SetCustomCaptionsDraw(bool value) { SetRepaint(custom_captions_draw_, value); }
  bool CustomTitlesDraw() const { return custom_titles_draw_; }
  void SetCustomTitlesDraw(bool value) { SetRepaint(custom_titles_draw_, value); }
  QColor Color() const { return color_; }
  void SetColor(const QColor& value) { SetRepaint(color_, value); }
  QColor FontColor() const { return font_color_; }
  void SetFontColor(const QColor& value) { SetRepaint(font_color_, value); }
  QColor PrevMonthColor() const { return prev_month_color_; }
  void SetPrevMonthColor(const QColor& value) { SetRepaint(prev_month_color_, value); }
  QColor NextMonthColor() const { return next_month_color_; }
  void SetNextMonthColor(const QColor& value) { SetRepaint(next_month_color_, value); }
  QColor TodayColor() const { return today_color_; }
  void SetTodayColor(const QColor& value) { SetRepaint(today_color_, value); }
  QColor TitlesColor() const { return titles_color_; }
  void SetTitlesColor(const QColor& value) { SetRepaint(titles_color_, value); }
  QColor CaptionsColor() const { return captions_color_; }
  void SetCaptionsColor(const QColor& value) { SetRepaint(captions_color_, value); }
  QColor SelectionColor() const { return selection_color_; }
  void SetSelectionColor(const QColor& value) { SetRepaint(selection_color_, value); }
  QColor SelectionTextColor() const { return selection_text_color_; }
  void SetSelectionTextColor(const QColor& value) { SetRepaint(selection_text_color_, value); }
  QColor DividersColor() const { return dividers_color_; }
  void SetDividersColor(const QColor& value) { SetRepaint(dividers_color_, value); }
  QColor LinesColor() const { return lines_color_; }
  void SetLinesColor(const QColor& value) { SetRepaint(lines_color_, value); }
  Qt::Alignment DayAlignment() const { return day_alignment_; }
  // Left, right or centre.
  void SetDayAlignment(Qt::Alignment value);
  const QFont& WeekNumbersFont() const { return week_numbers_font_; }
  void SetWeekNumbersFont(const QFont& font);
  TBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TBorderStyle value);
  bool FlatBorder() const { return flat_border_; }
  // Switching on also sets Ctl3D off and BorderStyle bsSingle.
  void SetFlatBorder(bool value);
  bool Ctl3D() const { return ctl3d_; }
  void SetCtl3D(bool value);
  // Cursor shown outside the week strip.
  const QCursor& Cursor() const { return cursor_; }
  void SetCursor(const QCursor& cursor);

  // --- selection settings ---
  TKWCSelectionKind SelectionKind() const { return selection_kind_; }
  void SetSelectionKind(TKWCSelectionKind value) { selection_kind_ = value; }
  bool SideWeekSelect() const { return side_week_select_; }
  void SetSideWeekSelect(bool value) { side_week_select_ = value; }
  bool EnableCaptionPopup() const { return enable_caption_popup_; }
  void SetEnableCaptionPopup(bool value) { enable_caption_popup_ = value; }
  bool CanSelectAnother() const { return can_select_another_; }
  void SetCanSelectAnother(bool value) { can_select_another_ = value; }
  bool MultiSelect() const { return multi_select_; }
  void SetMultiSelect(bool value) { multi_select_ = value; }
  // 0 = no limit; negative values become 0.
  int MaxSelections() const { return max_selections_; }
  void SetMaxSelections(int value) { max_selections_ = value < 0 ? 0 : value; }
  // Months shown on each side of the clicked month in the pick list; negative values become 0.
  int PopupListDays() const { return popup_list_days_; }
  void SetPopupListDays(int value);

  // --- operations ---
  // Rebuilds every box; FireEvent announces the shown range through OnDatesChanged.
  void BuildMonths(bool FireEvent);
  // Size rule: with FixedSize off the day size follows the client area; the control then
  // takes exactly the size of its boxes.
  void UpdateSize();
  // Asks every present day's mark again and repaints.
  void UpdateMarks();
  // Whether the day may be selected: True unless OnCanSelect says otherwise.
  virtual bool CanSelectDay(TDate Day);
  bool IsDateSelected(TDate Day) const;
  // Sets the single range (ordered; a zero date clears). False without change when the range
  // is unchanged or longer than MaxSelections.
  bool SetSelectionRange(TDate A, TDate B);
  // SetSelectionRange, then OnSelectionChange when it changed something.
  void SelectDates(TDate A, TDate B);
  // Shows today's month when today is not shown, and selects today.
  void GoToToday();
  // The selected date (the earliest entry with MultiSelect); false when nothing is selected.
  bool GetSelectedDate(TDateTime& Date) const;
  // Multi-selection: adds the whole days A..B (refused as a whole beyond MaxSelections).
  bool AddDates(TDate A, TDate B);
  // Multi-selection: removes the entries between A and B inclusive.
  bool RemoveDates(TDate A, TDate B);
  // Multi-selection: the list becomes A..B (refused beyond MaxSelections).
  bool ReplaceDates(TDate A, TDate B);
  void ClearSelections();
  const std::vector<TKWCSelection>& Selections() const { return selections_; }
  TDateTime SelectionStart() const { return sel_start_; }
  TDateTime SelectionEnd() const { return sel_end_; }
  void MonthBack();
  void MonthForward();
  // Shows the date's month in the top-left box.
  void GoToMonth(TDate Date);

  // --- geometry and state, for the owner and for tests ---
  const TKWMonthData& MonthData(int box_col, int box_row) const { return months_[box_col][box_row]; }
  int BoxWidth() const { return box_width_; }
  int BoxHeight() const { return box_height_; }
  TDateTime FirstShownDate() const { return first_shown_; }
  TDateTime LastShownDate() const { return last_shown_; }
  // Client point (relative to the client area) of a day cell's centre in box (a, c).
  QPoint CellCentre(int box_col, int box_row, int col, int row) const;
  TKWCPopupListBox* PopupList() const { return popup_.get(); }
  // Position (box row x MonthsInWidth + box column) of the month that opened the pick list.
  int MonthIndex() const { return month_index_; }
  // Interval of the month-button repetition, 0 when no button is held.
  int MonthRepeatInterval() const { return month_timer_.isActive() ? month_timer_.interval() : 0; }

 signals:
  void OnSelectionChange();
  void OnCanSelect(double Day, bool* CanSelect);
  // Asked for every present day when the months are built; connecting rebuilds.
  void OnMark(double Day, bool* Mark);
  void OnCellDraw(double Day, bool Selected, bool Marked, bool InMonth, QPainter* Canvas,
                  QRect Rect);
  void OnCaptionDraw(int Month, int Year, QPainter* Canvas, QRect Rect);
  void OnTitleDraw(int Month, int Year, int Day, QPainter* Canvas, QRect Rect);
  void OnDatesChanged(double NewStartDay, double NewEndDay);
  void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void OnMouseMove(Qt::KeyboardModifiers shift, int x, int y);
  void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void connectNotify(const QMetaMethod& signal) override;
  // One step of a held month button; the repetition continues every 200 milliseconds.
  void MonthTimerTick();

 private:
  friend class TKWCPopupListBox;

  template <typename T>
  void SetRepaint(T& field, const T& value) {
    if (StoreChanged(field, value)) update();
  }
  // Stores a value of the box size and applies the size rule.
  template <typename T>
  void SetResize(T& field, const T& value) {
    if (StoreChanged(field, value)) UpdateSize();
  }
  void SetRebuild(int& field, int value, bool fire);
  void UpdateFrame();
  // Keeps (year_, month_) such that every shown month lies within years 1..9999.
  void ClampShownMonths();
  void MoveFirstMonth(int serial);
  TDateTime Today() const;
  // Box, in-box point and day cell of a client point; false outside the boxes.
  struct THit {
    int a = 0, c = 0, x = 0, y = 0;
    bool in_days = false;  // in the day area
    int i = -1, u = -1;    // day column and week row (valid with in_days)
  };
  bool HitTest(QPoint client, THit& hit) const;
  QPoint ClientPoint(const QPointF& widget_pos) const;
  // Whether the multi-selection list holds the whole day.
  bool InList(TDateTime day) const;
  void ApplyRange(TDate low, TDate high, bool ctrl);
  void OpenPopup(int a, int c, const QPoint& global);
  // Release or capture loss: stops a held month button and ends a mouse selection.
  void EndMouseSelection();
  void PaintBox(QPainter& p, int a, int c);
  void PaintMonthButtons(QPainter& p);

  TNowFunction now_;
  TFormatSettings format_settings_;

  int year_ = 0;
  int month_ = 1;
  int months_in_width_ = 1;
  int months_in_height_ = 1;
  TKWCFirstWeekDay first_week_day_ = fwdSunday;
  bool fixed_size_ = true;
  int day_width_ = 16, day_height_ = 16;
  int border_width_ = 10;
  int caption_height_ = 16, titles_height_ = 16;
  bool show_prev_month_ = false, show_next_month_ = false;
  int box_width_ = 0, box_height_ = 0;
  bool sizing_ = false;  // inside UpdateSize's own resize

  bool flat_look_ = true;
  bool show_lines_ = true;
  bool kestrum_special_ = false;
  bool prev_month_button_ = true, next_month_button_ = true;
  bool show_today_ = true;
  bool show_dividers_ = false;
  bool show_week_numbers_ = false;
  bool custom_cells_draw_ = false, custom_captions_draw_ = false, custom_titles_draw_ = false;
  QColor color_ = clWhite();
  QColor font_color_ = clBlack();
  QColor prev_month_color_ = clSilver(), next_month_color_ = clSilver();
  QColor today_color_{Qt::red};
  QColor titles_color_ = clBlack(), captions_color_ = clBlack();
  QColor selection_color_, selection_text_color_;
  QColor dividers_color_ = clSilver();
  QColor lines_color_ = clBlack();
  Qt::Alignment day_alignment_ = Qt::AlignHCenter;
  QFont week_numbers_font_;
  TBorderStyle border_style_ = TBorderStyle::bsSingle;
  bool flat_border_ = false;
  bool ctl3d_ = true;
  QCursor cursor_;

  TKWCSelectionKind selection_kind_ = skProgressive;
  bool side_week_select_ = true;
  bool enable_caption_popup_ = true;
  bool can_select_another_ = true;
  bool multi_select_ = false;
  int max_selections_ = 0;
  int popup_list_days_ = 3;

  TKWMonthData months_[10][10];
  TDateTime first_shown_ = 0, last_shown_ = 0;

  TDateTime sel_start_ = 0, sel_end_ = 0;  // single range; both 0 = none
  std::vector<TKWCSelection> selections_;  // multi-selection, ascending, unique
  bool selecting_ = false;                 // a mouse selection is under way
  bool week_drag_ = false;                 // it began on the week strip or in skWeek
  bool adding_ = false;                    // a Ctrl drag adds (else removes)
  TDateTime anchor_ = 0, current_ = 0;

  bool back_repeating_ = false, forward_repeating_ = false;
  QTimer month_timer_;

  std::unique_ptr<TKWCPopupListBox> popup_;  // owned, top-level
  bool popup_tracking_ = false;              // the press that opened it is still held
  int month_index_ = 0;
};
