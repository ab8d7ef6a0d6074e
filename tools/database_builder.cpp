// The database builder: the organizer's database file, its users and its report folders.
#include "tools/database_builder.h"

#include <filesystem>
#include <random>

#include <QDir>
#include <QFile>

#include "engine/storage/qvo_database.h"
#include "engine/storage/qvo_dataset.h"
#include "engine/storage/qvo_table.h"
#include "engine/storage/security_manager.h"
#include "engine/storage/system_tables.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/user_password.h"
#include "platform/core/string_list.h"

namespace {

// CreateDatabase makes this group and gives it its row rights; AddUser puts the accounts it adds
// into it.
constexpr const char kUsersGroup[] = "users";
// The default account's ResourceID. AddUser continues from the highest one, so with just this row
// present the next user gets 2.
constexpr int kDefaultAccountID = 1;

// A password nobody knows, for the engine's bootstrap administrator of a new file.
std::string RandomPassword() {
  static const char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device source;
  // Both bounds can be drawn, and sizeof counts the terminating zero: 62 characters make a size of
  // 63, so the last index is 61.
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
  std::string password;
  for (int i = 0; i < 32; ++i) password += kLetters[pick(source)];
  return password;
}

// Grants the group the rights to open, read, add, change and delete rows of every table.
void GrantRowRights(TQvoDataBase& database, const std::string& group) {
  TQvoTable& rights = *database.SystemTables()->ObjectPrivileges;
  // The group must exist before its ID is looked up, which is why CreateDatabase calls AddGroup
  // first.
  const int group_id = database.SecurityManager().GetGroupIDFromName(group);
  // Each right gets a row of its own instead of one row with a combined mask, so a call appends
  // five rows.
  for (uint32_t mask : {kPrivOpenObject, kPrivInsertData, kPrivDeleteData, kPrivReadData,
                        kPrivUpdateData}) {
    rights.Append();
    PostRow(rights, [&] {
      rights.FieldByName("GroupID").SetAsInteger(group_id);
      rights.FieldByName("ObjectType").SetAsInteger(kObjectTypeTable);
      rights.FieldByName("ObjectID").SetAsInteger(0);  // every table
      rights.FieldByName("PrivilegeID").SetAsInteger(static_cast<int32_t>(mask));
      rights.FieldByName("ALL").SetAsBoolean(true);  // every field
      rights.FieldByName("GrantOption").SetAsBoolean(false);
    });
  }
}

// The KestrumUsers table of a connected database, open.
class TUsersTable {
 public:
  // The table keeps using the database given here, so the database has to outlive this object.
  // Callers declare the database first, and C++ destroys the two in reverse order.
  explicit TUsersTable(TQvoDataBase& database) {
    table_.SetDataBase(&database);
    table_.SetTableName("KestrumUsers");
    table_.Open();
  }
  TQvoTable& operator*() { return table_; }
  TQvoTable* operator->() { return &table_; }

  // The row whose login name is login exactly; false when none.
  bool FindLogin(const std::string& login) { return table_.Locate("LoginName", Variant(login), 0); }
  // Whether a row holds login in any letter case.
  bool HasLoginInAnyCase(const std::string& login) {
    return table_.Locate("LoginName", Variant(login), loCaseInsensitive);
  }
  int HighestResourceID() {
    // An empty table gives 0. Deactivated users are counted too, so their numbers are not handed
    // out again: with 1, 2 and 5 present the next is 6. The scan leaves the cursor at the end of
    // the table.
    int highest = 0;
    for (table_.First(); !table_.Eof(); table_.Next())
      highest = std::max(highest, table_.FieldByName("ResourceID").AsInteger());
    return highest;
  }

