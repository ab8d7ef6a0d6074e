// The date picker dialog.
#include "organizer/shell/windows/date_picker.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "organizer/controls/kw_calendar.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/show_date_picker.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/qt_dates.h"

namespace {

// Lets the user pick a day on a calendar and writes it into the date field handed to the dialog.
// StartDate must be set before the dialog is shown, because showEvent selects that day. Keys from
// the calendar and from the dialog both end in FormKeyDown, which gets the new day from
// DatePickerKeyStep; Return and a double click finish through Choose, while Escape leaves the
// field as it was. ShowDatePickerDialog runs this once for one field, and InstallDatePicker
// registers it as the handler.
QIcon YearArrow(bool left) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(40, 40, 60));
  p.setPen(Qt::NoPen);
  for (int k = 0; k < 2; ++k) {
    // x is the tip of a triangle and x + d its base. The left arrow has tips at 3 and 8 with bases
    // at 8 and 13; the right one mirrors it, with tips at 13 and 8 and bases at 8 and 3.
    const double x = left ? 3 + k * 5 : 13 - k * 5;
    const double d = left ? 5 : -5;
    p.drawPolygon(QPolygonF({{x, 8}, {x + d, 3}, {x + d, 13}}));
  }
  return QIcon(pixmap);
}

}  // namespace

// Works out the day a key leads to without touching the dialog. An empty result means the key does
// not move the selection or the new date cannot be formed, and the caller then leaves the calendar
// alone.
std::optional<TDateTime> DatePickerKeyStep(TDateTime D, int Key, Qt::KeyboardModifiers Shift, TDateTime Today) {
  // Drops the time of day, so that the steps below give whole days.
  D = std::floor(D);
  // The keypad flag is masked out so that Shift with a keypad key still counts. Ctrl+Shift+Page Up
  // is not Shift alone and moves one month, not twelve.
  const bool shiftAlone = (Shift & ~Qt::KeypadModifier) == Qt::ShiftModifier;
  try {
    switch (Key) {
      case Qt::Key_Space: return std::floor(Today);
      case Qt::Key_PageUp: return IncMonth(D, shiftAlone ? -12 : -1);
      case Qt::Key_PageDown: return IncMonth(D, shiftAlone ? 12 : 1);
      case Qt::Key_Home: return EncodeDate(YearOf(D), 1, 1);
      case Qt::Key_End: return EncodeDate(YearOf(D), 12, 31);
      case Qt::Key_Left: return D - 1;
      // A TDateTime counts days, so 7 moves one week and keeps the weekday.
      case Qt::Key_Up: return D - 7;
      case Qt::Key_Right: return D + 1;
      case Qt::Key_Down: return D + 7;
      default: return std::nullopt;
    }
  } catch (const EConvertError&) {
    return std::nullopt;  // beyond the years the calendar can show
  }
}

// The window hints give a title bar without a close button. An empty Now falls back to the global
// clock, written ::Now because the parameter hides that name.
TfrmDatePicker::TfrmDatePicker(QWidget* Owner, QDateTimeEdit* Target, TNowFunction Now)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      target_(Target), now_(Now ? std::move(Now) : TNowFunction(&::Now)) {
  setObjectName("frmDatePicker");
  setWindowTitle("Select Date");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 8, 8);
  column->setSpacing(6);
  auto* help = new QLabel(
      "Double click the required date for selection. The following keyboard keys may also be used to "
      "navigate around the calendar: Arrow Keys, Page Up, Page Down, Home, End, Shift+Page Up, "
      "Shift+Page Down and Space (for today). Escape key to cancel.",
      this);
  help->setObjectName("lblHelp");
  help->setWordWrap(true);
  help->setFixedWidth(250);
  // The height the wrapped text takes at that width: the window's layout, left to find it,
  // came out a few pixels short and cut off the calendar's sixth row of days.
  help->setFixedHeight(help->heightForWidth(250));
  column->addWidget(help);
  auto* top = new QWidget(this);
  top->setObjectName("pnlTopBar");
  top->setAttribute(Qt::WA_StyledBackground);
  top->setStyleSheet("#pnlTopBar { background: #dfe4ee; border: 1px solid #b0b8c8; }");
  auto* row = new QHBoxLayout(top);
  row->setContentsMargins(2, 2, 2, 2);
  btnPrevYear = new QToolButton(top);
  btnPrevYear->setObjectName("btnPrevYear");
  btnPrevYear->setToolTip("Previous year");
  btnPrevYear->setIcon(YearArrow(true));
  btnPrevYear->setAutoRaise(true);
  // A click on a year arrow leaves the keyboard focus on the calendar, so the navigation keys go
  // on working.
  btnPrevYear->setFocusPolicy(Qt::NoFocus);
  btnNextYear = new QToolButton(top);
  btnNextYear->setObjectName("btnNextYear");
  btnNextYear->setToolTip("Next year");
  btnNextYear->setIcon(YearArrow(false));
  btnNextYear->setAutoRaise(true);
  btnNextYear->setFocusPolicy(Qt::NoFocus);
  pnlTop = new QLabel(top);
  pnlTop->setObjectName("pnlTop");
  pnlTop->setAlignment(Qt::AlignCenter);
  QFont bold = pnlTop->font();
  bold.setBold(true);
  pnlTop->setFont(bold);
  row->addWidget(btnPrevYear);
  row->addWidget(pnlTop, 1);
  row->addWidget(btnNextYear);
  column->addWidget(top);
  calendar1 = new TKWCalendar(this);
  calendar1->setObjectName("calendar1");
  // The calendar gets the same clock that the Space key uses, so both agree on today.
  calendar1->SetNowFunction(now_);
  calendar1->SetFirstWeekDay(FirstWeekDayOf(DefaultFormatSettings().FirstDayOfWeek));
  calendar1->SetShowPrevMonth(true);
  calendar1->SetShowNextMonth(true);
  calendar1->SetFlatBorder(true);
  calendar1->SetShowWeekNumbers(false);
  calendar1->SetPrevMonthButton(false);
  calendar1->SetNextMonthButton(false);
  calendar1->SetMultiSelect(false);
  calendar1->SetFixedSize(true);
  calendar1->SetDayWidth(34);
  calendar1->SetDayHeight(22);
  calendar1->SetCaptionHeight(24);
  calendar1->SetTitlesHeight(20);
  // Has to follow the cell, caption and title sizes it is computed from; the next line then pins
  // the result against the layout.
  calendar1->UpdateSize();
  calendar1->setFixedSize(calendar1->size());
  // Keys pressed in the focused calendar would otherwise go to the calendar's own handling first.
  calendar1->installEventFilter(this);
  column->addWidget(calendar1, 0, Qt::AlignHCenter);
  connect(calendar1, &TKWCalendar::OnSelectionChange, this, &TfrmDatePicker::calendar1SelectionChange);
  connect(btnPrevYear, &QToolButton::clicked, this, &TfrmDatePicker::btnPrevYearClick);
  connect(btnNextYear, &QToolButton::clicked, this, &TfrmDatePicker::btnNextYearClick);
  setFocusProxy(calendar1);
  CentreOverOwner(*this, Owner);
}

