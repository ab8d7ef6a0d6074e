// The office benchmark's database, made through the organizer's routines.
#include "bench/office_data.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTimeEdit>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "organizer/areas/alarms/alarm_editor.h"
#include "organizer/areas/anniversaries/anniversary_records.h"
#include "organizer/areas/calendar/appointment_records.h"
#include "organizer/areas/contacts/contact_record.h"
#include "organizer/areas/expenses/expense_records.h"
#include "organizer/areas/planner/planner_records.h"
#include "organizer/areas/recurrence/occurrence_dates.h"
#include "organizer/areas/recurrence/recurrence_rule.h"
#include "organizer/areas/tasks/task_records.h"
#include "organizer/shell/core/alarm_records.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/ini_file.h"
#include "platform/gui/check_list_edit.h"
#include "platform/gui/drop_down_button.h"
#include "tools/database_builder.h"

namespace office {

namespace {

// Fills a new database file with several users' invented items by calling the organizer's own
// record routines. MakeOfficeDatabase creates the file and the users, opens it behind the global
// dbMod and gives each user a TUserMaker; the makers then take turns, one transaction per round.
// Globals.ResourceID says whose turn it is and has to be set before a maker is called. A maker
// typically draws an item's values from its own random generator, prepares the alarm scratch row,
// appends the master and detail rows, and then saves the categories ticked in the chooser.
// Chooser, scratch row and current user are shared state, so makers must run one after another.
const char* const kWords[] = {"Budget", "Review", "Client", "Team",  "Lunch",  "Call",
                              "Report", "Plan",   "Visit",  "Audit", "Design", "Launch",
                              "Sales",  "Dentist", "Train", "Board", "Offsite", "Payroll"};
const char* const kFirstNames[] = {"Anna", "Bruno", "Clara", "David", "Elena", "Felix", "Greta",
                                   "Hugo", "Irene", "Jonas", "Karin", "Lukas", "Marta", "Nils",
                                   "Olga", "Paul", "Rosa", "Simon", "Tina", "Ulrich", "Vera",
                                   "Walter", "Xenia", "Yusuf", "Zora", "Émile", "Ágnes"};
const char* const kLastNames[] = {"Adler", "Becker", "Castro", "Dietrich", "Engel", "Fischer",
                                  "Graf", "Hoffmann", "Ibsen", "Jung", "Keller", "Lang",
                                  "Meyer", "Neumann", "Ortega", "Peters", "Quast", "Richter",
                                  "Schmidt", "Thomas", "Ulbrich", "Vogel", "Weber", "Young",
                                  "Zimmer", "Öztürk", "Šimek"};
const char* const kCompanies[] = {"Acme", "Borealis", "Cobalt", "Delta Freight", "Evergreen",
                                  "Fjord Labs", "Granite", "Harbor Bank", ""};

template <size_t N>
const char* Pick(std::mt19937& random, const char* const (&words)[N]) {
  // The distribution includes both ends, hence N - 1; N is deduced from the array, so a list can
  // grow without a change here.
  return words[std::uniform_int_distribution<size_t>(0, N - 1)(random)];
}

int Uniform(std::mt19937& random, int low, int high) {
  // Both low and high can come out: Uniform(random, 0, 3) gives 0, 1, 2 or 3.
  return std::uniform_int_distribution<int>(low, high)(random);
}

std::string Sentence(std::mt19937& random, int words) {
  std::string text;
  for (int i = 0; i < words; ++i) {
    if (i > 0) text += ' ';
    text += Pick(random, kWords);
  }
  return text;
}

// Counts of one user: the mix's numbers times the share, at least one of each.
int Scaled(int count, double share) { return std::max(1, static_cast<int>(count * share + 0.5)); }

// The user's state while his items are made: the category chooser of an item dialog and the
// alarm editor, both as the dialogs use them, and his category ids.
class TUserMaker {
 public:
  // The seed depends only on the user's number (user 0 gets 1000, user 1 gets 1001), so the same
  // build repeats a user's sequence while users differ from each other. mix is kept by reference
  // and must outlive the maker.
  TUserMaker(const TOfficeMix& mix, double share, int user)
      : mix_(mix), share_(share), random_(1000u + static_cast<unsigned>(user)) {
    edit_ = std::make_unique<QLineEdit>();
    button_ = std::make_unique<TDropDownButton>();
    alarm_ = std::make_unique<TfrmAlarm>();
  }
  // Clears the global chooser pointer whichever maker it belongs to, so makers should be destroyed
  // only when none of them has items left to make.
  ~TUserMaker() { Globals.CategoryEdit = nullptr; }

