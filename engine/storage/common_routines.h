// Small routines shared by the engine: object and path helpers, names of the user, the
// machine and the operating system, sizes of table headers and key fields, and the
// privilege bits of objects and of the system.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/db/field_type.h"

class TStringList;

// Empties holder first, then frees the object it held (nothing when it held none), so the
// object's destructor already sees the holder empty.
template <class T>
void FreeAndNilObject(std::unique_ptr<T>& holder) {
  std::unique_ptr<T> object = std::move(holder);
  object.reset();
}

// path with the native path separator appended, unless it is empty or already ends in one.
std::string AddTrailingBackslash(const std::string& path);

// Clears list and, when text is not empty, fills it with the parts of text between
// semicolons, as they stand ("A;B C" gives "A" and "B C").
void SemicolonTextToList(const std::string& text, TStringList& list);

// Converts UTF-8 text into a zero-terminated UTF-16 buffer of size characters, cut to its
// first size - 1 characters (a surrogate pair is never split). REQUIRES: size >= 1.
void StringToWideBuffer(const std::string& text, char16_t* buffer, int size);

// The login name of the user running the program; empty when it cannot be told.
std::string GetLoginUserName();
// The name of this computer; empty when it cannot be told.
std::string GetLocalComputerName();
// A one-line description of the operating system and its version; "unknown" on failure.
std::string GetOSVersionText();
// The system's text for the calling thread's last error (errno), or "The error type could
// not be determined".
std::string GetLastSystemErrorText();
// Milliseconds of a monotonic clock (since system start).
uint64_t EngineTickCount();

// Size of a table header of count entries: 256 for counts up to 34; any larger count
// throws Exception "Debug check -  header size <> 256".
int TableHeaderSize(int count);

// Key size of a field type (String, Smallint, Word, WideString 2; Integer, AutoInc 4;
// Boolean 1; Float, Currency, BCD, Date, Time, DateTime 8). Any other type throws Exception
// "Error in setting CoreDataSize - field type not found: " followed by the type's name.
int CoreDataSize(TFieldType type);

// Object privilege bits, in order: create object, delete object, open object, alter object,
// insert data, delete data, read data, update data.
inline constexpr uint32_t kObjectPrivilegeBits[8] = {2, 4, 8, 16, 256, 1024, 2048, 4096};
// System privilege bits, in order: view users, edit users, view groups, edit groups.
inline constexpr uint32_t kSystemPrivilegeBits[4] = {1, 2, 8, 16};

// 1..8 for the object privilege bits in order; 0 for anything else.
int ObjectPrivilegeIndex(uint32_t bit);
// The object privilege bit selected by the low 7 bits of index (1..8); 0 otherwise.
uint32_t ObjectPrivilegeMask(int index);
// 1..4 for the system privilege bits in order; 0 for anything else.
int SystemPrivilegeIndex(uint32_t bit);
// The system privilege bit of index 1..4; 0 otherwise.
uint32_t SystemPrivilegeMask(int index);
