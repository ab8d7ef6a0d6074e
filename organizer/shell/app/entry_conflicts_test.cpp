// Two organizers on one entry: for every kind of entry a dialog edits (appointment, expense,
// task, planner event, anniversary, contact, board entry, and an appointment's alarm), this
// organizer edits or deletes the entry through its real dialog and procedure while another
// organizer, in a process of its own with its own connection, changes or deletes the same
// entry. Each case checks what the user is told, what the file holds after the user's choice,
// that the other entry of the kind is untouched, and that no row is left pointing at an entry
// that is not there (occurrences, category links, alarms).
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "organizer/areas/anniversaries/anniversary.h"
#include "organizer/areas/anniversaries/anniversary_form.h"
#include "organizer/areas/anniversaries/anniversary_records.h"
#include "organizer/areas/calendar/appointment.h"
#include "organizer/areas/calendar/appointment_form.h"
#include "organizer/areas/contacts/contact.h"
#include "organizer/areas/contacts/contacts_edit.h"
#include "organizer/areas/contacts/contacts_test_support.h"
#include "organizer/areas/expenses/expense.h"
#include "organizer/areas/expenses/expense_form.h"
#include "organizer/areas/expenses/expense_records.h"
#include "organizer/areas/planner/planner_createevent.h"
#include "organizer/areas/planner/planner_events.h"
#include "organizer/areas/planner/planner_records.h"
#include "organizer/areas/tasks/task.h"
#include "organizer/areas/tasks/task_form.h"
#include "organizer/areas/tasks/task_records.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/messages_board_test_support.h"
#include "organizer/shell/core/row_guard.h"
#include "organizer/shell/core/where_am_i_board.h"
#include "organizer/shell/windows/whereami.h"
#include "organizer/shell/windows/whereami_maintain.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/gui_test_support.h"

