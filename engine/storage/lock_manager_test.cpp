#include "engine/storage/lock_manager.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "engine/storage/storage_test_util.h"
#include "platform/core/byte_range_lock.h"

namespace {

constexpr uint64_t kTableBase = 0x800000;
constexpr uint32_t kTableRegion = 0x2000;
constexpr uint64_t kRecordBase = 0x2000000;

// Counts the attempts the manager makes at the operating system and notes the objects it
// upgrades.
class TCountingLockMgr : public TWinLockMgr {
 public:
  using TWinLockMgr::TWinLockMgr;
  int attempts = 0;
  int probes = 0;  // looks at a queue byte
  std::vector<uint32_t> upgraded;

 protected:
  bool LockRegion(uint64_t address, uint32_t size, int kind) override {
    ++attempts;
    return TWinLockMgr::LockRegion(address, size, kind);
  }
  bool UpgradeRegion(uint32_t n) override {
    upgraded.push_back(n);
    return TWinLockMgr::UpgradeRegion(n);
  }
  bool OthersQueued(uint64_t address) override {
    ++probes;
    return TWinLockMgr::OthersQueued(address);
  }
};

// A clock that moves only when the manager pauses; it keeps the pauses, and calls on_pause
// (when set) before each, with the time reached.
struct TFakeLockClock {
  uint64_t now = 0;
  std::vector<uint64_t> pauses;
  std::function<void(uint64_t now)> on_pause;
  TLockClock Clock() {
    return TLockClock{[this] { return now; },
                      [this](uint64_t micros) {
                        if (on_pause) on_pause(now);
                        pauses.push_back(micros);
                        now += micros;
                      }};
  }
};

class LockManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.File("book.lck");
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_GT(fd_, 0);
  }
  void TearDown() override { close(fd_); }

  std::unique_ptr<TCountingLockMgr> TableManager(int fd) {
    auto mgr = std::make_unique<TCountingLockMgr>(fd, kTableRegion, kTableBase, random_);
    mgr->SetRetryMaximum(5);
    mgr->SetRetryInterval(1);
    mgr->SetReadLockMessage("A read lock could not be obtained on the table");
    mgr->SetWriteLockMessage("A write lock could not be obtained on the table");
    return mgr;
  }

  // Whether another process could lock every byte of [address, address + length) right now.
  bool OtherProcessCanLock(uint64_t address, uint64_t length) {
    TChildProcess child([&](TChildChannel&) {
      const int fd = open(path_.c_str(), O_RDWR);
      return TryLockBytes(fd, address, length) ? 0 : 1;
    });
    return child.Wait() == 0;
  }

  // Whether another process could lock any single byte of the range.
  bool OtherProcessCanLockAnyByte(uint64_t address, uint64_t length) {
    TChildProcess child([&](TChildChannel&) {
      const int fd = open(path_.c_str(), O_RDWR);
      for (uint64_t i = 0; i < length; ++i)
        if (TryLockBytes(fd, address + i, 1)) return 0;
      return 1;
    });
    return child.Wait() == 0;
  }

  // A child that holds a lock of table `table` (read or write) until told to go.
  std::unique_ptr<TChildProcess> HolderOf(uint32_t table, bool write) {
    auto child = std::make_unique<TChildProcess>([=, this](TChildChannel& channel) {
      const int fd = open(path_.c_str(), O_RDWR);
      RandomSource random(7);
      TWinLockMgr mgr(fd, kTableRegion, kTableBase, random);
      if (write)
        mgr.SetWriteLock(table, 0);
      else
        mgr.SetReadLock(table, 1);
      channel.Send('h');
      channel.Receive();
      return 0;
    });
    EXPECT_EQ(child->Receive(), 'h');
    return child;
  }

  TTempFolder folder_;
  std::string path_;
  int fd_ = -1;
  RandomSource random_{12345};
};

TEST_F(LockManagerTest, LockAddressOfRegionsAndSingleBytes) {
  TWinLockMgr tables(fd_, kTableRegion, kTableBase, random_);
  TWinLockMgr records(fd_, 1, kRecordBase, random_);
  EXPECT_EQ(tables.LockAddress(0), kTableBase);
  EXPECT_EQ(tables.LockAddress(3), kTableBase + 3 * kTableRegion);
  EXPECT_EQ(records.LockAddress(0x7FFFF000), kRecordBase + 0x7FFFF000);
}

