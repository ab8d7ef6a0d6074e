// The date chooser of the dialogs' date fields, and the plain calendar that stands in for the
// shell's own.
#include "organizer/shell/core/show_date_picker.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "platform/gui/dialog_basics.h"

namespace {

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
  calendar->setDateRange(picker.minimumDate(), picker.maximumDate());
  calendar->setSelectedDate(picker.date());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(calendar);
  layout->addWidget(buttons);
  QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  dialog.adjustSize();
  CentreOverOwner(dialog, picker.window());
  if (dialog.exec() == QDialog::Accepted) picker.setDate(calendar->selectedDate());
}

}  // namespace

void ShowDatePicker(QDateTimeEdit& picker) {
  if (Handler()) Handler()(picker);
  else PlainDatePicker(picker);
}

TDatePickerHandler SetDatePickerHandler(TDatePickerHandler handler) {
  TDatePickerHandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}