namespace {

using board_test::kAnn;
using board_test::kBob;
using board_test::TOtherOrganizer;
using shell_test::AddRow;

// Each case's entry starts with this text. The board entry's delete finds its row by it, so no
// earlier case of that kind may leave a row that still holds it.
constexpr char kOriginal[] = "Original";
constexpr char kTheirs[] = "Version A";
constexpr char kMine[] = "Version C";
// Text of the one row made before a kind's first case. It stays in the table through all the cases
// and must read the same after each of them.
constexpr char kBystander[] = "Bystander";
// A fixed day keeps the dated rows the same whenever the test runs. Board entries are the
// exception and are placed around Now().
const TDateTime kDay = EncodeDate(2026, 3, 10);

// What the two organizers do, in order: this one opens the entry (edit or delete), the other
// changes or deletes it, then this one goes on.
enum class TScene { EditEdit, EditDelete, DeleteEdit };

struct TEntry {
  int id = -1;      // the row the dialog guards
  // For appointments, expenses and planner events this is a detail row found by DetailOf; for the
  // other kinds it equals id.
  int handle = -1;  // what the procedure is called with (an occurrence for some kinds)
};

// One kind of entry: its table and the field the test writes, how it is made, how this
// organizer edits and deletes it, and how the other organizer changes and deletes it.
struct TKind {
  const char* name;
  TQvoTable TdbMod::*table;
  const char* field;         // the field both organizers write
  bool other_edits_field;    // false: the other organizer changes the alarm instead
  // Bob only for the board entry, where the conflict text must name him as the one who saved; the
  // other kinds use Ann on both sides.
  int other_user;            // the user logged in on the other organizer
  // Called once with the bystander's text and then once per case, so it must be able to run
  // repeatedly on one file. What it writes must satisfy Dangling: links, occurrences and alarms
  // have to match the entry.
  std::function<TEntry(TdbMod&, const std::string& text)> make;
  // Opens the edit of entry and, when its dialog is up, runs in_dialog(dialog) before OK.
  std::function<void(const TEntry&, const std::function<void()>& between)> edit;
  // Takes no step for the other organizer, unlike edit: that step runs from the message handler,
  // while the delete question is being asked.
  std::function<void(const TEntry&)> erase;
  // Runs in the other process, so it gets only the ID and reaches the tables through that
  // process's dbMod instead of a module passed in.
  std::function<void(int id)> other_edit;
  std::function<void(int id)> other_erase;
};

// Writes value into field of the row id of table (as another organizer's dialog would).
void WriteField(TQvoTable& table, int id, const char* field, const std::string& value) {
  // A false from EditRow becomes an exception, so a change that found no row cannot pass for one
  // that was made.
  if (!EditRow(table, "ID", Variant(id), [&](TDataSet& row) { row.FieldByName(field).SetAsString(value); }))
    throw std::runtime_error("no such row");
}

// The entity types the makers pass must agree with the table in Dangling: 1 appointment, 2 task, 3
// contact, 4 planner event, 5 anniversary, 6 expense. Each call adds a category row of its own,
// even though the name repeats.
int LinkCategory(TdbMod& m, int entity_type, int entity_id, int user = kAnn) {
  const int category = AddRow(m.tblCategories, {{"ResourceID", Variant(user)}, {"CategoryName", Variant("Work")}});
  // The type is needed next to the ID because IDs are per table: a task and a contact may both
  // have ID 3.
  AddRow(m.tblCategoriesLookup, {{"EntityTypeID", Variant(entity_type)},
                                 {"ResourceID", Variant(user)},
                                 {"EntityID", Variant(entity_id)},
                                 {"CategoryID", Variant(category)}});
  return category;
}

// Shared by the plain appointment and the one with an alarm. An alarm_id of -1 means no alarm,
// which is also how Dangling reads the field.
int AddAppointmentRow(TdbMod& m, const std::string& text, int alarm_id = -1) {
  const int id = AddRow(m.tblEventMaster, {{"ResourceID", Variant(kAnn)},
                                           {"EventDate", Variant::FromDateTime(kDay)},
                                           {"StartTime", Variant::FromDateTime(EncodeTime(9, 0, 0, 0))},
                                           {"Duration", Variant(60)},
                                           {"Description", Variant(text)},
                                           {"Notes", Variant("")},
                                           {"IconIndex", Variant(-1)},
                                           {"FromOutlook", Variant(false)},
                                           {"Repeating", Variant(false)},
                                           {"AlarmID", Variant(alarm_id)}});
  // The occurrence has to exist before the maker calls DetailOf, which would otherwise return -1,
  // and Dangling would report an entry without occurrence.
  AppendEventDetail(id, kDay);
  return id;
}

// Scans the detail table and returns the ID of the first row whose link field holds master. If an
// entry has several occurrences, whichever comes first in table order becomes the handle.
int DetailOf(TQvoTable& detail, const char* link, int master) {
  TTableUse rows(detail);
  for (rows->First(); !rows->Eof(); rows->Next())
    if (rows->FieldByName(link).AsInteger() == master) return rows->FieldByName("ID").AsInteger();
  return -1;
}

// Runs act on the modal dialog Form once it is up: types with type, runs between (the other
// organizer's step), then presses OK.
template <typename Form>
void OnDialog(const std::function<void(Form&)>& type, const std::function<void()>& between,
              const std::function<void(Form&)>& ok) {
  // Only arms the handler; the dialog opens when the caller goes on to the edit procedure, so
  // OnDialog must come first. The capture is by value because the handler runs after this function
  // has returned, when the temporaries behind its reference parameters are gone.
  gui_test::OnNextModal<Form>([=](Form& form) {
    type(form);
    // The other organizer's step has to fall here, with the dialog already loaded and OK not yet
    // pressed. Any earlier and the dialog would open on the changed entry, leaving nothing to
    // conflict with.
    between();
    ok(form);
  });
}

// Builds the table that drives the test. A new kind needs an entry here and, if it has
// occurrences, category links or an alarm, a line in Dangling as well.
std::vector<TKind> Kinds() {
  std::vector<TKind> kinds;
  // Used by both appointment kinds, since they differ only in what the other organizer changes.
  const auto appointment_edit = [](const TEntry& e, const std::function<void()>& between) {
    OnDialog<TfrmAppointment>([](TfrmAppointment& d) { d.txtDescription->setText(kMine); }, between,
                              [](TfrmAppointment& d) { d.btnOK->click(); });
    EditAppointment(e.handle);
  };
  kinds.push_back(
      {"appointment", &TdbMod::tblEventMaster, "Description", true, kAnn,
       [](TdbMod& m, const std::string& text) {
         const int id = AddAppointmentRow(m, text);
         LinkCategory(m, 1, id);
         return TEntry{id, DetailOf(m.tblEventDetail, "EventMasterID", id)};
       },
       appointment_edit, [](const TEntry& e) { DeleteAppointment(e.handle); },
       [](int id) { WriteField(dbMod->tblEventMaster, id, "Description", kTheirs); },
       [](int id) { DeleteSingleAppointment(id); }});
  kinds.push_back(
      {"expense", &TdbMod::tblExpenseMaster, "Description", true, kAnn,
       [](TdbMod& m, const std::string& text) {
         const int id = AddRow(m.tblExpenseMaster, {{"ResourceID", Variant(kAnn)},
                                                    {"ExpenseDate", Variant::FromDateTime(kDay)},
                                                    {"Description", Variant(text)},
                                                    {"Vendor", Variant("Acme")},
                                                    {"Amount", Variant(12.5)},
                                                    {"Reference", Variant("")},
                                                    {"Notes", Variant("")},
                                                    {"Repeating", Variant(false)},
                                                    {"AlarmID", Variant(-1)}});
         // Adds the occurrence that DetailOf then looks up for the handle.
         AppendItemDetail(ExpenseRows(), id, kDay);
         LinkCategory(m, 6, id);
         return TEntry{id, DetailOf(m.tblExpenseDetail, "ExpenseMasterID", id)};
       },
       [](const TEntry& e, const std::function<void()>& between) {
         OnDialog<TfrmExpenses>([](TfrmExpenses& d) { d.txtDescription->setText(kMine); }, between,
                                [](TfrmExpenses& d) { d.btnOK->click(); });
         EditExpense(e.handle);
       },
       [](const TEntry& e) { DeleteExpense(e.handle); },
       [](int id) { WriteField(dbMod->tblExpenseMaster, id, "Description", kTheirs); },
       [](int id) { DeleteSingleItem(ExpenseRows(), id); }});
  kinds.push_back(
      {"task", &TdbMod::tblTasks, "Description", true, kAnn,
       [](TdbMod& m, const std::string& text) {
         const int id = AddRow(m.tblTasks, {{"ResourceID", Variant(kAnn)},
                                            {"Description", Variant(text)},
                                            {"Notes", Variant("")},
                                            {"StartDate", Variant::FromDateTime(kDay)},
                                            {"DueDate", Variant::FromDateTime(kDay + 1)},
                                            {"Priority", Variant(5)},
                                            {"PercentComplete", Variant(0)},
                                            {"FromOutlook", Variant(false)},
                                            {"AlarmID", Variant(-1)}});
         LinkCategory(m, 2, id);
         // Tasks have no occurrence table, so the guarded row is also the one the procedures are
         // called with.
         return TEntry{id, id};
       },
       [](const TEntry& e, const std::function<void()>& between) {
         OnDialog<TfrmTasks>([](TfrmTasks& d) { d.txtDescription->setText(kMine); }, between,
                             [](TfrmTasks& d) { d.btnOK->click(); });
         EditTask(e.handle, true);
       },
       [](const TEntry& e) { DeleteTask(e.handle, true); },
       [](int id) { WriteField(dbMod->tblTasks, id, "Description", kTheirs); },
       [](int id) { DeleteTaskRow(id); }});
  // The field under test is Notes here, so the dialog's memo is what gets typed into and the
  // conflict text is expected to show a Notes line.
  kinds.push_back(
      {"planner event", &TdbMod::tblPlannerMaster, "Notes", true, kAnn,
       [](TdbMod& m, const std::string& text) {
         const int id = AddRow(m.tblPlannerMaster, {{"ResourceID", Variant(kAnn)},
                                                    {"LegendID", Variant(2)},
                                                    {"StartDate", Variant::FromDateTime(kDay)},
                                                    {"EndDate", Variant::FromDateTime(kDay + 1)},
                                                    {"Notes", Variant(text)},
                                                    {"Repeating", Variant(false)},
                                                    {"AlarmID", Variant(-1)}});
         // Must run before DetailOf, which needs the event's detail rows in place to find a
         // handle.
         WritePlannerEventBlock(id, kDay, kDay + 1);
         LinkCategory(m, 4, id);
         return TEntry{id, DetailOf(m.tblPlannerDetail, "PlannerMasterID", id)};
       },
       [](const TEntry& e, const std::function<void()>& between) {
         OnDialog<TfrmCreatePlannerEvent>([](TfrmCreatePlannerEvent& d) { d.memNotes->setPlainText(kMine); },
                                          between, [](TfrmCreatePlannerEvent& d) { d.btnOK->click(); });
         EditPlannerEvent(e.handle);
       },
       [](const TEntry& e) { DeletePlannerEvent(e.handle); },
       [](int id) { WriteField(dbMod->tblPlannerMaster, id, "Notes", kTheirs); },
       [](int id) { DeletePlannerEventRows(id); }});
  kinds.push_back(
      {"anniversary", &TdbMod::tblAnniversaryMaster, "Title", true, kAnn,
       [](TdbMod& m, const std::string& text) {
         const int id = AddRow(m.tblAnniversaryMaster, {{"ResourceID", Variant(kAnn)},
                                                        {"Title", Variant(text)},
                                                        {"StartDate", Variant::FromDateTime(kDay)},
                                                        {"Notes", Variant("")},
                                                        {"IconIndex", Variant(0)},
                                                        {"CalculateAge", Variant(false)},
                                                        {"DurationNoEnd", Variant(false)},
                                                        {"DurationEndAfter", Variant(false)},
                                                        {"DurationEndAfterCount", Variant(1)},
                                                        {"DurationUntil", Variant(true)},
                                                        {"DurationUntilDate", Variant::FromDateTime(kDay)},
                                                        {"AlarmID", Variant(-1)}});
         // One date is enough: the row's DurationUntilDate equals its StartDate, so the series
         // ends on the day it begins. Dangling needs at least this one occurrence.
         AppendAnniversaryDates(id, {kDay});
         LinkCategory(m, 5, id);
         // Although anniversaries have occurrences, their edit and delete procedures are called
         // with the master's ID, so no DetailOf is needed.
         return TEntry{id, id};
       },
       [](const TEntry& e, const std::function<void()>& between) {
         OnDialog<TfrmAnniversary>([](TfrmAnniversary& d) { d.txtTitle->setText(kMine); }, between,
                                   [](TfrmAnniversary& d) { d.btnOK->click(); });
         EditAnniversary(e.handle);
       },
       [](const TEntry& e) { DeleteAnniversary(e.handle); },
       [](int id) { WriteField(dbMod->tblAnniversaryMaster, id, "Title", kTheirs); },
       [](int id) { DeleteAnniversaryRows(id); }});
  kinds.push_back(
      {"contact", &TdbMod::tblContacts, "FirstName", true, kAnn,
       [](TdbMod& m, const std::string& text) {
         // Case entries are named Lee and the bystander Lane. Both begin with L, so the page the
         // test loads for that letter covers the two of them.
         const int id = AddRow(m.tblContacts, {{"ResourceID", Variant(kAnn)},
                                               {"FirstName", Variant(text)},
                                               {"LastName", Variant(text == kBystander ? "Lane" : "Lee")},
                                               {"Business", Variant(false)},
                                               {"FromOutlook", Variant(false)}});
         LinkCategory(m, 3, id);
         return TEntry{id, id};
       },
       [](const TEntry& e, const std::function<void()>& between) {
         OnDialog<TfrmContacts>([](TfrmContacts& d) { d.txtFirstName->setText(kMine); }, between,
                                [](TfrmContacts& d) { d.btnOK->click(); });
         // Takes no argument: it works on the contact selected on the contacts page, so the test
         // has to select the entry before calling edit or erase.
         EditContact();
       },
       [](const TEntry&) { DeleteContact(); },
       [](int id) { WriteField(dbMod->tblContacts, id, "FirstName", kTheirs); },
       [](int id) {
         // The links go along with the row; without this step Dangling would report a category
         // link of a missing entry.
         DeleteRecordCategories(3, id);
         TTableUse rows(dbMod->tblContacts);
         if (rows.Find("ID", Variant(id))) rows->Delete();
       }});
  kinds.push_back(
      {"board entry", &TdbMod::tblWhereAmI, "Message", true, kBob,
       [](TdbMod& m, const std::string& text) {
         // Dates count in days, so 1.0 / 24 is one hour: the entry runs from an hour ago to an
         // hour from now and is current while the test runs.
         const int id = board_test::AddEntry(m, kBob, text, Now() - 1.0 / 24, Now() + 1.0 / 24, kBob);
         return TEntry{id, id};
       },
       [](const TEntry& e, const std::function<void()>& between) {
         // This dialog is built and driven directly, without a modal loop, so OnDialog is not
         // used. The order is the same, though: open, type, let the other organizer act, press OK.
         TfrmWhereAmIMaintain dialog(nullptr, e.id, nullptr, [] { return Now(); });
         dialog.txtMessage->setText(kMine);
         between();
         dialog.btnOKClick();
       },
       [](const TEntry& e) {
         TfrmWhereAmI board;
         board.show();
         // Selects by the message text in column 1. The match is unique because earlier cases
         // leave only Version A or Version C behind, and the bystander has a text of its own.
         for (int row = 0; row < board.lvMain->topLevelItemCount(); ++row)
           if (board.lvMain->topLevelItem(row)->text(1) == kOriginal) board.lvMain->setCurrentItem(board.lvMain->topLevelItem(row));
         // A failure returns from this lambda before the delete, so a wrongly selected row is not
         // removed; the case itself then continues to its checks.
         ASSERT_EQ(board.SelectedID(), e.id);
         board.btnDeleteClick();
       },
       [](int id) {
         // The whole entry is read first and only the message replaced, so saving it back keeps
         // the other fields as they were.
         TBoardEntry entry;
         if (!ReadBoardEntry(id, entry)) throw std::runtime_error("no such entry");
         entry.Message = kTheirs;
         SaveBoardEntry(id, entry, Now());
       },
       [](int id) { DeleteBoardEntry(id); }});
  // The appointment row itself stays as it was and only its alarm row changes. The test therefore
  // expects Original, not Version A, wherever the other organizer's state is kept.
  kinds.push_back(
      {"appointment's alarm", &TdbMod::tblEventMaster, "Description", false, kAnn,
       [](TdbMod& m, const std::string& text) {
         // The alarm is added first because the appointment row must carry its ID.
         const int alarm = AddRow(m.tblAlarms, {{"ResourceID", Variant(kAnn)},
                                               {"EntityTypeID", Variant(1)},
                                               {"ActivationTime", Variant::FromDateTime(EncodeTime(8, 0, 0, 0))},
                                               {"ActivationCountOffset", Variant(0)},
                                               {"ActivationPeriodOffset", Variant(0)},
                                               {"AlarmEnabled", Variant(true)},
                                               {"TypeMessageEnabled", Variant(true)},
                                               {"TypeMessageMessage", Variant("Ring")},
                                               {"TypeMessageBox", Variant(true)}});
         const int id = AddAppointmentRow(m, text, alarm);
         return TEntry{id, DetailOf(m.tblEventDetail, "EventMasterID", id)};
       },
       appointment_edit, [](const TEntry& e) { DeleteAppointment(e.handle); },
       [](int id) {
         // Only the appointment's ID reaches the other process, so the alarm is found through the
         // row's AlarmID.
         const int alarm = shell_test::RowValue(dbMod->tblEventMaster, id, "AlarmID").AsInteger();
         WriteField(dbMod->tblAlarms, alarm, "TypeMessageMessage", "Ring twice");
       },
       [](int id) { DeleteSingleAppointment(id); }});
  return kinds;
}

// Every field of the row id of table, as text.
std::string RowText(TQvoTable& table, int id) {
  // A row that has vanished yields a text no real row gives, so comparing before and after fails
  // with a readable difference.
  TTableUse row(table);
  if (!row.Find("ID", Variant(id))) return "(gone)";
  std::string text;
  for (int i = 0; i < row->Fields().Count(); ++i)
    text += row->Fields()[i].FieldName() + "=" + row->Fields()[i].AsString() + ";";
  return text;
}

// Values are collected as a set, so several occurrences of one entry count once when field is a
// link.
std::set<int> IdSet(TQvoTable& table, const char* field = "ID") {
  std::set<int> ids;
  TTableUse rows(table);
  for (rows->First(); !rows->Eof(); rows->Next()) ids.insert(rows->FieldByName(field).AsInteger());
  return ids;
}

// Rows that point at an entry that is not there: occurrences, category links, alarms; and
// entries whose alarm is gone.
std::vector<std::string> Dangling(TdbMod& m) {
  // Faults are gathered instead of stopping at the first, so one failed comparison shows them all.
  std::vector<std::string> faults;
  // A null detail marks a kind without occurrences. The entity types must be the ones the makers
  // give LinkCategory, or good links would be reported.
  const struct {
    TQvoTable TdbMod::*master;
    TQvoTable TdbMod::*detail;
    const char* link;
    int entity_type;
  } kinds[] = {{&TdbMod::tblEventMaster, &TdbMod::tblEventDetail, "EventMasterID", 1},
               {&TdbMod::tblExpenseMaster, &TdbMod::tblExpenseDetail, "ExpenseMasterID", 6},
               {&TdbMod::tblPlannerMaster, &TdbMod::tblPlannerDetail, "PlannerMasterID", 4},
               {&TdbMod::tblAnniversaryMaster, &TdbMod::tblAnniversaryDetail, "AnniversaryMasterID", 5},
               {&TdbMod::tblTasks, nullptr, nullptr, 2},
               {&TdbMod::tblContacts, nullptr, nullptr, 3}};
  std::map<int, std::set<int>> entities;
  std::set<int> alarms_used;
  const std::set<int> alarms = IdSet(m.tblAlarms);
  for (const auto& kind : kinds) {
    const std::set<int> masters = IdSet(m.*kind.master);
    entities[kind.entity_type] = masters;
    if (kind.detail) {
      const std::set<int> linked = IdSet(m.*kind.detail, kind.link);
      // Checked both ways: an occurrence whose entry was deleted, and an entry that lost its last
      // occurrence or was saved anew without one.
      for (int master : linked)
        if (!masters.count(master)) faults.push_back("occurrence of missing entry " + std::to_string(master));
      for (int master : masters)
        if (!linked.count(master)) faults.push_back("entry without occurrence " + std::to_string(master));
    }
    // The alarm pass reads AlarmID, which the contacts made here do not have, so they are left out
    // after their IDs have been recorded for the link check.
    if (kind.entity_type == 3) continue;
    TTableUse rows(m.*kind.master);
    for (rows->First(); !rows->Eof(); rows->Next()) {
      const int alarm = rows->FieldByName("AlarmID").AsInteger();
      if (alarm == -1) continue;
      alarms_used.insert(alarm);
      if (!alarms.count(alarm)) faults.push_back("entry with missing alarm " + std::to_string(alarm));
    }
  }
  // Has to wait until the loop has been through the kinds, since an alarm may belong to an entry
  // in any of those tables.
  for (int alarm : alarms)
    if (!alarms_used.count(alarm)) faults.push_back("alarm of no entry " + std::to_string(alarm));
  TTableUse links(m.tblCategoriesLookup);
  for (links->First(); !links->Eof(); links->Next()) {
    const int type = links->FieldByName("EntityTypeID").AsInteger();
    const int id = links->FieldByName("EntityID").AsInteger();
    // A type not in the table above gets an empty set from the map, so its links are reported too.
    // With type 4 and ID 7, only a planner event 7 will do; a task 7 does not count.
    if (!entities[type].count(id)) faults.push_back("category link of missing entry " + std::to_string(id));
  }
  return faults;
}

struct TCase {
  TScene scene;
  // Read as a conflict choice in EditEdit and as a dialog result in the other two scenes, where
  // the conflict question must not come up.
  int answer;  // the conflict choice (as an int of TConflictChoice) or mrYes / mrNo
  // Compared after sorting, so the order is free. An empty list means that nothing of the case's
  // entry may remain.
  std::vector<std::string> expected;  // the written field of the case's rows (its entry, new ones)
};

class EntryConflictsTest : public ::testing::Test {
 protected:
  // The question set by the last case refers to that case's local variables, so it must not stay
  // installed once the test is over.
  ~EntryConflictsTest() override { SetConflictQuestion(nullptr); }

