// TFEWeekView: one week of an appointment list on a double page: Monday to Wednesday in the
// left half, Thursday and Friday in the right half above Saturday and Sunday side by side.
// Each day is a box with its caption and one line per entry. The organizer lays one view
// over both halves of its book, so the split falls on the book's spine. A click selects the
// day and the entry under the mouse; the list's current date moves to the clicked day.
#pragma once

#include <QPointer>
#include <QWidget>

#include <string>

#include "platform/gui/appointment_list.h"

class TFEWeekView : public QWidget {
  Q_OBJECT

 public:
  explicit TFEWeekView(QWidget* Parent = nullptr);

  TFEAppointmentList* AppointmentList() const { return list_; }
  void SetAppointmentList(TFEAppointmentList* List);

  // Format of each day's caption.
  const std::string& DisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const std::string& Format);

  bool ShowSelection() const { return showSelection_; }
  void SetShowSelection(bool Show);

  // Monday of the week shown.
  TDateTime FirstDay() const;
  // Box of day Index (0 Monday .. 6 Sunday).
  QRect DayRect(int Index) const;
  // Day index under the point, -1 for none; entry under it, -1 for none.
  int DayAt(const QPoint& Point) const;
  int ItemAt(const QPoint& Point) const;

  TFEDragOverEvent OnDragOver;

 signals:
  void DblClick(QObject* Sender);
  void DateChange(QObject* Sender);

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

 private:
  int CaptionHeight() const { return fontMetrics().height() + 6; }
  int LineHeight() const { return fontMetrics().height() + 3; }
  QRect LineRect(int Day, int Line) const;
  int LinesFitting(int Day) const;

  QPointer<TFEAppointmentList> list_;
  std::string displayFormat_ = " dddd, mmmm dd";
  bool showSelection_ = true;
};

// TFECalendar: the month view. Six weeks from the Sunday on or before the first of the
// list's current month; each day shows its number and as many entries as fit, then "+n
// more". Days of the neighbouring months are greyed. A click makes the day current.
class TFECalendar : public QWidget {
  Q_OBJECT

 public:
  explicit TFECalendar(QWidget* Parent = nullptr);

  TFEAppointmentList* AppointmentList() const { return list_; }
  void SetAppointmentList(TFEAppointmentList* List);

  // First day of the grid (a Sunday).
  TDateTime FirstDay() const;
  QRect DayRect(int Index) const;  // 0 .. 41
  int DayAt(const QPoint& Point) const;
  int ItemAt(const QPoint& Point) const;

  TFEDragOverEvent OnDragOver;

 signals:
  void DblClick(QObject* Sender);
  void DateChange(QObject* Sender);

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

 private:
  int TitlesHeight() const { return fontMetrics().height() + 6; }
  int LineHeight() const { return fontMetrics().height() + 2; }
  QRect LineRect(int Day, int Line) const;
  int LinesFitting(int Day) const;

  QPointer<TFEAppointmentList> list_;
};

// Asks Event's drag-over handler; accepts or ignores the drag accordingly.
void AnswerDragOver(QObject* View, const TFEDragOverEvent& Handler, class QDragMoveEvent* Event);
