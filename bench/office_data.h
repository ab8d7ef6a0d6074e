// The office-scale organizer database of the office benchmark: several users sharing one file
// for ten years, each with appointments (some repeating weekly or monthly), contacts with
// notes, tasks, anniversaries, expenses (some monthly), planner events, categories on every
// item and alarms on some. Everything is made through the organizer's own routines (the
// database builder, the areas' record routines, the category chooser, the alarm editor's
// scratch row), so the rows are those the organizer itself writes.
#pragma once

#include <functional>
#include <string>

#include "organizer/shell/core/account_settings.h"
#include "platform/core/date_time.h"

namespace office {

// What one user keeps at full size; a smaller share scales every count.
struct TOfficeMix {
  int Users = 20;
  int Appointments = 5000;
  int Contacts = 2000;
  int Tasks = 1000;
  int Anniversaries = 500;
  int Expenses = 3000;
  int PlannerEvents = 300;
  int Categories = 10;
  int RepeatingPercent = 10;  // of the appointments (half weekly, half monthly) and expenses (monthly)
  int AlarmPercent = 10;      // of the items of every kind but contacts
};

// The ten years the items lie in: 2016 to 2025.
TDateTime FirstDay();
TDateTime LastDay();
// The moment the routines run at: a Monday morning in June of the last year.
TDateTime OfficeNow();

// The account of the file ("Settings" of Settings.ini) and the users' logins and passwords.
TAccountSettings OfficeAccount();
std::string UserLogin(int user);  // user 0 .. Users - 1
std::string UserPassword(int user);

// Makes data_folder/Kestrum.qvo (which must not exist) with mix's users, each holding share of
// mix's items (1 full, 0.1 a tenth), and Settings.ini in program_folder. progress gets a line
// now and then. The items of a user are made by the organizer's routines logged in as that
// user; FlushToDisk is off while making (the rows are the same).
void MakeOfficeDatabase(const std::string& program_folder, const std::string& data_folder,
                        const TOfficeMix& mix, double share,
                        const std::function<void(const std::string&)>& progress);

}  // namespace office
