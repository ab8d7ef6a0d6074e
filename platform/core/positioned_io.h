// Whole reads and writes at a file offset on a descriptor, without moving its position:
// they retry after interruptions and partial transfers, so a short result means the end of
// the file or an error (errno tells which).
#pragma once

#include <cstddef>
#include <cstdint>

struct iovec;

// Reads up to count bytes at offset; returns how many were read.
size_t ReadFullyAt(int fd, void* buffer, size_t count, int64_t offset);

// Writes count bytes at offset; returns whether all of them were written.
bool WriteFullyAt(int fd, const void* buffer, size_t count, int64_t offset);

// Writes the parts one after the other from offset on, in as few calls as it can; returns
// whether all of them were written.
bool WritePartsFullyAt(int fd, const iovec* parts, size_t count, int64_t offset);

// The size of the open file in bytes, or -1 when it cannot be looked at.
//
// These two ask the system for nothing but the one figure. A look that also takes the
// file's change times makes the system give the file's next write a fine-grained time,
// which costs that write an update of the file's inode: a commit that looks at its files'
// sizes and then writes them would pay it at every commit.
int64_t FileSizeOf(int fd);

// How many names the open file has: 0 once it has been deleted; -1 when it cannot be looked
// at.
int64_t LinkCountOf(int fd);

// Bytes the calling thread has had read from storage so far, by its reads, the page faults of
// its mappings and the read-ahead it asked for (the system's count of blocks read in, of 512
// bytes); what the system's cache already held counts nothing. -1 when the system does not
// tell.
int64_t ThreadDiskBytesRead();
