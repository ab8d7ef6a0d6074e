// A date and a time asked for as one moment.
#include "organizer/shell/windows/date_time_fields.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QToolButton>

#include <cmath>

#include "organizer/shell/core/image_list.h"
#include "organizer/shell/core/shell_popups.h"
#include "organizer/shell/core/show_date_picker.h"
#include "platform/gui/qt_dates.h"
#include "platform/gui/locale_forms.h"

namespace {

// Builds one grid row of a date edit and a time edit, each with a picture button, and converts
// between the two edits and a single TDateTime, whose whole part is the day and whose fraction is
// the time. The edits themselves hold the moment: the buttons write their choice into them, and
// reading the value always starts from what they show.
QToolButton* PictureButton(QWidget* parent, int image, const char* hint) {
  auto* button = new QToolButton(parent);
  button->setIcon(ImageList1().Icon(image));
  button->setToolTip(hint);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

TDateTimeFields::TDateTimeFields(QWidget* parent, QGridLayout& grid, int row, const char* label,
                                 const char* date_name, const char* time_name) {
  Date = new QDateEdit(parent);
  Date->setObjectName(date_name);
  ShowLocaleDates(*Date);
  DateButton = PictureButton(parent, TImageIndex::CustomDate, "Select date");
  Time = new QTimeEdit(parent);
  Time->setObjectName(time_name);
  ShowLocaleTimes(*Time);
  TimeButton = PictureButton(parent, TImageIndex::Alarms, "Select time");
  auto* caption = new QLabel(label, parent);
  caption->setBuddy(Date);
  grid.addWidget(caption, row, 0);
  grid.addWidget(Date, row, 1);
  grid.addWidget(DateButton, row, 2);
  grid.addWidget(Time, row, 3);
  grid.addWidget(TimeButton, row, 4);
  // The edit is the context object, so the connection ends with it. The lambda keeps this, so the
  // TDateTimeFields must stay at its address for as long as the buttons can be used.
  QObject::connect(DateButton, &QToolButton::clicked, Date, [this] { DateButtonClick(); });
  // Reacts to the press, not the click, so the menu opens as the mouse button goes down.
  QObject::connect(TimeButton, &QToolButton::pressed, Time, [this] { TimeButtonMouseDown(); });
}

TDateTime TDateTimeFields::Value() const {
  const QTime time = Time->time();
  return FromQDate(Date->date()) + EncodeTime(time.hour(), time.minute(), 0, 0);
}

void TDateTimeFields::SetValue(TDateTime value) {
  int hour, minute, second, msec;
  // Only the fraction is decoded: 100.75 leaves 0.75, which is 18:00.
  DecodeTime(value - std::floor(value), hour, minute, second, msec);
  Date->setDate(ToQDate(value));
  Time->setTime(QTime(hour, minute));
}

void TDateTimeFields::SetEnabled(bool enabled) {
  for (QWidget* widget : {static_cast<QWidget*>(Date), static_cast<QWidget*>(DateButton),
                          static_cast<QWidget*>(Time), static_cast<QWidget*>(TimeButton)})
    widget->setEnabled(enabled);
}

void TDateTimeFields::DateButtonClick() { ShowDatePicker(*Date); }

void TDateTimeFields::TimeButtonMouseDown() {
  int hour = -1, minute = -1;
  // The menu's position is the button's lower left corner in screen coordinates.
  const bool picked =
      PickTime(TimeButton->mapToGlobal(QPoint(0, TimeButton->height())), hour, minute);
  // The menu opens during the press and may take the release, which could leave the button drawn
  // as held down.
  TimeButton->setDown(false);
  if (picked) Time->setTime(QTime(hour, minute));
}
