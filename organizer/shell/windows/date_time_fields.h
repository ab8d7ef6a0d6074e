// TDateTimeFields: the date and time a dialog asks for as one moment: a date field with the
// "Select date" button (the shared date chooser) and a time field with the "Select time"
// button (the command window's time menu). The moment is the date field's day plus the time
// field's time of day, to the minute.
#pragma once

#include <string>

#include "platform/core/date_time.h"

class QDateEdit;
class QGridLayout;
class QTimeEdit;
class QToolButton;
class QWidget;

class TDateTimeFields {
 public:
  // Puts the label, the date field and its button, the time field and its button into row of
  // grid; the fields are named date_name and time_name. The widgets belong to parent.
  TDateTimeFields(QWidget* parent, QGridLayout& grid, int row, const char* label,
                  const char* date_name, const char* time_name);

  // The moment shown.
  TDateTime Value() const;
  // Shows value (its seconds are dropped).
  void SetValue(TDateTime value);
  // Enables or disables the fields and their buttons together.
  void SetEnabled(bool enabled);

  // Handlers of the two buttons.
  void DateButtonClick();
  void TimeButtonMouseDown();

  QDateEdit* Date;
  QToolButton* DateButton;
  QTimeEdit* Time;
  QToolButton* TimeButton;
};