  // The user's categories and planner legends, his first step.
  void Begin() {
    for (int i = 0; i < mix_.Categories; ++i) AddCategory("Category " + std::to_string(i + 1));
    // The ids 1 to 4 are the range PlannerEvent draws LegendID from; change both together.
    WritePlannerLegendRows({{1, "Holiday"}, {2, "Trip"}, {3, "Training"}, {4, "Conference"}});
  }

  // The user's items of one round (round of rounds): his share of each kind, as the users
  // of an office make theirs side by side over the years, so that the rows of the users lie
  // mixed in the tables.
  void MakeRound(int round, int rounds) {
    // TickCategories works through Globals.CategoryEdit, which all makers share, so this user's
    // own widgets are attached again at the start of his turn.
    AttachCategoryDropDown(edit_.get(), button_.get());
    auto part = [&](int total, void (TUserMaker::*make)(int)) {
      const int count = Scaled(total, share_);
      // Integer division cuts 0..count into slices that join without gap or overlap, even when
      // count is smaller than rounds. With count 500 and rounds 10, round 2 makes items 100 to
      // 149; with count 3 and rounds 10, round 3 makes item 0 and rounds 0 to 2 make none. The
      // item number runs on across rounds, so the modulo choices in the item methods do not
      // restart.
      for (int i = count * round / rounds; i < count * (round + 1) / rounds; ++i) (this->*make)(i);
    };
    // All kinds draw from the same generator, so changing the order of these calls changes the
    // values of the items made.
    part(mix_.Appointments, &TUserMaker::Appointment);
    part(mix_.Contacts, &TUserMaker::Contact);
    part(mix_.Tasks, &TUserMaker::Task);
    part(mix_.Anniversaries, &TUserMaker::Anniversary);
    part(mix_.Expenses, &TUserMaker::Expense);
    part(mix_.PlannerEvents, &TUserMaker::PlannerEvent);
  }

 private:
  TDateTime RandomDay() {
    // The difference is a whole number of days and both ends are included, so the first and the
    // last day can both be drawn.
    return FirstDay() + Uniform(random_, 0, static_cast<int>(LastDay() - FirstDay()));
  }

  // The chooser ticks one or two of the user's categories, as a dialog's user would.
  void TickCategories(int item) {
    TCheckListEdit* chooser = Globals.CategoryEdit;
    // Sets all boxes, which also clears the previous item's ticks. With 10 categories item 13
    // ticks index 3, item 14 ticks 4 and 0, and item 70 only 0. With no categories the loop body
    // never runs, so there is no division by zero.
    for (int i = 0; i < chooser->Count(); ++i)
      chooser->SetChecked(i, i == item % chooser->Count() || (item % 7 == 0 && i == 0));
  }

  // The item dialog's alarm: every AlarmPercent-th item gets the editor's scratch row, which
  // the data module's rule copies into the item's alarm when the master row is appended.
  void PrepareAlarm(int item, TDateTime time) {
    // Clearing comes before the early return; otherwise an item without an alarm would find the
    // scratch row of an earlier item.
    DeleteAlarmTemp();
    // At 10 percent the step is 100 / 10 = 10, so items 3, 13, 23 and so on get an alarm.
    if (item % (100 / std::max(1, mix_.AlarmPercent)) != 3) return;
    // The fraction of a TDateTime is the part of the day: 0.375 * 24 * 60 = 540 minutes, which
    // sets the editor to 09:00.
    const double minutes = (time - static_cast<int>(time)) * 24 * 60;
    alarm_->tmAlarm->setTime(QTime(0, 0).addSecs(static_cast<int>(minutes) * 60));
    alarm_->spinCountOffset->setValue(item % 3);
    alarm_->cmbPeriodOffset->setCurrentIndex(item % 2);  // days or weeks before
    alarm_->chkEnableAlarm->setChecked(true);
    alarm_->chkEnableMessage->setChecked(true);
    alarm_->memMessage->setPlainText("Reminder");
    alarm_->SaveToAlarmTemp();
  }

  // At 10 percent items 5, 15, 25 and so on repeat. The remainder differs from the 3 in
  // PrepareAlarm, so with both percentages at 10 no item has both an alarm and a rule.
  bool Repeats(int item) const { return item % (100 / std::max(1, mix_.RepeatingPercent)) == 5; }

