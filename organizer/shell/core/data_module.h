// TdbMod: the organizer's data module. It owns the one database connection (dbMain), one
// table component per table use and one query component per fixed statement; every
// organizer unit opens, reads, writes and closes these components by name. It also ties the
// master rows of the five alarm-capable item kinds to their Alarms rows: a new master row
// takes the user's prepared alarm, an edited one creates or updates its alarm, and a deleted
// one takes its alarm along.
//
// The six report queries (CA, TA, CO, PL, AN, EX) keep their ORDER BY clause alone on the
// last line of their SQL text, so that the reporting can replace it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/sql/qvo_query.h"
#include "engine/storage/qvo_database.h"
#include "engine/storage/qvo_table.h"

class TdbMod {
 public:
  // Sets up every component; nothing is opened.
  TdbMod();
  ~TdbMod();
  TdbMod(const TdbMod&) = delete;
  TdbMod& operator=(const TdbMod&) = delete;

  // Supplies the user id and password typed in the login dialog, untrimmed.
  std::function<void(std::string& user_id, std::string& password)> LoginCredentials;

  // The connection's before-login event: user name and password are the login dialog's
  // texts with the blanks around them removed; the master key stays as the caller set it.
  void dbMainBeforeLogin(TQvoDataBase& sender, std::string& user_name, std::string& password,
                         std::string& master_key);

  // Every table and query component, in declaration order.
  std::vector<TQvoTable*> Tables();
  std::vector<TQvoQuery*> Queries();

  // The connection; declared first, so that it outlives the datasets that use it.
  TQvoDataBase dbMain;

  TQvoTable tblPlannerLegend;
  TQvoTable tblPlannerMaster;
  TQvoTable tblWhereAmI;
  TQvoTable tblContacts;
  TQvoTable tblMessages;
  TQvoTable tblPlannerDetail;
  TQvoTable tblRepeatingTemp;
  TQvoTable tblAnniversaryMaster;
  TQvoTable tblAnniversaryDetail;
  TQvoTable tblExpenseMaster;
  TQvoTable tblExpenseDetail;
  TQvoTable tblCategories;
  TQvoTable tblCategoriesLookup;
  TQvoTable tblExpenseFilter;
  TQvoTable tblAnniversaryFilter;
  TQvoTable tblPlannerFilter;
  TQvoTable tblTaskFilter;
  TQvoTable tblTasks;
  TQvoTable tblAlarmTemp;
  TQvoTable tblContactFilter;
  TQvoTable tblImages;
  TQvoTable tblQuickText;
  TQvoTable tblEventMaster;
  TQvoTable tblEventDetail;
  TQvoTable tblEventFilter;
  TQvoTable tblAlarms;
  TQvoTable tblQuickReminder;
  // Second components on tables that have a main one; the alarm firing uses them.
  TQvoTable tblAlarms_Alarms;
  TQvoTable tblAlarms_Messages;
  TQvoTable tblKestrumUsers;
  TQvoTable tblAlarms_QuickReminder;
  TQvoTable tblAlarmSnooze;
  TQvoTable tblAlarms_AlarmSnooze;
  TQvoTable tblAlarmsMRU;

  TQvoQuery qryPopulatePlanner;
  TQvoQuery qryPlannerEvents;
  TQvoQuery qryPlannerBreakCount;
  TQvoQuery qryAnniversary1;
  TQvoQuery qryDeleteCategories;
  TQvoQuery qryDeleteCategories2;
  TQvoQuery qryGetCategoriesForRecord;
  TQvoQuery qryLoadExpenses;
  TQvoQuery qryDeleteExpenseMaster;
  TQvoQuery qryDeleteExpenseDetail;
  TQvoQuery qryLoadExpenseGraph;
  TQvoQuery qryGeneric;  // SQL set at run time
  TQvoQuery qryExpenseEntries;
  TQvoQuery qryExpenseBreakCount;
  TQvoQuery qryExpenseGetLatestDate;
  TQvoQuery qryPlannerGetLatestDate;
  TQvoQuery qryLoadActiveTasks;
  TQvoQuery qryLoadCompletedTasks;
  TQvoQuery qryLoadContactHeaders;
  TQvoQuery qryLoadContactDetails;
  TQvoQuery qryLoadEvents;
  TQvoQuery qryDeleteEventMaster;
  TQvoQuery qryDeleteEventDetail;
  TQvoQuery qryEventEntries;
  TQvoQuery qryEventBreakCount;
  TQvoQuery qryEventGetLatestDate;
  TQvoQuery CO;
  TQvoQuery AN;
  TQvoQuery EX;
  TQvoQuery TA;
  TQvoQuery PL;
  TQvoQuery CA;
  TQvoQuery qryShowAllByCategory;  // SQL set at run time
  TQvoQuery qryLoadEventsExpenses;
  TQvoQuery qryLoadEventsAnniversaries;
  TQvoQuery qryLoadEventsPlanner;
  TQvoQuery qryLoadEventsTasks;
  TQvoQuery qryAlarms;  // SQL set at run time

 private:
  // The alarm rules of a master table whose rows are items of entity_type.
  void SetMasterEvents(TQvoTable& table, int entity_type);
};

// The one data module; created by the start-up and kept until the program ends. Not owned.
extern TdbMod* dbMod;

// The data module, which must exist by the time this is called (asserted).
TdbMod& DataModule();
