// TDatabaseBuilder: makes the organizer's data folder and administers its users.
//
// A new database file is secured and encrypted with the master key of the account settings.
// It holds every table of the organizer schema, the engine user of the default account (in
// the group "administrators") with its row in KestrumUsers (ResourceID 1), and the group
// "users", whose members may open, read, add, change and delete rows of every table. The
// engine's bootstrap administrator is created with a random password for the set-up only
// and removed again. Next to the file the builder makes the report template folders
// Reports/<Area>/ with the templates the organizer ships (one plain list per area), never
// replacing a file of the same name that is there already.
//
// User administration stands in for the administration the organizer leaves to others: a
// user is an engine user of the group "users" and a KestrumUsers row with the same login
// name; both are added and renamed together, inside one transaction. Deactivating clears
// the row's Active flag, so the organizer refuses the login with its own message. The
// default account itself is neither renamed nor deactivated. Administration logs on as the
// default account and opens the file exclusively.
#pragma once

#include <string>
#include <vector>

#include "organizer/shell/core/account_settings.h"
#include "platform/core/exception.h"

// A request the builder refuses (the text says why).
class EBuilderError : public Exception {
 public:
  using Exception::Exception;
};

struct TNewUser {
  std::string LoginName;
  std::string FirstName;
  std::string LastName;
  std::string Password;
};

class TDatabaseBuilder {
 public:
  TDatabaseBuilder(std::string data_folder, std::string database_name, TAccountSettings account);

  // The template folders made inside the data folder's "Reports".
  static const std::vector<std::string>& ReportAreas();
  // The file the builder works on: data folder + database name.
  std::string DatabaseFile() const;

  // Creates the data folder (when missing), the database file and the report folders with
  // their templates. An existing file is refused; a failed creation leaves no file behind.
  void CreateDatabase();
  // Makes the report folders Reports/<Area>/ of the data folder and puts into them the
  // shipped templates they lack; a file of the same name stays as it is. Returns the files
  // written. Raises EBuilderError when a folder cannot be made or a template cannot be
  // written (nothing half-written stays).
  std::vector<std::string> AddReportTemplates() const;

  // Adds a user of the group "users" and returns his ResourceID (one above the highest).
  // The login name must not exist in any letter case and has no blanks at its ends; the
  // password is taken without the blanks at its ends (as the organizer's login does) and
  // must not be empty.
  int AddUser(const std::string& admin_password, const TNewUser& user);
  // Renames the user whose login name is old_login (letter case counts) to new_login.
  void RenameUser(const std::string& admin_password, const std::string& old_login,
                  const std::string& new_login);
  // Marks the user inactive: his login then ends with the organizer's "inactive" message.
  void DeactivateUser(const std::string& admin_password, const std::string& login);

 private:
  std::string data_folder_;
  std::string database_name_;
  TAccountSettings account_;
};
