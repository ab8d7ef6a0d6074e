// The exception base of every Kestrum layer, and the assertion failure raised when an
// internal invariant breaks. Assertions throw instead of aborting: user text can reach some
// of them, and the program must be able to report and carry on.
#pragma once

#include <exception>
#include <string>

// An error with a message text. Every exception Kestrum raises derives from it.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}

  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 protected:
  void SetMessage(std::string message) { message_ = std::move(message); }

 private:
  std::string message_;
};

// A broken internal invariant: a programming error, carrying a fixed text and the name of
// the unit that checked it. It has no error code.
class EAssertionFailed : public Exception {
 public:
  EAssertionFailed(const std::string& text, const std::string& unit)
      : Exception(unit.empty() ? text : text + " (" + unit + ")"), text_(text), unit_(unit) {}

  const std::string& Text() const { return text_; }
  const std::string& Unit() const { return unit_; }

 private:
  std::string text_;
  std::string unit_;
};

// Throws EAssertionFailed(text, unit) when condition is false.
inline void Assert(bool condition, const char* text, const char* unit = "") {
  if (!condition) throw EAssertionFailed(text, unit);
}
