// The calendar area's procedures.
#include "organizer/areas/calendar/appointment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPainter>

#include <cmath>
#include <vector>

#include "organizer/areas/alarms/alarm_queue_reload.h"
#include "organizer/areas/alarms/alarm_time.h"
#include "organizer/areas/calendar/appointment_form.h"
#include "organizer/areas/calendar/calendar_entries.h"
#include "organizer/areas/calendar/event_filter.h"
#include "organizer/areas/calendar/item_edit.h"
#include "organizer/areas/recurrence/delete_repeating.h"
#include "organizer/areas/recurrence/item_recurrence.h"
#include "organizer/controls/kw_calendar.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/calendar_page.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/filter_glyph.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/row_guard.h"
#include "organizer/shell/core/shared_routines.h"
#include "organizer/shell/core/table_watch.h"
#include "platform/core/format.h"
#include "platform/gui/appointment_list.h"
#include "platform/gui/cursors.h"
#include "platform/gui/day_view.h"
#include "platform/gui/dialog_basics.h"

namespace {

// Runs the calendar page: it loads the appointment list for the days on view, moves the views to a
// date, and opens the dialogs that create, change, delete and filter appointments. A stored change
// leads to RefreshCalendar, which marks the table watches as seen, reloads the first list, passes
// it on through ListLoaded and rebuilds the alarm queue. RefreshChangedCalendar takes the same
// path for kinds whose watches report a write. The list days, the watches and placing_views are
// shared by these procedures and last as long as the program. InstallCalendarArea has to run
// before other areas call in through AreaLinks and CommandTargets.
QString Text(const std::string& text) { return QString::fromStdString(text); }

// The pictures of the entry kinds: expense, anniversary, planner, task, appointment.
std::vector<QPixmap> EntryImages() {
  struct TKind {
    QColor Color;
    const char* Letter;
  };
  // The position here is the picture's index in the list's images. This order differs from that of
  // the kinds in KindWatches and RefreshCalendar, where appointments come first, so the two must
  // not be mixed.
  const TKind kinds[] = {{QColor(0, 128, 0), "$"},
                         {QColor(200, 60, 120), "A"},
                         {QColor(40, 90, 200), "P"},
                         {QColor(210, 120, 0), "T"},
                         {QColor(0, 128, 128), "C"}};
  std::vector<QPixmap> images;
  for (const TKind& kind : kinds) {
    QPixmap picture(12, 12);
    // A new QPixmap has undefined content; without this fill the corners outside the rounded
    // square would show it.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kind.Color);
    p.drawRoundedRect(QRectF(0, 0, 12, 12), 3, 3);
    QFont font("Arial");
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    // The pen was switched off so that the square has no outline, but drawText draws with the pen,
    // so it is set again for the letter.
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 12, 12), Qt::AlignCenter, kind.Letter);
    images.push_back(picture);
  }
  return images;
}

// The start a new appointment proposes: now on a five-minute step, or the time of the
// selected cell of the work-week view or of the day view entered last while those are shown.
TDateTime NewAppointmentStart() {
  TDateTime start = NearestFiveMinutes(CalendarNow());
  const TCalendarPage& page = CalendarPage;
  if (Globals.CalendarView == 5 && page.workWeekView) {
    start = page.workWeekView->SelectedTime();
  } else if (Globals.CalendarView == 1 && page.dayViewLeft && page.dayViewRight) {
    // A Tag of 1 marks the panel entered last. With neither panel marked, or a Tag never set
    // (which reads as 0), the five-minute start from above stays.
    if (page.pnlOrganizerDayLeft->property("Tag").toInt() == 1)
      start = page.dayViewLeft->SelectedTime();
    else if (page.pnlOrganizerDayRight->property("Tag").toInt() == 1)
      start = page.dayViewRight->SelectedTime();
  }
  return start;
}

// Reloads appointments alone after this area's own change. RefreshCalendar also marks their watch
// as seen, so the same write is not taken for a foreign one at the next check.
void RefreshEvents() { RefreshCalendar(false, true, false, false, false, false); }

