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
int64_t FileSizeOf(int fd);
