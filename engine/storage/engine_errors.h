// The engine's error table, its one exception class and the routines that raise it.
//
// Every failure inside the database engine is reported the same way: the raising routine
// names a numeric code, a context text ("TDiskMgr.Open") and an optional custom message;
// the code is looked up in EngineErrorTable, the event is written to the engine log
// (DBLogger, db_logger.h) and EQvoDatabaseError is thrown. Callers outside the engine catch
// EQvoDatabaseError and look at its ErrorCode().
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/db_error.h"

// One row of the error table: a 16-bit code (its high byte names the family) and its text.
struct QvoErr {
  uint16_t Code;
  const char* Text;  // static text; empty for the codes that have none
};

// Number of rows of EngineErrorTable: row 0 and the last row are both 0xFFFF
// "Error code unknown"; the rows between hold every engine code once.
inline constexpr int kEngineErrorTableSize = 318;

// The constant error table.
extern const QvoErr EngineErrorTable[kEngineErrorTableSize];

// The row for code: the first of rows 1 to 316 with that code, else row 0 (which is also
// the answer for 65535 and for any code outside 0..65535).
const QvoErr& FindEngineError(int32_t code);

// Implemented by engine objects that may raise errors, so the log can name the caller.
class TErrorSender {
 public:
  virtual ~TErrorSender() = default;
  // The object's own name (a component's Name); empty when it has none.
  virtual std::string Name() const { return std::string(); }
  // The object's class name ("TQvoTable").
  virtual std::string ClassName() const = 0;
};

// The one exception the engine raises. Only RaiseEngineError constructs it in engine code.
class EQvoDatabaseError : public EDatabaseError {
 public:
  // Composes the message text from the code, the table text and the custom message.
  EQvoDatabaseError(int32_t code, const TErrorSender* sender, const std::string& custom_message,
                    const std::string& table_message, const std::string& context = std::string());

  // The code exactly as it was raised (it may be missing from the table).
  int32_t ErrorCode() const { return error_code_; }
  // The table text found for the code ("Error code unknown" when none).
  const std::string& TableMessage() const { return table_message_; }
  // The raising object; not owned, may be null, and may be gone by the time this is caught.
  const TErrorSender* Sender() const { return sender_; }
  // "Class.Method" of the raising routine.
  const std::string& Context() const { return context_; }
  // The raiser's own detail text; may be empty.
  const std::string& CustomMessage() const { return custom_message_; }

 private:
  int32_t error_code_;
  std::string table_message_;
  const TErrorSender* sender_;  // not owned
  std::string context_;
  std::string custom_message_;
};

// Looks code up, appends a line to DBLogger and throws EQvoDatabaseError. Never returns.
[[noreturn]] void RaiseEngineError(int32_t code, const std::string& context,
                                   const std::string& custom_message = std::string(),
                                   const TErrorSender* sender = nullptr);

// RaiseEngineError with the custom message built by printf-style Format over the arguments.
[[noreturn]] void RaiseEngineErrorFmt(int32_t code, const std::string& context,
                                      const TErrorSender* sender, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The detail of the errors for a name or value of the wrong length: the name, then the least
// and the most length.
inline constexpr char kLengthDetail[] = "%s is not a valid value (min. length %d, max. length %d)";

// The code of the errors of a statement's text or plan: "SQL Error".
inline constexpr int32_t kSqlError = 9645;

// Codes of the errors for damaged data read from a database file.
inline constexpr int32_t kErrCorruptHeader = 8961;  // "Corrupt Header"
inline constexpr int32_t kErrCorruptFile = 8962;    // "File corrupt - other than header"
inline constexpr int32_t kErrCorruptBlob = 8963;    // "Memo file corrupted"
inline constexpr int32_t kErrCorruptIndex = 8965;   // "Index is corrupt"

// Raises code for damaged data of table found at address: the custom message reads
// "Table <table>, page <page> (address <address>): <detail>", without the table part when
// table is empty and without the page part when address is 0.
[[noreturn]] void RaiseDamageError(int32_t code, const std::string& context,
                                   const std::string& table, uint32_t address,
                                   const char* format, ...) __attribute__((format(printf, 5, 6)));
