#include "platform/core/heap_policy.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerHeap = true;
#else
constexpr bool kSanitizerHeap = false;
#endif

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// The pages the system handed out while a block of bytes was allocated, filled and freed.
long FreshPagesOfABlock(size_t bytes) {
  const long before = MinorFaults();
  char* block = static_cast<char*>(std::malloc(bytes));
  if (block == nullptr) return -1;
  std::memset(block, 1, bytes);
  asm volatile("" : : "r"(block) : "memory");  // the block is used, not optimised away
  std::free(block);
  return MinorFaults() - before;
}

// A query's result of some megabytes, built and dropped twice: the second takes up the
// memory the first gave back, with no fresh page from the system. Without the policy the
// C library maps the first block afresh and hands the heap's top back after the second.
TEST(HeapPolicyTest, ABlockOfSomeMegabytesFreedIsTakenUpAgainWithoutFreshPages) {
  if (kSanitizerHeap) GTEST_SKIP() << "the address sanitizer's allocator keeps its own policy";
  ASSERT_TRUE(KeepFreedHeapForReuse());
  constexpr size_t kBytes = size_t{8} << 20;
  constexpr long kPages = static_cast<long>(kBytes / 4096);
  ASSERT_GE(FreshPagesOfABlock(kBytes), 0);
  for (int round = 0; round < 3; ++round) EXPECT_LT(FreshPagesOfABlock(kBytes), kPages / 20);
}

}  // namespace
