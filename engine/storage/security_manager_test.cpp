/*
 * Exercises the rights system of a secured database end to end: logon, group and user maintenance,
 * and the rights that decide which tables and fields a user reaches. The fixture builds a database
 * with two groups and two users and stays logged on as administrator, because granting rights and
 * adding users depend on that logon. A typical test writes rights rows, reconnects as a lesser
 * user so that the logon picks them up, and then checks table access by error code. Reconnecting
 * replaces the logon of the shared database, so the order of the Connect calls within a test
 * matters.
 */
#include "engine/storage/security_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/storage/dataset_test_support.h"
#include "engine/storage/qvo_database.h"
#include "engine/storage/qvo_table.h"
#include "engine/storage/storage_test_util.h"
#include "engine/storage/system_tables.h"
#include "engine/storage/table_maintenance.h"

namespace {

using dataset_test::ErrorCodeOf;

constexpr const char* kMasterKey = "master-key";

// A secured database "Book.qvo" with the tables Contacts (ID, Name, Secret) and Notes (ID,
// Text), the group "clerks" with the user "bob" (password "bob-pw") and the user "eve" in
// the group "guests" without any rights.
class SecurityTest : public ::testing::Test {
 protected:
  // The first logon creates the administrators group and its user, which gives the session the
  // rights that the AddGroup and AddUser calls need. Groups come before users because AddUser
  // fails with 8579 when the group does not exist.
  void SetUp() override {
    Setup(db);
    db.SetSecured(true);
    db.SetMasterKey(kMasterKey);
    db.CreateDatabase();
    Connect(db, "administrator", "secret");
    CreateTable("Contacts", {"ID", "Name", "Secret"});
    CreateTable("Notes", {"ID", "Text"});
    db.SecurityManager().AddGroup("clerks");
    db.SecurityManager().AddGroup("guests");
    db.SecurityManager().AddUser("bob", "bob-pw", "clerks");
    db.SecurityManager().AddUser("eve", "eve-pw", "guests");
    AddRow("Contacts", {Variant(1), Variant(std::string("Ann")), Variant(std::string("pin 1234"))});
    AddRow("Notes", {Variant(1), Variant(std::string("hello"))});
  }
  void Setup(TQvoDataBase& database) {
    database.SetDirectory(folder.Path());
    database.SetDataBaseName("Book.qvo");
    database.SetExclusive(true);
    database.SetLockRetryMaximum(3);
    database.SetLockRetryInterval(5);
  }
  // Closes first so that Open runs a new logon even when the database is already connected. The
  // handler captures user and password by value because it stays installed after this method
  // returns.
  void Connect(TQvoDataBase& database, const std::string& user, const std::string& password) {
    database.Close();
    database.BeforeLogin = [user, password](TQvoDataBase&, std::string& u, std::string& p,
                                            std::string& key) {
      u = user;
      p = password;
      key = kMasterKey;
    };
    database.Open();
  }
  // The first name becomes the integer primary key and the others become strings of 30 characters,
  // so names must hold at least one entry.
  void CreateTable(const std::string& name, const std::vector<std::string>& names) {
    TFieldDefs fields;
    fields.Add(names[0], ftInteger);
    for (size_t i = 1; i < names.size(); ++i) fields.Add(names[i], ftString, 30);
    TIndexDefs indexes;
    indexes.Add("PK", names[0], ixPrimary | ixUnique);
    TTableDefSettings settings;
    settings.TableName = name;
    TTableDef def;
    SetTableDef(def, settings, fields, indexes);
    db.CreateTable(def);
  }
  // The values go in the order of the names given to CreateTable. The row is appended under the
  // current logon, so that user needs rights on the table.
  void AddRow(const std::string& table_name, const std::vector<Variant>& values) {
    TQvoTable table;
    table.SetDataBase(&db);
    table.SetTableName(table_name);
    table.Open();
    table.AppendRecord(values);
  }
  // The result of FindField is dereferenced unchecked, so the field must exist. One test passes
  // "name" for the field Name and so relies on a lookup that ignores case.
  int GeneratorID(const std::string& table, const std::string& field) {
    TTableDef def;
    db.GetTableDef(table, false, def);
    return def.InternalFields().FindField(field)->FieldGeneratorID;
  }
  // Grants group a right (mask) on table ("ALL": every table), for all fields or the
  // listed ones. Written as the administrator straight into the rights table.
  void Grant(const std::string& group, const std::string& table, uint32_t mask,
             const std::vector<std::string>& fields = {}) {
    TQvoTable& rights = *db.SystemTables()->ObjectPrivileges;
    std::string list;
    // Rights rows name fields by generator id, not by name: if two fields had the ids 1 and 2, the
    // list would be "1,2".
    for (const std::string& field : fields)
      list += (list.empty() ? "" : ",") + std::to_string(GeneratorID(table, field));
    // ObjectID 0 stands for all tables, so "ALL" is not looked up as a table name.
    const int object_id = table == "ALL" ? 0 : db.GetObjectID(table);
    const int group_id = db.SecurityManager().GetGroupIDFromName(group);
    rights.Append();
    rights.FieldByName("GroupID").SetAsInteger(group_id);
    rights.FieldByName("ObjectType").SetAsInteger(kObjectTypeTable);
    rights.FieldByName("ObjectID").SetAsInteger(object_id);
    // Stores the mask, not the kind: the right to open is 8 here, although its kind is 3.
    rights.FieldByName("PrivilegeID").SetAsInteger(static_cast<int32_t>(mask));
    rights.FieldByName("ALL").SetAsBoolean(fields.empty());
    if (!fields.empty()) rights.FieldByName("FieldsShort").SetAsString(list);
    rights.FieldByName("GrantOption").SetAsBoolean(false);
    rights.Post();
  }