// The watches over the tables each kind of entry of the list is read from: appointments,
// expenses, anniversaries, planner days, tasks.
std::vector<TTableWatch>& KindWatches() {
  // Built on first use and then kept, since a watch has to remember what it last saw between
  // calls. Each watch gets a function instead of table pointers, so dbMod is looked up when that
  // function is called. The order must match the flags of RefreshCalendar, which uses the position
  // as the kind.
  static std::vector<TTableWatch> watches = [] {
    std::vector<TTableWatch> kinds;
    kinds.emplace_back([] {
      return std::vector<TQvoTable*>{&dbMod->tblEventMaster, &dbMod->tblEventDetail, &dbMod->tblCategoriesLookup};
    });
    kinds.emplace_back([] { return std::vector<TQvoTable*>{&dbMod->tblExpenseMaster, &dbMod->tblExpenseDetail}; });
    kinds.emplace_back(
        [] { return std::vector<TQvoTable*>{&dbMod->tblAnniversaryMaster, &dbMod->tblAnniversaryDetail}; });
    kinds.emplace_back([] {
      return std::vector<TQvoTable*>{&dbMod->tblPlannerMaster, &dbMod->tblPlannerDetail, &dbMod->tblPlannerLegend};
    });
    kinds.emplace_back([] { return std::vector<TQvoTable*>{&dbMod->tblTasks}; });
    return kinds;
  }();
  return watches;
}

// The days the first list holds; ShowCalendarDate puts off loading more while it moves the
// views (the half-year calendars follow one after the other).
TCalendarListDays& ListDays() {
  static TCalendarListDays days;
  return days;
}
// A counter, not a flag, so that a nested ShowCalendarDate does not lift the hold of the outer
// one. Above 0, CoverCalendarViewDays returns at once.
int placing_views = 0;

// The days the views of the page draw from the first list now.
TDaySpan PageViewDays() {
  // Needs appointList1, which the callers check first. A half-year calendar that does not exist
  // adds no span.
  const TCalendarPage& page = CalendarPage;
  std::vector<TDaySpan> shown;
  for (const TKWCalendar* calendar : {page.calYearLeft, page.calYearRight})
    if (calendar) shown.push_back({calendar->FirstShownDate(), calendar->LastShownDate()});
  // A list no view placed yet stands on today.
  const TDateTime date = page.appointList1->CurrentDate();
  return CalendarViewDays(date != 0 ? date : CalendarNow(), shown);
}

// After the first list changed: the other day view's copy and the half-year calendars' marks.
void ListLoaded() {
  // Has to follow each load of the first list, because the second list is a copy and would
  // otherwise keep the old entries. Setting CalendarLoaded is what lets CoverCalendarViewDays and
  // RefreshChangedCalendar start working.
  const TCalendarPage& page = CalendarPage;
  page.appointList2->Assign(*page.appointList1);
  Globals.CalendarLoaded = true;
  for (TKWCalendar* calendar : {page.calYearLeft, page.calYearRight})
    if (calendar) calendar->UpdateMarks();
}

}  // namespace

void CoverCalendarViewDays() {
  const TCalendarPage& page = CalendarPage;
  // Does nothing before a first load, or while ShowCalendarDate is still moving the views: the
  // days would then be taken from a half-moved page and loaded in vain.
  if (!page.appointList1 || !Globals.CalendarLoaded || placing_views > 0) return;
  if (ListDays().Cover(*page.appointList1, TShowThroughSettings::FromGlobals(), CalendarNow(),
                       PageViewDays()))
    ListLoaded();
  // Days the list holds already show what another program has written since only once the
  // list is read again.
  RefreshChangedCalendar();
}

