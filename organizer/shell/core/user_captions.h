// TUserCaptions: the names the message and where-am-I lists show for users, "LastName,
// FirstName" of the users table (", " for an id without a row), each looked up once per list
// fill.
#pragma once

#include <map>
#include <string>

class TUserCaptions {
 public:
  // The caption of resource_id.
  const std::string& Of(int resource_id);

 private:
  std::map<int, std::string> known_;  // captions looked up so far, by ResourceID
};
