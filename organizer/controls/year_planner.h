// TYearPlanner: one whole year as a grid. The twelve months are rows, their days sit in 37
// day columns aligned by weekday, the first column holds the month names and the top-left
// corner the year. Every day cell carries its own hint, colour, font, image and tag for the
// owner; the user selects days by dragging with the left button, and double clicks and right
// clicks on a selection are reported with its cells and dates. Two optional arrows in the
// year cell step the year; a hint window of the planner's own shows a day's hint or date.
//
// Today's date, the day and month names and text measurement are injected (SetNowFunction,
// SetFormatSettings, SetTextMeasure) so that the planner can be driven deterministically.
#pragma once

#include <QColor>
#include <QFont>
#include <QPageLayout>
#include <QPen>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/date_time.h"
#include "platform/gui/colors.h"
#include "platform/gui/font.h"

// Weekday of the first day column.
enum TypDOW { ypMonday, ypTuesday, ypWednesday, ypThursday, ypFriday, ypSaturday, ypSunday };
// The TypDOW of a weekday numbered as DayOfWeek numbers it (1 = Sunday .. 7), as a
// TFormatSettings' FirstDayOfWeek gives the user's.
inline TypDOW StartDayOfWeekOf(int day_of_week) { return static_cast<TypDOW>((day_of_week + 5) % 7); }
// ypNormal selects the date range between the two cells, ypRectangle whole columns of rows.
enum TypSelSty { ypNormal, ypRectangle };

// One day of the year as the owner decorates it. The planner writes Date and Selected; the
// rest belongs to the owner.
struct TYearCell {
  std::string Hint;                    // hint text; empty = none
  QColor Color = Qt::black;            // own background, used when CustomColor
  const TFont* Font = nullptr;         // own font, used when CustomFont; not owned
  bool CustomColor = false;
  bool CustomFont = false;
  TDateTime Date = 0;     // the cell's date, written when the cells are reset for a year
  bool Selected = false;  // found inside the selection when its colour was last worked out
  int ImageIndex = -1;    // index into Images drawn instead of the day number; -1 = none
  int Tag = -1;           // free for the owner; -1 after a reset
};

// A page title of the print settings. Changing alignment, caption or font fires OnChange.
class TPrintTitle {
 public:
  Qt::Alignment Alignment() const { return alignment_; }
  void SetAlignment(Qt::Alignment value);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value);
  const TFont& Font() const { return font_; }
  // Copies the font; fires OnChange unless font is this title's own font object.
  void SetFont(const TFont& font);

  std::function<void()> OnChange;

 private:
  void Changed();

  Qt::Alignment alignment_ = Qt::AlignLeft;
  std::string caption_;
  TFont font_;
};

// Print settings that the planner keeps and streams with its form. Nothing prints with them.
struct TPrintOptions {
  int LeftMargin = 0;
  int TopMargin = 0;
  int RightMargin = 0;
  int BottomMargin = 0;
  QPageLayout::Orientation Orientation = QPageLayout::Landscape;
  int ReductionSize = 100;
  TPrintTitle PrintHeader;
  TPrintTitle PrintFooter;
  bool PreserveAspect = true;
};

