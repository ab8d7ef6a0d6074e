// The areas' filters as the reporting uses them: each area's reader turned into the
// reporting's criteria, and each area's filter dialog run in its report mode.
#include "organizer/reports/reporting_areas.h"

#include <QDialog>

#include "organizer/areas/anniversaries/anniversary_filter.h"
#include "organizer/areas/anniversaries/anniversary_records.h"
#include "organizer/areas/calendar/appointment_records.h"
#include "organizer/areas/calendar/event_filter.h"
#include "organizer/areas/contacts/contact.h"
#include "organizer/areas/contacts/contact_filter.h"
#include "organizer/areas/expenses/expense_filter.h"
#include "organizer/areas/expenses/expense_records.h"
#include "organizer/areas/planner/planner_filter.h"
#include "organizer/areas/planner/planner_records.h"
#include "organizer/areas/tasks/task_filter.h"
#include "organizer/areas/tasks/task_records.h"
#include "organizer/reports/reporting_logic.h"

// Ties each area number, 1 to 6, to that area's own filter code, once for reading the saved
// criteria and once for running the dialog that edits them. The readers capture nothing and fetch
// the criteria when called, so LoadReportingRows gets the filter as it stands at each load. An
// unknown number yields an empty function, which LoadReportingRows tests for before calling. The
// numbers must stay in step with kAreas, which ReportingArea indexes by Entity - 1.
TReportingFilterReader AreaFilterReader(int Entity) {
  switch (Entity) {
    case 1:
      return [](TReportingFilter& f) {
        f.Filtered = GetEventFilter(f.Categories);
        // True even when no filter is set: Filtered carries that, while false would make
        // LoadReportingRows drop the criteria for default ones.
        return true;
      };
    case 2:
      return [](TReportingFilter& f) {
        // ReportingRecordPasses reads PercentType as 0 at least, 1 at most, 2 equal: type 1 with
        // Percent 50 keeps a task at 50 and drops one at 51.
        f.Filtered = GetTaskFilter(f.FromDate, f.ToDate, f.PercentType, f.Categories,
                                   f.Priority, f.Percent);
        return true;
      };
    case 3:
      return [](TReportingFilter& f) {
        f.Filtered = GetContactFilter(f.BusinessOnly, f.PrivateOnly, f.Categories);
        return true;
      };
    case 4:
      return [](TReportingFilter& f) {
        f.Filtered = GetPlannerFilter(f.EventType, f.Categories);
        return true;
      };
    case 5:
      return [](TReportingFilter& f) {
        f.Filtered = GetAnniversaryFilter(f.Categories);
        return true;
      };
    case 6:
      return [](TReportingFilter& f) {
        // Read in single precision; the row test narrows both sides to float too, so a filter of
        // 0.1 equals a record's 0.1.
        float amount = 0;
        f.Filtered = GetExpenseFilter(f.FromDate, f.ToDate, f.AmountType, amount, f.Categories);
        f.Amount = amount;
        return true;
      };
    default:
      return {};
  }
}

namespace {

template <typename Form>
bool RunForm(Form& form) {
  // Set before exec, which returns only once the dialog is closed.
  form.FromReporting = true;
  return form.exec() == QDialog::Accepted;
}

}  // namespace

// The range must match the cases of RunReportingFilterForm.
bool HasReportingFilterForm(int Entity) { return Entity >= 1 && Entity <= 6; }

bool RunReportingFilterForm(int Entity, QWidget* Window) {
  switch (Entity) {
    case 1: {
      TfrmEventFilter form(Window);
      form.ReportingWindow = Window;
      return RunForm(form);
    }
    case 2: {
      TfrmTaskFilter form(Window);
      form.ReportingWindow = Window;
      return RunForm(form);
    }
    case 3: {
      TfrmContactFilter form(Window);
      return RunForm(form);
    }
    case 4: {
      TfrmPlannerFilter form(Window);
      form.ReportingWindow = Window;
      return RunForm(form);
    }
    case 5: {
      TfrmAnniversaryFilter form(Window);
      form.ReportingWindow = Window;
      return RunForm(form);
    }
    case 6: {
      TfrmExpenseFilter form(Window);
      form.ReportingWindow = Window;
      return RunForm(form);
    }
    default:
      // Looks like a cancel to the caller; HasReportingFilterForm tells the two apart.
      return false;
  }
}
