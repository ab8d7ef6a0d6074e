// The organizer at office scale: the routines the windows call, each timed for one user on a
// database shared by many users for ten years (office_data.h), cold (the database just
// opened, its file out of the operating system's cache) and warm (run again at once), and two
// programs sharing the file, one reloading its calendar in a loop while the other saves an
// appointment every 100 ms.
//
//   office_bench make <folder> <share> [users]  makes <folder>/Data/Kestrum.qvo (share 1: full
//                                        size; users 20 unless given: 2 users at share 1 make a
//                                        file a tenth as large with as much per user)
//   office_bench run <folder> [runs] [name]  times every routine (whose name holds name);
//                                        [runs] warm runs (median)
//   office_bench share <folder> [s]      two programs for s seconds (default 10)
//
// The main window is built offscreen as the program builds it, and every routine is the one
// its page or command calls.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/office_data.h"
#include "engine/storage/disk_mgr.h"
#include "engine/storage/qvo_file.h"
#include "organizer/areas/alarms/alarm_queue_reload.h"
#include "organizer/areas/alarms/alarms_area.h"
#include "organizer/areas/anniversaries/anniversary.h"
#include "organizer/areas/calendar/appointment.h"
#include "organizer/areas/calendar/appointment_records.h"
#include "organizer/areas/contacts/contact.h"
#include "organizer/areas/contacts/contacts_show_all.h"
#include "organizer/areas/expenses/expense.h"
#include "organizer/areas/expenses/expense_list.h"
#include "organizer/areas/anniversaries/anniversary_records.h"
#include "organizer/areas/planner/year_planner.h"
#include "organizer/areas/tasks/task.h"
#include "organizer/areas/tasks/task_lists.h"
#include "organizer/reports/reporting.h"
#include "organizer/reports/reporting_logic.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/backups.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/contacts_page.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/delete_all.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/show_all_by_category.h"
#include "organizer/shell/core/table_use.h"
#include "organizer/shell/core/user_messages.h"
#include "organizer/shell/app/session.h"
#include "organizer/shell/windows/main_window.h"
#include "platform/core/heap_policy.h"
#include "platform/core/ini_file.h"
#include "platform/gui/dialog_basics.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Bytes this process has had read from the disk so far (the system's read-ahead around its
// faults in the file's mapping included); 0 where the system does not tell.
uint64_t DiskBytesRead() {
  std::FILE* io = std::fopen("/proc/self/io", "r");
  if (io == nullptr) return 0;
  unsigned long long bytes = 0;
  char line[128];
  while (std::fgets(line, sizeof line, io) != nullptr)
    if (std::sscanf(line, "read_bytes: %llu", &bytes) == 1) break;
  std::fclose(io);
  return bytes;
}

// The processor time of this process so far, in milliseconds (all its threads): beside a
// routine's time it tells how much of it was spent waiting (for the disk, in a cold run).
double ProcessorMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Drops the file's pages from the operating system's cache. Everything the system still has
// to write goes out first (the file's pages too, so that all of them are clean and can be
// dropped), so that a cold run does not share the disk with the writing out of what the runs
// before it left (the destructive routines' copies of the file, 676 MB each at full size).
void DropFromSystemCache(const std::string& file) {
  sync();
  const int fd = open(file.c_str(), O_RDONLY);
  if (fd < 0) return;
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
}

// One organizer program on the benchmark's folder: the data module, the user logged in, the
// areas installed and the main window built (hidden), as the start-up leaves them.
class TOrganizer {
 public:
  TOrganizer(const std::string& folder, int user) : folder_(folder), user_(user) {
    Globals.AppDir = folder + "/";
    Globals.SettingsFile = Globals.AppDir + "Settings.ini";
    Globals.DataDir = Globals.AppDir + "Data/";
    Globals.DatabasePath = Globals.DataDir;
    Globals.DatabaseName = "Kestrum.qvo";
    Globals.ReportsDir = Globals.DataDir + "Reports/";
    module_ = std::make_unique<TdbMod>();
    dbMod = module_.get();
    TQvoDataBase& db = module_->dbMain;
    db.SetDirectory(Globals.DatabasePath);
    db.SetDataBaseName(Globals.DatabaseName);
    db.SetLoginPrompt(false);
    db.BeforeLogin = [user](TQvoDataBase&, std::string& name, std::string& password, std::string&) {
      name = office::UserLogin(user);
      password = office::UserPassword(user);
    };
    LogIn();
    SetMessageDlgHandler([](const std::string&, TMsgDlgType, int) { return int(mrOk); });
    SetCalendarClock([] { return office::OfficeNow(); });
    SetAlarmClock([] { return office::OfficeNow(); });
    SetExpensesClock([] { return office::OfficeNow(); });
    SetAnniversaryClock([] { return office::OfficeNow(); });
    Globals.EnableAlarms = true;
    Globals.ShowThroughExpenses = Globals.ShowThroughAnniversaries = Globals.ShowThroughPlanner =
        Globals.ShowThroughTasks = true;
    InstallAreas();
    main_ = std::make_unique<TfrmMain>(*module_, nullptr, [] { return office::OfficeNow(); });
    Globals.MainWindowHandle = main_.get();
    main_->resize(1100, 700);
  }
  ~TOrganizer() {
    main_.reset();
    dbMod = nullptr;
  }