void ShowCalendarDate(TDateTime Date) {
  const TCalendarPage& page = CalendarPage;
  if (!page.appointList1) return;
  struct TPlacing {
    TPlacing() { ++placing_views; }
    ~TPlacing() { --placing_views; }
  };
  {
  // Holds loading off until the end of this inner block, on any way out of it. The call of
  // CoverCalendarViewDays stands after the block on purpose; inside it, that call would return
  // without loading.
  TPlacing placing;
  Date = DateOf(Date);
  page.appointList1->SetCurrentDate(Date);
  const bool left_has_list1 = page.dayViewLeft && page.dayViewLeft->AppointmentList() == page.appointList1;
  // The first list may belong to either day view, and the left view must show the earlier day. For
  // 4 March, the second list goes to 5 March when the left view has the first list, and to 3 March
  // otherwise. The second list is expected to exist whenever the first does.
  page.appointList2->SetCurrentDate(left_has_list1 ? Date + 1 : Date - 1);
  const char* day_title = "dddddd";  // the long date form, as everywhere
  if (page.lblDayLeftTitle && page.dayViewLeft && page.dayViewLeft->AppointmentList())
    page.lblDayLeftTitle->setText(
        Text(FormatDateTime(day_title, page.dayViewLeft->AppointmentList()->CurrentDate())));
  if (page.lblDayRightTitle && page.dayViewRight && page.dayViewRight->AppointmentList())
    page.lblDayRightTitle->setText(
        Text(FormatDateTime(day_title, page.dayViewRight->AppointmentList()->CurrentDate())));
  // WeekOfYear also gives the year the week belongs to, which near New Year can differ from the
  // year of Date; the title uses that one.
  int week_year = 0;
  const int week_number = WeekOfYear(Date, week_year);
  const QString week = Text(Format("Week %d, %d", week_number, week_year));
  if (page.lblWeekTitle) page.lblWeekTitle->setText(week);
  if (page.lblWorkWeekTitle) page.lblWorkWeekTitle->setText(week);
  if (page.lblMonthTitle) page.lblMonthTitle->setText(Text(FormatDateTime(LongMonthYearFormat(), Date)));
  if (page.calYearLeft && page.calYearRight) {
    // January to June are on the left calendar, July to December on the right. A date in March
    // clears the right selection and selects the day on the left.
    const bool first_half = MonthOf(Date) <= 6;
    page.calYearLeft->SetYear(YearOf(Date));
    page.calYearRight->SetYear(YearOf(Date));
    // One selected day on the two calendars: the other one's selection goes.
    (first_half ? page.calYearRight : page.calYearLeft)->SetSelectionRange(0, 0);
    (first_half ? page.calYearLeft : page.calYearRight)->SetSelectionRange(Date, Date);
  }
  }
  CoverCalendarViewDays();
}

void NewAppointment() {
  TfrmAppointment form(Globals.MainWindowHandle, Globals.MainWindowHandle);
  TAppointmentValues values;
  values.Date = CalendarPage.appointList1 ? DateOf(CalendarPage.appointList1->CurrentDate())
                                          : DateOf(CalendarNow());
  values.StartTime = NewAppointmentStart();
  // A result of -1 means that no appointment was stored, so there is nothing to reload.
  if (NewRepeatingItem(form, EventRows(), "New Appointment", values, AppendAppointment) != -1)
    RefreshEvents();
}

void EditAppointment(int DetailID) {
  const int master = EventMasterIDOfDetail(DetailID);
  if (master == -1) return;
  // Taken before the values are read, so it cannot be newer than what the form shows. The other
  // way round, a write by someone else between the two steps would look already known when the
  // edit is stored.
  const TRowSnapshot loaded(dbMod->tblEventMaster, master, etAppointment);
  TAppointmentValues values;
  bool repeating = false;
  int alarm_id = -1;
  if (!ReadAppointment(master, values, repeating, alarm_id)) return;
  TfrmAppointment form(Globals.MainWindowHandle, Globals.MainWindowHandle);
  if (EditRepeatingItem(form, EventRows(), "Edit Event", loaded, values, repeating, alarm_id,
                        WriteAppointmentRow, AppendAppointment))
    RefreshEvents();
}

