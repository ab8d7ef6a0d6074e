/*
 * Runs the small lookups against a database that TOrganizerDatabase builds, its argument being the
 * ResourceID of the logged-in user. Rows go in through AddRow, the lookup runs, and the outcome is
 * read from its return value, its out parameter or the table itself. Lookups about the user's own
 * rows take the user from Globals.ResourceID, so a test changes user by assigning it. The lookups
 * open and close their tables themselves; a test opens one only to read fields directly.
 */
#include "organizer/shell/core/db_stuff.h"

#include <gtest/gtest.h>

#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/user_password.h"

namespace {

using shell_test::AddRow;
using shell_test::TOrganizerDatabase;

// Users: 7 Ann (connected, active, shown), 8 bob (inactive, not shown), -1 system (shown),
// 9 Cy (shown, password "Cy-pw").
void AddUsers(TdbMod& m) {
  // Two rows exist to be left out of the user list, each for its own reason: 8 because ShowToUser
  // is false, -1 because its ResourceID is negative although it is shown.
  struct User {
    int id;
    const char* login;
    const char* first;
    const char* last;
    bool connected, active, shown;
  } users[] = {{7, "Ann", "Ann", "Lee", true, true, true},
               {8, "bob", "Bob", "Ray", false, false, false},
               {-1, "system", "Kestrum", "System", false, true, true},
               {9, "Cy", "Cy", "Young", false, true, true}};
  // Only user 9 gets a digest in Data1; the others keep an empty one.
  for (const User& u : users)
    AddRow(m.tblKestrumUsers, {{"ResourceID", Variant(u.id)}, {"LoginName", Variant(u.login)},
                               {"FirstName", Variant(u.first)}, {"LastName", Variant(u.last)},
                               {"Data1", Variant(u.id == 9 ? HashUserPassword("Cy-pw") : "")},
                               {"Connected", Variant(u.connected)},
                               {"Active", Variant(u.active)}, {"ShowToUser", Variant(u.shown)}});
}

TEST(UserLookupsTest, LoginNamesMatchAsTheEngineMatchesItsUserNames) {
  // Letter case set aside, as the engine's logon does; blanks and accents still count.
  TOrganizerDatabase db(7);
  AddUsers(db.module);
  // The table below looks this name up with a capital accented letter (finds 10) and with a plain
  // e (finds nothing), so case folding must reach beyond ASCII without dropping accents.
  AddRow(db.module.tblKestrumUsers, {{"ResourceID", Variant(10)}, {"LoginName", Variant("Zo\u00EB")}});
  struct Case {
    const char* login;
    int id;
  } cases[] = {{"Ann", 7},    {"ann", 7},       {"ANN", 7},         {" Ann", -1},
               {"Ann ", -1},  {"bob", 8},       {"Bob", 8},         {"", -1},
               {"nobody", -1}, {"ZO\u00CB", 10}, {"zo\u00EB", 10}, {"Zoe", -1}};
  for (const Case& c : cases) EXPECT_EQ(c.id, ResourceIDOfLogin(c.login)) << "'" << c.login << "'";
  std::string login = "stale";
  LoginNameOfUser(8, login);
  EXPECT_EQ("bob", login);
  // When 42 is looked up, login still holds "bob" from the call before, so the empty result proves
  // that a missing row clears the out parameter. The same goes for "Lee" and "Ann" further down.
  LoginNameOfUser(42, login);
  EXPECT_EQ("", login);
  std::string last = "x", first = "y";
  GetUserNames(7, last, first);
  EXPECT_EQ("Lee", last);
  EXPECT_EQ("Ann", first);
  GetUserNames(42, last, first);
  EXPECT_EQ("", last);
  EXPECT_EQ("", first);
}

TEST(UserLookupsTest, ConnectedAndActiveFlagsAndTheirDefaultsForAMissingRow) {
  TOrganizerDatabase db(7);
  AddUsers(db.module);
  // 42 has no row, and its two defaults go opposite ways: connected, but not active. User 8 has a
  // row with both flags false, which tells a stored false from the default.
  struct Case {
    int id;
    bool connected, active;
  } cases[] = {{7, true, true}, {8, false, false}, {42, true, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.connected, IsUserConnected(c.id)) << c.id;
    EXPECT_EQ(c.active, IsUserActive(c.id)) << c.id;
  }
  SetUserConnected(7, false);
  SetUserConnected(8, true);
  SetUserConnected(42, false);  // no row: nothing happens
  EXPECT_FALSE(IsUserConnected(7));
  EXPECT_TRUE(IsUserConnected(8));
  // Still the default for a missing row. Had the write for 42 appended a row with Connected false,
  // this would fail.
  EXPECT_TRUE(IsUserConnected(42));
  // The lookups must leave the table closed, also when the last ones found no row.
  EXPECT_FALSE(db.module.tblKestrumUsers.Active());
}

TEST(UserLookupsTest, UserListShowsVisibleUsersWithTheirIds) {
  TOrganizerDatabase db(7);
  AddUsers(db.module);
  TStringList list;
  FillUserList(list);
  // Stops the test on a wrong count, before the entries are read by index. Of the four users only
  // 7 and 9 remain, in the order they were added.
  ASSERT_EQ(2, list.Count());
  EXPECT_EQ("Lee, Ann", list[0]);
  EXPECT_EQ(7, UserListID(list, 0));
  EXPECT_EQ("Young, Cy", list[1]);
  EXPECT_EQ(9, UserListID(list, 1));
}

TEST(UserLookupsTest, PasswordIsKeptAsADigestAndCheckedAgainstIt) {
  TOrganizerDatabase db(9);
  AddUsers(db.module);
  std::string stored;
  GetUserPassword(stored);
  EXPECT_NE(std::string::npos, stored.find("pbkdf2-sha256$"));
  EXPECT_EQ(std::string::npos, stored.find("Cy-pw"));
  EXPECT_TRUE(CheckUserPassword("Cy-pw"));
  // Letter case counts in a password, unlike in a login name.
  EXPECT_FALSE(CheckUserPassword("cy-pw"));
  EXPECT_FALSE(CheckUserPassword(""));
  // 42 has no user row. stored still holds the digest of user 9, so it must be emptied, and the
  // password that matched a moment ago must now be refused.
  Globals.ResourceID = 42;
  GetUserPassword(stored);
  EXPECT_EQ("", stored);
  EXPECT_FALSE(CheckUserPassword("Cy-pw"));
}

TEST(CompanyVendorListTest, NamesAppearOnceWithTheFirstSpelling) {
  TOrganizerDatabase db(7);
  TdbMod& m = db.module;
  for (const char* company : {"Acme", "", "Globex", "acme"})
    AddRow(m.tblContacts, {{"ResourceID", Variant(7)}, {"CompanyName", Variant(company)}});
  // No row of user 7 has this name, so it would appear in the result if the user were ignored.
  AddRow(m.tblContacts, {{"ResourceID", Variant(8)}, {"CompanyName", Variant("Other user's")}});
  for (const char* vendor : {"ACME", "Initech", ""})
    AddRow(m.tblExpenseMaster, {{"ResourceID", Variant(7)}, {"Vendor", Variant(vendor)}});
  AddRow(m.tblExpenseMaster, {{"ResourceID", Variant(8)}, {"Vendor", Variant("Hidden")}});
  TStringList list;
  FillCompanyVendorList(list);
  // Contacts are read before expenses, so "Acme" is already listed when "acme" and "ACME" come,
  // and both are dropped. With the two empty names skipped, the seven rows of user 7 leave three
  // entries.
  EXPECT_EQ("Acme,Globex,Initech", list.CommaText());
}

TEST(FilterAndMailLookupsTest, FilterFlagOfTheUsersRow) {
  TOrganizerDatabase db(7);
  TdbMod& m = db.module;
  EXPECT_FALSE(IsFilterActive(m.tblTaskFilter));
  AddRow(m.tblTaskFilter, {{"ResourceID", Variant(8)}, {"Filtered", Variant(true)}});
  // The only row is set to true but belongs to user 8, so it must not count for user 7.
  EXPECT_FALSE(IsFilterActive(m.tblTaskFilter));
  AddRow(m.tblTaskFilter, {{"ResourceID", Variant(7)}, {"Filtered", Variant(true)}});
  // Opposite flags in two tables show that the answer comes from the table passed in.
  AddRow(m.tblEventFilter, {{"ResourceID", Variant(7)}, {"Filtered", Variant(false)}});
  EXPECT_TRUE(IsFilterActive(m.tblTaskFilter));
  EXPECT_FALSE(IsFilterActive(m.tblEventFilter));
  EXPECT_FALSE(IsFilterActive(m.tblContactFilter));
}

TEST(FilterAndMailLookupsTest, EmailSettingsNeedHostSenderAndPort) {
  // After the complete first case, each case spoils exactly one setting, so every condition is
  // tested alone.
  struct Case {
    const char* host;
    const char* from_name;
    const char* from_address;
    int port;
    bool complete;
  } cases[] = {
      {"smtp.example.org", "Ann", "ann@example.org", 25, true},
      {"", "Ann", "ann@example.org", 25, false},
      {"smtp.example.org", "", "ann@example.org", 25, false},
      {"smtp.example.org", "Ann", "", 25, false},
      {"smtp.example.org", "Ann", "ann@example.org", 0, false},
  };
  for (const Case& c : cases) {
    // A new database for each case keeps user 7 at one AlarmsMRU row and lets the check before
    // AddRow see none.
    TOrganizerDatabase db(7);
    EXPECT_FALSE(EmailSettingsComplete());
    AddRow(db.module.tblAlarmsMRU, {{"ResourceID", Variant(7)}, {"EmailHost", Variant(c.host)},
                                    {"EmailFromName", Variant(c.from_name)},
                                    {"EmailFromAddress", Variant(c.from_address)},
                                    {"EmailPort", Variant(c.port)}});
    EXPECT_EQ(c.complete, EmailSettingsComplete()) << c.host << "/" << c.from_name << "/"
                                                   << c.from_address << "/" << c.port;
  }
}

TEST(RecurrenceCopyTest, RuleTravelsToTheScratchRowAndBack) {
  TOrganizerDatabase db(7);
  TdbMod& m = db.module;
  const int source = AddRow(m.tblExpenseMaster, {{"ResourceID", Variant(7)},
                                                 {"Repeating", Variant(true)},
                                                 {"RepeatTypeWeekly", Variant(true)},
                                                 {"RepeatTypeWeeklyEvery", Variant(2)},
                                                 {"RepeatTypeWeeklyDay3", Variant(true)},
                                                 {"RepeatDurationFrom", shell_test::Day(2026, 3, 3)}});
  // The target starts without a rule, so the values found in it later must have come through the
  // scratch row.
  const int target = AddRow(m.tblExpenseMaster, {{"ResourceID", Variant(7)}});
  EXPECT_FALSE(TempRecurrenceRepeating());
  CopyRecurrenceToTemp(m.tblExpenseMaster, "ID", 999);  // no such row: no scratch row
  EXPECT_FALSE(TempRecurrenceRepeating());
  CopyRecurrenceToTemp(m.tblExpenseMaster, "ID", source);
  EXPECT_TRUE(TempRecurrenceRepeating());
  CopyRecurrenceFromTemp(m.tblExpenseMaster, "ID", target);
  m.tblExpenseMaster.Open();
  ASSERT_TRUE(m.tblExpenseMaster.Locate("ID", Variant(target), 0));
  EXPECT_TRUE(m.tblExpenseMaster.FieldByName("Repeating").AsBoolean());
  EXPECT_TRUE(m.tblExpenseMaster.FieldByName("RepeatTypeWeeklyDay3").AsBoolean());
  // Day 4 is not set in the source, which catches a copy that sets neighbouring days too.
  EXPECT_FALSE(m.tblExpenseMaster.FieldByName("RepeatTypeWeeklyDay4").AsBoolean());
  EXPECT_EQ(2, m.tblExpenseMaster.FieldByName("RepeatTypeWeeklyEvery").AsInteger());
  EXPECT_EQ(EncodeDate(2026, 3, 3), m.tblExpenseMaster.FieldByName("RepeatDurationFrom").AsDateTime());
  m.tblExpenseMaster.Close();
  // Another user's scratch row is not his.
  Globals.ResourceID = 8;
  EXPECT_FALSE(TempRecurrenceRepeating());
  // Back to the owner first: the delete works on the logged-in user's row, so as user 8 it would
  // not reach this one.
  Globals.ResourceID = 7;
  DeleteTempRecurrence();
  EXPECT_FALSE(TempRecurrenceRepeating());
  // With the row already gone, a second delete must pass without an error.
  DeleteTempRecurrence();
}

TEST(DuplicateRecordTest, CopyGetsAKeyOfItsOwnAndEveryOtherValue) {
  TOrganizerDatabase db(7);
  TdbMod& m = db.module;
  // Puts another alarm ahead of the source, so the row to copy has to be found by its key and is
  // not simply the first.
  AddRow(m.tblAlarms, {{"ResourceID", Variant(7)}});
  const int source = AddRow(m.tblAlarms, {{"ResourceID", Variant(7)}, {"EntityTypeID", Variant(2)},
                                          {"TypeMessageEnabled", Variant(true)},
                                          {"TypeMessageMessage", Variant("line 1\nline 2")},
                                          {"TypeEmailAddress", Variant("ann@example.org")}});
  Variant copy;
  DuplicateRecord(m.tblAlarms, "ID", Variant(source), copy);
  ASSERT_FALSE(VarIsNullOrEmpty(copy));
  // The source is the last alarm added, so the next autoincrement value is one above its ID.
  EXPECT_EQ(source + 1, copy.AsInteger());
  m.tblAlarms.Open();
  ASSERT_TRUE(m.tblAlarms.Locate("ID", copy, 0));
  EXPECT_EQ(2, m.tblAlarms.FieldByName("EntityTypeID").AsInteger());
  EXPECT_TRUE(m.tblAlarms.FieldByName("TypeMessageEnabled").AsBoolean());
  EXPECT_EQ("line 1\nline 2", m.tblAlarms.FieldByName("TypeMessageMessage").AsString());
  EXPECT_EQ("ann@example.org", m.tblAlarms.FieldByName("TypeEmailAddress").AsString());
  m.tblAlarms.Close();
  // copy still holds the key of the duplicate made above, so -1 shows that a failed search
  // overwrites it.
  DuplicateRecord(m.tblAlarms, "ID", Variant(999), copy);
  EXPECT_EQ(-1, copy.AsInteger());
}

TEST(DatabaseLookupsTest, CloseDatabaseClosesTheConnection) {
  TOrganizerDatabase db(7);
  // Without an open connection here, the check after CloseDatabase would pass even if the call did
  // nothing.
  ASSERT_TRUE(db.module.dbMain.Connected());
  CloseDatabase();
  EXPECT_FALSE(db.module.dbMain.Connected());
}

}  // namespace
