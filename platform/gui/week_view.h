// TFEWeekView: one week of an appointment list on a double page: Monday to Wednesday in the
// left half, Thursday and Friday in the right half above Saturday and Sunday side by side.
// The organizer lays one view over both halves of its book, so the split falls on the spine.
//
// TFECalendar: the month view. Six weeks from the first day of the week (the installed forms'
// FirstDayOfWeek) on or before the first of the list's current month; days of the
// neighbouring months are greyed.
#pragma once

#include <string>

#include "platform/gui/calendar_view.h"

class TFEWeekView : public TFEDayBoxView {
  Q_OBJECT

 public:
  explicit TFEWeekView(QWidget* Parent = nullptr);

  // Format of each day's caption.
  const std::string& DisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const std::string& Format);
  bool ShowSelection() const { return showSelection_; }
  void SetShowSelection(bool Show);

  // Monday of the week shown; boxes 0 (Monday) .. 6 (Sunday).
  TDateTime FirstDay() const override;
  int DayCount() const override { return 7; }
  QRect DayRect(int Index) const override;

 protected:
  int LinesTop() const override { return fontMetrics().height() + 9; }
  int LineHeight() const override { return fontMetrics().height() + 3; }
  void paintEvent(QPaintEvent* Event) override;

 private:
  std::string displayFormat_ = " dddd, mmmm dd";
  bool showSelection_ = true;
};

class TFECalendar : public TFEDayBoxView {
  Q_OBJECT

 public:
  explicit TFECalendar(QWidget* Parent = nullptr);

  // The first day of the week on or before the month's first, which starts the grid; boxes
  // 0 .. 41.
  TDateTime FirstDay() const override;
  int DayCount() const override { return 42; }
  QRect DayRect(int Index) const override;

 protected:
  int TitlesHeight() const { return fontMetrics().height() + 6; }
  int LinesTop() const override { return LineHeight() + 2; }
  int LineHeight() const override { return fontMetrics().height() + 2; }
  void paintEvent(QPaintEvent* Event) override;
};
