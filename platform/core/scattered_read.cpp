// Scattered positioned reads through the kernel's asynchronous I/O interface, raw system
// calls on a per-thread context, with pread behind every piece the interface leaves unread.
#include "platform/core/scattered_read.h"

#include <linux/aio_abi.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/core/positioned_io.h"

namespace {

std::atomic<bool> forced_fallback{false};

// One thread's context. Refused: io_setup failed, the thread reads by pread.
struct TAioContext {
  aio_context_t id = 0;
  bool refused = false;
  uint64_t calls = 0;
  ~TAioContext() {
    if (id != 0) syscall(SYS_io_destroy, id);
  }
};

thread_local TAioContext context;

// A child made by fork has no context of its parent (the kernel does not copy them): the
// forking thread, the only one in the child, forgets its parent's.
void ForgetContextInChild() {
  context.id = 0;
  context.refused = false;
}

bool SetUp() {
  if (context.id != 0) return true;
  if (context.refused) return false;
  static std::once_flag fork_handler;
  std::call_once(fork_handler, [] { pthread_atfork(nullptr, nullptr, ForgetContextInChild); });
  aio_context_t id = 0;
  ++context.calls;
  if (syscall(SYS_io_setup, static_cast<long>(kScatteredSubmission), &id) != 0) {
    context.refused = true;
    return false;
  }
  context.id = id;
  return true;
}

// Reads what the piece still lacks by pread.
void ReadRest(int fd, TScatteredPiece& piece) {
  if (piece.done >= piece.count) return;
  ++context.calls;  // at least one pread
  piece.done += ReadFullyAt(fd, static_cast<char*>(piece.buffer) + piece.done,
                            piece.count - piece.done,
                            piece.offset + static_cast<int64_t>(piece.done));
}

// Collects the results of submitted pieces; false when the context failed (it is destroyed
// then, after the kernel finished with every buffer, and the pieces not reported stay at 0).
bool Collect(TScatteredPiece* pieces, long submitted) {
  io_event events[kScatteredSubmission];
  long got = 0;
  while (got < submitted) {
    ++context.calls;
    const long n = syscall(SYS_io_getevents, context.id, submitted - got, submitted - got,
                           events, nullptr);
    if (n < 0) {
      if (errno == EINTR) continue;
      // io_destroy waits for the reads still running.
      syscall(SYS_io_destroy, context.id);
      context.id = 0;
      return false;
    }
    for (long i = 0; i < n; ++i) {
      TScatteredPiece& piece = pieces[events[i].data];
      if (events[i].res > 0) piece.done = static_cast<size_t>(events[i].res);
    }
    got += n;
  }
  return true;
}

}  // namespace

void SetScatteredReadFallback(bool forced) {
  forced_fallback.store(forced, std::memory_order_relaxed);
}

uint64_t ScatteredReadCalls() { return context.calls; }

void ReadScatteredAt(int fd, TScatteredPiece* pieces, size_t count) {
  // Two pieces cost two system calls either way.
  const bool together =
      count > 2 && !forced_fallback.load(std::memory_order_relaxed) && SetUp();
  iocb blocks[kScatteredSubmission];
  iocb* list[kScatteredSubmission];
  for (size_t first = 0; first < count; first += kScatteredSubmission) {
    const size_t n = std::min(kScatteredSubmission, count - first);
    TScatteredPiece* batch = pieces + first;
    long submitted = 0;
    for (size_t i = 0; i < n; ++i) batch[i].done = 0;
    if (together && context.id != 0) {
      for (size_t i = 0; i < n; ++i) {
        std::memset(&blocks[i], 0, sizeof(iocb));
        blocks[i].aio_data = i;
        blocks[i].aio_fildes = static_cast<uint32_t>(fd);
        blocks[i].aio_lio_opcode = IOCB_CMD_PREAD;
        blocks[i].aio_buf = reinterpret_cast<uintptr_t>(batch[i].buffer);
        blocks[i].aio_nbytes = batch[i].count;
        blocks[i].aio_offset = batch[i].offset;
        list[i] = &blocks[i];
      }
      ++context.calls;
      submitted = syscall(SYS_io_submit, context.id, static_cast<long>(n), list);
      // Refused whole (a bad descriptor, an interruption, no room): all by pread.
      if (submitted < 0) submitted = 0;
      if (submitted > 0 && !Collect(batch, submitted))
        for (long i = 0; i < submitted; ++i) batch[i].done = 0;
    }
    // Every piece not read whole, submitted or not, reads on by pread: the end of the file,
    // an error or an interruption is then met as ReadFullyAt meets it.
    for (size_t i = 0; i < n; ++i) ReadRest(fd, batch[i]);
  }
}