// A request waits retry maximum x retry interval in all (5 x 1 ms here), trying at least
// as often as the retry maximum says, and then fails.
TEST_F(LockManagerTest, WriteLockHeldElsewhereFailsWhenTheWaitBudgetIsSpent) {
  auto holder = HolderOf(3, true);
  auto mgr = TableManager(fd_);
  TFakeLockClock clock;
  mgr->SetClock(clock.Clock());
  try {
    mgr->SetWriteLock(3, 0);
    FAIL() << "write lock granted twice";
  } catch (const EQvoDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), 10249);
    EXPECT_EQ(e.CustomMessage(), "A write lock could not be obtained on the table");
  }
  EXPECT_EQ(clock.now, 5000u);
  EXPECT_GE(mgr->attempts, 5);
  mgr->attempts = 0;
  clock.now = 0;
  try {
    mgr->SetReadLock(3, 1);
    FAIL() << "read lock granted under a write lock";
  } catch (const EQvoDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), 10249);
    EXPECT_EQ(e.CustomMessage(), "A read lock could not be obtained on the table");
  }
  EXPECT_EQ(clock.now, 5000u);
  EXPECT_GE(mgr->attempts, 5);
  EXPECT_EQ(mgr->Locks().Count(), 0);
  // Other tables are free.
  EXPECT_EQ(mgr->SetWriteLock(4, 0), kLockWrite);
  holder->Send('g');
  EXPECT_EQ(holder->Wait(), 0);
  EXPECT_EQ(mgr->SetWriteLock(3, 0), kLockWrite);
}

TEST_F(LockManagerTest, ReadersShareATableAndKeepWritersOut) {
  auto holder = HolderOf(2, false);
  auto mgr = TableManager(fd_);
  EXPECT_TRUE(mgr->SetReadLock(2, 1));
  EXPECT_EQ(mgr->GetLockKind(2), kLockRead);
  const TLockItem item = mgr->Locks().Items(0);
  EXPECT_GE(item.Address, kTableBase + 2 * kTableRegion);
  EXPECT_LT(item.Address, kTableBase + 3 * kTableRegion);
  EXPECT_EQ(item.Size, 1u);
  // A second request for a held object returns at once, without an attempt.
  mgr->attempts = 0;
  EXPECT_TRUE(mgr->SetReadLock(2, 1));
  EXPECT_EQ(mgr->attempts, 0);
  // The upgrade cannot get the other reader's byte.
  EXPECT_THROW(mgr->SetWriteLock(2, 0), EQvoDatabaseError);
  EXPECT_EQ(mgr->Locks().Count(), 1) << "a failed upgrade keeps only the read lock";
  holder->Send('g');
  holder->Wait();
}

TEST_F(LockManagerTest, UpgradeLocksTheBytesAroundTheReadByte) {
  auto mgr = TableManager(fd_);
  ASSERT_TRUE(mgr->SetReadLock(3, 1));
  const uint64_t read_byte = mgr->Locks().Items(0).Address;
  EXPECT_EQ(mgr->SetWriteLock(3, 0), kLockWrite);
  // Read byte plus the parts before and after it cover the region exactly.
  const uint64_t start = kTableBase + 3 * kTableRegion;
  uint64_t covered = 0;
  for (int i = 0; i < mgr->Locks().Count(); ++i) {
    const TLockItem& item = mgr->Locks().Items(i);
    EXPECT_EQ(item.ObjectNumber, 3u);
    EXPECT_GE(item.Address, start);
    EXPECT_LE(item.Address + item.Size, start + kTableRegion);
    covered += item.Size;
    if (item.Kind == kLockWrite) {
      EXPECT_TRUE(item.Address + item.Size == read_byte || item.Address == read_byte + 1);
    }
  }
  EXPECT_EQ(covered, kTableRegion);
  EXPECT_EQ(mgr->GetLockKind(3), kLockRead) << "the oldest record stays the read byte";
  EXPECT_FALSE(OtherProcessCanLockAnyByte(start, kTableRegion));
  EXPECT_EQ(mgr->SetWriteLock(3, 0), kLockWrite);
  mgr->Release(3);
  EXPECT_EQ(mgr->Locks().Count(), 0);
  EXPECT_TRUE(OtherProcessCanLock(start, kTableRegion));
}

