// The appointment list the calendar views draw: entries with a start, a duration in minutes,
// a text, an image index, a reminder time, a second text and a free integer tag, together
// with the list's current date and current entry. Several views may show one list; they
// follow its Changed signal. A date change is reported through DateChange.
#pragma once

#include <QObject>
#include <QPixmap>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/date_time.h"

struct TFEAppointment {
  TDateTime Start = 0;     // date and time the entry begins
  int Duration = 0;        // minutes
  std::string Text;
  int ImageIndex = -1;     // index into the list's Images, -1 none
  TDateTime Reminder = 0;  // 0 none
  std::string Text2;       // second line of text
  int Tag = 0;             // free for the owner

  TDateTime Finish() const { return Start + Duration / 1440.0; }
  // An entry that marks a day rather than a time: it starts at midnight and lasts at most a
  // minute. The views show such entries in a band above the hours.
  bool IsDayNote() const;
};

class TFEAppointmentList : public QObject {
  Q_OBJECT

 public:
  explicit TFEAppointmentList(QObject* parent = nullptr);

  int Count() const { return static_cast<int>(items_.size()); }
  // REQUIRES: 0 <= Index < Count().
  const TFEAppointment& Items(int Index) const { return items_[Index]; }
  // Appends Item; returns its index.
  int Add(const TFEAppointment& Item);
  // REQUIRES: 0 <= Index < Count().
  void Delete(int Index);
  // Removes every entry for which Remove answers true.
  void RemoveIf(const std::function<bool(const TFEAppointment&)>& Remove);
  void Clear();
  // Takes a copy of Source's entries (not its date, current entry or images).
  void Assign(const TFEAppointmentList& Source);

  // Between BeginUpdate and the matching EndUpdate, Changed is raised once, at the end.
  void BeginUpdate();
  void EndUpdate();

  // The day the views show (whole day). Setting another day raises DateChange.
  TDateTime CurrentDate() const { return currentDate_; }
  void SetCurrentDate(TDateTime Date);

  // The selected entry, -1 for none. Out-of-range values select none.
  int CurrentItem() const { return currentItem_; }
  void SetCurrentItem(int Index);
  const TFEAppointment* Current() const;

  // Indexes of the entries that start on Day, day notes first, then by start time.
  std::vector<int> ItemsOn(TDateTime Day) const;
  // Some entry starts on Day (whole-day comparison).
  bool HasItemOn(TDateTime Day) const;

  // Pictures for the entries' image indexes.
  const std::vector<QPixmap>& Images() const { return images_; }
  void SetImages(std::vector<QPixmap> Images);
  const QPixmap* Image(int Index) const;

 signals:
  void DateChange(QObject* Sender);
  // Entries, the current entry or the images changed.
  void Changed();

 private:
  void Notify();

  std::vector<TFEAppointment> items_;
  // The days the entries start on, sorted, built by HasItemOn when the entries have changed
  // since: the calendars ask it for every day they draw.
  mutable std::vector<double> days_;
  mutable bool daysKnown_ = false;
  std::vector<QPixmap> images_;
  TDateTime currentDate_ = 0;
  int currentItem_ = -1;
  int updating_ = 0;         // BeginUpdate depth
  bool pendingChange_ = false;
};

// Painting shared by the calendar views.
class QPainter;
class QRect;
// Draws one entry as a block: a coloured bar on the left, the icon, the start time when
// WithTime, then the text, cut to the block.
void DrawAppointmentBlock(QPainter& Painter, const QRect& Block, const TFEAppointment& Item,
                          const TFEAppointmentList& List, bool Selected, bool WithTime);
