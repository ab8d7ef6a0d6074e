#include "engine/storage/page_buffer_pool.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr size_t kBlock = TPageBufferPool::kBlockSize;

struct TLive {
  TPageBufferPool::TBuffer buffer;
  size_t size;
  uint8_t mark;
};

bool Holds(const TLive& live) {
  return std::all_of(live.buffer.get(), live.buffer.get() + live.size,
                     [&](uint8_t byte) { return byte == live.mark; });
}

// Buffers of several sizes taken and given back in a random order: each keeps what was
// written into it while others come and go, so no two buffers in use share a byte.
TEST(PageBufferPool, BuffersInUseNeverOverlap) {
  const unsigned seed = 54;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  TPageBufferPool pool;
  const size_t sizes[] = {512, 4096, 16384, 3000};
  std::vector<TLive> live;
  for (int step = 0; step < 6000; ++step) {
    if (live.empty() || random() % 5 < 3) {
      const size_t size = sizes[random() % std::size(sizes)];
      const auto mark = static_cast<uint8_t>(random());
      live.push_back({pool.Take(size), size, mark});
      std::memset(live.back().buffer.get(), mark, size);
    } else {
      const size_t at = random() % live.size();
      ASSERT_TRUE(Holds(live[at])) << "step " << step;
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  for (const TLive& each : live) ASSERT_TRUE(Holds(each));
  EXPECT_EQ(pool.BuffersInUse(), live.size());
  live.clear();
  EXPECT_EQ(pool.BuffersInUse(), 0u);
  EXPECT_LE(pool.Blocks(), TPageBufferPool::kSpareBlocks);
}

// Blocks emptied beyond the spare ones go back to the system; the spare ones serve the next
// buffers, of another size too, without new blocks.
TEST(PageBufferPool, EmptyBlocksBeyondTheSpareOnesGoBack) {
  TPageBufferPool pool;
  const size_t blocks = TPageBufferPool::kSpareBlocks + 3;
  std::vector<TPageBufferPool::TBuffer> buffers;
  for (size_t i = 0; i < blocks * (kBlock / 4096); ++i) buffers.push_back(pool.Take(4096));
  EXPECT_EQ(pool.Blocks(), blocks);
  buffers.clear();
  EXPECT_EQ(pool.Blocks(), TPageBufferPool::kSpareBlocks);
  for (size_t i = 0; i < TPageBufferPool::kSpareBlocks * (kBlock / 8192); ++i)
    buffers.push_back(pool.Take(8192));
  EXPECT_EQ(pool.Blocks(), TPageBufferPool::kSpareBlocks);
  buffers.push_back(pool.Take(8192));
  EXPECT_EQ(pool.Blocks(), TPageBufferPool::kSpareBlocks + 1);
}

// A block partly given back is used again before a new one is mapped.
TEST(PageBufferPool, BuffersGivenBackAreUsedAgain) {
  TPageBufferPool pool;
  std::vector<TPageBufferPool::TBuffer> buffers;
  for (size_t i = 0; i < kBlock / 4096; ++i) buffers.push_back(pool.Take(4096));
  const uint8_t* freed = buffers[7].get();
  buffers[7].reset();
  buffers.push_back(pool.Take(4096));
  EXPECT_EQ(buffers.back().get(), freed);
  EXPECT_EQ(pool.Blocks(), 1u);
}

// Sizes no page reaches come from the heap and go back to it.
TEST(PageBufferPool, LargeBuffersComeFromTheHeap) {
  TPageBufferPool pool;
  auto buffer = pool.Take(kBlock);
  std::memset(buffer.get(), 1, kBlock);
  EXPECT_EQ(pool.Blocks(), 0u);
  EXPECT_EQ(pool.BuffersInUse(), 0u);
}

// Threads taking and giving back buffers of one pool at once each keep their own.
TEST(PageBufferPool, ThreadsShareThePool) {
  TPageBufferPool pool;
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      std::vector<TLive> live;
      for (int step = 0; step < 2000; ++step) {
        const auto mark = static_cast<uint8_t>(t * 50 + step);
        live.push_back({pool.Take(4096), 4096, mark});
        std::memset(live.back().buffer.get(), mark, 4096);
        if (live.size() > 300) {
          if (!Holds(live.front())) ++wrong[t];
          live.erase(live.begin());
        }
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
  EXPECT_EQ(pool.BuffersInUse(), 0u);
}

// A process forked while another thread takes and gives back buffers of the shared pool
// finds the pool usable in the child: its lock is never left held there.
TEST(PageBufferPool, AForkedChildUsesTheSharedPoolWhileAnotherThreadWorksOnIt) {
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    while (!stop) {
      auto first = TPageBufferPool::Shared().Take(4096);
      auto second = TPageBufferPool::Shared().Take(4096);
    }
  });
  int stuck = 0;
  for (int child = 0; child < 200 && stuck == 0; ++child) {
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(5);  // a child that hangs on the lock dies of it
      auto buffer = TPageBufferPool::Shared().Take(4096);
      std::memset(buffer.get(), 7, 4096);
      buffer.reset();
      _exit(0);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++stuck;
  }
  stop = true;
  worker.join();
  EXPECT_EQ(stuck, 0);
}

}  // namespace
