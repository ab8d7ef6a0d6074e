// The date chooser of the dialogs' date fields, and the plain calendar that stands in for the
// shell's own.
#include "organizer/shell/core/show_date_picker.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "organizer/shell/core/image_list.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/locale_forms.h"

namespace {

// The one chooser shared by ShowDatePicker and SetDatePickerHandler, empty until one is installed.
// Being a local static, it is built on first use and is ready even for a call made during program
// start.
TDatePickerHandler& Handler() {
  static TDatePickerHandler handler;
  return handler;
}

// A calendar with OK and Cancel; a double click or Enter on a day chooses it.
void PlainDatePicker(QDateTimeEdit& picker) {
  QDialog dialog(picker.window());
  dialog.setWindowTitle("Select Date");
  auto* calendar = new QCalendarWidget(&dialog);
  calendar->setObjectName("calendar1");
  calendar->setGridVisible(true);
  calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  ShowLocaleCalendar(*calendar);
  // The range is set before the day, so the calendar offers only days the picker accepts; for a
  // DateField these run from 1900 to 2100.
  calendar->setDateRange(picker.minimumDate(), picker.maximumDate());
  calendar->setSelectedDate(picker.date());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(calendar);
  layout->addWidget(buttons);
  QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // The size has to be settled first, as centring depends on it.
  dialog.adjustSize();
  CentreOverOwner(dialog, picker.window());
  // The calendar belongs to the dialog, which lives until the end of this function, so its day can
  // still be read after exec returns.
  if (dialog.exec() == QDialog::Accepted) picker.setDate(calendar->selectedDate());
}

}  // namespace

void ShowDatePicker(QDateTimeEdit& picker) {
  if (Handler()) Handler()(picker);
  else PlainDatePicker(picker);
}

QDateEdit* DateField(QWidget* parent, const char* name) {
  auto* field = new QDateEdit(parent);
  field->setObjectName(name);
  ShowLocaleDates(*field);
  field->setDateRange(QDate(1900, 1, 1), QDate(2100, 12, 31));
  return field;
}

QToolButton* SelectDateButton(QWidget* parent, const char* name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setIcon(ImageList1().Icon(TImageIndex::Calendar));
  button->setToolTip("Select date");
  button->setAutoRaise(true);
  // A click leaves the keyboard focus where it was, and Tab passes over the button.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

TDatePickerHandler SetDatePickerHandler(TDatePickerHandler handler) {
  // The old chooser is moved out before the new one takes its place, so a caller can put it back
  // later.
  TDatePickerHandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}
