// The page caches' buffers in blocks of 2 MB advised for large pages (see page_buffer_pool.h).
#include "engine/storage/page_buffer_pool.h"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

namespace {

constexpr size_t kLargestPooled = TPageBufferPool::kBlockSize / 8;

// A block of kBlockSize bytes aligned to its size, advised for large pages; null when the
// system has no memory to give.
uint8_t* MapBlock() {
  constexpr size_t kBlock = TPageBufferPool::kBlockSize;
  void* mapped =
      mmap(nullptr, 2 * kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + kBlock - 1) & ~uintptr_t{kBlock - 1};
  // The parts before and after the aligned block go back.
  if (aligned > start) munmap(mapped, aligned - start);
  if (aligned + kBlock < start + 2 * kBlock)
    munmap(reinterpret_cast<void*>(aligned + kBlock), start + 2 * kBlock - (aligned + kBlock));
  auto* block = reinterpret_cast<uint8_t*>(aligned);
  // Only advice: without large pages the block is served in small ones as any other memory.
  (void)madvise(block, kBlock, MADV_HUGEPAGE);
  ASAN_POISON_MEMORY_REGION(block, kBlock);
  return block;
}

}  // namespace

// A block cut into buffers of one size: those never handed out lie from next_fresh on, those
// given back are listed in given_back.
struct TPoolBlock {
  uint8_t* base = nullptr;
  size_t buffer_size = 0;
  uint32_t capacity = 0;
  uint32_t next_fresh = 0;
  uint32_t in_use = 0;
  std::vector<uint32_t> given_back;
  bool HasRoom() const { return next_fresh < capacity || !given_back.empty(); }
};

struct TPageBufferPool::TState {
  mutable std::mutex mutex;
  std::map<uintptr_t, TPoolBlock> blocks;  // by base address
  // For each buffer size, its blocks with room, the one used last at the back.
  std::map<size_t, std::vector<TPoolBlock*>> with_room;
  std::vector<TPoolBlock*> spare;  // blocks with no buffer in use, of any size
  size_t buffers_in_use = 0;
};

TPageBufferPool::TPageBufferPool() : state_(std::make_unique<TState>()) {}

TPageBufferPool::~TPageBufferPool() {
  for (auto& [base, block] : state_->blocks) munmap(block.base, kBlockSize);
}

TPageBufferPool& TPageBufferPool::Shared() {
  // Never destroyed: caches that outlive the end of main still give their buffers back.
  static TPageBufferPool* const pool = [] {
    auto* made = new TPageBufferPool;
    // A process forked while another thread holds the lock would find it held for ever in
    // the child: the lock is taken across the fork and let go on both sides.
    pthread_atfork([] { Shared().state_->mutex.lock(); },
                   [] { Shared().state_->mutex.unlock(); },
                   [] { Shared().state_->mutex.unlock(); });
    return made;
  }();
  return *pool;
}

void TPageBufferPool::TRelease::operator()(uint8_t* buffer) const {
  if (buffer == nullptr) return;
  if (pool_ == nullptr)
    delete[] buffer;
  else
    pool_->Give(buffer, size_);
}

TPageBufferPool::TBuffer TPageBufferPool::Take(size_t size) {
  if (size == 0 || size > kLargestPooled) return TBuffer(new uint8_t[size], TRelease());
  TState& s = *state_;
  std::lock_guard<std::mutex> lock(s.mutex);
  std::vector<TPoolBlock*>& open = s.with_room[size];
  if (open.empty()) {
    TPoolBlock* block = nullptr;
    if (!s.spare.empty()) {
      block = s.spare.back();
      s.spare.pop_back();
    } else {
      uint8_t* base = MapBlock();
      if (base == nullptr) throw std::bad_alloc();
      block = &s.blocks[reinterpret_cast<uintptr_t>(base)];
      block->base = base;
    }
    block->buffer_size = size;
    block->capacity = static_cast<uint32_t>(kBlockSize / size);
    block->next_fresh = 0;
    block->in_use = 0;
    block->given_back.clear();
    open.push_back(block);
  }
  TPoolBlock& block = *open.back();
  uint32_t slot;
  if (!block.given_back.empty()) {
    slot = block.given_back.back();
    block.given_back.pop_back();
  } else {
    slot = block.next_fresh++;
  }
  ++block.in_use;
  ++s.buffers_in_use;
  if (!block.HasRoom()) open.pop_back();
  uint8_t* buffer = block.base + size_t{slot} * size;
  ASAN_UNPOISON_MEMORY_REGION(buffer, size);
  return TBuffer(buffer, TRelease(this, size));
}

void TPageBufferPool::Give(uint8_t* buffer, size_t size) {
  TState& s = *state_;
  std::lock_guard<std::mutex> lock(s.mutex);
  const auto base = reinterpret_cast<uintptr_t>(buffer) & ~uintptr_t{kBlockSize - 1};
  const auto found = s.blocks.find(base);
  if (found == s.blocks.end() || found->second.buffer_size != size) std::abort();  // not ours
  TPoolBlock& block = found->second;
  ASAN_POISON_MEMORY_REGION(buffer, size);
  std::vector<TPoolBlock*>& open = s.with_room[size];
  if (!block.HasRoom()) open.insert(open.begin(), &block);  // used after those in use lately
  block.given_back.push_back(static_cast<uint32_t>((buffer - block.base) / size));
  --block.in_use;
  --s.buffers_in_use;
  if (block.in_use > 0) return;
  open.erase(std::find(open.begin(), open.end(), &block));
  if (s.spare.size() < kSpareBlocks) {
    s.spare.push_back(&block);
    return;
  }
  munmap(block.base, kBlockSize);
  s.blocks.erase(found);
}

size_t TPageBufferPool::Blocks() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->blocks.size();
}

size_t TPageBufferPool::BuffersInUse() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->buffers_in_use;
}
