/*
 * Runs the user monitor against a real database file and lock file in a temporary folder, and
 * checks the lock file's bytes as well as the monitor's answers. Second users come either from
 * another monitor in the same process or from a child process that trades single characters with
 * the test over a channel. Those characters fix the order of events: a child reports after opening
 * or closing, and the test looks at the slots only then. The last test drops this ordering and
 * lets several processes race.
 */
#include "engine/storage/user_monitor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "engine/storage/storage_test_util.h"
#include "platform/core/byte_range_lock.h"
#include "platform/core/random.h"

namespace {

class UserMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_path_ = folder_.File("Book.qvo");
    lock_path_ = folder_.File("Book.lck");
    // 8193 bytes, so that byte 8192, which the monitor locks as the parent lock, is the last byte
    // of the file.
    std::ofstream(data_path_) << std::string(8192 + 1, '\0');
    data_fd_ = open(data_path_.c_str(), O_RDWR);
    ASSERT_GT(data_fd_, 0);
  }
  void TearDown() override { close(data_fd_); }

  // A monitor on its own descriptor of the database file, as a separate connection has.
  struct TConnection {
    // Declared before the monitor because members are initialized in this order and the monitor's
    // constructor is given the descriptor.
    int data_fd;
    std::unique_ptr<TDBUserMonitor> monitor;
    TConnection(const std::string& data_path, const std::string& lock_path)
        : data_fd(open(data_path.c_str(), O_RDWR)),
          monitor(std::make_unique<TDBUserMonitor>(data_fd, lock_path)) {
      // Waits about two seconds in all, like the default 20 x 100 ms, but polls each millisecond
      // so that contending tests go on quickly.
      monitor->SetLockRetries(2000, 1);
    }
    ~TConnection() {
      // The monitor goes first: its closing may take the parent lock through data_fd, which must
      // still be open then.
      monitor.reset();
      close(data_fd);
    }
  };

  // A child process that opens the monitor under (computer, user), reports the position of
  // its presence byte within the slot's region as one byte, then waits; 'c' closes, anything else
  // (or the end of the pipe) just ends.
  std::unique_ptr<TChildProcess> OpenInChild(const std::string& computer, const std::string& user) {
    auto child = std::make_unique<TChildProcess>([=, this](TChildChannel& channel) {
      TConnection connection(data_path_, lock_path_);
      connection.monitor->Open(user, computer);
      channel.Send(static_cast<char>((connection.monitor->PresenceByte() - 0x400000) % 4096));
      if (channel.Receive() == 'c') connection.monitor->Close();
      // Sent after Close has returned, so a test that has received 'd' can check the slots and the
      // file without racing the child.
      channel.Send('d');
      return 0;
    });
    return child;
  }

  std::vector<char> LockFileBytes() {
    std::ifstream in(lock_path_, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
  }
  std::string SlotText(int slot) {
    const std::vector<char> bytes = LockFileBytes();
    // Tells a slot the file never grew to from a cleared one, which reads as an empty string. Slot
    // 2 needs 12288 bytes.
    if (bytes.size() < static_cast<size_t>(4096 * (slot + 1))) return "<missing>";
    return std::string(bytes.data() + 4096 * slot);
  }
  bool LockFileExists() {
    struct stat info;
    return stat(lock_path_.c_str(), &info) == 0;
  }

  TTempFolder folder_;
  std::string data_path_, lock_path_;
  int data_fd_ = -1;
};

TEST_F(UserMonitorTest, FirstOpenerCreatesTheFileAndSlotOne) {
  TDBUserMonitor monitor(data_fd_, lock_path_);
  monitor.Open("alice", "PC1");
  EXPECT_EQ(monitor.Entry(), "PC1,alice");
  const std::vector<char> bytes = LockFileBytes();
  // The zero page plus slot 1, which AppendEntry places at 4096, the first slot offset.
  ASSERT_EQ(bytes.size(), 8192u);
  EXPECT_EQ(std::vector<char>(bytes.begin(), bytes.begin() + 4096), std::vector<char>(4096, 0));
  EXPECT_EQ(SlotText(1), "PC1,alice");
  EXPECT_EQ(bytes[4096 + 9], 0);
  EXPECT_EQ(monitor.PresenceByte(), 0x400000u + 4096u);
  monitor.Close();
  EXPECT_FALSE(LockFileExists());
  EXPECT_FALSE(monitor.IsOpen());
}

