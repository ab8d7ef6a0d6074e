// What the calendar views share: the appointment list they draw (followed for changes), the
// events they report (double click, date change, something dragged over them), and for the
// views made of day boxes (week and month) the boxes' entry lines, hit tests and clicks.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

#include "platform/gui/appointment_list.h"

class QDragMoveEvent;

// The view's answer to something dragged over it: the handler gets Accept true and may refuse.
using TFEDragOverEvent = std::function<void(QObject* Sender, QObject* Source, bool& Accept)>;

class TFECustomView : public QWidget {
  Q_OBJECT

 public:
  explicit TFECustomView(QWidget* Parent = nullptr);

  // The list drawn; not owned. The view repaints on its changes and passes its date changes on.
  TFEAppointmentList* AppointmentList() const { return list_; }
  void SetAppointmentList(TFEAppointmentList* List);

  TFEDragOverEvent OnDragOver;

 signals:
  void DblClick(QObject* Sender);
  void DateChange(QObject* Sender);

 protected:
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

  QPointer<TFEAppointmentList> list_;
};

// A view of day boxes, each with a caption line and one line per entry; the last line that
// fits says how many entries more there are. A click makes the day current and selects the
// entry under the mouse.
class TFEDayBoxView : public TFECustomView {
  Q_OBJECT

 public:
  using TFECustomView::TFECustomView;

  // The first day shown and the number of boxes.
  virtual TDateTime FirstDay() const = 0;
  virtual int DayCount() const = 0;
  // Box of day Index (0-based from FirstDay).
  virtual QRect DayRect(int Index) const = 0;

  // Day index under the point, -1 for none; entry under it, -1 for none.
  int DayAt(const QPoint& Point) const;
  int ItemAt(const QPoint& Point) const;

 protected:
  // Top of the first entry line inside a box and the height of a line.
  virtual int LinesTop() const = 0;
  virtual int LineHeight() const = 0;
  QRect LineRect(int Day, int Line) const;
  int LinesFitting(int Day) const;
  // Entries of day Day that get a line of their own.
  int LinesShown(int Day, int Count) const;
  // Draws the entry lines of day Day.
  void DrawLines(QPainter& Painter, int Day, bool ShowSelection) const;

  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
};
