// Test support for the anniversaries area: the shared area test database (user 7, the area's
// clock at a fixed time) with anniversaries and their yearly dates made in a line, and their
// rows read back in a form tests compare.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "organizer/areas/anniversaries/anniversary_records.h"
#include "organizer/areas/area_test_support.h"

namespace anniversary_test {

using area_test::Day;
using area_test::DayText;
using area_test::kOtherUser;
using area_test::kUser;
using area_test::TMessages;

// An organizer database for kUser with the area's clock at now.
class AnniversaryDatabaseTest : public area_test::AreaDatabaseTest {
 protected:
  AnniversaryDatabaseTest()
      : AreaDatabaseTest(5, &TdbMod::tblAnniversaryMaster),
        saved_clock_(SetAnniversaryClock([this] { return now; })) {
    now = Day(2024, 5, 1) + EncodeTime(10, 58, 0, 0);
  }
  ~AnniversaryDatabaseTest() override { SetAnniversaryClock(saved_clock_); }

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
  // The detail dates of master, ascending, as text.
  std::vector<std::string> Dates(int master) {
    return DetailDates(M().tblAnniversaryDetail, "AnniversaryMasterID", "EventDate", master);
  }

 private:
  TNowFunction saved_clock_;
};

}  // namespace anniversary_test