  // A rule from day on, every week on its weekday or every month on its day of the month,
  // until the last day of the ten years.
  static TRecurrenceFields Rule(TDateTime day, bool weekly) {
    TRecurrenceFields rule;
    rule.Repeating = true;
    if (weekly) {
      rule.RepeatTypeWeekly = true;
      // DayOfWeek counts from 1 and the array from 0, hence the - 1.
      rule.RepeatTypeWeeklyDay[DayOfWeek(day) - 1] = true;
    } else {
      rule.RepeatTypeMonthly = true;
      rule.RepeatTypeMonthlyDayValue = DayOf(day);
    }
    rule.RepeatDurationFrom = day;
    // The end is described by three fields that have to agree: not endless, ended by a date, and
    // the date itself.
    rule.RepeatDurationNoEnd = false;
    rule.RepeatDurationUntil = true;
    rule.RepeatDurationUntilDate = LastDay();
    return rule;
  }

  // The rule goes into the master row, then one occurrence row per further date.
  static void StoreRule(TQvoTable& master, int id, const TRecurrenceFields& rule, TDateTime first,
                        void (*append)(int, TDateTime)) {
    // The master row already exists, so it is found by its ID and edited in place.
    EditRow(master, "ID", Variant(id), [&](TDataSet& row) { WriteRecurrenceFields(rule, row); });
    // The caller has already appended the row of the first day, so that date is skipped here;
    // otherwise it would be stored twice. The cast drops any time of day before comparing.
    for (int32_t day : ComputeOccurrenceDates(rule))
      if (day != static_cast<int32_t>(first)) append(id, day);
  }

  // The scratch alarm must be ready before AppendAppointment, and the id that call returns is
  // needed for the detail rows, the rule and the categories.
  void Appointment(int i) {
    TAppointmentValues values;
    values.Date = RandomDay();
    // Starts fall on quarter hours from 07:00 to 18:45.
    values.StartTime = EncodeTime(static_cast<uint16_t>(Uniform(random_, 7, 18)),
                                  static_cast<uint16_t>(15 * Uniform(random_, 0, 3)), 0, 0);
    // Half an hour to two hours, in half-hour steps.
    values.Hours = 0.5 * Uniform(random_, 1, 4);
    values.Description = Sentence(random_, 3);
    if (i % 4 == 0) values.Notes = Sentence(random_, 12);
    const bool repeating = Repeats(i);
    PrepareAlarm(i, values.StartTime);
    const int id = AppendAppointment(values, repeating);
    AppendEventDetail(id, values.Date);
    // At 10 percent the repeating items are 5, 15, 25, 35 and so on; i % 20 < 10 makes 5 and 25
    // weekly, 15 and 35 monthly.
    if (repeating)
      StoreRule(dbMod->tblEventMaster, id, Rule(values.Date, i % 20 < 10), values.Date,
                AppendEventDetail);
    TickCategories(i);
    SaveRecordCategories(etAppointment, id, false);
  }

  void Contact(int i) {
    TContactRecord contact;
    contact.FirstName = Pick(random_, kFirstNames);
    // Every third contact carries its number in the name, as in "Weber-12", which makes repeated
    // names from the short lists rarer.
    contact.LastName = std::string(Pick(random_, kLastNames)) + (i % 3 == 0 ? "-" + std::to_string(i) : "");
    contact.CompanyName = Pick(random_, kCompanies);
    contact.Business = !contact.CompanyName.empty() && i % 2 == 0;
    contact.JobPosition = i % 5 == 0 ? "Manager" : "";
    contact.EMail1 = "person" + std::to_string(i) + "@example.org";
    contact.Phone1 = "+49 30 " + std::to_string(1000000 + i);
    contact.Phone2 = i % 2 ? "+49 170 " + std::to_string(2000000 + i) : "";
    contact.Address = std::to_string(Uniform(random_, 1, 120)) + " " + Pick(random_, kLastNames) + " Street";
    contact.City = "Berlin";
    contact.Notes = Sentence(random_, 10) + "\n" + Sentence(random_, 8);
    int id = -1;
    {
      // The table is held only for this block, so its use ends before the categories are saved;
      // the id is carried out in a variable declared outside.
      TTableUse contacts(dbMod->tblContacts);
      contacts->Append();
      // The row is appended directly rather than through an Append routine as for tasks or
      // expenses, so the owner is set here from the current user.
      contacts->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
      contacts->FieldByName("FromOutlook").SetAsBoolean(false);
      WriteContactRecord(*contacts, contact);
      contacts->Post();
      id = contacts->FieldByName("ID").AsInteger();
    }
    TickCategories(i);
    SaveRecordCategories(etContact, id, false);
  }

