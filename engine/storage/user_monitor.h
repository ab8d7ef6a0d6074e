// The user monitor: registration of a connection in the lock file beside the database.
//
// Lock file layout (all offsets in bytes):
//   0 .. 4095          zero bytes, written when the file is created; bytes 0 .. 3 hold the
//                      count of lock requests queued right now (lock_manager.h), which every
//                      connection keeps in a shared mapping of this page
//   4096 x s           slot s (s >= 1): "computer,user" as comma text, a zero byte, zeros;
//                      a slot whose first byte is zero is free. The file stays below 4 MiB.
// Lock space of the same file (ranges may lie beyond its end):
//   byte 0             the monitor lock, held while slots are searched or changed
//   0x400000 + 4096 s  presence region of slot s: each connection using the slot holds a byte
//   0x800000 ...       table, transaction and record locks (lock_manager.h)
//   2^36 + a           queue byte of the lock whose region starts at a (lock_manager.h)
// Byte 8192 of the database file itself is the parent lock, held while the lock file is
// created, opened, checked after registering, and deleted.
//
// The first connection creates the lock file, the last one to close deletes it. A connection
// that dies leaves its slot behind with no presence byte held; the next closer clears it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/engine_errors.h"

class TDBUserMonitor : public TErrorSender {
 public:
  // parent_handle: descriptor of the database file (not owned; 0 when there is none, which
  // skips the parent lock). lock_file_name: full path of the ".lck" file.
  TDBUserMonitor(int parent_handle, std::string lock_file_name);
  // Closes; errors while closing are swallowed (the system releases the locks anyway).
  ~TDBUserMonitor() override;
  TDBUserMonitor(const TDBUserMonitor&) = delete;
  TDBUserMonitor& operator=(const TDBUserMonitor&) = delete;

  // Registers this connection: creates the lock file when missing, finds or makes the slot
  // of (computer_name, user_name) and holds one presence byte of it. Closes first when open.
  // Raises 10249 when the monitor or parent lock cannot be had, 9486 when the lock file is
  // too large.
  void Open(const std::string& user_name, const std::string& computer_name);
  // Gives up the presence byte, clears slots nobody uses and deletes the lock file when no
  // slot is in use any more. Nothing when not open.
  void Close();

  bool IsOpen() const { return handle_ > 0; }
  // The lock file's descriptor (owned), 0 when closed. The lock managers lock through it.
  int Handle() const { return handle_; }
  const std::string& Entry() const { return entry_; }
  const std::string& LockFileName() const { return lock_file_name_; }
  // The count of queued lock requests in the lock file's first page, mapped into memory
  // shared with every other connection while open; null when closed or the page could not
  // be mapped.
  uint32_t* QueueCount() const { return static_cast<uint32_t*>(shared_page_); }
  // Lock address of the presence byte held; 0 when none.
  uint64_t PresenceByte() const { return presence_byte_; }

  // Attempts after the first try at the monitor and parent locks (20) and the pause after
  // each failure in ms (100).
  void SetLockRetries(int retries, uint32_t interval_ms);

  // First byte of the presence region of the slot at slot_offset.
  static uint64_t PresenceAddress(uint64_t slot_offset) { return 0x400000 + slot_offset; }

  std::string ClassName() const override { return "TDBUserMonitor"; }

 private:
  // One try then up to retries more at one exclusive byte; raises 10249 with context.
  void LockWithRetries(int fd, uint64_t offset, const char* context);
  void InternalSetLock();
  void ReleaseMonitorLock();
  void InternalSetParentLock();
  void ReleaseParentLock();
  // Under the parent lock: creates the lock file when missing and opens it.
  void OpenLockFile();
  void CreateLockFile();
  // Under the monitor lock: finds or writes this connection's slot, takes a presence byte.
  void Register();
  // Under the parent lock: whether the open file is still the one at the lock file's path.
  bool StillAtPath();
  // Whether the open file is the one at the lock file's path (no lock taken).
  bool HeldFileIsAtPath();
  // Maps the lock file's first page, when the file holds it whole.
  void MapSharedPage();
  // Drops the descriptor, presence byte and mapping without touching the file.
  void Abandon();
  int64_t FindOwnEntry();
  int64_t FindEmptySlot();
  void WriteEntryAt(int64_t offset);
  int64_t AppendEntry();
  void FillSlotBuffer(const std::string& text);
  void ClearOwnEntry();
  int CountActiveSlots();
  void ClearSlot(int64_t offset);
  int64_t LockFileSize();
  // Reads the text of the slot at offset; false at the end of the file.
  bool ReadSlotText(int64_t offset, std::string* text);

  std::string entry_;  // "computer,user"
  std::string lock_file_name_;
  int handle_ = 0;                 // lock file descriptor, owned; 0 when closed
  uint64_t presence_byte_ = 0;     // lock address held, 0 when none
  void* shared_page_ = nullptr;    // the lock file's first page, mapped; null when not
  std::vector<char> slot_buffer_;  // one slot plus a terminating zero
  int parent_handle_;              // database file descriptor, not owned
  std::string lock_failure_message_ = "A lock could not be obtained on the lock file";
  int lock_retries_ = 20;
  uint32_t lock_retry_interval_ = 100;
};
