// Monotonic millisecond tick.
#include "platform/core/tick.h"

#include <chrono>
#include <thread>

// The steady clock ignores changes to the wall clock; its starting point is unspecified, so only
// differences between readings mean anything.
uint64_t MonotonicMilliseconds() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SleepMilliseconds(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