  void Task(int i) {
    TTaskValues values;
    values.StartDate = RandomDay();
    values.DueDate = values.StartDate + Uniform(random_, 0, 30);
    values.Priority = Uniform(random_, 1, 10);
    // Tasks due more than 30 days before OfficeNow, that is up to 17 May 2025, count as done;
    // later ones get 0 to 90 percent, never 100, so that only done tasks receive a completion
    // date.
    values.PercentComplete = values.DueDate < OfficeNow() - 30 ? 100 : 10 * Uniform(random_, 0, 9);
    if (values.PercentComplete == 100) values.CompleteDate = values.DueDate;
    values.Description = Sentence(random_, 3);
    values.Notes = i % 3 == 0 ? Sentence(random_, 8) : "";
    // 0.375 of a day is 09:00, used because a task has no start time of its own.
    PrepareAlarm(i, 0.375);
    const int id = AppendTask(values);
    TickCategories(i);
    SaveRecordCategories(etTask, id, false);
  }

  void Anniversary(int i) {
    TAnniversaryValues values;
    values.Title = std::string(Pick(random_, kFirstNames)) + " " + Pick(random_, kLastNames);
    // Days stop at 28, so the date is valid in any month, February included.
    values.StartDate = EncodeDate(static_cast<uint16_t>(Uniform(random_, 1950, 2015)),
                                  static_cast<uint16_t>(Uniform(random_, 1, 12)),
                                  static_cast<uint16_t>(Uniform(random_, 1, 28)));
    values.CalculateAge = i % 2 == 0;
    values.Duration = TAnniversaryDuration::Until;
    values.UntilDate = LastDay();
    PrepareAlarm(i, 0.375);
    // Ticked before storing, unlike the other kinds: no id is taken from StoreAnniversary and no
    // SaveRecordCategories call follows.
    TickCategories(i);
    StoreAnniversary(values, false, -1, OfficeNow());
  }

  void Expense(int i) {
    TExpenseValues values;
    values.Date = RandomDay();
    values.Description = Sentence(random_, 2);
    values.Vendor = Pick(random_, kCompanies);
    // Drawn in whole cents, giving amounts from 1.00 to 500.00.
    values.Amount = Uniform(random_, 100, 50000) / 100.0;
    values.Reference = "R" + std::to_string(i);
    const bool repeating = Repeats(i);
    PrepareAlarm(i, 0.375);
    const int id = AppendExpense(values, repeating);
    AppendExpenseDetail(id, values.Date);
    // Passing false for weekly makes all repeating expenses monthly.
    if (repeating)
      StoreRule(dbMod->tblExpenseMaster, id, Rule(values.Date, false), values.Date,
                AppendExpenseDetail);
    TickCategories(i);
    SaveRecordCategories(etExpense, id, false);
  }

  void PlannerEvent(int i) {
    TPlannerEventValues values;
    values.From = RandomDay();
    // The event covers one to five days, and one that starts near the end of the range can run
    // past LastDay.
    values.To = values.From + Uniform(random_, 0, 4);
    values.LegendID = Uniform(random_, 1, 4);
    values.Notes = Sentence(random_, 4);
    PrepareAlarm(i, 0.375);
    const int id = AppendPlannerEvent(values, false);
    WritePlannerEventBlock(id, values.From, values.To);
    TickCategories(i);
    SaveRecordCategories(etPlannerEvent, id, false);
  }