TEST_F(LockManagerTest, HalfDoneUpgradeGivesBackThePartItTook) {
  // A small region whose last byte another process holds: the part below the read byte can
  // be had, the part above it cannot.
  constexpr uint32_t kRegion = 16;
  const uint64_t start = kTableBase + kRegion;  // object 1
  TChildProcess holder([&](TChildChannel& channel) {
    const int fd = open(path_.c_str(), O_RDWR);
    if (!TryLockBytes(fd, start + kRegion - 1, 1)) return 1;
    channel.Send('h');
    channel.Receive();
    return 0;
  });
  ASSERT_EQ(holder.Receive(), 'h');
  TWinLockMgr mgr(fd_, kRegion, kTableBase, random_);
  mgr.SetRetryMaximum(20);
  mgr.SetRetryInterval(0);
  ASSERT_TRUE(mgr.SetReadLock(1, 1));
  const uint64_t read_byte = mgr.Locks().Items(0).Address;
  EXPECT_THROW(mgr.SetWriteLock(1, 0), EQvoDatabaseError);
  ASSERT_EQ(mgr.Locks().Count(), 1);
  EXPECT_EQ(mgr.Locks().Items(0).Kind, kLockRead);
  if (read_byte > start) {
    EXPECT_TRUE(OtherProcessCanLock(start, read_byte - start));
  }
  EXPECT_FALSE(OtherProcessCanLock(read_byte, 1));
  holder.Send('g');
  EXPECT_EQ(holder.Wait(), 0);
}

TEST_F(LockManagerTest, RelockAllForWriteAndReleaseAll) {
  auto mgr = TableManager(fd_);
  mgr->SetReadLock(1, 1);
  mgr->SetWriteLock(2, 0);
  mgr->SetReadLock(5, 0);
  mgr->RelockAllForWrite();
  for (uint32_t table : {1u, 2u, 5u})
    EXPECT_FALSE(OtherProcessCanLockAnyByte(kTableBase + table * kTableRegion, kTableRegion))
        << "table " << table;
  EXPECT_TRUE(OtherProcessCanLock(kTableBase + 3 * kTableRegion, kTableRegion));
  mgr->ReleaseAll();
  EXPECT_EQ(mgr->Locks().Count(), 0);
  EXPECT_TRUE(OtherProcessCanLock(kTableBase, 6 * kTableRegion));
}

// A commit widens its locks in one order, whatever the order it took them in, the order in
// which SQL statements read-lock their tables: so neither holds one lock while waiting for
// another that the other holds.
TEST_F(LockManagerTest, RelockAllForWriteUpgradesInAscendingObjectOrder) {
  auto mgr = TableManager(fd_);
  for (uint32_t table : {7u, 2u, 5u, 0u}) mgr->SetReadLock(table, 1);
  mgr->RelockAllForWrite();
  EXPECT_EQ(mgr->upgraded, (std::vector<uint32_t>{0, 2, 5, 7}));
}

TEST_F(LockManagerTest, DestroyingTheManagerReleasesItsLocks) {
  {
    auto mgr = TableManager(fd_);
    mgr->SetWriteLock(9, 0);
    EXPECT_FALSE(OtherProcessCanLockAnyByte(kTableBase + 9 * kTableRegion, 1));
  }
  EXPECT_TRUE(OtherProcessCanLock(kTableBase + 9 * kTableRegion, kTableRegion));
}

TEST_F(LockManagerTest, RecordLocksAreSingleBytes) {
  TWinLockMgr records(fd_, 1, kRecordBase, random_);
  records.SetRetryInterval(1);
  EXPECT_EQ(records.SetWriteLock(24576, 0), kLockWrite);
  EXPECT_EQ(records.Locks().Items(0).Address, kRecordBase + 24576);
  EXPECT_EQ(records.Locks().Items(0).Size, 1u);
  EXPECT_FALSE(OtherProcessCanLock(kRecordBase + 24576, 1));
  EXPECT_TRUE(OtherProcessCanLock(kRecordBase + 24577, 1));
  records.Release(24576);
  EXPECT_TRUE(OtherProcessCanLock(kRecordBase + 24576, 1));
}

