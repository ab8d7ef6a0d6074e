// Test support for the anniversaries area: an organizer database for user 7 with the area's
// clock fixed, anniversaries, alarms and category links made in a line, the rows read back in
// a form tests compare, and message boxes answered in place of the user.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "organizer/areas/anniversaries/anniversary_records.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/table_use.h"
#include "platform/gui/dialog_basics.h"

namespace anniversary_test {

constexpr int kUser = 7;
constexpr int kOtherUser = 8;

inline TDateTime Day(int year, int month, int day) { return EncodeDate(year, month, day); }
inline std::string DayText(TDateTime day) { return FormatDateTime("yyyy-mm-dd", day); }

// Message boxes answered with Answer (OK by default) and recorded, for a scope.
class TMessages {
 public:
  explicit TMessages(int answer = mrOk)
      : previous_(SetMessageDlgHandler([this, answer](const std::string& text, TMsgDlgType type, int) {
          texts.push_back(text);
          types.push_back(type);
          return answer;
        })) {}
  ~TMessages() { SetMessageDlgHandler(previous_); }
  TMessages(const TMessages&) = delete;
  TMessages& operator=(const TMessages&) = delete;

  std::vector<std::string> texts;
  std::vector<TMsgDlgType> types;

 private:
  TMessageDlgHandler previous_;
};

// An organizer database for kUser with the area's clock at now.
class AnniversaryDatabaseTest : public ::testing::Test {
 protected:
  AnniversaryDatabaseTest() : saved_clock_(SetAnniversaryClock([this] { return now; })) {}
  ~AnniversaryDatabaseTest() override { SetAnniversaryClock(saved_clock_); }

  TdbMod& M() { return db.module; }

  // An anniversary of user with one detail row per date; its ID.
  int AddAnniversary(const std::string& title, TDateTime start, const std::vector<TDateTime>& dates,
                     bool age = false, int icon = 0, int user = kUser, int alarm_id = -1) {
    const int id = shell_test::AddRow(M().tblAnniversaryMaster,
                                      {{"ResourceID", Variant(user)},
                                       {"Title", Variant(title)},
                                       {"Notes", Variant("")},
                                       {"IconIndex", Variant(icon)},
                                       {"CalculateAge", Variant(age)},
                                       {"StartDate", Variant::FromDateTime(start)},
                                       {"DurationNoEnd", Variant(true)},
                                       {"DurationEndAfter", Variant(false)},
                                       {"DurationEndAfterCount", Variant(1)},
                                       {"DurationUntil", Variant(false)},
                                       {"DurationUntilDate", Variant::FromDateTime(start)},
                                       {"AlarmID", Variant(alarm_id)}});
    AppendAnniversaryDates(id, dates);
    return id;
  }
  // An Alarms row of user for entity type 5; its ID.
  int AddAlarm(const std::string& message, int user = kUser) {
    return shell_test::AddRow(M().tblAlarms, {{"ResourceID", Variant(user)},
                                              {"EntityTypeID", Variant(5)},
                                              {"AlarmEnabled", Variant(true)},
                                              {"TypeMessageEnabled", Variant(true)},
                                              {"TypeMessageMessage", Variant(message)}});
  }
  int AddCategory(const std::string& name, int user = kUser) {
    return shell_test::AddRow(M().tblCategories, {{"ResourceID", Variant(user)}, {"CategoryName", Variant(name)}});
  }
  void Link(int entity, int category, int user = kUser) {
    shell_test::AddRow(M().tblCategoriesLookup, {{"EntityTypeID", Variant(5)},
                                                 {"ResourceID", Variant(user)},
                                                 {"EntityID", Variant(entity)},
                                                 {"CategoryID", Variant(category)}});
  }

  // The detail dates of master, ascending, as text.
  std::vector<std::string> Dates(int master) {
    std::vector<TDateTime> days;
    TTableUse detail(M().tblAnniversaryDetail);
    for (detail->First(); !detail->Eof(); detail->Next())
      if (detail->FieldByName("AnniversaryMasterID").AsInteger() == master)
        days.push_back(detail->FieldByName("EventDate").AsDateTime());
    std::sort(days.begin(), days.end());
    std::vector<std::string> texts;
    for (TDateTime day : days) texts.push_back(DayText(day));
    return texts;
  }
  std::vector<int> IDs(TQvoTable& table) {
    std::vector<int> ids;
    TTableUse rows(table);
    for (rows->First(); !rows->Eof(); rows->Next()) ids.push_back(rows->FieldByName("ID").AsInteger());
    return ids;
  }
  int RowCount(TQvoTable& table) {
    TTableUse rows(table);
    int count = 0;
    for (rows->First(); !rows->Eof(); rows->Next()) ++count;
    return count;
  }
  // (entity, category) of every anniversary link, sorted.
  std::vector<std::pair<int, int>> Links() {
    std::vector<std::pair<int, int>> links;
    TTableUse rows(M().tblCategoriesLookup);
    for (rows->First(); !rows->Eof(); rows->Next())
      if (rows->FieldByName("EntityTypeID").AsInteger() == 5)
        links.emplace_back(rows->FieldByName("EntityID").AsInteger(), rows->FieldByName("CategoryID").AsInteger());
    std::sort(links.begin(), links.end());
    return links;
  }
  Variant MasterValue(int master, const std::string& field) {
    TTableUse row(M().tblAnniversaryMaster);
    if (!row.Find("ID", Variant(master))) return Variant::Null();
    return row->FieldByName(field).Value();
  }

  TDateTime now = Day(2024, 5, 1) + EncodeTime(10, 58, 0, 0);
  shell_test::TOrganizerDatabase db{kUser};

 private:
  TNowFunction saved_clock_;
};

}  // namespace anniversary_test
