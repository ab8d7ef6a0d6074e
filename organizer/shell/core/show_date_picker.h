// ShowDatePicker: lets the user choose the date of a dialog's date field in the shared "Select
// Date" calendar. The shell's windows install that calendar (SetDatePickerHandler); until
// they do, or where they are not built in, a plain calendar dialog stands in. The areas call
// only ShowDatePicker, so they never include a shell window.
#pragma once

#include <functional>

class QDateEdit;
class QDateTimeEdit;
class QToolButton;
class QWidget;

// Shows the date chooser for picker, modally, starting on the picker's date. The chosen date
// reaches the caller only through the picker; Cancel leaves it unchanged.
void ShowDatePicker(QDateTimeEdit& picker);

// A dialog's date field: days from 1 January 1900 to 31 December 2100 in the user's short date
// form (ShowLocaleDates).
// The field belongs to parent.
QDateEdit* DateField(QWidget* parent, const char* name);
// A "Select date" button for a dialog's date field, whose click the dialog hands to
// ShowDatePicker: the calendar picture of ImageList1, flat until the mouse is over it, never
// taking the focus. The button belongs to parent.
QToolButton* SelectDateButton(QWidget* parent, const char* name);

// The chooser ShowDatePicker runs.
using TDatePickerHandler = std::function<void(QDateTimeEdit& picker)>;
// Installs handler (an empty one restores the plain dialog); returns the one it replaces.
TDatePickerHandler SetDatePickerHandler(TDatePickerHandler handler);
