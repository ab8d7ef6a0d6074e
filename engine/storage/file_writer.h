// TFileWriter: every write, cut and flush of a database file and of its rollback journal
// goes through one writer, owned by the page file. Besides doing the work it is the seam
// where tests make writes fail, the way a full disk does, stop the program in the middle of a
// commit, the way a crash does, or record what reached which file, to replay it cut short the
// way a power failure leaves it.
#pragma once

#include <cstddef>
#include <cstdint>

struct iovec;

// Told of every write, cut and flush a writer has done (tests record them).
class TFileWriteObserver {
 public:
  virtual ~TFileWriteObserver() = default;
  // count bytes were written at offset of fd.
  virtual void Written(int fd, const void* bytes, size_t count, int64_t offset) = 0;
  // fd was cut (or extended) to length bytes.
  virtual void Truncated(int fd, int64_t length) = 0;
  // fd's data (and, for a folder, its entries) reached the disk.
  virtual void Flushed(int fd) = 0;
};

class TFileWriter {
 public:
  // Writes count bytes at offset of fd. False, with errno set, when not all were written.
  // The bytes may be made of `pieces` parts of equal size (journal records, pages), which
  // count as one write each: a fault meets the write between two parts.
  bool WriteAt(int fd, const void* buffer, size_t count, int64_t offset, size_t pieces = 1);
  // Writes the parts one after the other from offset on; each part counts as one write.
  bool WritePartsAt(int fd, const iovec* parts, size_t count, int64_t offset);
  // Sets the length of fd's file to length bytes. False, with errno set, when that fails.
  bool Truncate(int fd, int64_t length);
  // Flushes fd's data to the disk (fdatasync), or data and metadata (fsync; needed for a
  // folder). False, with errno set, when that fails.
  bool Flush(int fd, bool metadata = false);

  // ---- the test seam. Writes, cuts and flushes all count, one each.
  // After `writes` more of them succeed, each of the next `failures` calls fails with ENOSPC
  // (a call of several parts after writing those before the refused one).
  void FailAfter(uint64_t writes, uint64_t failures = UINT64_MAX);
  // After `writes` more of them succeed, the program is killed (SIGKILL) before the next.
  void StopAfter(uint64_t writes);
  // Back to writing everything.
  void ClearFaults() { plan_ = TPlan::None; }
  // Writes, cuts and flushes done (or refused) since the writer was made.
  uint64_t Count() const { return count_; }
  // Tells observer of everything done from now on (each part of a write of several parts on
  // its own); null stops telling. The observer is not owned and must outlive its use.
  void SetObserver(TFileWriteObserver* observer) { observer_ = observer; }

 private:
  enum class TPlan { None, Fail, Stop };
  // Counts `wanted` writes or flushes and returns how many of them, from the first on, the
  // plan lets through; fewer than wanted means the next one is refused (a Fail plan) or
  // stops the program (a Stop plan).
  size_t Permit(size_t wanted);

  TPlan plan_ = TPlan::None;
  uint64_t count_ = 0;
  uint64_t trip_at_ = 0;   // count_ from which the plan acts
  uint64_t failures_ = 0;  // refusals left in a Fail plan
  TFileWriteObserver* observer_ = nullptr;  // not owned
};
