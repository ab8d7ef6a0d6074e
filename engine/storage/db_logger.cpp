// The engine log: a bounded list of text lines that every engine error is written to, and
// a set of named time counters. It sits beside the error table at the bottom of the engine
// and is shared by the whole process.
#include "engine/storage/db_logger.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/core/format.h"

namespace {

std::string LocalDateTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  if (localtime_r(&now, &parts) == nullptr) return std::string();
  char text[32];
  const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return std::string(text, length);
}

// The counter text as a number; 0 when it is empty or not a whole decimal number.
int64_t CounterValue(const std::string& text) {
  if (text.empty()) return 0;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || *end != '\0') return 0;
  return value;
}

}  // namespace

TDBLogger::TDBLogger() : now_text_(LocalDateTimeText) {}

TDBLogger::~TDBLogger() {
  try {
    SaveToFile(log_file_name_);
  } catch (...) {
    // Nothing can be reported from here.
  }
}

void TDBLogger::AddLog(const std::string& name, const std::string& message) {
  try {
    std::lock_guard<std::mutex> guard(lock_);
    if (max_lines_ > 0 && lines_.Count() > max_lines_) lines_.Delete(0);
    const std::string now = now_text_ ? now_text_() : std::string();
    lines_.Add(Format("%10s; %30s : %s", now.c_str(), name.c_str(), message.c_str()));
  } catch (...) {
    // Logging never stops the caller (an error being raised, most often).
  }
}

void TDBLogger::AddTiming(const std::string& name, int64_t milliseconds) {
  std::lock_guard<std::mutex> guard(lock_);
  const int64_t total = CounterValue(timings_.Values(name)) + milliseconds;
  timings_.SetValue(name, Format("%lld", static_cast<long long>(total)));
}

bool TDBLogger::SaveToFile(const std::string& file_name) {
  if (file_name.empty()) return true;
  return lines_.SaveToFile(file_name);
}

TDBLogger& DBLogger() {
  static TDBLogger logger;
  return logger;
}