// Pauses start short and stay short, so that a lock given back is taken up at once; after a
// few milliseconds the request queues (at once when its connection holds locks, which others
// may be waiting for), and leaves the queue when it gives up.
TEST_F(LockManagerTest, WaitPausesStayShortAndALongWaitQueues) {
  auto holder = HolderOf(3, true);
  auto mgr = TableManager(fd_);
  mgr->SetRetryMaximum(10);
  mgr->SetRetryInterval(200);
  const int other = open(path_.c_str(), O_RDWR);
  TFakeLockClock clock;
  std::vector<std::pair<uint64_t, bool>> queued;  // (time, queue byte held)
  clock.on_pause = [&](uint64_t now) {
    queued.push_back({now, OthersLockBytes(other, mgr->QueueAddress(3), 1)});
  };
  mgr->SetClock(clock.Clock());
  EXPECT_THROW(mgr->SetWriteLock(3, 0), EQvoDatabaseError);
  EXPECT_EQ(clock.now, 2000000u) << "10 x 200 ms";
  ASSERT_FALSE(clock.pauses.empty());
  EXPECT_EQ(clock.pauses.front(), 50u);
  EXPECT_LE(*std::max_element(clock.pauses.begin(), clock.pauses.end()), 1000u);
  for (const auto& [now, held] : queued) EXPECT_EQ(held, now >= 5000) << now;
  EXPECT_FALSE(OthersLockBytes(other, mgr->QueueAddress(3), 1)) << "left the queue";
  mgr->SetWriteLock(4, 0);
  queued.clear();
  clock.now = 0;
  EXPECT_THROW(mgr->SetWriteLock(3, 0), EQvoDatabaseError);
  ASSERT_FALSE(queued.empty());
  for (const auto& [now, held] : queued) EXPECT_TRUE(held) << now;
  EXPECT_FALSE(OthersLockBytes(other, mgr->QueueAddress(3), 1));
  close(other);
  holder->Send('g');
  holder->Wait();
}

// Another connection's queued request goes first: a connection holding no lock does not try
// for the object until it has waited long enough to queue itself, while one that holds locks
// tries at once (so that waiting behind the queue never closes a circle of waits).
TEST_F(LockManagerTest, RequestWithoutLocksLetsAQueuedOneGoFirst) {
  const int other = open(path_.c_str(), O_RDWR);
  auto mgr = TableManager(fd_);
  mgr->SetRetryInterval(2);  // a budget of 5 x 2 ms: it queues after a quarter, 2.5 ms
  ASSERT_TRUE(TryLockBytes(other, mgr->QueueAddress(3), 1, TByteLockKind::Shared));
  TFakeLockClock clock;
  mgr->SetClock(clock.Clock());
  EXPECT_EQ(mgr->SetWriteLock(3, 0), kLockWrite);
  EXPECT_EQ(mgr->attempts, 1);
  EXPECT_GE(clock.now, 2500u);
  mgr->attempts = 0;
  clock.now = 0;
  EXPECT_EQ(mgr->SetWriteLock(4, 0), kLockWrite) << "holding table 3, it does not wait";
  EXPECT_EQ(clock.now, 0u);
  EXPECT_EQ(mgr->attempts, 1);
  close(other);
}

// With a count of queued requests shared between connections, a request joins the count
// while it is queued and leaves it afterwards.
TEST_F(LockManagerTest, QueuedRequestIsCountedWhileQueued) {
  auto holder = HolderOf(3, true);
  auto mgr = TableManager(fd_);  // a budget of 5 x 1 ms: it queues after a quarter
  uint32_t count = 0;
  mgr->SetQueueCount(&count);
  TFakeLockClock clock;
  std::vector<std::pair<uint64_t, uint32_t>> seen;  // (time, count)
  clock.on_pause = [&](uint64_t now) { seen.push_back({now, count}); };
  mgr->SetClock(clock.Clock());
  EXPECT_THROW(mgr->SetWriteLock(3, 0), EQvoDatabaseError);
  ASSERT_FALSE(seen.empty());
  for (const auto& [now, queued] : seen) EXPECT_EQ(queued, now >= 1250 ? 1u : 0u) << now;
  EXPECT_EQ(count, 0u) << "left the count with the queue";
  holder->Send('g');
  holder->Wait();
  EXPECT_EQ(mgr->SetWriteLock(3, 0), kLockWrite);
  EXPECT_EQ(count, 0u) << "a request that never queued never counts";
}