  const TOfficeMix& mix_;
  double share_;
  // Lives as long as the maker, so a later round continues the sequence instead of repeating the
  // items of the first.
  std::mt19937 random_;
  std::unique_ptr<QLineEdit> edit_;
  std::unique_ptr<TDropDownButton> button_;
  std::unique_ptr<TfrmAlarm> alarm_;
};

}  // namespace

TDateTime FirstDay() { return EncodeDate(2016, 1, 1); }
TDateTime LastDay() { return EncodeDate(2025, 12, 31); }
TDateTime OfficeNow() { return EncodeDate(2025, 6, 16) + EncodeTime(8, 30, 0, 0); }

TAccountSettings OfficeAccount() { return {"office", "office-admin", "office-master-key"}; }
// Users are counted from 0 in the code and from 1 in the login: user 0 is "user1".
std::string UserLogin(int user) { return "user" + std::to_string(user + 1); }
std::string UserPassword(int user) { return "secret" + std::to_string(user + 1); }

void MakeOfficeDatabase(const std::string& program_folder, const std::string& data_folder,
                        const TOfficeMix& mix, double share,
                        const std::function<void(const std::string&)>& progress) {
  const TAccountSettings account = OfficeAccount();
  {
    TIniFile ini((std::filesystem::path(program_folder) / "Settings.ini").string());
    ini.WriteString(kGlobalSettingsSection, "DefaultUser", account.DefaultUser);
    ini.WriteString(kGlobalSettingsSection, "DefaultPassword", account.DefaultPassword);
    ini.WriteString(kGlobalSettingsSection, "MasterKey", account.MasterKey);
  }
  TDatabaseBuilder builder(data_folder, "Kestrum.qvo", account);
  builder.CreateDatabase();
  // Position is the user's number, value the id AddUser returned; as_user looks it up here.
  std::vector<int> ids;
  for (int user = 0; user < mix.Users; ++user)
    ids.push_back(builder.AddUser(account.DefaultPassword,
                                  {UserLogin(user), "First" + std::to_string(user + 1),
                                   "Last" + std::to_string(user + 1), UserPassword(user)}));
  TdbMod module;
  // The record routines reach the tables through this global pointer, while module is a local, so
  // the pointer is reset at the end before module goes away.
  dbMod = &module;
  TQvoDataBase& db = module.dbMain;
  db.SetDirectory(data_folder);
  db.SetDataBaseName("Kestrum.qvo");
  db.SetLoginPrompt(false);
  db.SetExclusive(true);
  db.SetFlushToDisk(false);
  db.SetMasterKey(account.MasterKey);
  // Answers the login with the default account, since the prompt is off. The connection stays on
  // that account throughout; acting as a particular user is done by setting Globals.ResourceID
  // alone.
  db.BeforeLogin = [&](TQvoDataBase&, std::string& name, std::string& password, std::string&) {
    name = account.DefaultUser;
    password = account.DefaultPassword;
  };
  db.Open();
  // Each round one transaction (the rows are the same as one by one; the file is made faster).
  auto in_transaction = [&](const std::function<void()>& change) {
    // Started outside the try, so a failed start is not rolled back, while a failure in change or
    // in Commit is rolled back and passed on.
    db.StartTransaction();
    try {
      change();
      db.Commit();
    } catch (...) {
      db.Rollback();
      throw;
    }
  };
  // The makers are kept across all rounds, because each holds its generator's position and its
  // widgets.
  std::vector<std::unique_ptr<TUserMaker>> makers;
  for (int user = 0; user < mix.Users; ++user)
    makers.push_back(std::make_unique<TUserMaker>(mix, share, user));
  auto as_user = [&](int user) { Globals.ResourceID = ids[static_cast<size_t>(user)]; };
  // Categories and legends of all users are in place before the first round, whose items tick and
  // refer to them.
  in_transaction([&] {
    for (int user = 0; user < mix.Users; ++user) {
      as_user(user);
      makers[static_cast<size_t>(user)]->Begin();
    }
  });
  const auto start = std::chrono::steady_clock::now();
  // Full size takes 100 rounds and a share of 0.1 takes 10, so a round stays about equally large;
  // very small shares still get one.
  const int rounds = std::max(1, static_cast<int>(100 * share));
  for (int round = 0; round < rounds; ++round) {
    in_transaction([&] {
      // Users alternate inside a round, which is what interleaves their rows in the tables.
      for (int user = 0; user < mix.Users; ++user) {
        as_user(user);
        makers[static_cast<size_t>(user)]->MakeRound(round, rounds);
      }
    });
    // Reports about ten times: after every 10th round of 100, or after every round when there are
    // fewer than 20.
    if ((round + 1) % std::max(1, rounds / 10) == 0) {
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      progress("round " + std::to_string(round + 1) + " of " + std::to_string(rounds) + ", " +
               std::to_string(static_cast<int>(seconds)) + " s");
    }
  }
  // The makers go first, while the database is still open and dbMod still set.
  makers.clear();
  Globals.CategoryEdit = nullptr;
  db.Close();
  dbMod = nullptr;
}

}  // namespace office
