#include "platform/core/heap_policy.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

bool KeepFreedHeapForReuse() {
#if defined(__GLIBC__)
  // Either setting alone is not enough: a block mapped of its own goes back to the system
  // when freed, however much free heap may be kept.
  return mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapBlocksMappedFrom)) == 1 &&
         mallopt(M_TRIM_THRESHOLD, static_cast<int>(kFreeHeapKept)) == 1;
#else
  return false;
#endif
}