 private:
  TQvoTable table_;
};

void AppendUserRow(TUsersTable& users, int resource_id, const TNewUser& user) {
  users->Append();
  users->FieldByName("ResourceID").SetAsInteger(resource_id);
  users->FieldByName("LoginName").SetAsString(user.LoginName);
  users->FieldByName("FirstName").SetAsString(user.FirstName);
  users->FieldByName("LastName").SetAsString(user.LastName);
  // The row gets the result of HashUserPassword, not the password itself. The engine's own user is
  // set up separately, from the same password.
  users->FieldByName("Data1").SetAsString(HashUserPassword(user.Password));
  users->FieldByName("Connected").SetAsBoolean(false);
  users->FieldByName("Active").SetAsBoolean(true);
  users->FieldByName("ShowToUser").SetAsBoolean(true);
  users->Post();
}

// Runs change inside a transaction of database; any exception rolls it back.
template <class Fn>
void InTransaction(TQvoDataBase& database, Fn change) {
  // The start stands outside the try, as there is nothing to roll back when it fails. Commit
  // stands inside, so a failed commit is rolled back as well.
  database.StartTransaction();
  try {
    change();
    database.Commit();
  } catch (...) {
    database.Rollback();
    throw;
  }
}

void CheckLoginName(const std::string& login) {
  // Names with outer blanks are refused, not trimmed: " anna" fails while "anna b" passes.
  if (login.empty() || Trim(login) != login)
    throw EBuilderError("A login name must not be empty or begin or end with a blank: \"" +
                        login + "\"");
}

}  // namespace

TDatabaseBuilder::TDatabaseBuilder(std::string data_folder, std::string database_name,
                                   TAccountSettings account)
    : data_folder_(std::move(data_folder)),
      database_name_(std::move(database_name)),
      account_(std::move(account)) {}

const std::vector<std::string>& TDatabaseBuilder::ReportAreas() {
  // Each name serves twice, as the folder under Reports and as the resource folder the templates
  // come from, so both must change together.
  static const std::vector<std::string> areas = {"Calendar", "Tasks",       "Contacts",
                                                 "Planner",  "Anniversary", "Expenses"};
  return areas;
}

std::string TDatabaseBuilder::DatabaseFile() const {
  return (std::filesystem::path(data_folder_) / database_name_).string();
}

namespace {

// Sets up database on the file and opens it exclusively as user.
void Connect(TQvoDataBase& database, const std::string& folder, const std::string& name,
             const std::string& master_key, const std::string& user, const std::string& password) {
  database.SetDirectory(folder);
  database.SetDataBaseName(name);
  database.SetExclusive(true);
  database.SetMasterKey(master_key);
  // The handler stays attached to the database after Connect returns, so it holds copies of the
  // name and password instead of references to the parameters.
  database.BeforeLogin = [user, password](TQvoDataBase&, std::string& u, std::string& p,
                                          std::string&) {
    u = user;
    p = password;
  };
  database.Open();
}

}  // namespace

