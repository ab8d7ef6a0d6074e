// Byte-range locks on an open file, the way the database engine coordinates processes that
// share one database file. The locks belong to the open file description (the descriptor
// returned by one open() call and its duplicates), not to the process: two descriptors of the
// same file opened separately conflict with each other even inside one process, and closing one
// descriptor never drops the locks of another. The operating system releases a description's
// locks when its last descriptor closes, also when the process dies. Offsets are 64-bit and may
// lie beyond the end of the file.
#pragma once

#include <cstdint>

enum class TByteLockKind {
  Exclusive,  // no other description may lock any byte of the range
  Shared,     // other shared locks may overlap; exclusive ones may not
};

// Tries once, without waiting, to lock length bytes at offset on descriptor fd. Locking a
// range this description already holds succeeds (locks never conflict with their own
// description). Returns false when another description holds a conflicting lock or the
// system refuses the request (bad descriptor; an exclusive lock needs a descriptor open for
// writing, a shared one a descriptor open for reading).
// REQUIRES: length > 0.
bool TryLockBytes(int fd, uint64_t offset, uint64_t length,
                  TByteLockKind kind = TByteLockKind::Exclusive);

// Releases whatever this description holds of the range (also a part of a larger lock).
// Returns false when the system refuses (bad descriptor).
// REQUIRES: length > 0.
bool UnlockBytes(int fd, uint64_t offset, uint64_t length);

// Whether another description holds a lock, of either kind, on any byte of the range; this
// description's own locks do not count. Nothing is locked. False when the system refuses.
// REQUIRES: length > 0.
bool OthersLockBytes(int fd, uint64_t offset, uint64_t length);
