// Many positioned reads of one descriptor in few system calls: each piece is read whole, as
// ReadFullyAt (positioned_io.h) reads it, but the pieces go to the kernel's asynchronous I/O
// interface in submissions of up to kScatteredSubmission, which on an ordinary buffered
// descriptor performs them at once inside the submission: two system calls for a
// submission in place of one per piece.
//
// Each thread has its own context of that interface, set up at its first use and destroyed
// when the thread ends (a child process made by fork sets up its own). Where the interface
// is missing or refuses (no system call, not permitted, too many contexts in the system),
// the thread reads by pread from then on. A piece the interface did not read whole (a failed
// or partial submission, an error, a short read, an interruption) is read, or read on, by
// pread: so every piece ends with what ReadFullyAt would have given, errno included.
#pragma once

#include <cstddef>
#include <cstdint>

struct TScatteredPiece {
  void* buffer = nullptr;
  size_t count = 0;
  int64_t offset = 0;
  size_t done = 0;  // set by the read: bytes read, fewer only at the end of the file or an error
};

// Pieces handed to the kernel in one submission at most.
inline constexpr size_t kScatteredSubmission = 128;

// Reads every piece (the buffers must not overlap); after a piece that came back short,
// errno is what ReadFullyAt left for it.
void ReadScatteredAt(int fd, TScatteredPiece* pieces, size_t count);

// Forces the reads of every thread to pread (for tests of the fallback).
void SetScatteredReadFallback(bool forced);

// This thread's system calls of ReadScatteredAt since it started (context set-ups,
// submissions, waits for their results, and one for each piece read on by pread), for tests
// that the pieces went together.
uint64_t ScatteredReadCalls();
