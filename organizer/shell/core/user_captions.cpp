// Captions of users in the shared lists.
#include "organizer/shell/core/user_captions.h"

#include "organizer/shell/core/db_stuff.h"
#include "platform/core/format.h"

// GetUserNames runs only for an id's first request; later calls return the stored text, and the
// reference stays good while this object lives.
const std::string& TUserCaptions::Of(int resource_id) {
  auto found = known_.find(resource_id);
  if (found == known_.end()) {
    std::string last_name, first_name;
    GetUserNames(resource_id, last_name, first_name);
    found = known_.emplace(resource_id, Format("%s, %s", last_name.c_str(), first_name.c_str())).first;
  }
  return found->second;
}
