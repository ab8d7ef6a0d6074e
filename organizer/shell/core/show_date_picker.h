// ShowDatePicker: lets the user choose the date of a dialog's date field in the shared "Select
// Date" calendar. The shell's windows install that calendar (SetDatePickerHandler); until
// they do, or where they are not built in, a plain calendar dialog stands in. The areas call
// only ShowDatePicker, so they never include a shell window.
#pragma once

#include <functional>

class QDateTimeEdit;

// Shows the date chooser for picker, modally, starting on the picker's date. The chosen date
// reaches the caller only through the picker; Cancel leaves it unchanged.
void ShowDatePicker(QDateTimeEdit& picker);

// The chooser ShowDatePicker runs.
using TDatePickerHandler = std::function<void(QDateTimeEdit& picker)>;
// Installs handler (an empty one restores the plain dialog); returns the one it replaces.
TDatePickerHandler SetDatePickerHandler(TDatePickerHandler handler);
