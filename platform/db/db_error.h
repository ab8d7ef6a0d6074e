// The dataset layer's errors: EDatabaseError for every failure of a dataset, field or
// connection (the engine's own error class derives from it), and EAbort, the silent
// exception that ends an operation without a message (an error event answered "abort").
#pragma once

#include <string>

#include "platform/core/exception.h"

class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
};

// Throws EDatabaseError(message), prefixed with "<component>: " when a component name is given.
[[noreturn]] void DatabaseError(const std::string& message, const std::string& component = "");