  // What the login does: opens the file as the user and looks the user up.
  void LogIn() {
    TQvoDataBase& db = module_->dbMain;
    db.SetMasterKey(office::OfficeAccount().MasterKey);
    db.Open();
    const int id = ResourceIDOfLogin(office::UserLogin(user_));
    if (IsUserConnected(id) && !IsUserActive(id)) std::abort();
    Globals.ResourceID = id;
    SetUserConnected(id, true);
  }
  void LogOut() {
    SetUserConnected(Globals.ResourceID, false);
    module_->dbMain.Close();
  }
  std::string DatabaseFile() const { return Globals.DatabasePath + Globals.DatabaseName; }
  TdbMod& Module() { return *module_; }
  // Pages and bytes of the file deciphered so far (the file counts them while open).
  std::pair<uint64_t, uint64_t> Deciphered() {
    const TQvoFile& file = module_->dbMain.DiskMgr()->File();
    return {file.PagesDeciphered(), file.BytesDeciphered()};
  }

 private:
  std::string folder_;
  int user_;
  std::unique_ptr<TdbMod> module_;
  std::unique_ptr<TfrmMain> main_;
};

// The calendar reload of the page: RefreshCalendar without the alarm queue's part.
void CalendarReload(bool all_kinds) {
  Globals.EnableAlarms = false;
  AreaLinks.RefreshCalendar(false, true, all_kinds, all_kinds, all_kinds, all_kinds);
  Globals.EnableAlarms = true;
}

// The letter with the most of the user's contacts.
int FullestLetter() {
  std::map<int, int> counts;
  TTableUse contacts(dbMod->tblContacts);
  for (contacts->First(); !contacts->Eof(); contacts->Next())
    if (contacts->FieldByName("ResourceID").AsInteger() == Globals.ResourceID) {
      const std::string last = contacts->FieldByName("LastName").AsString();
      if (!last.empty() && last[0] >= 'A' && last[0] <= 'Z') ++counts[last[0] - 'A'];
    }
  int best = 0;
  for (const auto& [letter, count] : counts)
    if (count > counts[best]) best = letter;
  return best;
}

struct TRoutine {
  std::string Name;
  std::function<void()> Run;
  bool Destructive = false;  // runs on a copy of the file, made anew before every run
};

std::vector<TRoutine> Routines(int letter, const std::string& categories) {
  return {
      {"calendar reload, appointments", [] { CalendarReload(false); }},
      {"calendar reload, all kinds", [] { CalendarReload(true); }},
      {"alarm queue reload", [] { ReloadAlarmQueueAt(office::OfficeNow()); }},
      {"anniversaries of a year", [] { AnniversaryRowsOfYear(2025); }},
      {"expenses list and total", [] { LoadExpenseRows(); }},
      {"expenses chart", [] { LoadExpenseChart(DateOf(office::OfficeNow())); }},
      {"contacts of the fullest letter", [letter] { LoadContactsForLetter(letter); }},
      {"all-contacts window",
       [] {
         TfrmContactsShowAll window(Globals.MainWindowHandle);
         window.DisplayAllContacts();
       }},
      {"show all by category", [categories] { LoadShowAllRows(categories); }},
      {"reporting list of the calendar",
       [] {
         std::vector<std::string> columns;
         LoadReportingRows(ReportingArea(etAppointment), columns);
       }},
      // The window opening on the list, sorted, and shown: laid out and painted once.
      {"reporting window of the calendar",
       [] {
         TfrmReporting window(etAppointment, -1);
         window.show();
         QApplication::processEvents();
       }},
      {"messages list", [] { LoadMessageList(office::OfficeNow()); }},
      {"tasks lists", [] { ActiveTaskItems(); CompletedTaskItems(); }},
      {"delete-all, calendar",
       [] {
         DeleteAllOfArea(*FindDeleteAllArea("Calendar"));
         CalendarReload(false);
         ReloadAlarmQueueAt(office::OfficeNow());
       },
       true},
      {"delete-all, contacts",
       [letter] {
         DeleteAllOfArea(*FindDeleteAllArea("Contacts"));
         LoadContactsForLetter(letter);
         ReloadAlarmQueueAt(office::OfficeNow());
       },
       true},
  };
}

