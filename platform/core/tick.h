// A monotonic millisecond tick, for time-outs and retry loops. It never goes backwards and is
// not affected by changes of the wall clock.
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary fixed point (the system's boot, on Linux).
uint64_t MonotonicMilliseconds();

// Sleeps the calling thread for the given number of milliseconds.
void SleepMilliseconds(uint32_t milliseconds);