  // Declared before db so that it is destroyed after it: the database goes away while the folder
  // with its files still exists.
  TTempFolder folder;
  TQvoDataBase db;
};

TEST_F(SecurityTest, BootstrapLogonOnlyWithTheConfiguredPassword) {
  TQvoDataBase fresh;
  Setup(fresh);
  // Replaces the name given by Setup, since the fixture's own database already uses that one in
  // the same folder.
  fresh.SetDataBaseName("Fresh.qvo");
  fresh.SetSecured(true);
  fresh.SetMasterKey(kMasterKey);
  fresh.SetDefaultAdminPassword("letmein");
  fresh.CreateDatabase();
  EXPECT_EQ(10036, ErrorCodeOf([&] { Connect(fresh, "administrator", "anything"); }));
  EXPECT_FALSE(fresh.Connected());
  // The password is right, but while the user does not exist yet the name must match
  // "administrator" in exact case. The refusal must also leave no user behind, or the next logon
  // would not test the creation.
  EXPECT_EQ(10036, ErrorCodeOf([&] { Connect(fresh, "Administrator", "letmein"); }));
  Connect(fresh, "administrator", "letmein");
  EXPECT_EQ(kAdministratorsGroup, fresh.SecurityManager().GroupName());
  // The user exists now: the password is checked and the name compares without case.
  EXPECT_EQ(10036, ErrorCodeOf([&] { Connect(fresh, "administrator", "anything"); }));
  Connect(fresh, "ADMINISTRATOR", "letmein");
  EXPECT_TRUE(fresh.Connected());
}

// Both failures give the same code, so a caller cannot tell an unknown user from a wrong password.
TEST_F(SecurityTest, UnknownUsersAndWrongPasswordsAreRefused) {
  EXPECT_EQ(10036, ErrorCodeOf([&] { Connect(db, "mallory", "x"); }));
  EXPECT_EQ(10036, ErrorCodeOf([&] { Connect(db, "bob", "wrong"); }));
  Connect(db, "Bob", "bob-pw");
  EXPECT_EQ("clerks", db.SecurityManager().GroupName());
}

TEST_F(SecurityTest, AdministratorsHoldEveryRightWithoutRows) {
  Connect(db, "administrator", "secret");
  TTableDef def;
  def.SetTableName("Contacts");
  EXPECT_TRUE(db.QueryObjectPrivilegeExists(kObjectTypeTable, "Contacts", kPrivDeleteObject));
  EXPECT_TRUE(db.QueryObjectPrivilegeExists(kObjectTypeTable, "ALL", kPrivCreateObject));
  TQvoTable table;
  table.SetDataBase(&db);
  table.SetTableName("Contacts");
  table.Open();
  EXPECT_EQ("pin 1234", table.FieldByName("Secret").AsString());
}

TEST_F(SecurityTest, TableRowsReplaceTheRowsForAllTables) {
  Grant("clerks", "ALL", kPrivOpenObject);
  Grant("clerks", "ALL", kPrivReadData);
  Grant("clerks", "ALL", kPrivUpdateData);
  // From this row on the rights name Contacts, which switches off the fallback to "ALL" for every
  // kind on that table. The update right granted on "ALL" therefore still works for Notes but no
  // longer for Contacts.
  Grant("clerks", "contacts", kPrivOpenObject);
  Grant("clerks", "Contacts", kPrivReadData, {"ID", "name"});
  Connect(db, "bob", "bob-pw");

  TQvoTable notes;  // only the rows for all tables count
  notes.SetDataBase(&db);
  notes.SetTableName("Notes");
  notes.Open();
  EXPECT_EQ("hello", notes.FieldByName("Text").AsString());
  notes.Edit();
  notes.FieldByName("Text").SetAsString("changed");
  notes.Post();

  TQvoTable contacts;  // only Contacts' own rows count: read ID and Name, nothing else
  contacts.SetDataBase(&db);
  contacts.SetTableName("Contacts");
  contacts.Open();
  EXPECT_EQ("Ann", contacts.FieldByName("Name").AsString());
  EXPECT_FALSE(contacts.FieldByName("Secret").Visible());
  EXPECT_TRUE(contacts.FieldByName("Secret").IsNull()) << "a field without read right yields no data";
  Variant value;
  contacts.DataSetGetFieldDataAsVariant(contacts.FieldIndexByName("Secret"), value);
  EXPECT_TRUE(value.IsNull());
  // Name is in the read list, so this refusal comes from the missing update right and not from a
  // hidden field.
  EXPECT_EQ(10624, ErrorCodeOf([&] {
              contacts.DataSetSetFieldDataAsVariant(contacts.FieldIndexByName("Name"),
                                                    Variant(std::string("x")));
            })) << "a field without update right cannot be written";
  EXPECT_FALSE(db.QueryObjectPrivilegeExists(kObjectTypeTable, "Contacts", kPrivDeleteObject));
  EXPECT_EQ(10624, ErrorCodeOf([&] { db.DeleteTable("Contacts", false); }));
}

TEST_F(SecurityTest, UserWithoutRightsCanOpenNothing) {
  Connect(db, "eve", "eve-pw");
  TQvoTable notes;
  notes.SetDataBase(&db);
  notes.SetTableName("Notes");
  EXPECT_EQ(10624, ErrorCodeOf([&] { notes.Open(); }));
  EXPECT_EQ(10624, ErrorCodeOf([&] { db.DeleteTable("Notes", false); }));
  TTableDef def;
  def.SetTableName("Mine");
  EXPECT_EQ(10624, ErrorCodeOf([&] { db.CreateTable(def); }));
}

// Query results are memory tables of the connection: a user with row rights only must be
// able to make them (and drop them again), while disk tables stay closed to him.
TEST_F(SecurityTest, MemoryTablesNeedNoCreateRight) {
  Grant("clerks", "ALL", kPrivOpenObject);
  Grant("clerks", "ALL", kPrivReadData);
  Connect(db, "bob", "bob-pw");
  TFieldDefs fields;
  fields.Add("ID", ftInteger);
  TIndexDefs indexes;
  TTableDefSettings settings;
  settings.TableName = "$Q0001";
  settings.Memory = true;
  TTableDef memory;
  SetTableDef(memory, settings, fields, indexes);
  EXPECT_NO_THROW(db.CreateTable(memory));
  EXPECT_NO_THROW(db.DeleteTable("$Q0001", true));
  // Only the name and the Memory flag change from the definition accepted above, so the fields and
  // indexes cannot be the cause of the refusal.
  settings.TableName = "Mine";
  settings.Memory = false;
  TTableDef disk;
  SetTableDef(disk, settings, fields, indexes);
  EXPECT_EQ(10624, ErrorCodeOf([&] { db.CreateTable(disk); }));
}

TEST_F(SecurityTest, SecurityTablesAreClosedToTableComponents) {
  // One user has no rights and the other has all of them, which shows that the refusal does not
  // depend on rights. Grant gets around it by writing through the database's own system table
  // object.
  for (const char* user : {"eve", "administrator"}) {
    Connect(db, user, std::string(user) == "eve" ? "eve-pw" : "secret");
    for (const char* name : {kSecUsersTable, kSecGroupsTable, kSecObjPrivTable, "$systbl_secsyspriv"}) {
      TQvoTable table;
      table.SetDataBase(&db);
      table.SetTableName(name);
      EXPECT_EQ(10624, ErrorCodeOf([&] { table.Open(); })) << user << " " << name;
      EXPECT_EQ(10624, ErrorCodeOf([&] { db.DeleteTable(name, false); })) << user << " " << name;
    }
  }
}

TEST_F(SecurityTest, OwnPasswordAlwaysAnotherUsersNeedsEditUsers) {
  Connect(db, "bob", "bob-pw");
  // The group clerks has no system rights, so this succeeds only because bob changes his own
  // password.
  db.SecurityManager().ChangePassword("bob", "new-bob-pw");
  EXPECT_EQ(10624, ErrorCodeOf([&] { db.SecurityManager().ChangePassword("eve", "hacked"); }));
  EXPECT_EQ(10624, ErrorCodeOf([&] { db.SecurityManager().AddUser("carl", "pw", "clerks"); }));
  Connect(db, "administrator", "secret");
  db.SecurityManager().ChangePassword("eve", "eve-new");
  EXPECT_EQ(8579, ErrorCodeOf([&] { db.SecurityManager().ChangePassword("nobody", "x"); }));
  // The old password must fail after the change, and the new ones must work after a reconnect, so
  // the digests were really stored.
  EXPECT_EQ(10036, ErrorCodeOf([&] { Connect(db, "bob", "bob-pw"); }));
  Connect(db, "bob", "new-bob-pw");
  Connect(db, "eve", "eve-new");
}

TEST_F(SecurityTest, GroupAndUserNamesHaveTwoToThirtyCharacters) {
  Connect(db, "administrator", "secret");
  TSecurityManager& manager = db.SecurityManager();
  const struct {
    std::string name;
    // Both sides of each limit are tried: lengths 1 and 31 fail, 2 and 30 pass, and code 0 means
    // that no error was raised.
    int code;
  } cases[] = {{"a", 9605}, {"ab", 0}, {std::string(30, 'g'), 0}, {std::string(31, 'g'), 9605}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.code, ErrorCodeOf([&] { manager.AddGroup(c.name); })) << c.name;
    EXPECT_EQ(c.code, ErrorCodeOf([&] { manager.ValidateUserName(c.name); })) << c.name;
  }
  EXPECT_EQ(8580, ErrorCodeOf([&] { manager.AddGroup("CLERKS"); }));
  EXPECT_EQ(8580, ErrorCodeOf([&] { manager.AddUser("BOB", "x", "clerks"); }));
  // The user name is valid and new, so the missing group is the only reason left to fail.
  EXPECT_EQ(8579, ErrorCodeOf([&] { manager.AddUser("dan", "x", "nobody"); }));
}