void TDatabaseBuilder::CreateDatabase() {
  const std::string file = DatabaseFile();
  // This check must stay ahead of the try block: the handler there deletes the file, which would
  // destroy a database that existed before the call.
  if (std::filesystem::exists(file)) throw EBuilderError("The database " + file + " exists already");
  if (account_.DefaultPassword.empty() || Trim(account_.DefaultPassword) != account_.DefaultPassword)
    throw EBuilderError("The default password must not be empty or begin or end with a blank");
  CheckLoginName(account_.DefaultUser);
  std::filesystem::create_directories(data_folder_);
  try {
    const std::string bootstrap = RandomPassword();
    // True for the administrator's name in any letter case. The bootstrap account is then kept and
    // given the default password; otherwise a second administrator is added and the bootstrap one
    // removed.
    const bool default_is_administrator = SameText(account_.DefaultUser, kAdministratorUser);
    {
      // The inner block ends this connection before the next one, which opens the same file
      // exclusively as the default account.
      TQvoDataBase database;
      database.SetDirectory(data_folder_);
      database.SetDataBaseName(database_name_);
      database.SetSecured(true);
      database.SetMasterKey(account_.MasterKey);
      database.SetDefaultAdminPassword(bootstrap);
      database.CreateDatabase();
      Connect(database, data_folder_, database_name_, account_.MasterKey, kAdministratorUser,
              bootstrap);
      TSecurityManager& security = database.SecurityManager();
      security.AddGroup(kUsersGroup);
      GrantRowRights(database, kUsersGroup);
      if (default_is_administrator)
        security.ChangePassword(kAdministratorUser, account_.DefaultPassword);
      else
        security.AddUser(account_.DefaultUser, account_.DefaultPassword, kAdministratorsGroup);
    }
    TQvoDataBase database;
    Connect(database, data_folder_, database_name_, account_.MasterKey, account_.DefaultUser,
            account_.DefaultPassword);
    // The bootstrap administrator goes; the group stays, so it is never created again.
    TQvoTable& engine_users = *database.SystemTables()->Users;
    // SeekExact leaves the cursor on the row it finds, and Delete removes that row. When the
    // default account is the administrator itself, the row has to stay.
    if (!default_is_administrator && SeekExact(engine_users, "ixUserName", {Variant(kAdministratorUser)}))
      engine_users.Delete();
    // The tables have to be there before TUsersTable opens KestrumUsers below.
    CreateOrganizerTables(database);
    TUsersTable users(database);
    AppendUserRow(users, kDefaultAccountID,
                  {account_.DefaultUser, "Default", "User", account_.DefaultPassword});
  } catch (...) {
    // Unwinding has already destroyed the database objects at this point. The error_code form of
    // remove does not throw, so the caller gets the exception that stopped the creation.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    throw;
  }
  // This runs outside the try block, so a template that cannot be written raises an error but
  // leaves the finished database in place. AddReportTemplates can then be called again by itself.
  AddReportTemplates();
}

std::vector<std::string> TDatabaseBuilder::AddReportTemplates() const {
  // Only files created by this call are listed, by area and then by name; a repeated call with all
  // templates in place returns an empty list.
  std::vector<std::string> written;
  for (const std::string& area : ReportAreas()) {
    const std::filesystem::path folder = std::filesystem::path(data_folder_) / "Reports" / area;
    std::error_code error;
    // A folder that is there already is not an error, so the call can be repeated.
    std::filesystem::create_directories(folder, error);
    if (error) throw EBuilderError("Cannot make the report folder " + folder.string() + ": " + error.message());
    // The shipped templates are resources of the program (":/report_templates/<Area>/").
    const QDir shipped(QStringLiteral(":/report_templates/") + QString::fromStdString(area));
    for (const QString& name : shipped.entryList(QDir::Files, QDir::Name)) {
      QFile source(shipped.filePath(name));
      const std::string path = (folder / name.toStdString()).string();
      QFile target(QString::fromStdString(path));
      // A new file only: one of the same name is the user's.
      if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // NewOnly makes open fail both for a file that exists and for a real error such as a
        // missing write permission; the existence test tells the two apart.
        if (target.exists()) continue;
        throw EBuilderError("Cannot write the report template " + path + ": " + target.errorString().toStdString());
      }
      const QByteArray bytes = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
      // An unreadable template and an empty one both count as a failure. QFile buffers its output,
      // so a full disk may show up only at the flush.
      if (bytes.isEmpty() || target.write(bytes) != bytes.size() || !target.flush()) {
        const std::string error = target.errorString().toStdString();
        // The half-written file must go, or the next call would take it for the user's own and
        // skip it. The error text is fetched first because removing the file can change it.
        target.remove();
        throw EBuilderError("Cannot write the report template " + path + ": " + error);
      }
      written.push_back(path);
    }
  }
  return written;
}

