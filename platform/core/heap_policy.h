// How the programs' heap gives memory back to the system. By default the C library serves
// every block from 128 KB up (a bound that moves with the blocks freed so far) by mapping
// fresh pages, and hands the free top of its heap back once more than twice that lies there.
// A program that builds and drops result tables of some megabytes again and again, as the
// organizer's queries do, then has the system hand it every page afresh at each query, one
// page at its first touch; on a virtual machine that costs more than the work done in the
// page. So each program, at its start, keeps freed heap for reuse: blocks below 32 MB come
// from the heap, and up to 64 MB of free heap stays with the program.
#pragma once

#include <cstddef>

inline constexpr size_t kHeapBlocksMappedFrom = size_t{32} << 20;
inline constexpr size_t kFreeHeapKept = size_t{64} << 20;

// Sets the policy above for this process. False when the allocator in use does not take it
// (one that is not the C library's, such as a sanitizer's); the program runs on either way.
bool KeepFreedHeapForReuse();
