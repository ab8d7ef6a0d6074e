/*
 * Tests the database builder through its class, through the command-line program run as a child
 * process, and on the data folder the build makes. The fixture gives a test its own temporary
 * folder and a builder for a Data folder inside it that is not made yet, so the test creates the
 * database first. Results are then checked by logging on with the organizer's data module and
 * using its components, user functions and reporting windows. User administration opens the file
 * exclusively, so logons sit in inner scopes or helper calls that end before the next builder
 * request.
 */
#include "tools/database_builder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "organizer/reports/rtf_reader_test_util.h"
#include "organizer/reports/merge_test_util.h"
#include "organizer/reports/reporting.h"

#include <QComboBox>
#include <QPushButton>

#include "engine/storage/dataset_test_support.h"
#include "engine/storage/engine_errors.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/user_password.h"
#include "platform/core/ini_file.h"
#include "platform/gui/message_catcher.h"

namespace {

using dataset_test::ErrorCodeOf;

// The settings file named here is not meant to exist, so the account comes out with the built-in
// default user, password and master key. Builder and logons both use it and therefore agree on the
// key.
TAccountSettings Defaults() { return ReadAccountSettings(TIniFile("/nonexistent/Settings.ini")); }

// A data module on folder's database, logged on as user with password (exclusively for the
// default account, as the organizer's login does).
class TLoggedOnModule : public shell_test::TModuleSession {
 public:
  TLoggedOnModule(const std::string& folder, const std::string& user, const std::string& password,
                  int resource_id)
      : TModuleSession(resource_id, folder + "/Settings.ini") {
    // The module is pointed at the file first, then gets its credentials, key and sharing mode.
    // Open comes last because the logon and the decryption depend on these values.
    shell_test::AttachModule(module, folder, "Kestrum.qvo");
    module.LoginCredentials = [user, password](std::string& u, std::string& p) {
      u = user;
      p = password;
    };
    module.dbMain.SetMasterKey(Defaults().MasterKey);
    // Sharing follows from the user name alone: the default account opens exclusively, while a
    // name such as "ann" gets a shared logon.
    module.dbMain.SetExclusive(user == Defaults().DefaultUser);
    module.dbMain.Open();
  }
};

// The engine error code of a logon; 0 when it succeeds.
int LogonError(const std::string& folder, const std::string& user, const std::string& password) {
  // The logon is a local of the lambda, so it is gone again when the code is returned and does not
  // stand in the way of a later exclusive open. Resource id 0 will do, since no user row is looked
  // at here.
  return ErrorCodeOf([&] { TLoggedOnModule logon(folder, user, password, 0); });
}

class DatabaseBuilderTest : public ::testing::Test {
 protected:
  DatabaseBuilderTest() : builder(folder.Path() + "/Data", "Kestrum.qvo", Defaults()) {}
  std::string Data() const { return folder.Path() + "/Data"; }

