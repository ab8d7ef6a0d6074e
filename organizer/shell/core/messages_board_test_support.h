// Test support for messages and the where-am-I board: users of an organizer database, rows of
// Messages and WhereAmI, and a second organizer in a process of its own that works on the same
// database file through its own connection.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "engine/storage/storage_test_util.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/table_use.h"

namespace board_test {

using shell_test::AddRow;

// The users: 7 Ann Lee, 8 Bob Ray, 9 cy young (all offered), 10 Dee Hidden (not shown to
// users) and -1 Kestrum System (an id below 0 is never offered).
enum TUser : int { kAnn = 7, kBob = 8, kCy = 9, kHidden = 10, kSystem = -1 };

inline void AddUsers(TdbMod& m) {
  struct User {
    int id;
    const char* login;
    const char* first;
    const char* last;
    bool shown;
  } users[] = {{kAnn, "ann", "Ann", "Lee", true},       {kBob, "bob", "Bob", "Ray", true},
               {kCy, "cy", "cy", "young", true},        {kHidden, "dee", "Dee", "Hidden", false},
               {kSystem, "system", "Kestrum", "System", true}};
  for (const User& u : users)
    AddRow(m.tblKestrumUsers, {{"ResourceID", Variant(u.id)}, {"LoginName", Variant(u.login)},
                               {"FirstName", Variant(u.first)}, {"LastName", Variant(u.last)},
                               {"Data1", Variant("")}, {"Connected", Variant(false)},
                               {"Active", Variant(true)}, {"ShowToUser", Variant(u.shown)}});
}

// A message row as another program could have written it; returns its ID.
inline int AddMessage(TdbMod& m, int from, int to, const std::string& title, TDateTime activation,
                      int priority = 1, bool read = false, bool is_new = true) {
  return AddRow(m.tblMessages, {{"ResourceIDFrom", Variant(from)}, {"ResourceIDTo", Variant(to)},
                                {"Title", Variant(title)}, {"Notes", Variant("Text of " + title)},
                                {"ActivationDateTime", Variant::FromDateTime(activation)},
                                {"Priority", Variant(priority)}, {"IsNew", Variant(is_new)},
                                {"IsRead", Variant(read)},
                                {"DateTimeCreated", Variant::FromDateTime(activation)}});
}

// A board entry about user; returns its ID.
inline int AddEntry(TdbMod& m, int user, const std::string& message, TDateTime activation,
                    TDateTime expiry, int entered_by = kBob) {
  return AddRow(m.tblWhereAmI, {{"ResourceID", Variant(user)},
                                {"EnteredByResourceID", Variant(entered_by)},
                                {"EnteredDateTime", Variant::FromDateTime(activation)},
                                {"ActivationDateTime", Variant::FromDateTime(activation)},
                                {"ExpireDateTime", Variant::FromDateTime(expiry)},
                                {"Message", Variant(message)}});
}

// The values of one column of every row of table, in table order.
inline std::vector<Variant> Column(TQvoTable& table, const std::string& field) {
  std::vector<Variant> values;
  TTableUse rows(table);
  for (rows->First(); !rows->Eof(); rows->Next()) values.push_back(rows->FieldByName(field).Value());
  return values;
}
inline std::vector<int> IDs(TQvoTable& table) {
  std::vector<int> ids;
  for (const Variant& v : Column(table, "ID")) ids.push_back(v.AsInteger());
  return ids;
}

// Another running organizer: a process of its own in which user is logged in on the database
// of db through a connection of its own. The parent sends it one byte per step; for each it
// runs step(byte) and answers 'k' (or 'x' when the step threw).
class TOtherOrganizer {
 public:
  TOtherOrganizer(const shell_test::TOrganizerDatabase& db, int user,
                  std::function<void(char)> step)
      : TOtherOrganizer(
            [folder = db.folder.Path()](TdbMod& module) {
              shell_test::AttachModule(module, folder, "Kestrum.qvo");
              module.dbMain.Open();
            },
            user, std::move(step)) {}
  // The same, with a data module that connect attaches to the database and opens.
  TOtherOrganizer(const std::function<void(TdbMod&)>& connect, int user,
                  std::function<void(char)> step)
      : child_([connect, user, step](TChildChannel& channel) {
          TdbMod module;
          connect(module);
          dbMod = &module;
          Globals.ResourceID = user;
          for (char c = channel.Receive(); c != 0 && c != 'q'; c = channel.Receive()) {
            try {
              step(c);
              channel.Send('k');
            } catch (...) {
              channel.Send('x');
            }
          }
          return 0;
        }) {}
  ~TOtherOrganizer() {
    child_.Send('q');
    child_.Wait();
  }

  // Runs step c in the other organizer; true when it did not throw.
  bool Run(char c) {
    child_.Send(c);
    return child_.Receive() == 'k';
  }

 private:
  TChildProcess child_;
};

}  // namespace board_test