  contacts_test::TTestContactsPage contacts_page_;
};

// For each kind, every case takes a snapshot of the table, makes a fresh entry, shares its ID,
// installs the two question handlers and runs the edit or delete. It then checks the messages and
// compares the file with the snapshot. Cases share one file, so each also shows that the results
// of earlier ones are left alone.
TEST_F(EntryConflictsTest, EveryKindOfEntryTellsAndDoesWhatTheUserChoseWhenAnotherOrganizerGotThereFirst) {
  const int overwrite = int(TConflictChoice::Overwrite), drop = int(TConflictChoice::DropMine),
            both = int(TConflictChoice::KeepBoth);
  Globals.ContactsSortOrder = 1;
  for (const TKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    // What the written field holds once the other organizer changed the entry.
    const std::string theirs = kind.other_edits_field ? kTheirs : kOriginal;
    // Example for KeepBoth: a task ends as two rows, Version A and Version C, while the
    // appointment with an alarm ends as Original and Version C. After EditDelete, mrYes brings the
    // entry back with this organizer's text and mrNo leaves it deleted.
    const std::vector<TCase> cases = {
        {TScene::EditEdit, overwrite, {kMine}},
        {TScene::EditEdit, drop, {theirs}},
        {TScene::EditEdit, both, {theirs, kMine}},
        {TScene::EditDelete, mrYes, {kMine}},
        {TScene::EditDelete, mrNo, {}},
        {TScene::DeleteEdit, mrYes, {}},
        {TScene::DeleteEdit, mrNo, {theirs}},
    };
    // One file and one other organizer for the kind; each case works on an entry of its own,
    // whose ID the other organizer finds in memory the two processes share.
    shell_test::TOrganizerDatabase db{kAnn};
    TdbMod& m = db.module;
    board_test::AddUsers(m);
    Globals.ContactsSortOrder = 1;
    kind.make(m, kBystander);
    // Must be mapped before the other organizer's process is started, so that both see the same
    // memory. MAP_SHARED is what lets an ID written later, for the next case, reach the other
    // side.
    int* const shared_id = static_cast<int*>(
        mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    // mmap reports failure with MAP_FAILED, not with a null pointer.
    ASSERT_NE(shared_id, MAP_FAILED);
    // The step letter picks the action: e changes the entry, d deletes it. The ID is read when the
    // step runs, so one process serves all the cases of the kind.
    TOtherOrganizer other(db, kind.other_user, [&kind, shared_id](char step) {
      if (step == 'e') kind.other_edit(*shared_id);
      if (step == 'd') kind.other_erase(*shared_id);
    });
    for (const TCase& c : cases) {
      SCOPED_TRACE("scene " + std::to_string(int(c.scene)) + " answer " + std::to_string(c.answer));
      // The rows there before the case (the other entry, and what earlier cases left).
      std::map<int, std::string> before;
      // Taken before make, so the case's own entry is absent from it and later counts among the
      // new rows.
      for (int id : IdSet(m.*kind.table)) before[id] = RowText(m.*kind.table, id);
      const TEntry entry = kind.make(m, kOriginal);
      *shared_id = entry.id;
      if (kind.table == &TdbMod::tblContacts) {
        // The letter is passed as an offset from A, here 11. The page must be loaded before Select
        // can find the new contact on it.
        LoadContactsForLetter('L' - 'A');
        ASSERT_TRUE(contacts_page_.Select(entry.id));
      }

      std::vector<std::string> conflicts, boxes;
      SetConflictQuestion([&](const std::string& text) {
        conflicts.push_back(text);
        return TConflictChoice(c.answer);
      });
      // Tells the first box of a DeleteEdit case, the delete question, from the second, which says
      // that the entry has changed.
      bool confirmed = false;
      const TMessageDlgHandler previous = SetMessageDlgHandler([&](const std::string& text, TMsgDlgType, int buttons) {
        boxes.push_back(text);
        if (c.scene == TScene::DeleteEdit && !confirmed) {
          // The user reads the delete question; meanwhile the other organizer changes the entry.
          confirmed = true;
          // Runs inside the handler, so the change lands after this organizer was asked but before
          // it deletes.
          EXPECT_TRUE(other.Run('e'));
          // Delete questions may offer OK or Yes; the button mask tells which, and the answer
          // always agrees to the delete.
          return (buttons & mbOK) ? int(mrOk) : int(mrYes);
        }
        // Reached by the single box of EditDelete and the second box of DeleteEdit, the ones whose
        // answer the case is about.
        return c.answer;
      });
      if (c.scene == TScene::DeleteEdit) {
        kind.erase(entry);
      } else {
        kind.edit(entry, [&] { EXPECT_TRUE(other.Run(c.scene == TScene::EditEdit ? 'e' : 'd')); });
      }
      // Put back before the checks, because a failed ASSERT below leaves the test at once and the
      // handler refers to locals of this case.
      SetMessageDlgHandler(previous);

      // What the user was told.
      switch (c.scene) {
        case TScene::EditEdit:
          ASSERT_EQ(conflicts.size(), 1u);
          // A search backwards limited to position 0 is a starts-with test. Only the first 40
          // characters are compared, as the rest of the text depends on the entry.
          EXPECT_EQ(conflicts[0].rfind(ConflictText("").substr(0, 40), 0), 0u) << conflicts[0];
          if (kind.other_edits_field) {
            // For a task this looks for the line "Description: Version A", so the user sees the
            // value the other organizer saved.
            EXPECT_NE(conflicts[0].find(std::string(kind.field) + ": " + kTheirs + "\n"), std::string::npos)
                << conflicts[0];
          } else {
            EXPECT_NE(conflicts[0].find("Alarm: changed\n"), std::string::npos) << conflicts[0];
          }
          if (kind.table == &TdbMod::tblWhereAmI) {
            EXPECT_NE(conflicts[0].find("Saved by Bob Ray on "), std::string::npos) << conflicts[0];
          }
          EXPECT_TRUE(boxes.empty());
          break;
        case TScene::EditDelete:
          EXPECT_TRUE(conflicts.empty());
          EXPECT_EQ(boxes, std::vector<std::string>{GoneText()});
          break;
        case TScene::DeleteEdit:
          EXPECT_TRUE(conflicts.empty());
          // Both boxes are required: the usual delete question, then the notice that the entry
          // changed meanwhile. It is an ASSERT because boxes[1] is read next.
          ASSERT_EQ(boxes.size(), 2u);
          EXPECT_EQ(boxes[1].rfind(DeleteChangedText("").substr(0, 40), 0), 0u) << boxes[1];
          break;
      }
      // What the file holds: the choice's result, every other row as it was, nothing dangling.
      std::vector<std::string> texts;
      // Rows are told apart by ID against the snapshot, so it does not matter whether a saved
      // entry kept its ID or got a new one.
      for (int id : IdSet(m.*kind.table))
        if (!before.count(id)) texts.push_back(shell_test::RowValue(m.*kind.table, id, kind.field).AsString());
      for (const auto& [id, row] : before) EXPECT_EQ(RowText(m.*kind.table, id), row) << "row " << id;
      std::sort(texts.begin(), texts.end());
      std::vector<std::string> expected = c.expected;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(texts, expected);
      // Looks at the listed tables as a whole, so a stray row counts against the case that first
      // leaves it.
      EXPECT_EQ(Dangling(m), std::vector<std::string>{});
    }
    // Removes only this process's mapping; the other organizer is still in scope here and holds
    // one of its own.
    munmap(shared_id, sizeof(int));
  }
}

}  // namespace