// A request of a connection holding no lock looks at the queue byte only when the shared
// count says someone is queued: a count of none costs no look (a queue byte held by
// something that did not count is then not seen), and a count left too high by a program
// that died queued costs a look but no wait.
TEST_F(LockManagerTest, QueueByteIsLookedAtOnlyWhenTheCountSaysSomeoneIsQueued) {
  struct TCase {
    uint32_t count;
    bool queue_byte_held;
    bool looks;
    bool waits;
  };
  const TCase cases[] = {
      {0, false, false, false},
      {0, true, false, false},
      {1, false, true, false},
      {1, true, true, true},
  };
  const int other = open(path_.c_str(), O_RDWR);
  uint32_t table = 10;
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "count " << c.count << ", byte " << c.queue_byte_held);
    auto mgr = TableManager(fd_);
    uint32_t count = c.count;
    mgr->SetQueueCount(&count);
    TFakeLockClock clock;
    mgr->SetClock(clock.Clock());
    if (c.queue_byte_held)
      ASSERT_TRUE(TryLockBytes(other, mgr->QueueAddress(table), 1, TByteLockKind::Shared));
    EXPECT_EQ(mgr->SetWriteLock(table, 0), kLockWrite);
    EXPECT_EQ(mgr->probes > 0, c.looks);
    EXPECT_EQ(clock.now > 0, c.waits) << clock.now;
    EXPECT_EQ(mgr->attempts, 1);
    if (c.queue_byte_held) UnlockBytes(other, mgr->QueueAddress(table), 1);
    ++table;
  }
  close(other);
}

// A program that gives a lock back and takes it again at once cannot keep another one out
// for its whole budget: the other queues and gets the lock the next time it is free. The
// busy program holds its lock 20 ms at a time and is without it for a few microseconds, so
// that retries, however often, would almost never meet it free.
TEST_F(LockManagerTest, BusyHolderLetsAWaitingProgramInWithinItsBudget) {
  TChildProcess busy([&](TChildChannel& channel) {
    const int fd = open(path_.c_str(), O_RDWR);
    RandomSource random(3);
    TWinLockMgr mgr(fd, kTableRegion, kTableBase, random);
    mgr.SetRetryMaximum(1000);
    mgr.SetRetryInterval(5);
    mgr.SetWriteLock(3, 0);
    channel.Send('h');
    while (!channel.Poll()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      mgr.Release(3);
      mgr.SetWriteLock(3, 0);
    }
    return 0;
  });
  ASSERT_EQ(busy.Receive(), 'h');
  auto mgr = TableManager(fd_);
  mgr->SetRetryMaximum(10);
  mgr->SetRetryInterval(50);
  EXPECT_EQ(mgr->SetWriteLock(3, 0), kLockWrite);
  mgr->Release(3);
  busy.Send('q');
  EXPECT_EQ(busy.Wait(), 0);
}

TEST_F(LockManagerTest, BaseManagerNeverGetsALock) {
  TBaseLockMgr base(fd_, 1, kRecordBase, random_);
  base.SetRetryMaximum(2);
  base.SetRetryInterval(0);
  base.SetWriteLockMessage("A lock could not be obtained on the record");
  try {
    base.SetWriteLock(1, 0);
    FAIL();
  } catch (const EQvoDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), 10249);
    EXPECT_EQ(e.Context(), "TBaseLockMgr.SetWriteLock");
  }
}

TEST_F(LockManagerTest, BadConstructionAndOversizedRequestsAreAssertions) {
  EXPECT_THROW(TWinLockMgr(fd_, 0, kTableBase), EAssertionFailed);
  EXPECT_THROW(TWinLockMgr(0, kTableRegion, kTableBase), EAssertionFailed);
  auto mgr = TableManager(fd_);
  EXPECT_THROW(mgr->SetReadLock(1, kTableRegion + 1), EAssertionFailed);
  EXPECT_THROW(mgr->SetWriteLock(1, kTableRegion + 1), EAssertionFailed);
}

TEST(LockCollectionTest, FindsOldestRecordByObjectAndKind) {
  TLockCollection locks;
  locks.AddLock(3, 100, kLockRead, 1);
  locks.AddLock(4, 200, kLockWrite, 8);
  locks.AddLock(3, 90, kLockWrite, 10);
  EXPECT_EQ(locks.FindLock(3, kLockNone), 0);
  EXPECT_EQ(locks.FindLock(3, kLockWrite), 2);
  EXPECT_EQ(locks.FindLock(5, kLockNone), -1);
  EXPECT_EQ(locks.GetLockKind(3), kLockRead);
  EXPECT_EQ(locks.GetLockKind(4), kLockWrite);
  EXPECT_EQ(locks.GetLockKind(6), kLockNone);
  locks.Delete(0);
  EXPECT_EQ(locks.GetLockKind(3), kLockWrite);
}

}  // namespace
