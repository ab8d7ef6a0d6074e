// The engine's in-memory log: one line per raised engine error, plus named millisecond
// counters. The log keeps its newest lines only and is never written anywhere unless a file
// name is given.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/core/string_list.h"

class TDBLogger {
 public:
  TDBLogger();
  // Writes Lines to LogFileName when that is not empty.
  ~TDBLogger();
  TDBLogger(const TDBLogger&) = delete;
  TDBLogger& operator=(const TDBLogger&) = delete;

  // Appends "<date-time>; <name> : <message>" (date-time right-aligned in 10, name in 30).
  // When MaxLines > 0 and the log already holds more than MaxLines lines, the oldest line is
  // dropped first, so at most MaxLines + 1 lines are kept. Never throws.
  void AddLog(const std::string& name, const std::string& message);
  // Adds milliseconds to the counter called name in Timings (a missing or non-numeric
  // counter counts as 0).
  void AddTiming(const std::string& name, int64_t milliseconds);
  // Writes Lines to file_name, one line per line; nothing when file_name is empty.
  // Returns false when the file could not be written.
  bool SaveToFile(const std::string& file_name);

  // The log lines, oldest first. Readers take no lock.
  TStringList& Lines() { return lines_; }
  // Name=Value pairs, one decimal millisecond counter per name.
  TStringList& Timings() { return timings_; }

  int MaxLines() const { return max_lines_; }
  void SetMaxLines(int max_lines) { max_lines_ = max_lines; }
  const std::string& LogFileName() const { return log_file_name_; }
  void SetLogFileName(const std::string& name) { log_file_name_ = name; }

  // Replaces the source of the date-time text at the start of each line (tests fix it).
  void SetDateTimeText(std::function<std::string()> now_text) { now_text_ = std::move(now_text); }

 private:
  TStringList lines_;          // log lines, oldest first
  TStringList timings_;        // Name=milliseconds
  std::string log_file_name_;  // written by the destructor when not empty
  int max_lines_ = 500;        // line bound; 0 or less keeps every line
  std::function<std::string()> now_text_;  // current local date and time as text
  std::mutex lock_;            // serialises AddLog and AddTiming
};

// The one log of the process, created at first use and written out (when it has a file
// name) at program end.
TDBLogger& DBLogger();
