// Raising the dataset layer's errors.
#include "platform/db/db_error.h"

void DatabaseError(const std::string& message, const std::string& component) {
  if (component.empty()) throw EDatabaseError(message);
  throw EDatabaseError(component + ": " + message);
}
