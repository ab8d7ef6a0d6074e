// TPageBufferPool: the memory of the page caches' page buffers, in blocks of 2 MB that the
// system is asked to back with large pages where it can.
//
// A page cache takes a buffer for each page it holds, up to its working size and beyond
// (megabytes at a time while it grows). Taken from the heap one by one, each buffer is memory
// the system hands out one 4 KB page at a time at its first touch, which on a virtual machine
// costs tens of microseconds a page, more than reading the page from the file. Buffers cut
// from 2 MB blocks advised for large pages come at a fault per block instead.
//
// Buffers of one size share blocks; a block whose buffers have all come back stays for reuse
// while few blocks are spare, and goes back to the system otherwise. Sizes above a block's
// eighth, which no page size of the file reaches, come from the heap. Safe to use from
// several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class TPageBufferPool {
 public:
  static constexpr size_t kBlockSize = size_t{2} << 20;
  // Empty blocks kept for reuse, of all sizes together, beyond which they go back.
  static constexpr size_t kSpareBlocks = 8;

  // Frees a buffer into the pool it came from.
  class TRelease {
   public:
    TRelease() = default;
    TRelease(TPageBufferPool* pool, size_t size) : pool_(pool), size_(size) {}
    void operator()(uint8_t* buffer) const;

   private:
    TPageBufferPool* pool_ = nullptr;  // null: from the heap
    size_t size_ = 0;
  };
  using TBuffer = std::unique_ptr<uint8_t[], TRelease>;

  TPageBufferPool();
  ~TPageBufferPool();
  TPageBufferPool(const TPageBufferPool&) = delete;
  TPageBufferPool& operator=(const TPageBufferPool&) = delete;

  // The pool the page caches of this process share.
  static TPageBufferPool& Shared();

  // A buffer of size bytes, its content undefined. Raises std::bad_alloc when no memory is
  // to be had.
  TBuffer Take(size_t size);

  // Blocks held (in use or spare) and buffers in use, for the tests.
  size_t Blocks() const;
  size_t BuffersInUse() const;

 private:
  struct TState;
  void Give(uint8_t* buffer, size_t size);
  std::unique_ptr<TState> state_;
};