int TDatabaseBuilder::AddUser(const std::string& admin_password, const TNewUser& user) {
  CheckLoginName(user.LoginName);
  TNewUser added = user;
  // The password is trimmed in a copy, and the trimmed form is used for both the engine user and
  // the table row: " abc " becomes "abc". Blanks alone end as an empty password and are refused.
  added.Password = Trim(user.Password);
  if (added.Password.empty()) throw EBuilderError("The password must not be empty");
  TQvoDataBase database;
  Connect(database, data_folder_, database_name_, account_.MasterKey, account_.DefaultUser,
          admin_password);
  TUsersTable users(database);
  // A login lives in two places, the organizer's table and the engine's user list, and must be
  // free in both before anything is written.
  if (users.HasLoginInAnyCase(user.LoginName) ||
      SeekExact(*database.SystemTables()->Users, "ixUserName", {Variant(user.LoginName)}))
    throw EBuilderError("A user named \"" + user.LoginName + "\" exists already");
  // The connection is exclusive, so no other session can take the same number before the row is
  // posted.
  const int resource_id = users.HighestResourceID() + 1;
  // Both entries succeed or fail together; otherwise a user could exist for the engine without a
  // row in KestrumUsers.
  InTransaction(database, [&] {
    database.SecurityManager().AddUser(added.LoginName, added.Password, kUsersGroup);
    AppendUserRow(users, resource_id, added);
  });
  return resource_id;
}

void TDatabaseBuilder::RenameUser(const std::string& admin_password, const std::string& old_login,
                                  const std::string& new_login) {
  CheckLoginName(new_login);
  // The builder logs in under the default account's name, so that name may neither change nor be
  // taken by another user, in any letter case.
  if (old_login == account_.DefaultUser || SameText(new_login, account_.DefaultUser))
    throw EBuilderError("The default account \"" + account_.DefaultUser + "\" keeps its name");
  TQvoDataBase database;
  Connect(database, data_folder_, database_name_, account_.MasterKey, account_.DefaultUser,
          admin_password);
  // The new name is written straight into the engine's user table below, so the engine's check of
  // names is called explicitly.
  database.SecurityManager().ValidateUserName(new_login);
  TUsersTable users(database);
  // A change of letter case alone, such as "anna" to "Anna", would find the user's own row, so the
  // duplicate check is skipped for it.
  if (!SameText(old_login, new_login) &&
      (users.HasLoginInAnyCase(new_login) ||
       SeekExact(*database.SystemTables()->Users, "ixUserName", {Variant(new_login)})))
    throw EBuilderError("A user named \"" + new_login + "\" exists already");
  // This also places the cursor on the row that is edited inside the transaction. The match is
  // exact, including letter case.
  if (!users.FindLogin(old_login)) throw EBuilderError("There is no user \"" + old_login + "\"");
  TQvoTable& engine_users = *database.SystemTables()->Users;
  InTransaction(database, [&] {
    // Throwing here rolls the transaction back before either table has changed.
    if (!SeekExact(engine_users, "ixUserName", {Variant(old_login)}))
      throw EBuilderError("The database has no engine user \"" + old_login + "\"");
    engine_users.Edit();
    PostRow(engine_users, [&] {
      engine_users.FieldByName("UserName").SetAsString(new_login);
      engine_users.FieldByName("DateLastModified").SetAsDateTime(database.CurrentTime());
    });
    users->Edit();
    // Only the login name changes; ResourceID and the stored password hash stay as they are.
    users->FieldByName("LoginName").SetAsString(new_login);
    users->Post();
  });
}

void TDatabaseBuilder::DeactivateUser(const std::string& admin_password, const std::string& login) {
  if (login == account_.DefaultUser)
    throw EBuilderError("The default account \"" + account_.DefaultUser + "\" stays active");
  TQvoDataBase database;
  Connect(database, data_folder_, database_name_, account_.MasterKey, account_.DefaultUser,
          admin_password);
  TUsersTable users(database);
  if (!users.FindLogin(login)) throw EBuilderError("There is no user \"" + login + "\"");
  users->Edit();
  // The row and the engine user both remain, so the login name stays taken and the ResourceID
  // stays in use. With a single row to post, no explicit transaction is opened.
  users->FieldByName("Active").SetAsBoolean(false);
  users->Post();
}