TEST_F(SecurityTest, LoginDialogIsAskedAgainAfterAFailedLogonUntilCancel) {
  db.Close();
  // SetUp left a handler here that supplies the logon data; it is removed so that Open has to ask
  // the dialog.
  db.BeforeLogin = nullptr;
  std::vector<std::string> shown;
  db.ShowLoginError = [&](const std::string& message) { shown.push_back(message); };
  std::vector<int> modes;
  std::vector<std::pair<std::string, std::string>> answers = {
      {"bob", "wrong"}, {"bob", "still wrong"}, {"bob", "bob-pw"}};
  db.LoginDialog = [&](const std::string&, int mode, std::string& key, std::string& user,
                       std::string& password) {
    modes.push_back(mode);
    // Only the first call, in mode 3, has to supply the key. The calls in mode 2 must get it back
    // unchanged, which the next check verifies.
    if (mode == 3) key = kMasterKey;
    EXPECT_EQ(kMasterKey, key);
    // The current call is already counted in modes, so with three answers a fourth call would
    // cancel.
    if (modes.size() > answers.size()) return false;
    user = answers[modes.size() - 1].first;
    password = answers[modes.size() - 1].second;
    return true;
  };
  db.Open();
  EXPECT_EQ((std::vector<int>{3, 2, 2}), modes);
  ASSERT_EQ(2u, shown.size());
  EXPECT_NE(shown[0].find("Bad user name or password"), std::string::npos);
  // Both refused passwords contain "wrong", so finding that word would mean that a message reveals
  // what was typed.
  for (const std::string& message : shown) EXPECT_EQ(message.find("wrong"), std::string::npos);
  EXPECT_EQ("bob", db.SecurityManager().UserName());

  db.Close();
  // The dialog uses the size of modes as its position in answers, so it must start from empty
  // again.
  modes.clear();
  answers = {{"bob", "wrong"}};
  // The first call gives the wrong password; at the second, modes has two entries against one
  // answer, so the dialog returns false and Open ends with the cancel code 10015.
  EXPECT_EQ(10015, ErrorCodeOf([&] { db.Open(); }));
  EXPECT_EQ((std::vector<int>{3, 2}), modes);
  EXPECT_FALSE(db.Connected());
}

}  // namespace