// Runs at every show, so a dialog shown again starts from StartDate and not from the last
// selection.
void TfrmDatePicker::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  FormShow();
}

void TfrmDatePicker::FormShow() {
  const TDateTime day = std::floor(StartDate);
  calendar1->GoToMonth(day);
  calendar1->SelectDates(day, day);
  ShowYear();
}

void TfrmDatePicker::ShowYear() { pnlTop->setText(QString::number(calendar1->Year())); }

// Without a target the dialog still closes as accepted. setDate changes only the date, so a time
// held by the field stays.
void TfrmDatePicker::Choose(TDateTime Date) {
  if (target_) target_->setDate(ToQDate(Date));
  accept();
}

void TfrmDatePicker::FormKeyDown(int Key, Qt::KeyboardModifiers Shift) {
  TDateTime d = 0;
  const bool selected = calendar1->GetSelectedDate(d);
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
    // With no day selected, Return does nothing and the dialog stays open.
    if (selected) Choose(d);
    return;
  }
  if (Key == Qt::Key_Escape) {
    reject();
    return;
  }
  // With nothing selected the step starts from StartDate: if that is 10 March, the Right key
  // selects 11 March.
  if (!selected) d = std::floor(StartDate);
  if (const std::optional<TDateTime> next = DatePickerKeyStep(d, Key, Shift, now_())) {
    calendar1->GoToMonth(*next);
    calendar1->SelectDates(*next, *next);
  }
}

// Replaces QDialog's own key handling, so Return and Escape follow the rules in FormKeyDown.
void TfrmDatePicker::keyPressEvent(QKeyEvent* Event) { FormKeyDown(Event->key(), Event->modifiers()); }

bool TfrmDatePicker::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == calendar1) {
    if (Event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(Event);
      FormKeyDown(key->key(), key->modifiers());
      // Stops each key here, even one with no meaning for the picker; the calendar could otherwise
      // act on it a second time.
      return true;
    }
    if (Event->type() == QEvent::MouseButtonDblClick) {
      calendar1DblClick();
      return true;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

// Takes the day the calendar has selected, not the mouse position, and does nothing if there is
// none.
void TfrmDatePicker::calendar1DblClick() {
  TDateTime d = 0;
  if (calendar1->GetSelectedDate(d)) Choose(d);
}

void TfrmDatePicker::calendar1SelectionChange() {
  TDateTime d = 0;
  // The selected day can lie in a neighbouring month and so in another year: picking 1 January
  // while December is shown moves the year on by one.
  if (calendar1->GetSelectedDate(d)) calendar1->SetYear(YearOf(d));
  ShowYear();
}

void TfrmDatePicker::btnPrevYearClick() {
  calendar1->SetYear(calendar1->Year() - 1);
  // Refreshed here because the year can change without a new day being selected.
  ShowYear();
}

void TfrmDatePicker::btnNextYearClick() {
  calendar1->SetYear(calendar1->Year() + 1);
  ShowYear();
}

void ShowDatePickerDialog(QDateTimeEdit& Picker) {
  TfrmDatePicker dialog(Globals.MainWindowHandle ? Globals.MainWindowHandle : Picker.window(), &Picker);
  // Set before exec, which shows the dialog and so reads it. The result of exec is not needed, as
  // Choose has already written the field.
  dialog.StartDate = FromQDate(Picker.date());
  dialog.exec();
}

void InstallDatePicker() { SetDatePickerHandler(&ShowDatePickerDialog); }