void DeleteAppointment(int DetailID) {
  const int master = EventMasterIDOfDetail(DetailID);
  if (master == -1) return;
  TQvoQuery& entries = dbMod->qryEventEntries;
  // The query is shared through the data module and may still be open for another master, so it is
  // closed before its parameter changes and handed over closed.
  entries.Close();
  entries.ParamByName("parm1").SetAsInteger(master);
  if (DeleteRepeatingItem(EventRows(), master, "Delete Repeating Event", entries, "event"))
    RefreshEvents();
}

void RefreshCalendar(bool ClearAll, bool Events, bool Expenses, bool Anniversaries, bool Planner,
                     bool Tasks) {
  TWaitCursor wait;
  const TCalendarPage& page = CalendarPage;
  if (page.appointList1 && dbMod) {
    // Same order as KindWatches. The watches are marked before the list is read: a write that
    // lands during the reading then still counts as a change and causes one more reload, instead
    // of being missed.
    const bool kinds[] = {Events, Expenses, Anniversaries, Planner, Tasks};
    for (int kind = 0; kind < 5; ++kind)
      if (ClearAll || kinds[kind]) KindWatches()[kind].Seen();
  }
  if (page.appointList1) {
    // Pictures are made at the first refresh and kept afterwards. They cannot be made during
    // static initialisation, as a QPixmap needs the application object.
    if (page.appointList1->Images().empty()) page.appointList1->SetImages(EntryImages());
    if (page.appointList2->Images().empty()) page.appointList2->SetImages(EntryImages());
    ListDays().Reload(*page.appointList1,
                      {ClearAll, Events, Expenses, Anniversaries, Planner, Tasks},
                      TShowThroughSettings::FromGlobals(), CalendarNow(), PageViewDays());
    ListLoaded();
  }
  // Stands outside the test for the list, so alarms follow a change even when the calendar page
  // has no list yet.
  ReloadAlarmQueue();
}

void RefreshChangedCalendar() {
  if (!CalendarPage.appointList1 || !Globals.CalendarLoaded || !dbMod) return;
  bool changed[5];
  bool any = false;
  // Changed() stands left of the || so that it is called for all five kinds. With any first, the
  // loop would skip the calls after the first hit and leave those elements of changed unset. If
  // appointments and tasks were written, one call reloads both, with the flags true, false, false,
  // false, true.
  for (int kind = 0; kind < 5; ++kind) any = (changed[kind] = KindWatches()[kind].Changed()) || any;
  if (any) RefreshCalendar(false, changed[0], changed[1], changed[2], changed[3], changed[4]);
}

void ShowEventFilter() {
  TfrmEventFilter form(Globals.MainWindowHandle);
  if (form.exec() != QDialog::Accepted) return;
  for (QAbstractButton* button : CalendarPage.btnEventFilter)
    if (button) SetFilterButtonGlyph(*button, dbMod->tblEventFilter);
  RefreshEvents();
}

int SelectedAppointmentID() {
  if (!CalendarPage.appointList1) return -1;
  const TFEAppointment* entry = CalendarPage.appointList1->Current();
  // Any negative Tag comes back as -1, so callers have one value to test: 57 gives 57, while -3
  // gives -1.
  return entry && entry->Tag >= 0 ? entry->Tag : -1;
}

void InstallCalendarArea() {
  AreaLinks.ShowCalendarDate = ShowCalendarDate;
  AreaLinks.CoverCalendarViewDays = CoverCalendarViewDays;
  AreaLinks.RefreshCalendar = RefreshCalendar;
  AreaLinks.RefreshChangedCalendar = RefreshChangedCalendar;
  AreaLinks.NewAppointment = NewAppointment;
  AreaLinks.EditAppointment = EditAppointment;
  AreaLinks.ShowEventFilter = ShowEventFilter;
  CommandTargets.SelectedAppointmentID = SelectedAppointmentID;
  CommandTargets.DeleteAppointment = DeleteAppointment;
  // Wrapped so that the entry takes just the occurrence's ID and returns nothing.
  CommandTargets.BreakRepeatingEvent = [](int DetailID) { BreakRepeatingEvent(DetailID); };
  CommandTargets.EventMasterIDOfDetail = EventMasterIDOfDetail;
  CommandTargets.IsEventRepeating = IsEventRepeating;
}