// Two category ids of the user, as the category chooser lists them.
std::string TwoCategories() {
  const std::vector<TCategory> categories = UserCategories();
  std::string list;
  for (size_t i = 0; i < std::min<size_t>(2, categories.size()); ++i)
    list += (i ? "," : "") + std::to_string(categories[i].ID);
  return list;
}

int Run(const std::string& folder, int runs, const std::string& only) {
  const std::string data = folder + "/Data/";
  const std::string scratch = folder + "/Scratch";
  const auto size = fs::file_size(data + "Kestrum.qvo");
  std::printf("database %s: %.1f MB, %d warm runs (median)\n", data.c_str(), size / 1e6, runs);
  std::printf("%-34s %10s %10s %12s %12s %10s %10s\n", "routine", "cold ms", "warm ms",
              "cold pages", "cold KB", "cold MB", "cold ms");
  std::printf("%-34s %10s %10s %12s %12s %10s %10s\n", "", "", "", "deciphered", "deciphered",
              "from disk", "processor");
  // The destructive routines work on a copy of the folder: the Data folder of Scratch.
  auto run_routine = [&](const std::string& program_folder, const std::string& name,
                         bool destructive) {
    std::vector<double> warm;
    double cold = 0;
    std::pair<uint64_t, uint64_t> cold_deciphered;
    uint64_t cold_read = 0;
    double cold_processor = 0;
    for (int i = 0; i <= runs; ++i) {
      if (destructive) {
        fs::remove_all(scratch);
        fs::create_directories(scratch + "/Data");
        fs::copy_file(folder + "/Settings.ini", scratch + "/Settings.ini");
        fs::copy_file(data + "Kestrum.qvo", scratch + "/Data/Kestrum.qvo");
      }
      TOrganizer organizer(program_folder, 0);
      const int letter = FullestLetter();
      const std::string categories = TwoCategories();
      TRoutine routine;
      for (TRoutine& r : Routines(letter, categories))
        if (r.Name == name) routine = r;
      if (i == 0) {
        organizer.LogOut();
        DropFromSystemCache(organizer.DatabaseFile());
        organizer.LogIn();
      } else if (destructive) {
        // Warm: the user's lists read once before.
        CalendarReload(true);
        std::vector<std::string> columns;
        LoadReportingRows(ReportingArea(etAppointment), columns);
        LoadContactsForLetter(letter);
      } else {
        routine.Run();
      }
      const auto deciphered = organizer.Deciphered();
      const uint64_t read = DiskBytesRead();
      const double processor = ProcessorMilliseconds();
      const double ms = Milliseconds(routine.Run);
      if (i == 0) {
        cold = ms;
        cold_processor = ProcessorMilliseconds() - processor;
        cold_read = DiskBytesRead() - read;
        cold_deciphered = organizer.Deciphered();
        cold_deciphered.first -= deciphered.first;
        cold_deciphered.second -= deciphered.second;
      } else {
        warm.push_back(ms);
      }
      if (!destructive && i > 0) {
        // Further warm runs on the same program.
        for (int k = 1; k < runs; ++k) warm.push_back(Milliseconds(routine.Run));
        break;
      }
    }
    std::printf("%-34s %10.1f %10.1f %12llu %12.0f %10.1f %10.1f\n", name.c_str(), cold,
                Median(warm), static_cast<unsigned long long>(cold_deciphered.first),
                cold_deciphered.second / 1024.0, cold_read / 1e6, cold_processor);
    std::fflush(stdout);
  };
  for (const TRoutine& routine : Routines(0, "")) {
    if (routine.Name.find(only) == std::string::npos) continue;
    if (routine.Destructive)
      run_routine(scratch, routine.Name, true);
    else
      run_routine(folder, routine.Name, false);
  }
  // The login: the file opened as the user, the user looked up and marked connected.
  if (std::string("log-in").find(only) != std::string::npos) {
    TOrganizer organizer(folder, 0);
    organizer.LogOut();
    DropFromSystemCache(organizer.DatabaseFile());
    const double cold = Milliseconds([&] { organizer.LogIn(); });
    std::vector<double> warm;
    for (int i = 0; i < runs; ++i) {
      organizer.LogOut();
      warm.push_back(Milliseconds([&] { organizer.LogIn(); }));
    }
    std::printf("%-34s %10.1f %10.1f\n", "log-in", cold, Median(warm));
  }
  // The backup of the data folder (with the database's copy) into Scratch/Backups, without
  // and with a password.
  for (const bool password : {false, true}) {
    const char* name = password ? "backup with password" : "backup";
    if (std::string(name).find(only) == std::string::npos) continue;
    fs::remove_all(scratch);
    fs::create_directories(scratch + "/Backups");
    TOrganizer organizer(folder, 0);
    TIniFile ini(Globals.SettingsFile);
    const std::string section = UserSectionName("Backups");
    ini.WriteString(section, "Directory", scratch + "/Backups");
    ini.WriteBool(section, "UseDateTime", false);
    ini.WriteBool(section, "Overwrite", true);
    ini.WriteBool(section, "UsePassword", password);
    ini.WriteBool(section, "DisplayMessage", false);
    TBackupRun backup;
    backup.Now = [] { return office::OfficeNow(); };
    backup.AskPassword = [](std::string& typed) {
      typed = "office backup";
      return true;
    };
    organizer.LogOut();
    DropFromSystemCache(organizer.DatabaseFile());
    organizer.LogIn();
    const double cold = Milliseconds([&] { backup.BackupNow(); });
    std::vector<double> warm;
    for (int i = 0; i < runs; ++i) warm.push_back(Milliseconds([&] { backup.BackupNow(); }));
    std::printf("%-34s %10.1f %10.1f\n", name, cold, Median(warm));
    fs::remove_all(scratch);
  }
  return 0;
}

