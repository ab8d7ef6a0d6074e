// TFEDayView: the hours of one day (or of the five working days of a week) in rows of
// Interval minutes, with the entries of an appointment list drawn as blocks over the rows
// they cover. Entries that mark a day (midnight, a minute at most) stand in a band above the
// hours. A click selects the row and the entry under the mouse; a double click, a date change
// and anything dragged over the view are reported through the signals and events below.
#pragma once

#include <QColor>

#include <string>

#include "platform/gui/calendar_view.h"

class QScrollBar;

class TFEDayView : public TFECustomView {
  Q_OBJECT

 public:
  explicit TFEDayView(QWidget* Parent = nullptr);

  // 1: the list's current date. 5: Monday to Friday of the week holding it.
  int Days() const { return days_; }
  void SetDays(int Days);
  // The days shown, first to last.
  TDateTime FirstDay() const;

  // Minutes per row (5 .. 60); the current row keeps its time of day where it can.
  int Interval() const { return interval_; }
  void SetInterval(int Minutes);
  int RowCount() const { return 1440 / interval_; }
  int RowHeight() const { return rowHeight_; }

  // Hours from and to (9.0 = 09:00) of the working range; other rows take NonWorkingColor.
  void SetWorkingHours(double From, double To);
  double WorkingHoursFrom() const { return workFrom_; }
  double WorkingHoursTo() const { return workTo_; }
  QColor NonWorkingColor() const { return nonWorkingColor_; }
  void SetNonWorkingColor(const QColor& Color);
  QColor WorkingColor() const { return workingColor_; }
  void SetWorkingColor(const QColor& Color);

  // Format of each day's caption above its column; a blank text hides the captions.
  const std::string& DisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const std::string& Format);

  bool ShowScrollBar() const { return showScrollBar_; }
  void SetShowScrollBar(bool Show);

  // The selected row and the first row shown.
  int CurrentRow() const { return currentRow_; }
  void SetCurrentRow(int Row);
  int TopRow() const { return topRow_; }
  void SetTopRow(int Row);
  // The selected day column (0-based).
  int CurrentColumn() const { return currentColumn_; }
  // Selects the row of Hour:Minute and scrolls it into view.
  void GoToTime(int Hour, int Minute);
  // Moves the selected row by Rows (negative: up), kept inside the day, scrolled into view.
  void MoveCurrentRow(int Rows);
  // Time of day of the selected row.
  TDateTime SelectedTime() const;
  // Whether the selected row and entry are drawn.
  bool ShowSelection() const { return showSelection_; }
  void SetShowSelection(bool Show);

  // Layout, for the mouse and for tests.
  int HeaderHeight() const;
  int NotesHeight() const;
  int GutterWidth() const { return 52; }
  QRect ColumnRect(int Column) const;
  // Row under the point, -1 outside the hours.
  int RowAt(int Y) const;
  // Index of the list entry drawn under the point, -1 for none.
  int ItemAt(const QPoint& Point) const;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;

 private:
  struct TBlock {
    int Item;
    QRect Rect;
  };
  // Blocks of the timed entries and day notes, as drawn now.
  std::vector<TBlock> Blocks() const;
  int VisibleRows() const;
  void UpdateScrollBar();

  int days_ = 1;
  int interval_ = 30;
  int rowHeight_ = 20;
  double workFrom_ = 9.0;
  double workTo_ = 17.0;
  QColor nonWorkingColor_ = QColor(255, 255, 255);
  QColor workingColor_ = QColor(255, 253, 226);
  std::string displayFormat_ = "ddd dd";
  bool showScrollBar_ = false;
  int currentRow_ = 0;
  int topRow_ = 0;
  int currentColumn_ = 0;
  bool showSelection_ = true;
  QScrollBar* scrollBar_;  // child; shown when ShowScrollBar
};