// The count of queued lock requests is the lock file's first four bytes, in memory that
// every connection shares: what one program counts, another reads at once.
TEST_F(UserMonitorTest, ProgramsShareTheQueueCountInTheLockFilesFirstPage) {
  TConnection connection(data_path_, lock_path_);
  connection.monitor->Open("anna", "desk1");
  uint32_t* count = connection.monitor->QueueCount();
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(*count, 0u);
  TChildProcess child([&](TChildChannel& channel) {
    TConnection other(data_path_, lock_path_);
    other.monitor->Open("ben", "desk2");
    if (other.monitor->QueueCount() == nullptr) return 1;
    *other.monitor->QueueCount() += 3;
    // The child stays registered until it gets 'g', so the count is compared while both
    // connections have the page mapped.
    channel.Send('c');
    channel.Receive();
    return 0;
  });
  ASSERT_EQ(child.Receive(), 'c');
  EXPECT_EQ(*count, 3u);
  const std::vector<char> bytes = LockFileBytes();
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes[0], 3);
  child.Send('g');
  EXPECT_EQ(child.Wait(), 0);
  connection.monitor->Close();
  // Closing unmaps the page, so count dangles from here on and must not be read.
  EXPECT_EQ(connection.monitor->QueueCount(), nullptr);
}

TEST_F(UserMonitorTest, EntriesWithBlanksAreQuotedAndMatchedWithoutCase) {
  TConnection first(data_path_, lock_path_);
  first.monitor->Open("Alice Smith", "PC 1");
  EXPECT_EQ(SlotText(1), "\"PC 1\",\"Alice Smith\"");
  TConnection second(data_path_, lock_path_);
  second.monitor->Open("ALICE SMITH", "pc 1");
  // The entry matches slot 1 without regard to case. The first connection holds byte 0 of its
  // region, so the second gets byte 1 and no slot 2 is written.
  EXPECT_EQ(second.monitor->PresenceByte(), 0x400000u + 4096u + 1u);
  EXPECT_EQ(SlotText(2), "<missing>");
}

TEST_F(UserMonitorTest, ProcessesShareASlotPerNameAndTheLastCloserDeletesTheFile) {
  TDBUserMonitor monitor(data_fd_, lock_path_);
  monitor.SetLockRetries(2000, 1);
  monitor.Open("alice", "PC1");
  auto same = OpenInChild("PC1", "alice");
  EXPECT_EQ(same->Receive(), 1) << "second byte of slot 1's presence region";
  auto other = OpenInChild("PC2", "bob");
  EXPECT_EQ(other->Receive(), 0) << "first byte of slot 2's region, counted from slot 2";
  EXPECT_EQ(SlotText(2), "PC2,bob");

  // The child's byte keeps the whole region of slot 1 from being locked, so the text stays. Both
  // slots count as active and the file is kept.
  monitor.Close();
  EXPECT_EQ(SlotText(1), "PC1,alice") << "slot 1 is still used by the child";
  other->Send('c');
  EXPECT_EQ(other->Receive(), 'd');
  // Empty rather than missing: clearing a slot zeroes it but does not shorten the file.
  EXPECT_EQ(SlotText(2), "");
  EXPECT_TRUE(LockFileExists());
  same->Send('c');
  EXPECT_EQ(same->Receive(), 'd');
  EXPECT_FALSE(LockFileExists());
  EXPECT_EQ(same->Wait(), 0);
  EXPECT_EQ(other->Wait(), 0);
}

TEST_F(UserMonitorTest, KilledProcessLeavesItsSlotForTheNextCloserToClear) {
  auto killed = OpenInChild("PC1", "alice");
  ASSERT_EQ(killed->Receive(), 0);
  auto survivor = OpenInChild("PC2", "bob");
  ASSERT_EQ(survivor->Receive(), 0);
  killed->Kill();
  EXPECT_EQ(SlotText(1), "PC1,alice") << "nobody has cleared it yet";

  TConnection third(data_path_, lock_path_);
  third.monitor->Open("carol", "PC3");
  // Slot 1 still has text, so the search for an empty slot passes it over although its process is
  // gone, and the entry is appended at 12288.
  EXPECT_EQ(SlotText(3), "PC3,carol");
  third.monitor->Close();
  EXPECT_EQ(SlotText(1), "") << "stale slot cleared by the closer's count";
  EXPECT_EQ(SlotText(2), "PC2,bob");
  EXPECT_EQ(SlotText(3), "");
  EXPECT_TRUE(LockFileExists());

  survivor->Send('c');
  EXPECT_EQ(survivor->Receive(), 'd');
  EXPECT_FALSE(LockFileExists());
}