// Two programs on one file: one reloads its calendar (with the alarm queue, as after every
// change) in a loop, the other saves an appointment every 100 ms; each save's time and
// outcome are reported.
int Share(const std::string& folder, double seconds) {
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  const pid_t reader = fork();
  if (reader == 0) {
    int loops = 0;
    {
      TOrganizer organizer(folder, 1);
      while (Clock::now() < until) {
        AreaLinks.RefreshCalendar(false, true, false, false, false, false);
        ++loops;
      }
      organizer.LogOut();
    }
    std::printf("reader: %d calendar reloads with the alarm queue\n", loops);
    std::fflush(stdout);
    _exit(0);
  }
  int saves = 0, failures = 0;
  std::vector<double> times;
  {
    TOrganizer organizer(folder, 2);
    auto next = Clock::now();
    while (Clock::now() < until) {
      next += std::chrono::milliseconds(100);
      TAppointmentValues values;
      values.Date = office::OfficeNow();
      values.StartTime = 0.5;
      values.Description = "Saved beside a reader " + std::to_string(saves);
      try {
        times.push_back(Milliseconds([&] {
          const int id = AppendAppointment(values, false);
          AppendEventDetail(id, values.Date);
          SaveRecordCategories(etAppointment, id, false);
        }));
      } catch (const std::exception& error) {
        ++failures;
        std::printf("save %d failed: %s\n", saves, error.what());
      }
      ++saves;
      const auto now = Clock::now();
      if (next > now) usleep(static_cast<useconds_t>(
          std::chrono::duration_cast<std::chrono::microseconds>(next - now).count()));
    }
    organizer.LogOut();
  }
  int status = 0;
  waitpid(reader, &status, 0);
  std::sort(times.begin(), times.end());
  std::printf("writer: %d saves, %d failed; save ms median %.1f, 90%% %.1f, max %.1f\n", saves,
              failures, Median(times), times.empty() ? 0 : times[times.size() * 9 / 10],
              times.empty() ? 0 : times.back());
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The heap as the organizer's program keeps it (see heap_policy.h).
  KeepFreedHeapForReuse();
  QApplication application(argc, argv);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 3 && args[0] == "make") {
    fs::create_directories(args[1] + "/Data");
    office::TOfficeMix mix;
    if (args.size() >= 4) mix.Users = std::stoi(args[3]);
    if (mix.Users < 1) {
      std::fprintf(stderr, "office_bench make: at least one user\n");
      return 2;
    }
    office::MakeOfficeDatabase(args[1], args[1] + "/Data", mix, std::stod(args[2]),
                               [](const std::string& line) {
                                 std::printf("%s\n", line.c_str());
                                 std::fflush(stdout);
                               });
    return 0;
  }
  if (args.size() >= 2 && args[0] == "run")
    return Run(args[1], args.size() >= 3 ? std::stoi(args[2]) : 5, args.size() >= 4 ? args[3] : "");
  if (args.size() >= 2 && args[0] == "share")
    return Share(args[1], args.size() >= 3 ? std::stod(args[2]) : 10);
  std::fprintf(stderr, "usage: office_bench make <folder> <share> [users] | run <folder> [runs] | share <folder> [s]\n");
  return 2;
}