  // Must stay declared before builder: members are built in the order of declaration, and the
  // builder's constructor argument already calls folder.Path().
  TTempFolder folder;
  TDatabaseBuilder builder;
};

TEST_F(DatabaseBuilderTest, NewDatabaseServesEveryComponentOfTheDataModule) {
  builder.CreateDatabase();
  for (const std::string& area : TDatabaseBuilder::ReportAreas())
    EXPECT_TRUE(std::filesystem::is_directory(Data() + "/Reports/" + area)) << area;
  const TAccountSettings account = Defaults();
  TLoggedOnModule logon(Data(), account.DefaultUser, account.DefaultPassword, 1);
  EXPECT_TRUE(logon.module.dbMain.Exclusive());
  for (const auto& [name, rows] : shell_test::RunEveryComponent(logon.module, 1)) {
    // On empty tables an aggregate query still returns one row (a count of 0, for example), while
    // a plain one returns none. The component names tell the two kinds apart here.
    const bool aggregate = name.find("Count") != std::string::npos || name.find("Latest") != std::string::npos;
    EXPECT_EQ(aggregate ? 1 : 0, rows) << name;
  }
  // With sample rows in place the same components must return at least one row, which shows that
  // their filters and joins fit the columns the builder made.
  shell_test::AddSampleRows(logon.module, 1);
  for (const auto& [name, rows] : shell_test::RunEveryComponent(logon.module, 1))
    EXPECT_GE(rows, 1) << name;

  // The default account's row: id 1, active, not connected, its password only as a digest.
  EXPECT_EQ(1, ResourceIDOfLogin(account.DefaultUser));
  EXPECT_TRUE(IsUserActive(1));
  EXPECT_FALSE(IsUserConnected(1));
  std::string stored;
  GetUserPassword(stored);
  EXPECT_EQ(std::string::npos, stored.find(account.DefaultPassword));
  EXPECT_TRUE(UserPasswordMatches(account.DefaultPassword, stored));
  TStringList users;
  FillUserList(users);
  // An assertion that ends the test, because the next line indexes the list and needs an entry to
  // be there.
  ASSERT_EQ(1, users.Count());
  EXPECT_EQ("User, Default", users[0]);
}

TEST_F(DatabaseBuilderTest, OnlyTheDefaultAccountLogsOnToANewDatabase) {
  builder.CreateDatabase();
  const TAccountSettings account = Defaults();
  EXPECT_EQ(0, LogonError(Data(), account.DefaultUser, account.DefaultPassword));
  // A wrong password and an unknown user name are expected to give the same engine code, 10036.
  EXPECT_EQ(10036, LogonError(Data(), account.DefaultUser, account.DefaultPassword + "x"));
  EXPECT_EQ(10036, LogonError(Data(), "nobody", account.DefaultPassword));
  // The engine's set-up administrator is gone and cannot come back.
  EXPECT_EQ(10036, LogonError(Data(), "administrator", "secret"));
  EXPECT_EQ(10036, LogonError(Data(), "administrator", account.DefaultPassword));
  // Pages are encrypted with the master key: another key opens nothing.
  TQvoDataBase other;
  other.SetDirectory(Data());
  other.SetDataBaseName("Kestrum.qvo");
  other.SetMasterKey("not the master key");
  // User name and password are the right ones, so the wrong master key is the one thing left that
  // can make Open fail.
  other.BeforeLogin = [&](TQvoDataBase&, std::string& u, std::string& p, std::string&) {
    u = account.DefaultUser;
    p = account.DefaultPassword;
  };
  EXPECT_NE(0, ErrorCodeOf([&] { other.Open(); }));
  EXPECT_FALSE(other.Connected());
}

TEST_F(DatabaseBuilderTest, AnExistingFileIsKeptAndAFailedCreationLeavesNoFile) {
  builder.CreateDatabase();
  // The size before and after the refused second call is compared, and the logon below shows that
  // the file is still usable and not merely as long as before.
  const auto size = std::filesystem::file_size(builder.DatabaseFile());
  EXPECT_THROW(builder.CreateDatabase(), EBuilderError);
  EXPECT_EQ(size, std::filesystem::file_size(builder.DatabaseFile()));
  EXPECT_EQ(0, LogonError(Data(), Defaults().DefaultUser, Defaults().DefaultPassword));

  // A three-character key makes the engine refuse with 9602. The builder works in another folder,
  // so the database made above cannot be the reason for the failure, and no file may be left
  // there.
  TAccountSettings short_key = Defaults();
  short_key.MasterKey = "abc";
  TDatabaseBuilder failing(folder.Path() + "/Other", "Kestrum.qvo", short_key);
  EXPECT_EQ(9602, ErrorCodeOf([&] { failing.CreateDatabase(); }));
  EXPECT_FALSE(std::filesystem::exists(failing.DatabaseFile()));
}

TEST_F(DatabaseBuilderTest, UsersAreAddedRenamedAndDeactivatedTogetherWithTheirEngineUser) {
  builder.CreateDatabase();
  const std::string admin = Defaults().DefaultPassword;
  // The default account holds id 1, so the first added user gets 2 and the next one 3. The blanks
  // around "  s3cret " are dropped, which is why the logon below uses "s3cret".
  EXPECT_EQ(2, builder.AddUser(admin, {"ann", "Ann", "Lee", "  s3cret "}));
  EXPECT_EQ(3, builder.AddUser(admin, {"bob", "Bob", "Ray", "hunter2"}));
  {
    // A shared logon of the new user may read and write every table.
    TLoggedOnModule ann(Data(), "ann", "s3cret", 2);
    EXPECT_FALSE(ann.module.dbMain.Exclusive());
    for (TQvoTable* table : ann.module.Tables()) {
      EXPECT_NO_THROW(table->Open()) << table->Name();
      table->Close();
    }
    shell_test::AddSampleRows(ann.module, 2);
    EXPECT_EQ(2, ResourceIDOfLogin("ann"));
    EXPECT_TRUE(IsUserActive(2));
    EXPECT_TRUE(CheckUserPassword("s3cret"));
    std::string stored;
    GetUserPassword(stored);
    EXPECT_EQ(std::string::npos, stored.find("s3cret"));
    std::string last, first;
    GetUserNames(2, last, first);
    EXPECT_EQ("Lee", last);
    EXPECT_EQ("Ann", first);
  }
  // Ann's shared logon has ended with the block above; still open, it would keep the builder from
  // opening the file exclusively. The rename has to reach both the engine user and the row: the
  // old name no longer logs on, and id 2 and the password stay.
  builder.RenameUser(admin, "ann", "anne");
  EXPECT_EQ(10036, LogonError(Data(), "ann", "s3cret"));
  {
    TLoggedOnModule anne(Data(), "anne", "s3cret", 2);
    EXPECT_EQ(2, ResourceIDOfLogin("anne"));
    // A login name without a row gives -1, so the old name has really left the table and was not
    // copied.
    EXPECT_EQ(-1, ResourceIDOfLogin("ann"));
    EXPECT_TRUE(CheckUserPassword("s3cret"));
  }
  builder.DeactivateUser(admin, "bob");
  {
    // The engine still lets him in; the organizer's own check then refuses him.
    TLoggedOnModule bob(Data(), "bob", "hunter2", 3);
    EXPECT_FALSE(IsUserActive(3));
    // User 2 is still active: deactivating bob touched his row and not the others.
    EXPECT_TRUE(IsUserActive(2));
  }
}

TEST_F(DatabaseBuilderTest, RefusedUserRequests) {
  builder.CreateDatabase();
  const TAccountSettings account = Defaults();
  const std::string admin = account.DefaultPassword;
  builder.AddUser(admin, {"ann", "Ann", "Lee", "pw"});
  // Counts a request as refused when either the builder or the engine raises its error. A request
  // that returns normally gives false, and an exception of another type passes through and fails
  // the test.
  const auto refused = [](const std::function<void()>& request) {
    try {
      request();
    } catch (const EBuilderError&) {
      return true;
    } catch (const EQvoDatabaseError&) {
      return true;
    }
    return false;
  };
  // Login names are compared without regard to letter case when a user is added, so "ANN" collides
  // with "ann".
  EXPECT_TRUE(refused([&] { builder.AddUser(admin, {"ANN", "A", "L", "pw"}); }));
  EXPECT_TRUE(refused([&] { builder.AddUser(admin, {account.DefaultUser, "A", "L", "pw"}); }));
  EXPECT_TRUE(refused([&] { builder.AddUser(admin, {" cy", "C", "Y", "pw"}); }));
  // Three blanks are not empty as typed, but nothing is left once the blanks at the ends are
  // removed.
  EXPECT_TRUE(refused([&] { builder.AddUser(admin, {"cy", "C", "Y", "   "}); }));
  EXPECT_TRUE(refused([&] { builder.AddUser(admin, {"c", "C", "Y", "pw"}); }));
  EXPECT_TRUE(refused([&] { builder.AddUser(admin + "x", {"cy", "C", "Y", "pw"}); }));
  EXPECT_TRUE(refused([&] { builder.RenameUser(admin, account.DefaultUser, "boss"); }));
  EXPECT_TRUE(refused([&] { builder.RenameUser(admin, "ann", account.DefaultUser); }));
  EXPECT_TRUE(refused([&] { builder.RenameUser(admin, "nobody", "somebody"); }));
  // Renaming looks up the old name with its letter case, unlike the duplicate check: "Ann" does
  // not find "ann".
  EXPECT_TRUE(refused([&] { builder.RenameUser(admin, "Ann", "anne"); }));
  EXPECT_TRUE(refused([&] { builder.DeactivateUser(admin, account.DefaultUser); }));
  EXPECT_TRUE(refused([&] { builder.DeactivateUser(admin, "nobody"); }));
  // Nothing of the refused requests stayed behind.
  EXPECT_EQ(10036, LogonError(Data(), "cy", "pw"));
  TLoggedOnModule logon(Data(), account.DefaultUser, admin, 1);
  TStringList users;
  FillUserList(users);
  // The default account and ann, whose one accepted request came first. A row left by a refused
  // "cy" would raise the count to 3.
  ASSERT_EQ(2, users.Count());
  EXPECT_EQ("User, Default", users[0]);
  EXPECT_EQ("Lee, Ann", users[1]);
}

// Each area's reporting window of a fresh data folder lists the area's template, which
// prints the area's rows (read back from the document as a word processor shows it).
TEST_F(DatabaseBuilderTest, FreshDataFolderHasAListTemplatePerAreaThatPrintsTheAreasRows) {
  builder.CreateDatabase();
  TLoggedOnModule logon(Data(), Defaults().DefaultUser, Defaults().DefaultPassword, 1);
  shell_test::AddSampleRows(logon.module, 1);
  // The second contact fills the company, phone, e-mail and city columns, while the sample contact
  // shows how empty cells print. The ampersand in the company name must come through the template
  // unchanged.
  shell_test::AddRow(logon.module.tblContacts, {{"ResourceID", Variant(1)}, {"FirstName", Variant("Ben")},
                                    {"LastName", Variant("Ode")}, {"CompanyName", Variant("Ode & Sons")},
                                    {"Phone1", Variant("555-0102")}, {"Email1", Variant("ben@ode.example")},
                                    {"City", Variant("Lyon")}, {"Business", Variant(true)},
                                    {"FromOutlook", Variant(false)}});
  Globals.ReportsDir = Data() + "/Reports/";
  Globals.DataDir = Data() + "/";
  Globals.ShowReportingHelp = false;
  MessageCatcher messages;
  // One entry per area: the entity number for the window, the template's name and the whole
  // expected text, in which a cell ends with "|" and an empty one shows as "||". Derived values
  // are covered too: a trip from 4 to 5 March prints as "1 of 2" and "2 of 2", a birthday of 1990
  // gives 36 years in 2026, and two rents of $500.00 total $1,000.00.
  const struct {
    int entity;
    const char* name;
    const char* text;
  } areas[] = {
      {1, "Appointment list",
       "Appointments\nPrinted 01/03/2026\nDate|Time|Minutes|Description|Notes|\n"
       "02/03/2026|09:00|30|Dentist|Bring the card|\n09/03/2026|09:00|30|Dentist|Bring the card|\n"},
      {2, "Task list",
       "Tasks\nPrinted 01/03/2026\nDue|Task|Priority|Done|Started|Completed|\n"
       "20/03/2026|Taxes|1|100%|01/03/2026|15/03/2026|\n10/03/2026|Garden|2|50%|02/03/2026||\n"},
      {3, "Contact list",
       "Contacts\nPrinted 01/03/2026\nName|Company|Phone|E-mail|City|\n"
       "Ada Byron|Engines||||\nBen Ode|Ode & Sons|555-0102|ben@ode.example|Lyon|\n"},
      {4, "Planner list",
       "Planner\nPrinted 01/03/2026\nDate|Event|Day|From|To|Notes|\n"
       "04/03/2026|Trip|1 of 2|04/03/2026|05/03/2026||\n05/03/2026|Trip|2 of 2|04/03/2026|05/03/2026||\n"},
      {5, "Anniversary list",
       "Anniversaries\nPrinted 01/03/2026\nDate|Title|Since|Years|Notes|\n06/03/2026|Birthday|06/03/1990|36||\n"},
      {6, "Expense list",
       "Expenses\nPrinted 01/03/2026\nDate|Description|Vendor|Reference|Amount|\n"
       "01/03/2026|Rent|Landlord|R1|$500.00|\n01/04/2026|Rent|Landlord|R1|$500.00|\nTotal: $1,000.00\n"},
  };
  for (const auto& area : areas) {
    TfrmReporting window(area.entity, -1);
    std::vector<std::string> opened;
    // Records the path instead of starting a word processor, and returns true to report the
    // document as opened.
    window.Report.rtf1->SetDocumentOpener([&opened](const std::string& file) {
      opened.push_back(file);
      return true;
    });
    // Fixes the clock at 1 March 2026, 09:00, which the "Printed 01/03/2026" line of the expected
    // texts relies on. It is set before the window is shown.
    window.NowValue = [] { return EncodeDate(2026, 3, 1) + EncodeTime(9, 0, 0, 0); };
    window.show();
    ASSERT_EQ(window.cmbReports->count(), 1) << area.name;
    EXPECT_EQ(window.cmbReports->currentText().toStdString(), area.name);
    window.btnSelectAll->click();
    window.btnShowReport->click();
    EXPECT_EQ(messages.Shown(), std::vector<std::string>{}) << area.name;
    // The finished report lies beside its template under the same name, with the ending .doc,
    // though its content is read as RTF.
    const std::string document = window.TemplateFolder + area.name + ".doc";
    EXPECT_EQ(opened, std::vector<std::string>{document});
    const TRtfReading read = ReadRtf(FileText(document));
    EXPECT_EQ(read.Error, "") << area.name;
    EXPECT_EQ(read.Text, area.text) << area.name;
    window.reject();
  }
}

TEST_F(DatabaseBuilderTest, ShippedTemplatesNeverReplaceAFileOfTheSameName) {
  const std::string mine = Data() + "/Reports/Calendar/Appointment list.rtf";
  std::filesystem::create_directories(Data() + "/Reports/Calendar");
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before the builder looks at the folder. The folder being there already must not stop the
  // creation.
  std::ofstream(mine) << "{\\rtf1 mine}";
  builder.CreateDatabase();
  EXPECT_EQ(FileText(mine), "{\\rtf1 mine}");
  EXPECT_TRUE(std::filesystem::exists(Data() + "/Reports/Tasks/Task list.rtf"));
  // A data folder kept from before gets the templates it lacks, and only those.
  std::filesystem::remove(Data() + "/Reports/Tasks/Task list.rtf");
  std::filesystem::remove_all(Data() + "/Reports/Expenses");
  // Compares names and order: Tasks comes before Expenses, and the user's own appointment template
  // is missing from the list because it was not written. One area lacked just its file, the other
  // its whole folder.
  EXPECT_EQ(builder.AddReportTemplates(),
            (std::vector<std::string>{Data() + "/Reports/Tasks/Task list.rtf",
                                      Data() + "/Reports/Expenses/Expense list.rtf"}));
  EXPECT_EQ(FileText(mine), "{\\rtf1 mine}");
  EXPECT_TRUE(builder.AddReportTemplates().empty());
  // A folder that cannot be made is reported.
  std::filesystem::remove_all(Data() + "/Reports/Planner");
  // A plain file now holds the folder's name, so the directory cannot be made.
  std::ofstream(Data() + "/Reports/Planner") << "not a folder";
  EXPECT_THROW(builder.AddReportTemplates(), EBuilderError);
}

// Runs the builder program with arguments and standard input; returns its exit code.
int RunBuilder(const std::string& arguments, const std::string& input = "") {
  // The command goes through the shell, so blanks in the arguments separate words. Standard input
  // is a pipe and not a terminal, so the program reads passwords as plain lines without prompting.
  const std::string command = std::string(KESTRUM_BUILDER) + " " + arguments + " >/dev/null 2>&1";
  FILE* pipe = popen(command.c_str(), "w");
  if (!pipe) return -1;
  fputs(input.c_str(), pipe);
  // Closing the pipe sends the buffered input, ends the program's standard input and waits for its
  // exit. A program that did not exit normally, for instance one killed by a signal, gives -1.
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DatabaseBuilderTest, CommandLineTakesSettingsAndPasswordsFromStandardInput) {
  const std::string settings = folder.File("Settings.ini");
  TIniFile ini(settings);
  ini.WriteString("Settings", "DatabasePath", Data());
  ini.WriteString("Settings", "DefaultUser", "chief");
  ini.WriteString("Settings", "DefaultPassword", "chief-pw");
  ini.WriteString("Settings", "MasterKey", "a master key of ours");
  const std::string with = "--settings " + settings + " ";
  // Exit code 2 stands for wrong usage (here no command, then an unknown one), 1 for a request
  // that failed and 0 for success. A second create therefore gives 1, but 0 with --keep-existing.
  EXPECT_EQ(2, RunBuilder(with));
  EXPECT_EQ(2, RunBuilder(with + "frobnicate"));
  EXPECT_EQ(0, RunBuilder(with + "create"));
  EXPECT_EQ(1, RunBuilder(with + "create"));
  EXPECT_EQ(0, RunBuilder(with + "create --keep-existing"));
  EXPECT_EQ(0, RunBuilder(with + "add-user dana Dana Scully", "truth-pw\n"));
  // With --ask-admin-password the first input line is the administrator's password and the second
  // the new user's. "wrong" fails the logon, so eve must be missing from the table read below.
  EXPECT_EQ(1, RunBuilder(with + "--ask-admin-password add-user eve Eve L", "wrong\neve-pw\n"));
  EXPECT_EQ(0, RunBuilder(with + "--ask-admin-password rename-user dana danas", "chief-pw\n"));
  EXPECT_EQ(0, RunBuilder(with + "deactivate-user danas"));

  // Opened directly, because the logon helper uses the default master key and this file has its
  // own. The engine still admits danas after the deactivation, so his logon can read the table.
  TQvoDataBase database;
  database.SetDirectory(Data());
  database.SetDataBaseName("Kestrum.qvo");
  database.SetMasterKey("a master key of ours");
  database.BeforeLogin = [](TQvoDataBase&, std::string& u, std::string& p, std::string&) {
    u = "danas";
    p = "truth-pw";
  };
  database.Open();
  TQvoTable users;
  users.SetDataBase(&database);
  users.SetTableName("KestrumUsers");
  users.Open();
  std::map<std::string, bool> active;
  for (users.First(); !users.Eof(); users.Next())
    active[users.FieldByName("LoginName").AsString()] = users.FieldByName("Active").AsBoolean();
  // Comparing the whole map also proves that the old name dana and the refused eve have no rows.
  EXPECT_EQ((std::map<std::string, bool>{{"chief", true}, {"danas", false}}), active);
}

// The build makes a ready data folder; a copy of it serves the default account.
TEST(ReadyDataFolderTest, BuildsDataFolderOpensForTheDefaultAccount) {
  // Works on a copy, so that opening the database cannot change the folder the build made.
  TTempFolder copy;
  std::filesystem::copy(KESTRUM_DATA_DIR, copy.Path() + "/Data",
                        std::filesystem::copy_options::recursive);
  for (const std::string& area : TDatabaseBuilder::ReportAreas())
    EXPECT_FALSE(std::filesystem::is_empty(copy.Path() + "/Data/Reports/" + area)) << area;  // its template
  TLoggedOnModule logon(copy.Path() + "/Data", Defaults().DefaultUser, Defaults().DefaultPassword, 1);
  EXPECT_EQ(1, ResourceIDOfLogin(Defaults().DefaultUser));
  for (TQvoTable* table : logon.module.Tables()) {
    EXPECT_NO_THROW(table->Open()) << table->Name();
    table->Close();
  }
}

}  // namespace