class TYearPlanner : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kColumns = 38;  // column 0 = month names, 1..37 = day positions
  static constexpr int kRows = 13;     // row 0 = headings, 1..12 = January..December

  // State of the mouse between press and release.
  enum class TMouseState { Idle, Dragging, DaysSelected };

  // Measures a text in a font: its width and height in pixels.
  using TTextMeasure = std::function<QSize(const QFont&, const QString&)>;

  explicit TYearPlanner(QWidget* parent = nullptr);
  ~TYearPlanner() override;

  // Day cells by month 1..12 and day 1..31 (index 0 unused); read and written by the owner.
  std::array<std::array<TYearCell, 32>, 13> Cells;
  // Day number and month of the last day cell the mouse moved onto; 0 at start.
  int HoverDay = 0;
  int HoverMonth = 0;

  // --- injected services ---
  // Clock for today's date and for ClearSelection; defaults to the system clock.
  void SetNowFunction(TNowFunction now);
  // Day and month names and date formats; rebuilds headings and month names.
  void SetFormatSettings(const TFormatSettings& settings);
  // Text measurement used for centring and the hint size; defaults to the font's metrics.
  void SetTextMeasure(TTextMeasure measure);

  // --- properties ---
  int Year() const { return year_; }
  // Clamped to 1..9999. When it differs: OnYearChange, store, rebuild texts, reset the
  // cells, clear the selection, OnYearChanged, repaint.
  void SetYear(int year);
  TypDOW StartDayOfWeek() const { return start_day_; }
  // Rebuilds headings and day numbers, resets every day cell and repaints.
  void SetStartDayOfWeek(TypDOW value);
  bool AllowSelections() const { return allow_selections_; }
  void SetAllowSelections(bool value);
  QColor SelectionColor() const { return selection_color_; }
  void SetSelectionColor(const QColor& value);
  TypSelSty SelectionStyle() const { return selection_style_; }
  void SetSelectionStyle(TypSelSty value);
  bool UseFreeSpace() const { return use_free_space_; }
  void SetUseFreeSpace(bool value);

  QColor DayColor() const { return day_color_; }
  void SetDayColor(const QColor& value) { SetColorProperty(day_color_, value); }
  QColor HeadingColor() const { return heading_color_; }
  void SetHeadingColor(const QColor& value) { SetColorProperty(heading_color_, value); }
  QColor MonthColor() const { return month_color_; }
  void SetMonthColor(const QColor& value) { SetColorProperty(month_color_, value); }
  QColor NoDayColor() const { return no_day_color_; }
  void SetNoDayColor(const QColor& value) { SetColorProperty(no_day_color_, value); }
  QColor WeekendColor() const { return weekend_color_; }
  void SetWeekendColor(const QColor& value) { SetColorProperty(weekend_color_, value); }
  QColor WeekendHeadingColor() const { return weekend_heading_color_; }
  void SetWeekendHeadingColor(const QColor& v) { SetColorProperty(weekend_heading_color_, v); }
  QColor YearColor() const { return year_color_; }
  void SetYearColor(const QColor& value) { SetColorProperty(year_color_, value); }
  QColor HintColor() const { return hint_color_; }
  void SetHintColor(const QColor& value) { hint_color_ = value; }
  QColor TodayCircleColour() const { return today_circle_colour_; }
  void SetTodayCircleColour(const QColor& v) { SetColorProperty(today_circle_colour_, v); }
  QColor TodayTextColour() const { return today_text_colour_; }
  void SetTodayTextColour(const QColor& v) { SetColorProperty(today_text_colour_, v); }

  const TFont& DayFont() const { return day_font_; }
  void SetDayFont(const TFont& font) { SetFontProperty(day_font_, font); }
  const TFont& HintFont() const { return hint_font_; }
  void SetHintFont(const TFont& font) { hint_font_ = font; }
  const TFont& MonthFont() const { return month_font_; }
  void SetMonthFont(const TFont& font) { SetFontProperty(month_font_, font); }
  const TFont& SelectionFont() const { return selection_font_; }
  void SetSelectionFont(const TFont& font) { SetFontProperty(selection_font_, font); }
  const TFont& YearFont() const { return year_font_; }
  void SetYearFont(const TFont& font) { SetFontProperty(year_font_, font); }
  const QPen& GridPen() const { return grid_pen_; }
  void SetGridPen(const QPen& pen);

  bool DrawOffScreen() const { return draw_off_screen_; }
  void SetDrawOffScreen(bool value) { draw_off_screen_ = value; }
  bool EndEllipsis() const { return end_ellipsis_; }
  void SetEndEllipsis(bool value) { SetFlagProperty(end_ellipsis_, value); }
  bool FlatCells() const { return flat_cells_; }
  void SetFlatCells(bool value) { SetFlagProperty(flat_cells_, value); }
  bool GridLines() const { return grid_lines_; }
  void SetGridLines(bool value) { SetFlagProperty(grid_lines_, value); }
  bool LongHint() const { return long_hint_; }
  void SetLongHint(bool value) { long_hint_ = value; }
  bool MonthButtons() const { return month_buttons_; }
  void SetMonthButtons(bool value) { SetFlagProperty(month_buttons_, value); }
  bool NoDayPriority() const { return no_day_priority_; }
  void SetNoDayPriority(bool value) { SetFlagProperty(no_day_priority_, value); }
  bool Seperator() const { return seperator_; }
  void SetSeperator(bool value) { SetFlagProperty(seperator_, value); }
  bool SoftBorder() const { return soft_border_; }
  void SetSoftBorder(bool value) { SetFlagProperty(soft_border_, value); }
  bool ShowDefaultHint() const { return show_default_hint_; }
  void SetShowDefaultHint(bool value) { show_default_hint_ = value; }
  bool ShowToday() const { return show_today_; }
  void SetShowToday(bool value) { SetFlagProperty(show_today_, value); }
  bool StretchImages() const { return stretch_images_; }
  void SetStretchImages(bool value) { SetFlagProperty(stretch_images_, value); }
  bool TodayCircleFilled() const { return today_circle_filled_; }
  void SetTodayCircleFilled(bool value) { SetFlagProperty(today_circle_filled_, value); }
  bool YearNavigators() const { return year_navigators_; }
  void SetYearNavigators(bool value) { SetFlagProperty(year_navigators_, value); }
  // Whether the planner's own hint window may show (with ParentShowHint, either suffices).
  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool value) { show_hint_ = value; }
  bool ParentShowHint() const { return parent_show_hint_; }
  void SetParentShowHint(bool value) { parent_show_hint_ = value; }
  // Milliseconds a hint stays; 0 = the application's hint pause; negative values become 0.
  int HintDelay() const { return hint_delay_; }
  void SetHintDelay(int value) { hint_delay_ = value < 0 ? 0 : value; }
  // Images drawn for the cells' ImageIndex; not owned, may be null.
  const std::vector<QPixmap>* Images() const { return images_; }
  void SetImages(const std::vector<QPixmap>* images);
  TPrintOptions& PrintOptions() { return print_options_; }

  // --- operations ---
  // The cell of the date's month and day (year ignored) gets its own colour.
  void SetCellColor(TDateTime date, const QColor& color, bool repaint);
  // The same for the font; the font is referenced, not copied, and must outlive the cell's use.
  void SetCellFont(TDateTime date, const TFont* font, bool repaint);
  TDateTime GetSelectionStart() const { return start_date_; }
  TDateTime GetSelectionEnd() const { return end_date_; }
  // No cell selected: start and end cell (0, 0), both dates the current date and time.
  void ClearSelection();
  // Every day cell back to no hint, colour 0, DayFont, no own colour or font, image and tag -1.
  void ClearCells();

  // --- grid, for the owner and for tests ---
  // Recomputes column widths, row heights and the arrow rectangles from the size.
  void UpdateLayout();
  int ColWidth(int col) const { return col_widths_[col]; }
  int RowHeight(int row) const { return row_heights_[row]; }
  // Text of grid cell (col, row): year, heading initial, month name, day number or empty.
  const QString& CellText(int col, int row) const { return texts_[col][row]; }
  // Day number in a day cell, 0 when it holds none.
  int DayAt(int col, int row) const;
  // Grid cell under a client point; false when the planner is too small for any cell.
  bool CellAt(int x, int y, int& col, int& row) const;
  bool IsWeekendColumn(int col) const;
  // Background of grid cell (col, row); row 13 is the area below December. Records the
  // in-selection test in the day's Selected, as painting does.
  QColor CellColor(int col, int row);
  // Whether the day cell (col, row) lies inside the selection.
  bool InSelection(int col, int row) const;
  QRect LeftArrowRect() const { return left_arrow_; }
  QRect RightArrowRect() const { return right_arrow_; }
  TMouseState MouseState() const { return mouse_state_; }
  // Start and end cell of the selection (column, row).
  QPoint SelectionStartCell() const { return sel_start_; }
  QPoint SelectionEndCell() const { return sel_end_; }
  // The hint window while it shows, else null. Owned by the planner.
  QWidget* VisibleHint() const;
  // Milliseconds the showing hint stays in all, 0 when none shows.
  int HintInterval() const { return hint_timer_.isActive() ? hint_timer_.interval() : 0; }

 signals:
  // After a left-button release that ended a selection, once its dates are worked out.
  void OnSelectionEnd();
  // Double click / right click on a selection: start and end column (1..37 positions), rows,
  // and the selection dates.
  void OnDblClick(int StDays, int EnDays, int StMonth, int EnMonth, double StartDate,
                  double EndDate);
  void OnMouseRightClick(int StDays, int EnDays, int StMonth, int EnMonth, double StartDate,
                         double EndDate);
  void OnYearChange();
  void OnYearChanged();
  void OnClick();
  void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void OnMouseMove(Qt::KeyboardModifiers shift, int x, int y);
  void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  class THintWindow;

  void SetColorProperty(QColor& field, const QColor& value);
  void SetFontProperty(TFont& field, const TFont& value);
  void SetFlagProperty(bool& field, bool value);
  void BuildHeadings();
  void BuildDayNumbers();
  void ResetCells();
  TDateTime Now() const;
  // Date of a selection cell after the snapping rule (column 0 -> 1, row 0 -> 1, then the
  // nearest day of the row).
  TDateTime SelectionCellDate(QPoint cell) const;
  void WorkOutSelectionDates();
  const TFont& CellFont(int col, int row) const;
  void PaintCell(class QPainter& p, int col, int row, int x, int y, const QColor& color,
                 TDateTime today);
  void PaintArrow(QPainter& p, const QRect& r, bool left) const;
  void ShowCellHint(int col, int row, const QPoint& global);
  void HideHint();
  QSize Measure(const QFont& font, const QString& text) const;

  TNowFunction now_;
  TFormatSettings format_settings_;
  TTextMeasure measure_;

  int year_ = 0;
  TypDOW start_day_ = ypMonday;
  bool allow_selections_ = true;
  TypSelSty selection_style_ = ypNormal;
  bool use_free_space_ = true;
  QColor day_color_ = clWhite();
  QColor heading_color_ = clGray();
  QColor month_color_ = clGray();
  QColor no_day_color_ = clSilver();
  QColor selection_color_{Qt::blue};
  QColor weekend_color_ = clGray();
  QColor weekend_heading_color_ = clSilver();
  QColor year_color_ = clGray();
  QColor hint_color_{Qt::yellow};
  QColor today_circle_colour_ = clMaroon();
  QColor today_text_colour_ = clWhite();
  TFont day_font_, hint_font_, month_font_, selection_font_, year_font_;
  QPen grid_pen_;
  bool draw_off_screen_ = true;
  bool end_ellipsis_ = false;
  bool flat_cells_ = true;
  bool grid_lines_ = true;
  bool long_hint_ = true;
  bool month_buttons_ = false;
  bool no_day_priority_ = false;
  bool seperator_ = true;
  bool soft_border_ = false;
  bool show_default_hint_ = true;
  bool show_today_ = false;
  bool stretch_images_ = false;
  bool today_circle_filled_ = false;
  bool year_navigators_ = true;
  bool show_hint_ = false;
  bool parent_show_hint_ = true;
  int hint_delay_ = 0;
  const std::vector<QPixmap>* images_ = nullptr;  // not owned
  TPrintOptions print_options_;

  QString texts_[kColumns][kRows];  // grid texts
  int col_widths_[kColumns] = {};
  int row_heights_[kRows] = {};
  QRect left_arrow_, right_arrow_;  // year arrows inside the year cell

  QPoint sel_start_, sel_end_, anchor_;  // selection cells (column, row)
  TDateTime start_date_ = 0, end_date_ = 0;
  TMouseState mouse_state_ = TMouseState::Idle;
  bool press_started_selection_ = false;  // the last left press began a selection
  bool has_selection_ = false;            // start and end cell come from a selection press

  QPoint last_hinted_{-1, -1};
  std::unique_ptr<THintWindow> hint_window_;  // owned, top-level
  QTimer hint_timer_;                         // ends the showing hint
};