TEST_F(UserMonitorTest, FreedSlotIsReusedBeforeTheFileGrows) {
  TConnection a(data_path_, lock_path_), b(data_path_, lock_path_), c(data_path_, lock_path_);
  a.monitor->Open("a", "PC");
  b.monitor->Open("b", "PC");
  b.monitor->Close();
  c.monitor->Open("c", "PC");
  EXPECT_EQ(SlotText(2), "PC,c");
  // The zero page, slot 1 for a, and slot 2, used first by b and then by c.
  EXPECT_EQ(LockFileBytes().size(), 3u * 4096u);
}

TEST_F(UserMonitorTest, OversizedLockFileRefusesEveryOpen) {
  { std::ofstream(lock_path_) << ""; }
  // Exactly the limit: the size check refuses 0x400000 itself, not just larger files.
  ASSERT_EQ(truncate(lock_path_.c_str(), 0x400000), 0);
  TDBUserMonitor monitor(data_fd_, lock_path_);
  try {
    monitor.Open("alice", "PC1");
    FAIL();
  } catch (const EQvoDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), 9486);
    EXPECT_EQ(e.CustomMessage(), "The lock file has grown too large");
  }
  EXPECT_FALSE(monitor.IsOpen());
}

TEST_F(UserMonitorTest, MonitorLockHeldElsewhereTimesOut) {
  // Made beforehand so the child has a file to lock; the monitor finds it at the path and opens it
  // instead of creating its own.
  std::ofstream(lock_path_) << std::string(4096, '\0');
  TChildProcess holder([this](TChildChannel& channel) {
    const int fd = open(lock_path_.c_str(), O_RDWR);
    TryLockBytes(fd, 0, 1);
    channel.Send('h');
    channel.Receive();
    return 0;
  });
  ASSERT_EQ(holder.Receive(), 'h');
  TDBUserMonitor monitor(data_fd_, lock_path_);
  // Four tries in all, the first and three more, each of the latter after a 1 ms pause.
  monitor.SetLockRetries(3, 1);
  try {
    monitor.Open("alice", "PC1");
    FAIL();
  } catch (const EQvoDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), 10249);
    // The context shows which lock failed: the parent lock was free, and registering stopped at
    // byte 0 of the lock file.
    EXPECT_EQ(e.Context(), "TDBUserMonitor.InternalSetLock");
    EXPECT_EQ(e.CustomMessage(), "A lock could not be obtained on the lock file");
  }
  EXPECT_FALSE(monitor.IsOpen());
}

// Connections opening and closing at the same time must always meet in one lock file: a
// connection registered in a file that a closer deleted no longer sees anybody's locks.
TEST_F(UserMonitorTest, ConcurrentOpenAndCloseNeverSplitOntoTwoLockFiles) {
  constexpr int kProcesses = 4;
  constexpr int kRounds = 200;
  std::vector<std::unique_ptr<TChildProcess>> children;
  for (int p = 0; p < kProcesses; ++p) {
    children.push_back(std::make_unique<TChildProcess>([=, this](TChildChannel& channel) {
      TConnection connection(data_path_, lock_path_);
      RandomSource random(static_cast<uint64_t>(p) + 1);
      // Holds the children back until all have been created, so that their rounds overlap.
      if (channel.Receive() != 'g') return 2;
      int split = 0;
      for (int round = 0; round < kRounds; ++round) {
        // Processes 0 and 2 share one entry, 1 and 3 the other, so the race covers shared slots as
        // well as separate ones.
        connection.monitor->Open("user" + std::to_string(p % 2), "PC");
        usleep(static_cast<useconds_t>(random.Below(300)));
        // While registered, the file at the path must be the one this connection holds.
        struct stat held, current;
        fstat(connection.monitor->Handle(), &held);
        // A missing file counts as a split too. The open descriptor keeps the held inode from
        // being reused, so equal numbers mean the same file.
        if (stat(lock_path_.c_str(), &current) != 0 || held.st_ino != current.st_ino) ++split;
        connection.monitor->Close();
      }
      return split == 0 ? 0 : 1;
    }));
  }
  for (auto& child : children) child->Send('g');
  for (int p = 0; p < kProcesses; ++p) EXPECT_EQ(children[p]->Wait(), 0) << "process " << p;
  EXPECT_FALSE(LockFileExists());
}

}  // namespace
