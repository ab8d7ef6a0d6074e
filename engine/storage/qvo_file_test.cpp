#include "engine/storage/qvo_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/storage/blowfish.h"
#include "engine/storage/db_logger.h"
#include "engine/storage/storage_test_util.h"
#include "platform/core/byte_range_lock.h"
#include "platform/core/random.h"

namespace {

constexpr uint32_t kPage = 4096;

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> PageOf(const std::vector<uint8_t>& bytes, uint32_t page) {
  return std::vector<uint8_t>(bytes.begin() + page * kPage, bytes.begin() + (page + 1) * kPage);
}

// A page of varied bytes.
std::vector<uint8_t> Pattern(uint32_t seed) {
  std::vector<uint8_t> page(kPage);
  for (uint32_t i = 0; i < kPage; ++i) page[i] = static_cast<uint8_t>(i * 31 + seed * 7 + (i >> 8));
  return page;
}

// The file to be built: `pages` pages, page n filled with byte n + 1.
void MakeFile(const std::string& path, uint32_t pages) {
  std::ofstream out(path, std::ios::binary);
  for (uint32_t n = 0; n < pages; ++n) out << std::string(kPage, static_cast<char>(n + 1));
}

// Runs body in a child process that cannot grow a file beyond ten pages and returns the
// child's exit code: body's result, or 10 when the limit cannot be set.
int RunWithTenPageFileLimit(const std::function<int()>& body) {
  TChildProcess child([&](TChildChannel&) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{10 * kPage, 10 * kPage};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    return body();
  });
  return child.Wait();
}

class QvoFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.File("Book.qvo");
    MakeFile(path_, 10);
  }
  // A connection to path with the engine's keys, read-write, the page cache enabled.
  std::unique_ptr<TQvoFile> OpenFile(const std::string& path, bool exclusive = false,
                                     const std::string& strong_key = "") {
    auto file = std::make_unique<TQvoFile>();
    file->SetXORKeyBuf(keys_.WeakKey.data(), static_cast<uint32_t>(keys_.WeakKey.size()));
    const std::string& key = strong_key.empty() ? keys_.DefaultStrongKey : strong_key;
    file->SetBlowKeyBuf(key.data(), static_cast<uint32_t>(key.size()));
    file->SetWriteAccess(true);
    file->SetExclusive(exclusive);
    file->OpenQvoFile(path);
    file->SetCacheEnabled(true);
    return file;
  }

  // Writes pages n of pages, strongly enciphered for table 3, as Pattern(n + seed), in one
  // transaction.
  static void WriteStrongPages(TQvoFile& file, const std::vector<uint32_t>& pages, uint32_t seed) {
    file.StartTransaction();
    for (uint32_t n : pages) {
      const std::vector<uint8_t> page = Pattern(n + seed);
      file.WriteData(page.data(), n * kPage, kPageCached | kPageStrong, 3, kPage);
    }
    file.Commit();
  }
  // The pages 0 to count - 1 of a file, as WriteStrongPages writes them without a seed.
  static std::vector<uint32_t> FirstPages(uint32_t count) {
    std::vector<uint32_t> pages(count);
    for (uint32_t n = 0; n < count; ++n) pages[n] = n;
    return pages;
  }

  TTempFolder folder_;
  std::string path_;
  TQvoKeySettings keys_;
};

TEST_F(QvoFileTest, BuiltInKeysHaveTheirFormatLengths) {
  EXPECT_EQ(keys_.WeakKey.size(), 71u);
  EXPECT_EQ(keys_.DefaultStrongKey.size(), 14u);
  for (char c : keys_.WeakKey + keys_.DefaultStrongKey) EXPECT_TRUE(c > ' ' && c < 127);
}

TEST_F(QvoFileTest, PageWrittenInATransactionReachesTheFileOnlyAtCommit) {
  auto file = OpenFile(path_);
  const std::vector<uint8_t> page = Pattern(1);
  file->StartTransaction();
  file->WriteData(page.data(), 3 * kPage, 1, 2, kPage);
  std::vector<uint8_t> back(kPage);
  file->ReadData(back.data(), 3 * kPage, 1, 2, kPage);
  EXPECT_EQ(back, page);
  EXPECT_EQ(PageOf(FileBytes(path_), 3), std::vector<uint8_t>(kPage, 4));
  file->Commit();
  EXPECT_FALSE(file->InTransaction());
  EXPECT_EQ(PageOf(FileBytes(path_), 3), page);
}

TEST_F(QvoFileTest, RollbackKeepsTheFileAndForgetsTheChanges) {
  auto file = OpenFile(path_);
  const std::vector<uint8_t> before = FileBytes(path_);
  file->StartTransaction();
  const std::vector<uint8_t> page = Pattern(2);
  file->WriteData(page.data(), 4 * kPage, 1, 2, kPage);
  file->WriteBytes("header", 1024, 6);
  file->SeekAndAppendQvoFile(page.data(), kPage, 1, 2);
  file->Rollback();
  EXPECT_EQ(FileBytes(path_), before);
  uint8_t b = 0;
  file->ReadData(&b, 4 * kPage, 1, 2, 1);
  EXPECT_EQ(b, 5);
  EXPECT_EQ(file->FileSize(), 10 * kPage);
}

TEST_F(QvoFileTest, ReadAt4090SpansTwoPages) {
  auto file = OpenFile(path_);
  uint8_t out[10];
  file->ReadData(out, 4090, 1, 1, 10);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 10),
            (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 2, 2, 2, 2}));
  EXPECT_EQ(file->PageCache().Misses(), 2u);
}

TEST_F(QvoFileTest, WeakPageOnDiskIsTheContentXorTheScrambler) {
  auto file = OpenFile(path_);
  const std::vector<uint8_t> page = Pattern(3);
  file->WriteData(page.data(), 5 * kPage, 3, 7, kPage);
  // Table 7 gives the step (7 AND 0x64) + 1 = 5 through the 71-byte key.
  std::vector<uint8_t> expected(kPage);
  for (uint32_t i = 0, k = 0; i < kPage; ++i, k = (k + 5) % 71)
    expected[i] = page[i] ^ static_cast<uint8_t>(keys_.WeakKey[k]);
  EXPECT_EQ(PageOf(FileBytes(path_), 5), expected);
  file->PageCache().InvalidateTable(7);
  std::vector<uint8_t> back(kPage);
  file->ReadData(back.data(), 5 * kPage, 3, 7, kPage);
  EXPECT_EQ(back, page);
}

TEST_F(QvoFileTest, StrongPageDecryptsWithItsKeyAndNotWithAnother) {
  const std::string key = "correct horse battery";
  const std::vector<uint8_t> page = Pattern(4);
  OpenFile(path_, false, key)->WriteData(page.data(), 6 * kPage, 5, 9, kPage);
  const std::vector<uint8_t> on_disk = PageOf(FileBytes(path_), 6);
  EXPECT_NE(on_disk, page);
  // Every page starts from the key's vector: the disk bytes decipher on their own.
  TBlowfishState state{};
  BlowfishInit(state, reinterpret_cast<const uint8_t*>(key.data()),
               static_cast<int>(key.size() * 8));
  std::vector<uint8_t> plain(kPage);
  BlowfishCfbDecrypt(state, on_disk.data(), plain.data(), kPage);
  EXPECT_EQ(plain, page);

  std::vector<uint8_t> back(kPage);
  OpenFile(path_, false, key)->ReadData(back.data(), 6 * kPage, 5, 9, kPage);
  EXPECT_EQ(back, page);
  OpenFile(path_, false, "another key")->ReadData(back.data(), 6 * kPage, 5, 9, kPage);
  EXPECT_NE(back, page);
}

// A commit enciphers its strong pages together before writing them: each page on the disk
// still deciphers on its own from the key's vector, beside weak and plain pages of the same
// commit, and a page written through after the commit is enciphered from its own content.
TEST_F(QvoFileTest, StrongPagesOfACommitEncipheredTogetherEachDecipherOnTheirOwn) {
  const std::string key = "side by side";
  MakeFile(path_, 20);
  auto file = OpenFile(path_, false, key);
  file->SetFlushToDisk(false);
  file->WriteData(Pattern(50).data(), 3 * kPage, 5, 9, kPage);  // written through
  file->StartTransaction();
  // Pages 1-11 strong (whole, or a part of a page read first), 12 weak, 13 plain.
  for (uint32_t p = 1; p <= 11; ++p) {
    const std::vector<uint8_t> page = Pattern(p);
    if (p == 3)
      file->WriteData(page.data() + 10, 3 * kPage + 10, 5, 9, 200);
    else
      file->WriteData(page.data(), p * kPage, 5, 9, kPage);
  }
  file->WriteData(Pattern(12).data(), 12 * kPage, 3, 9, kPage);
  file->WriteData(Pattern(13).data(), 13 * kPage, 1, 9, kPage);
  file->Commit();

  TBlowfishState state{};
  BlowfishInit(state, reinterpret_cast<const uint8_t*>(key.data()),
               static_cast<int>(key.size() * 8));
  auto expect_strong_page = [&](uint32_t p, const std::vector<uint8_t>& expected) {
    const std::vector<uint8_t> on_disk = PageOf(FileBytes(path_), p);
    std::vector<uint8_t> plain(kPage);
    BlowfishResetIV(state);
    BlowfishCfbDecrypt(state, on_disk.data(), plain.data(), kPage);
    EXPECT_EQ(plain, expected) << "page " << p;
  };
  for (uint32_t p = 1; p <= 11; ++p) {
    std::vector<uint8_t> expected = Pattern(p);
    if (p == 3) {
      expected = Pattern(50);
      std::copy_n(Pattern(3).begin() + 10, 200, expected.begin() + 10);
    }
    expect_strong_page(p, expected);
  }
  std::vector<uint8_t> back(kPage);
  auto other = OpenFile(path_, false, key);
  other->ReadData(back.data(), 12 * kPage, 3, 9, kPage);
  EXPECT_EQ(back, Pattern(12));
  other->ReadData(back.data(), 13 * kPage, 1, 9, kPage);
  EXPECT_EQ(back, Pattern(13));
  EXPECT_EQ(PageOf(FileBytes(path_), 13), Pattern(13));

  file->WriteData(Pattern(30).data(), 5 * kPage, 5, 9, kPage);  // written through
  expect_strong_page(5, Pattern(30));
}

// A commit of many strong pages (deleting a user's items writes thousands) shares them out to
// helper threads: every page, at the edges of the parts too, is on the disk as enciphered on
// its own, and another connection reads each back. Counts below a part, of one part and a
// page over, and of several uneven parts.
TEST_F(QvoFileTest, StrongPagesOfALargeCommitEachDecipherOnTheirOwn) {
  const std::string key = "many pages";
  TBlowfishState state{};
  BlowfishInit(state, reinterpret_cast<const uint8_t*>(key.data()),
               static_cast<int>(key.size() * 8));
  // Pattern repeats every 256 seeds: each page also carries its number.
  auto page_of = [](uint32_t seed) {
    std::vector<uint8_t> page = Pattern(seed);
    std::memcpy(page.data(), &seed, sizeof seed);
    return page;
  };
  uint32_t seed = 100;
  for (const uint32_t count : {255u, 257u, 1031u}) {
    SCOPED_TRACE(count);
    MakeFile(path_, count + 2);
    auto file = OpenFile(path_, false, key);
    file->SetFlushToDisk(false);
    file->StartTransaction();
    for (uint32_t p = 1; p <= count; ++p)
      file->WriteData(page_of(seed + p).data(), p * kPage, 5, 9, kPage);
    file->Commit();
    const std::vector<uint8_t> bytes = FileBytes(path_);
    auto other = OpenFile(path_, false, key);
    std::vector<uint8_t> plain(kPage), back(kPage);
    for (uint32_t p = 1; p <= count; ++p) {
      BlowfishResetIV(state);
      BlowfishCfbDecrypt(state, PageOf(bytes, p).data(), plain.data(), kPage);
      ASSERT_EQ(plain, page_of(seed + p)) << "page " << p;
      other->ReadData(back.data(), p * kPage, 5, 9, kPage);
      ASSERT_EQ(back, page_of(seed + p)) << "page " << p;
    }
    seed += count;
  }
}

TEST_F(QvoFileTest, MasterKeyLongerThan56BytesKeysTheCipherWithItsFirst56) {
  const std::string long_key(56, 'k');
  const std::vector<uint8_t> page = Pattern(5);
  OpenFile(path_, false, long_key + "tail beyond the limit")
      ->WriteData(page.data(), 2 * kPage, 5, 1, kPage);
  EXPECT_NE(PageOf(FileBytes(path_), 2), page);
  std::vector<uint8_t> back(kPage);
  OpenFile(path_, false, long_key)->ReadData(back.data(), 2 * kPage, 5, 1, kPage);
  EXPECT_EQ(back, page);
  // Never the earlier key left in force: the default key does not read it.
  auto file = OpenFile(path_);
  file->ReadData(back.data(), 2 * kPage, 5, 1, kPage);
  EXPECT_NE(back, page);
}

TEST_F(QvoFileTest, EmptyStrongKeyIsRefused) {
  TQvoFile file;
  EXPECT_THROW(file.SetBlowKeyBuf("", 0), EQvoDatabaseError);
}

TEST(PageCacheSizeTest, AnEighthOfTheMachinesMemoryAtMostTheLargestFile) {
  constexpr uint64_t kMB = uint64_t{1} << 20;
  struct Case {
    uint64_t memory;
    uint32_t pages;
  };
  // Two pages of memory for each page: its deciphered and its enciphered bytes.
  for (const Case c : {Case{1 * kMB, kLeastCachePages}, Case{100 * kMB, 1600},
                       Case{1024 * kMB, 16384}, Case{24576 * kMB, 393216},
                       Case{65536 * kMB, 524288}, Case{0, 32768}}) {
    SCOPED_TRACE(c.memory);
    EXPECT_EQ(PageCacheSize(c.memory, kPage), c.pages);
  }
}

// The cache of an open file has its share of the machine's memory and takes pages as it reads
// them: a connection that read a few pages holds no more.
TEST_F(QvoFileTest, PageCacheTakesItsShareOfMemoryAndPagesAsTheyAreRead) {
  ASSERT_EQ(truncate(path_.c_str(), 4000 * kPage), 0);
  auto file = OpenFile(path_);
  EXPECT_EQ(file->PageCache().Capacity(), PageCacheSize(MachineMemory(), kPage));
  std::vector<uint8_t> out(kPage);
  for (uint32_t n = 0; n < 200; ++n) file->ReadData(out.data(), n * kPage, kPageCached, 1, kPage);
  EXPECT_LE(file->PageCache().Count(), 200);
}

// Enciphered pages are deciphered once: a file of more pages than the cache used to hold
// (a thousand) is read a second time without one miss.
TEST_F(QvoFileTest, EncipheredPagesOfALargeFileStayDecipheredInTheCache) {
  constexpr uint32_t kPages = 1500;
  const uint8_t strong = kPageCached | kPageStrong;
  {
    auto file = OpenFile(path_);
    file->StartTransaction();
    for (uint32_t n = 0; n < kPages; ++n) {
      const std::vector<uint8_t> page = Pattern(n);
      file->WriteData(page.data(), n * kPage, strong, 3, kPage);
    }
    file->Commit();
  }
  auto file = OpenFile(path_);
  std::vector<uint8_t> out(kPage);
  for (uint32_t n = 0; n < kPages; ++n) file->ReadData(out.data(), n * kPage, strong, 3, kPage);
  const uint64_t misses = file->PageCache().Misses();
  for (uint32_t n = 0; n < kPages; ++n) {
    file->ReadData(out.data(), n * kPage, strong, 3, kPage);
    ASSERT_EQ(out, Pattern(n)) << n;
  }
  EXPECT_EQ(file->PageCache().Misses(), misses);
}

// Another program rewrites some enciphered pages of a table this connection has cached; once
// the table's pages are given up (as when its header shows the change), every page reads as
// the file now holds it, and only the rewritten pages are deciphered again; the pages this
// connection changed itself are read anew too.
TEST_F(QvoFileTest, PagesReadAgainAfterAnotherProgramsCommitAreDecipheredOnlyWhenTheyChanged) {
  constexpr uint32_t kPages = 12;
  const uint8_t strong = kPageCached | kPageStrong;
  WriteStrongPages(*OpenFile(path_), FirstPages(kPages), 0);
  auto file = OpenFile(path_);
  std::vector<uint8_t> out(kPage);
  for (uint32_t n = 0; n < kPages; ++n) file->ReadData(out.data(), n * kPage, strong, 3, kPage);
  WriteStrongPages(*file, {7}, 200);  // changed here: its cached page is the new content
  TChildProcess other([&](TChildChannel&) {
    WriteStrongPages(*OpenFile(path_), {2, 9}, 100);
    return 0;
  });
  ASSERT_EQ(other.Wait(), 0);
  const uint64_t deciphered = file->PagesDeciphered();
  file->PageCache().InvalidateTable(3);
  for (uint32_t n = 0; n < kPages; ++n) {
    file->ReadData(out.data(), n * kPage, strong, 3, kPage);
    EXPECT_EQ(out, Pattern(n == 2 || n == 9 ? n + 100 : n == 7 ? n + 200 : n)) << n;
  }
  EXPECT_EQ(file->PagesDeciphered() - deciphered, 3u);
}

// The runs asked for ahead of a batch's pages: each page's aligned window, windows that
// overlap or adjoin as one run.
TEST(QvoFileAheadRunsTest, WindowsAroundThePagesJoinWhereTheyMeet) {
  constexpr uint32_t kWindow = 64 * 1024;
  struct TCase {
    const char* what;
    uint32_t window;
    std::vector<uint32_t> addresses;
    std::vector<std::pair<int64_t, int64_t>> runs;
  };
  const TCase cases[] = {
      {"no page", kWindow, {}, {}},
      {"the first page", kWindow, {0}, {{0, kWindow}}},
      {"a page inside its window", kWindow, {17 * kPage}, {{kWindow, kWindow}}},
      {"pages of one window", kWindow, {kPage, 2 * kPage, 15 * kPage}, {{0, kWindow}}},
      {"pages of adjoining windows", kWindow, {15 * kPage, 16 * kPage, 40 * kPage},
       {{0, 3 * kWindow}}},
      {"windows apart", kWindow, {0, 2 * kWindow + kPage}, {{0, kWindow}, {2 * kWindow, kWindow}}},
      {"the last page of the address space", kWindow, {0xFFFFF000u},
       {{int64_t{0xFFFF0000u}, kWindow}}},
      {"windows of a page", kPage, {0, kPage, 3 * kPage}, {{0, 2 * kPage}, {3 * kPage, kPage}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<int64_t, int64_t>> runs = {{1, 1}};
    TQvoFile::AheadRuns(c.addresses.data(), c.addresses.size(), c.window, runs);
    EXPECT_EQ(runs, c.runs);
  }
  EXPECT_EQ(TQvoFile::kAheadWindowBytes, kWindow);
}

// A batch asks for its pages ahead only while reads go to the disk: the first batch asks, and
// a later one when this thread had anything read from the disk since the batch before or the
// system does not tell; a batch after one whose pages all came from the system's cache asks
// nothing, and reads the same bytes all the same.
TEST_F(QvoFileTest, BatchesAskForTheirPagesAheadOnlyWhileReadsGoToTheDisk) {
  constexpr uint32_t kPages = 40;
  const uint8_t strong = kPageCached | kPageStrong;
  WriteStrongPages(*OpenFile(path_), FirstPages(kPages), 0);
  auto read_batch = [&](TQvoFile& file) {
    // Every page given up, so that the batch lacks them all: two rows of each page.
    file.PageCache().InvalidateTable(3);
    std::vector<std::vector<uint8_t>> out(2 * kPages, std::vector<uint8_t>(100));
    std::vector<TPieceRead> pieces;
    for (uint32_t n = 0; n < kPages; ++n)
      for (uint32_t row = 0; row < 2; ++row)
        pieces.push_back({out[2 * n + row].data(), 100, n * kPage + row * 2000});
    file.ReadDataPieces(pieces.data(), pieces.size(), strong, 3);
    for (uint32_t n = 0; n < kPages; ++n)
      for (uint32_t row = 0; row < 2; ++row) {
        const std::vector<uint8_t> page = Pattern(n);
        EXPECT_EQ(out[2 * n + row],
                  std::vector<uint8_t>(page.begin() + row * 2000, page.begin() + row * 2000 + 100))
            << "page " << n << " row " << row;
      }
  };
  static int64_t disk_bytes = 0;
  struct TBatch {
    int64_t disk_bytes;  // the thread's count when the batch starts
    bool asks;
  };
  const TBatch batches[] = {
      {0, true},      {0, false},     {0, false},  // the first asks; nothing read since
      {4096, true},   {4096, false},               // a page read from the disk in between
      {8192, true},   {65536, true},               // reads went on to the disk
      {-1, true},     {-1, true},                  // the system does not tell
      {65536, true},  {65536, false},
  };
  auto file = OpenFile(path_);
  file->SetDiskBytesReadCounter([] { return disk_bytes; });
  for (size_t i = 0; i < std::size(batches); ++i) {
    disk_bytes = batches[i].disk_bytes;
    const uint64_t before = file->RunsAskedAhead();
    read_batch(*file);
    EXPECT_EQ(file->RunsAskedAhead() > before, batches[i].asks) << "batch " << i;
  }
  // A look-up's pages asked ahead go by the same rule, and are told as not held either way.
  file->PageCache().InvalidateTable(3);
  std::vector<uint8_t> row(100);
  std::vector<TPieceRead> looked_up;
  for (uint32_t n : {3u, 17u, 30u}) looked_up.push_back({row.data(), 100, n * kPage});
  for (const TBatch& batch : {TBatch{65536, false}, TBatch{70000, true}, TBatch{70000, false}}) {
    disk_bytes = batch.disk_bytes;
    const uint64_t before = file->RunsAskedAhead();
    EXPECT_EQ(file->AskDataAhead(looked_up.data(), looked_up.size(), strong, 3), 3u);
    EXPECT_EQ(file->RunsAskedAhead() > before, batch.asks) << batch.disk_bytes;
  }
  // With the system's own count, on a file the system holds (written just now): the first
  // batch asks, the next ones read what the system holds and ask nothing.
  auto held = OpenFile(path_);
  read_batch(*held);
  const uint64_t first = held->RunsAskedAhead();
  EXPECT_GT(first, 0u);
  read_batch(*held);
  read_batch(*held);
  EXPECT_EQ(held->RunsAskedAhead(), first);
}

// Batches of pieces of strongly enciphered pages, whose pages are asked for ahead, read what
// the file holds: before and after another program's commit changed some of them.
TEST_F(QvoFileTest, BatchesOfEncipheredPagesReadTheirBytesBeforeAndAfterAnotherProgramsCommit) {
  constexpr uint32_t kPages = 40;  // more than one window of pages read ahead
  const uint8_t strong = kPageCached | kPageStrong;
  WriteStrongPages(*OpenFile(path_), FirstPages(kPages), 0);
  auto file = OpenFile(path_);
  // Rows of 100 bytes, three to a page, from the last page to the first, and one across the
  // end of every fifth page.
  auto read_batch = [&](std::vector<std::vector<uint8_t>>& out) {
    std::vector<TPieceRead> pieces;
    out.assign(3 * kPages + kPages / 5, std::vector<uint8_t>(100));
    size_t k = 0;
    for (uint32_t n = kPages; n-- > 0;) {
      for (uint32_t offset : {0u, 1500u, 3000u}) pieces.push_back({out[k++].data(), 100, n * kPage + offset});
      if (n % 5 == 0 && n + 1 < kPages) pieces.push_back({out[k++].data(), 100, n * kPage + kPage - 50});
    }
    out.resize(pieces.size());
    file->ReadDataPieces(pieces.data(), pieces.size(), strong, 3);
    return pieces;
  };
  auto expect_batch = [&](const std::function<uint32_t(uint32_t)>& seed_of) {
    std::vector<std::vector<uint8_t>> out;
    const std::vector<TPieceRead> pieces = read_batch(out);
    for (size_t i = 0; i < pieces.size(); ++i) {
      std::vector<uint8_t> expected;
      for (uint32_t a = pieces[i].address; a < pieces[i].address + 100; ++a)
        expected.push_back(Pattern(seed_of(a / kPage))[a % kPage]);
      EXPECT_EQ(out[i], expected) << "piece at " << pieces[i].address;
    }
  };
  expect_batch([](uint32_t n) { return n; });
  TChildProcess other([&](TChildChannel&) {
    WriteStrongPages(*OpenFile(path_), {2, 21, 39}, 100);
    return 0;
  });
  ASSERT_EQ(other.Wait(), 0);
  file->PageCache().InvalidateTable(3);
  expect_batch([](uint32_t n) { return n == 2 || n == 21 || n == 39 ? n + 100 : n; });
}

// Strongly enciphered pages are deciphered only as far as they are read: reads of scattered
// ranges (a page's first eight bytes, its last byte, across the edges of the chunks it is
// deciphered in and across pages) give what a plain file of the same pages gives, and so do
// they after a page read in part was written and rolled back, written and committed, after
// another program's commit (pages given up), and with the cache trimmed to a few pages;
// short reads decipher less than their pages.
TEST_F(QvoFileTest, EncipheredPagesReadInPartsGiveWhatAPlainFileOfTheSamePagesGives) {
  constexpr uint32_t kPages = 10;
  const uint8_t strong = kPageCached | kPageStrong;
  const uint8_t plain = kPageCached;
  const std::string plain_path = folder_.File("Plain.qvo");
  MakeFile(plain_path, kPages);
  struct TFile {
    std::string path;
    uint8_t flags;
    uint32_t table;
  };
  const TFile files[] = {{path_, strong, 3}, {plain_path, plain, 4}};
  auto write = [&](TQvoFile& file, const TFile& f, uint32_t address, const std::vector<uint8_t>& data) {
    file.WriteData(data.data(), address, f.flags, f.table, static_cast<uint32_t>(data.size()));
  };
  for (const TFile& f : files) {
    auto file = OpenFile(f.path);
    file->StartTransaction();
    for (uint32_t n = 0; n < kPages; ++n) write(*file, f, n * kPage, Pattern(n));
    file->Commit();
  }
  auto enciphered = OpenFile(path_);
  auto clear = OpenFile(plain_path);
  struct TRange {
    uint32_t address, count;
  };
  const TRange ranges[] = {{0, 8},           {kPage - 1, 1},       {kPage + 63, 2},
                           {kPage + 64, 64}, {2 * kPage + 100, 200}, {3 * kPage - 4, 8},
                           {7 * kPage + 8, 1}, {4 * kPage + 10, 20}, {5 * kPage, kPage},
                           {8 * kPage + 4000, 96 + kPage}};
  auto expect_same = [&](const char* when) {
    for (const TRange& range : ranges) {
      std::vector<uint8_t> a(range.count), b(range.count);
      enciphered->ReadData(a.data(), range.address, strong, 3, range.count);
      clear->ReadData(b.data(), range.address, plain, 4, range.count);
      EXPECT_EQ(a, b) << when << ": " << range.address << "+" << range.count;
    }
  };
  expect_same("cold");
  EXPECT_LT(enciphered->BytesDeciphered(), enciphered->PagesDeciphered() * kPage);
  expect_same("warm");
  // Page 4, read in part above, written in part and rolled back, then committed.
  const std::vector<uint8_t> change(16, 0xA5);
  for (const bool commit : {false, true}) {
    enciphered->StartTransaction();
    clear->StartTransaction();
    write(*enciphered, files[0], 4 * kPage + 2000, change);
    write(*clear, files[1], 4 * kPage + 2000, change);
    expect_same(commit ? "written" : "written, to be rolled back");
    if (commit) {
      enciphered->Commit();
      clear->Commit();
    } else {
      enciphered->Rollback();
      clear->Rollback();
    }
    expect_same(commit ? "committed" : "rolled back");
  }
  // Another program changes parts of pages 2 and 6 of both files.
  TChildProcess other([&](TChildChannel&) {
    for (const TFile& f : files) {
      auto file = OpenFile(f.path);
      file->StartTransaction();
      write(*file, f, 2 * kPage + 150, std::vector<uint8_t>(300, 0x11));
      write(*file, f, 6 * kPage, std::vector<uint8_t>(9, 0x22));
      file->Commit();
    }
    return 0;
  });
  ASSERT_EQ(other.Wait(), 0);
  enciphered->PageCache().InvalidateTable(3);
  clear->PageCache().InvalidateTable(4);
  expect_same("after another program's commit");
  std::vector<uint8_t> changed(300);
  enciphered->ReadData(changed.data(), 2 * kPage + 150, strong, 3, 300);
  EXPECT_EQ(changed, std::vector<uint8_t>(300, 0x11));
  enciphered->PageCache().SetCapacity(2);
  expect_same("trimmed");
  // What was committed is in the file as a fresh connection reads it whole.
  auto fresh = OpenFile(path_);
  std::vector<uint8_t> page(kPage);
  fresh->ReadData(page.data(), 4 * kPage, strong, 3, kPage);
  std::vector<uint8_t> expected = Pattern(4);
  std::copy(change.begin(), change.end(), expected.begin() + 2000);
  EXPECT_EQ(page, expected);
  // A page with both cipher bits is scrambled (the weak bit wins), and read in parts so.
  const uint8_t both = kPageCached | kPageWeak | kPageStrong;
  fresh->WriteData(Pattern(30).data(), 3 * kPage, both, 5, kPage);
  auto other_connection = OpenFile(path_);
  for (const TRange& range : {TRange{3 * kPage + 70, 9}, TRange{3 * kPage, kPage}}) {
    std::vector<uint8_t> got(range.count);
    other_connection->ReadData(got.data(), range.address, both, 5, range.count);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), Pattern(30).begin() + (range.address - 3 * kPage)))
        << range.address;
  }
}

TEST_F(QvoFileTest, CacheGrowsInATransactionAndReturnsToItsSizeAfterwards) {
  ASSERT_EQ(truncate(path_.c_str(), 100 * kPage), 0);
  auto file = OpenFile(path_);
  file->PageCache().SetCapacity(50);
  const std::vector<uint8_t> page = Pattern(6);
  file->StartTransaction();
  for (uint32_t n = 0; n < 60; ++n) file->WriteData(page.data(), n * kPage, 1, 1, kPage);
  EXPECT_EQ(file->PageCache().Count(), 60);
  file->Commit();
  EXPECT_EQ(file->PageCache().Count(), 50);
  EXPECT_EQ(PageOf(FileBytes(path_), 59), page);
}

TEST_F(QvoFileTest, AppendsInsideATransactionContinueFromItsEnd) {
  auto file = OpenFile(path_);
  const std::vector<uint8_t> page = Pattern(7);
  file->StartTransaction();
  EXPECT_EQ(file->TransactionEnd(), 10 * kPage);
  for (uint32_t i = 0; i < 3; ++i)
    EXPECT_EQ(file->SeekAndAppendQvoFile(page.data(), kPage, 1, 1), (10 + i) * kPage);
  EXPECT_EQ(file->FileSize(), 13 * kPage);
  EXPECT_EQ(FileBytes(path_).size(), 10 * kPage);
  file->Commit();
  EXPECT_EQ(FileBytes(path_).size(), 13 * kPage);
  EXPECT_EQ(file->FileSize(), 13 * kPage);
  EXPECT_EQ(file->SeekAndAppendQvoFile(page.data(), kPage, 1, 1), 13 * kPage);
}

// A transaction's end of file is the file's end when it appends, not when it started:
// pages another connection appended meanwhile are never written over.
TEST_F(QvoFileTest, TransactionAppendsAfterPagesAnotherConnectionAppendedMeanwhile) {
  auto file = OpenFile(path_);
  auto other = OpenFile(path_);
  const std::vector<uint8_t> mine = Pattern(7);
  const std::vector<uint8_t> theirs = Pattern(8);
  file->StartTransaction();
  EXPECT_EQ(other->SeekAndAppendQvoFile(theirs.data(), kPage, 1, 1), 10 * kPage);
  EXPECT_EQ(other->SeekAndAppendQvoFile(theirs.data(), kPage, 1, 1), 11 * kPage);
  EXPECT_EQ(file->TransactionEnd(), 12 * kPage);
  EXPECT_EQ(file->SeekAndAppendQvoFile(mine.data(), kPage, 1, 1), 12 * kPage);
  EXPECT_EQ(file->FileSize(), 13 * kPage);
  file->Commit();
  const std::vector<uint8_t> bytes = FileBytes(path_);
  EXPECT_EQ(PageOf(bytes, 10), theirs);
  EXPECT_EQ(PageOf(bytes, 11), theirs);
  EXPECT_EQ(PageOf(bytes, 12), mine);
}

TEST_F(QvoFileTest, TransactionCallsOutOfOrder) {
  auto file = OpenFile(path_);
  for (auto call : {&TQvoFile::Commit, &TQvoFile::Rollback}) {
    try {
      (file.get()->*call)();
      FAIL();
    } catch (const EQvoDatabaseError& e) {
      EXPECT_EQ(e.ErrorCode(), 10257);
    }
  }
  file->StartTransaction();
  try {
    file->StartTransaction();
    FAIL();
  } catch (const EQvoDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), 10256);
  }
}

TEST_F(QvoFileTest, RawRunsWaitInTheBlockCacheAndRawPagesDropTheirCachedCopy) {
  auto file = OpenFile(path_);
  uint8_t b = 0;
  file->ReadData(&b, 7 * kPage, 1, 1, 1);
  const std::vector<uint8_t> zero(kPage, 0);
  file->WritePageRaw(7 * kPage, zero.data());
  file->ReadData(&b, 7 * kPage, 1, 1, 1);
  EXPECT_EQ(b, 0) << "the cached copy was dropped";

  file->StartTransaction();
  file->WriteBytes("0123456789abcdef", 1000, 16);
  file->WritePageRaw(8 * kPage, zero.data());
  EXPECT_EQ(FileBytes(path_)[1000], 1);
  char out[16];
  file->ReadBytes(out, 1000, 16);
  EXPECT_EQ(std::string(out, 16), "0123456789abcdef");
  file->ReadBytes(out, 1008, 8);
  EXPECT_EQ(std::string(out, 8), "89abcdef") << "a read inside a buffered run";
  file->WriteBytes("XY", 1014, 2);  // overwrites the run's last two bytes
  file->ReadBytes(out, 1012, 4);
  EXPECT_EQ(std::string(out, 4), "cdXY");
  file->Commit();
  const std::vector<uint8_t> bytes = FileBytes(path_);
  EXPECT_EQ(std::string(bytes.begin() + 1000, bytes.begin() + 1016), "0123456789abcdXY");
  EXPECT_EQ(PageOf(bytes, 8), zero);
}

TEST_F(QvoFileTest, CopyIsComplete) {
  std::ofstream(path_, std::ios::app) << "tail";  // not a whole number of pages
  auto file = OpenFile(path_);
  file->StartTransaction();
  const std::vector<uint8_t> page = Pattern(8);
  file->SeekAndAppendQvoFile(page.data(), kPage, 0, 0);
  const std::string copy = folder_.File("Copy.qvo");
  EXPECT_TRUE(file->CopyQvoFile(copy));
  EXPECT_EQ(FileBytes(copy), FileBytes(path_)) << "the running transaction is not in the copy";
  file->Rollback();
}

// Another program's commit under way holds the journal lock while its pages go into the
// file: the copy waits for it and never holds half of it.
TEST_F(QvoFileTest, CopyWaitsForAnotherProgramsCommitUnderWay) {
  const std::vector<uint8_t> before = FileBytes(path_);
  auto file = OpenFile(path_);
  const int writer = open(path_.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_TRUE(TryLockBytes(writer, (uint64_t{1} << 40) + 1, 1));  // the journal lock
  const std::vector<uint8_t> half = Pattern(5);
  ASSERT_EQ(static_cast<ssize_t>(kPage), pwrite(writer, half.data(), kPage, 2 * kPage));
  std::thread commit([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The commit ends the other way: its page is put back before the lock goes.
    EXPECT_EQ(static_cast<ssize_t>(kPage), pwrite(writer, before.data() + 2 * kPage, kPage, 2 * kPage));
    UnlockBytes(writer, (uint64_t{1} << 40) + 1, 1);
  });
  const std::string copy = folder_.File("Copy.qvo");
  EXPECT_TRUE(file->CopyQvoFile(copy));
  commit.join();
  close(writer);
  EXPECT_EQ(before, FileBytes(copy));
}

// A program died in its commit: the copy is made from the file as its journal puts it back.
TEST_F(QvoFileTest, CopyPlaysBackAJournalLeftByAFailedCommit) {
  const std::vector<uint8_t> before = FileBytes(path_);
  auto reader = OpenFile(path_);
  {
    auto file = OpenFile(path_);
    file->SetFlushToDisk(false);
    const std::vector<uint8_t> page = Pattern(3);
    file->StartTransaction();
    for (uint32_t p : {1u, 3u, 5u}) file->WriteData(page.data(), p * kPage, 1, 1, kPage);
    file->Writer().FailAfter(6);  // the journal and two pages, then every write fails
    EXPECT_THROW(file->Commit(), EQvoDatabaseError);
    file->Writer().ClearFaults();
    ASSERT_TRUE(IsJournal(file->JournalFileName()));
    ASSERT_NE(before, FileBytes(path_));
    file->Close();  // gone without playing its journal back, like a killed program
  }
  const std::string copy = folder_.File("Copy.qvo");
  EXPECT_TRUE(reader->CopyQvoFile(copy));
  EXPECT_EQ(before, FileBytes(copy));
  EXPECT_EQ(before, FileBytes(path_));
}

TEST_F(QvoFileTest, OversizedTableNumberIsLogged) {
  auto file = OpenFile(path_);
  uint8_t b;
  // The log keeps its last MaxLines lines: room for this one whatever the tests before logged.
  DBLogger().Lines().Clear();
  const int before = DBLogger().Lines().Count();
  file->ReadData(&b, 0, 1, 3000, 1);
  ASSERT_GT(DBLogger().Lines().Count(), before);
  const std::string line = DBLogger().Lines()[DBLogger().Lines().Count() - 1];
  EXPECT_NE(line.find("QvoFile : Invalid table id"), std::string::npos) << line;
}

TEST_F(QvoFileTest, OpenFailures) {
  TQvoFile file;
  try {
    file.OpenQvoFile(path_);
    FAIL();
  } catch (const EQvoDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), 8581);
    EXPECT_EQ(e.CustomMessage(), "Crypt key not set before opening");
  }
  file.SetXORKeyBuf("k", 1);
  try {
    file.OpenQvoFile(folder_.File("missing.qvo"));
    FAIL();
  } catch (const EQvoDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), 8449);
    EXPECT_EQ(e.CustomMessage().rfind("Unable to open file. Error type of: ", 0), 0u);
  }
  EXPECT_LT(file.Handle(), 0);
  EXPECT_FALSE(file.IsOpen());
  file.SetXORKeyBuf("k", 1);
  file.OpenQvoFile(path_);
  EXPECT_THROW(file.SetXORKeyBuf("k", 1), EQvoDatabaseError);
  uint8_t b = 0;
  try {
    file.WriteBytes(&b, 0, 1);
    FAIL() << "written without write access";
  } catch (const EQvoDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), 9218);
  }
  try {
    file.ReadBytes(&b, 10 * kPage, 1);
    FAIL() << "read beyond the end";
  } catch (const EQvoDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), 9217);
  }
}

TEST_F(QvoFileTest, CreatedFileIsEmptyAndWritable) {
  TQvoFile file;
  const std::string created = folder_.File("New.qvo");
  ASSERT_GT(file.CreateFile(created), 0);
  const std::vector<uint8_t> zero(kPage, 0);
  for (uint32_t n = 0; n < 6; ++n) file.WritePageRaw(n * kPage, zero.data());
  EXPECT_EQ(file.FileSize(), 6 * kPage);
  file.Close();
  EXPECT_EQ(FileBytes(created).size(), 6 * kPage);
  EXPECT_LT(file.CreateFile(folder_.File("no/such/folder.qvo")), 0);
}

TEST_F(QvoFileTest, ExclusiveOpenFailsWhileAnotherConnectionHoldsTheFile) {
  {
    auto shared = OpenFile(path_);
    try {
      OpenFile(path_, true);
      FAIL();
    } catch (const EQvoDatabaseError& e) {
      EXPECT_EQ(e.ErrorCode(), 8449);
    }
    auto second = OpenFile(path_);  // sharing is fine
  }
  auto exclusive = OpenFile(path_, true);
  TChildProcess other([this](TChildChannel&) {
    try {
      OpenFile(path_);
      return 1;
    } catch (const EQvoDatabaseError& e) {
      return e.ErrorCode() == 8449 ? 0 : 2;
    }
  });
  EXPECT_EQ(other.Wait(), 0);
  exclusive.reset();
  TChildProcess later([this](TChildChannel&) { return OpenFile(path_, true)->IsOpen() ? 0 : 1; });
  EXPECT_EQ(later.Wait(), 0);
}

TEST_F(QvoFileTest, ReadOnlyAttributeAndUnreadableAttributes) {
  EXPECT_FALSE(IsReadOnlyFile(path_));
  ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
  EXPECT_TRUE(IsReadOnlyFile(path_));
  try {
    IsReadOnlyFile(folder_.File("missing.qvo"));
    FAIL() << "an unreadable file must not count as read-only";
  } catch (const EQvoDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), 8449);
  }
}

// A commit that fails half-way must leave the file, the caches and the transaction flag as
// they were before the transaction. The write fails at the file size limit.
TEST_F(QvoFileTest, FailedCommitRestoresTheFileAndEndsTheTransaction) {
  const std::vector<uint8_t> before = FileBytes(path_);
  const int code = RunWithTenPageFileLimit([&] {
    auto file = OpenFile(path_);
    const std::vector<uint8_t> page = Pattern(9);
    file->StartTransaction();
    file->WriteData(page.data(), 2 * kPage, 1, 1, kPage);  // overwritten first
    file->SeekAndAppendQvoFile(page.data(), kPage, 1, 1);  // fails: beyond the limit
    file->WriteBytes("header", 1024, 6);
    try {
      file->Commit();
      return 11;
    } catch (const EQvoDatabaseError& e) {
      if (e.ErrorCode() != 9218) return 12;
    }
    if (file->InTransaction() || file->PageCache().InTransaction() ||
        file->BlockCache().InTransaction())
      return 13;
    if (FileBytes(path_) != before) return 14;
    uint8_t b = 0;
    file->ReadData(&b, 2 * kPage, 1, 1, 1);
    if (b != 3) return 15;  // the cache shows the file's content again
    file->WriteData(page.data(), 3 * kPage, 1, 1, kPage);
    if (PageOf(FileBytes(path_), 3) != page) return 16;  // written through, not held back
    return 0;
  });
  EXPECT_EQ(code, 0);
}

// Raw runs that overlap each other are written once each at commit; when a later one fails,
// the runs written before it are undone as well.
TEST_F(QvoFileTest, FailedCommitOfOverlappingRawRunsRestoresTheFile) {
  const std::vector<uint8_t> before = FileBytes(path_);
  const int code = RunWithTenPageFileLimit([&] {
    auto file = OpenFile(path_);
    const std::vector<uint8_t> page = Pattern(5);
    file->StartTransaction();
    file->WriteBytes(page.data(), 1000, 300);
    file->WriteBytes(page.data() + 500, 2 * kPage + 100, 200);
    file->WriteBytes("overlap", 1200, 7);
    file->WriteBytes("straddles", 2 * kPage + 90, 9);  // joins the second run
    file->SeekAndAppendQvoFile(page.data(), kPage, 0, 0);  // fails: beyond the limit
    try {
      file->Commit();
      return 11;
    } catch (const EQvoDatabaseError& e) {
      if (e.ErrorCode() != 9218) return 12;
    }
    if (file->InTransaction() || file->BlockCache().InTransaction()) return 13;
    if (FileBytes(path_) != before) return 14;
    return 0;
  });
  EXPECT_EQ(code, 0);
}


// ---- the journal of a commit ----

// A commit writes the old pages to the journal and flushes it before the file, flushes the
// file, then overwrites the journal's header and flushes that before it returns; without
// flushing it writes the same and flushes nothing.
TEST_F(QvoFileTest, CommitGoesThroughTheJournalFlushedOrNot) {
  for (bool flush : {true, false}) {
    SCOPED_TRACE(flush ? "flushing" : "not flushing");
    auto file = OpenFile(path_);
    file->SetFlushToDisk(flush);
    const std::vector<uint8_t> page = Pattern(flush ? 1 : 2);
    file->StartTransaction();
    file->WriteData(page.data(), 2 * kPage, 1, 1, kPage);
    file->WriteData(page.data(), 4 * kPage, 1, 1, kPage);
    file->WriteBytes("raw", 100, 3);
    file->SeekAndAppendQvoFile(page.data(), kPage, 1, 1);
    const uint64_t before = file->Writer().Count();
    file->Commit();
    // The journal's header and its three old pages, the file's four pages, the zeros over
    // the journal's header, and the flushes of the journal, its folder, the file and the
    // zeroed header.
    EXPECT_EQ(1u + 3u + 4u + 1u + (flush ? 4u : 0u), file->Writer().Count() - before);
    EXPECT_FALSE(IsJournal(file->JournalFileName()));
    const std::vector<uint8_t> bytes = FileBytes(path_);
    EXPECT_EQ(PageOf(bytes, 4), page);
    EXPECT_EQ(PageOf(bytes, static_cast<uint32_t>(bytes.size() / kPage) - 1), page);
  }
}

TEST_F(QvoFileTest, TransactionThatChangedNothingWritesNothing) {
  auto file = OpenFile(path_);
  file->StartTransaction();
  uint8_t b = 0;
  file->ReadData(&b, 2 * kPage, 1, 1, 1);
  file->Commit();
  EXPECT_EQ(0u, file->Writer().Count());
}

// A commit that fails and cannot put the file back either leaves the journal; the
// connection's next read plays it back first.
TEST_F(QvoFileTest, FailedCommitThatCannotUndoItselfLeavesAJournalPlayedBackLater) {
  const std::vector<uint8_t> before = FileBytes(path_);
  auto file = OpenFile(path_);
  file->SetFlushToDisk(false);
  const std::vector<uint8_t> page = Pattern(3);
  file->StartTransaction();
  for (uint32_t p : {1u, 3u, 5u}) file->WriteData(page.data(), p * kPage, 1, 1, kPage);
  file->SeekAndAppendQvoFile(page.data(), kPage, 1, 1);
  file->Writer().FailAfter(6);  // the journal (4) and two pages, then every write fails
  try {
    file->Commit();
    ADD_FAILURE() << "no error";
  } catch (const EQvoDatabaseError& error) {
    EXPECT_EQ(9218, error.ErrorCode());
  }
  file->Writer().ClearFaults();
  EXPECT_FALSE(file->InTransaction());
  ASSERT_TRUE(IsJournal(file->JournalFileName()));
  EXPECT_NE(before, FileBytes(path_));
  uint8_t b = 0;
  file->ReadData(&b, 3 * kPage, 1, 1, 1);
  EXPECT_EQ(4, b);
  EXPECT_EQ(before, FileBytes(path_));
  EXPECT_FALSE(IsJournal(file->JournalFileName()));
}

// The journal keeps each page's bytes as they were on disk, also where they come from the
// page cache's copy of a page read before it changed: plain, scrambled and enciphered pages
// all return byte for byte when a commit fails after writing part of the file.
TEST_F(QvoFileTest, FailedCommitPutsBackPagesOfEveryCipherByteForByte) {
  for (const uint8_t flags : {uint8_t{1}, uint8_t{3}, uint8_t{5}}) {
    SCOPED_TRACE("flags " + std::to_string(flags));
    MakeFile(path_, 10);
    auto file = OpenFile(path_);
    file->SetFlushToDisk(false);
    for (uint32_t p = 1; p < 8; ++p) {
      const std::vector<uint8_t> page = Pattern(p);
      file->WriteData(page.data(), p * kPage, flags, 2, kPage);  // written through
    }
    const std::vector<uint8_t> before = FileBytes(path_);
    std::vector<uint8_t> bytes(100);
    file->ReadData(bytes.data(), 2 * kPage, flags, 2, 100);  // cached before the change
    file->StartTransaction();
    const std::vector<uint8_t> change = Pattern(40);
    file->WriteData(change.data(), 2 * kPage + 50, flags, 2, 300);
    file->WriteData(change.data(), 2 * kPage + 3000, flags, 2, 300);
    file->WriteData(change.data(), 4 * kPage + 10, flags, 2, 20);  // read for the change
    file->WriteData(change.data(), 6 * kPage, flags, 2, kPage);    // written whole, unread
    file->SeekAndAppendQvoFile(change.data(), kPage, flags, 2);
    file->Writer().FailAfter(5, 1);  // the journal (4) and one page, then the next page
    EXPECT_THROW(file->Commit(), EQvoDatabaseError);
    file->Writer().ClearFaults();
    EXPECT_FALSE(IsJournal(file->JournalFileName()));
    EXPECT_EQ(before, FileBytes(path_));
    file->ReadData(bytes.data(), 2 * kPage, flags, 2, 100);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), Pattern(2).begin()));
  }
}

// A journal that a living program's commit holds is no hot journal: the look for one waits
// until that commit has ended (and removed it) and then finds nothing to play back.
TEST_F(QvoFileTest, JournalOfACommitUnderWayIsNotPlayedBack) {
  auto file = OpenFile(path_);
  const std::string journal = file->JournalFileName();
  const int writer = open(path_.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_TRUE(TryLockBytes(writer, (uint64_t{1} << 40) + 1, 1));  // the journal lock
  {
    TFileWriter journal_writer;
    TRollbackJournal under_way(journal_writer);
    under_way.SetDatabaseFile(path_);
    under_way.SetFlush(false);
    under_way.Begin(kPage, int64_t{4} * kPage);
    under_way.AddPage(kPage, Pattern(9).data());
    under_way.Write(writer);
  }
  ASSERT_TRUE(IsJournal(journal));
  std::thread commit([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::filesystem::remove(journal);
    UnlockBytes(writer, (uint64_t{1} << 40) + 1, 1);
  });
  EXPECT_FALSE(file->RecoverHotJournal());
  commit.join();
  close(writer);
}

}  // namespace

namespace {

// Random use of one connection (page writes and reads under each page's own flags and table,
// raw runs, appends, commits and rollbacks) against a model of the file; a second connection
// reads the whole file back after every transaction and at the end.
TEST_F(QvoFileTest, MatchesAModelUnderRandomUse) {
  const uint64_t seed = 4242;
  SCOPED_TRACE("seed " + std::to_string(seed));
  RandomSource random(seed);
  constexpr uint32_t kMaxRawRun = 300;  // raw runs live in page 0
  // Page p > 0 holds table (p % 7) + 1's data with flags 1, 3 or 5.
  auto flags_of = [](uint32_t p) { return static_cast<uint8_t>(1 + 2 * (p % 3)); };
  auto table_of = [](uint32_t p) { return p % 7 + 1; };

  // Start from pages stored under their flags, so every page decodes.
  {
    auto file = OpenFile(path_);
    for (uint32_t p = 1; p < 10; ++p) {
      const std::vector<uint8_t> page(kPage, static_cast<uint8_t>(p + 1));
      file->WriteData(page.data(), p * kPage, flags_of(p), table_of(p), kPage);
    }
  }
  std::vector<uint8_t> committed(10 * kPage);
  for (uint32_t i = 0; i < committed.size(); ++i)
    committed[i] = static_cast<uint8_t>(i / kPage + 1);
  std::vector<uint8_t> visible = committed;

  auto check_disk = [&](int step) {
    auto reader = OpenFile(path_);
    ASSERT_EQ(reader->FileSize(), static_cast<int64_t>(committed.size())) << "step " << step;
    std::vector<uint8_t> page(kPage);
    reader->ReadBytes(page.data(), 0, kPage);
    ASSERT_TRUE(std::equal(page.begin(), page.end(), committed.begin())) << "step " << step;
    for (uint32_t p = 1; p < committed.size() / kPage; ++p) {
      reader->ReadData(page.data(), p * kPage, flags_of(p), table_of(p), kPage);
      ASSERT_TRUE(std::equal(page.begin(), page.end(), committed.begin() + p * kPage))
          << "step " << step << " page " << p;
    }
  };

  auto file = OpenFile(path_);
  for (int step = 0; step < 3000; ++step) {
    const uint32_t op = random.Below(100);
    const uint32_t pages = static_cast<uint32_t>(visible.size() / kPage);
    const uint32_t p = 1 + random.Below(pages - 1);
    const uint32_t offset = random.Below(kPage);
    const uint32_t count = 1 + random.Below(kPage - offset);
    const uint32_t address = p * kPage + offset;
    if (op < 35) {
      std::vector<uint8_t> out(count);
      file->ReadData(out.data(), address, flags_of(p), table_of(p), count);
      ASSERT_TRUE(std::equal(out.begin(), out.end(), visible.begin() + address)) << "step " << step;
    } else if (op < 70) {
      std::vector<uint8_t> data(count);
      for (auto& b : data) b = static_cast<uint8_t>(random.Next32());
      file->WriteData(data.data(), address, flags_of(p), table_of(p), count);
      std::copy(data.begin(), data.end(), visible.begin() + address);
    } else if (op < 80) {
      // Raw runs of any position and length in page 0, overlapping each other freely.
      const uint32_t at = random.Below(kPage);
      const uint32_t length = 1 + random.Below(std::min(kMaxRawRun, kPage - at));
      if (op < 75) {
        std::vector<uint8_t> data(length);
        for (auto& b : data) b = static_cast<uint8_t>(random.Next32());
        file->WriteBytes(data.data(), at, length);
        std::copy(data.begin(), data.end(), visible.begin() + at);
      } else {
        std::vector<uint8_t> out(length);
        file->ReadBytes(out.data(), at, length);
        ASSERT_TRUE(std::equal(out.begin(), out.end(), visible.begin() + at)) << "step " << step;
      }
    } else if (op < 84 && pages < 40) {
      const uint32_t q = pages;
      std::vector<uint8_t> page(kPage);
      for (auto& b : page) b = static_cast<uint8_t>(random.Next32());
      ASSERT_EQ(file->SeekAndAppendQvoFile(page.data(), kPage, flags_of(q), table_of(q)),
                q * kPage);
      visible.insert(visible.end(), page.begin(), page.end());
    } else if (op < 90) {
      if (!file->InTransaction()) file->StartTransaction();
    } else if (op < 95) {
      if (file->InTransaction()) {
        file->Commit();
        committed = visible;
        check_disk(step);
      }
    } else if (file->InTransaction()) {
      file->Rollback();
      visible = committed;
      check_disk(step);
    }
    if (!file->InTransaction()) committed = visible;
  }
  if (file->InTransaction()) file->Commit();
  committed = visible;
  check_disk(-1);
}

}  // namespace

// Another program cuts the file back and grows it again between reads: every read, raw or
// through the page cache, enciphered or not, gives the file's bytes as they now are or
// reports the short read, and the program goes on.
TEST_F(QvoFileTest, ReadsOfAFileAnotherProgramCutsAndGrowsGiveItsBytesOrTheShortRead) {
  auto file = OpenFile(path_);
  const std::vector<uint8_t> secret = Pattern(9);
  file->WriteData(secret.data(), 9 * kPage, 3, 2, kPage);  // weakly enciphered on disk
  const std::vector<uint8_t> ten_pages = FileBytes(path_);
  std::vector<uint8_t> twenty_pages = ten_pages;
  for (uint32_t n = 10; n < 20; ++n) twenty_pages.insert(twenty_pages.end(), kPage, n + 1);
  struct TStep {
    const char* what;
    size_t size;     // the file's size after the other program, from twenty_pages
    bool look;       // this program looks at the file's size before reading
    uint32_t address;
    uint32_t count;
    uint8_t flags;   // 0 raw, 1 through the page cache, 3 enciphered through it
    int expected;    // the byte read at every place, 0 for the enciphered page, -1 short read
  };
  const TStep steps[] = {
      {"whole", 10 * kPage, false, 3 * kPage + 7, 95, 0, 4},
      {"cut, raw run beyond", 4 * kPage, false, 8 * kPage, 95, 0, -1},
      {"cut, page beyond", 4 * kPage, false, 7 * kPage, kPage, 1, -1},
      {"cut, enciphered page beyond", 4 * kPage, false, 9 * kPage, kPage, 3, -1},
      {"cut, run across the end", 4 * kPage, false, 4 * kPage - 10, 20, 0, -1},
      {"cut, still there", 4 * kPage, false, 2 * kPage, kPage, 1, 3},
      {"grown, beyond the old end", 20 * kPage, false, 15 * kPage, kPage, 1, 16},
      {"grown, enciphered page back", 20 * kPage, false, 9 * kPage, kPage, 3, 0},
      {"cut inside a page", 4 * kPage + 100, true, 4 * kPage, 200, 0, -1},
      {"grown again", 12 * kPage, false, 11 * kPage + 4000, 96, 0, 12},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.what);
    TChildProcess other([&](TChildChannel&) {
      const int fd = open(path_.c_str(), O_RDWR);
      const bool done = ftruncate(fd, static_cast<off_t>(step.size)) == 0 &&
                        pwrite(fd, twenty_pages.data(), step.size, 0) ==
                            static_cast<ssize_t>(step.size);
      return done ? 0 : 1;
    });
    ASSERT_EQ(other.Wait(), 0);
    // What this connection cached before stands for what is on disk now.
    file->PageCache().InvalidateClean();
    if (step.look) file->FileSize();
    std::vector<uint8_t> read(step.count);
    try {
      file->ReadData(read.data(), step.address, step.flags, 2, step.count);
      if (step.expected < 0) {
        ADD_FAILURE() << "read beyond the end";
      } else if (step.flags == 3) {
        EXPECT_EQ(read, secret);
      } else {
        EXPECT_EQ(read, std::vector<uint8_t>(step.count, static_cast<uint8_t>(step.expected)));
      }
    } catch (const EQvoDatabaseError& e) {
      EXPECT_EQ(e.ErrorCode(), 9217);
      EXPECT_LT(step.expected, 0) << "a short read where the file has the bytes";
    }
  }
}

// Another program cuts the file back and grows it again all the time while this one reads:
// a read gives the right bytes or reports the short read, and the program goes on.
TEST_F(QvoFileTest, ReadsWhileAnotherProgramCutsAndGrowsTheFileGiveRightBytesOrTheShortRead) {
  auto file = OpenFile(path_);
  MakeFile(path_, 16);
  const std::vector<uint8_t> whole = FileBytes(path_);
  TChildProcess other([&](TChildChannel& channel) {
    const int fd = open(path_.c_str(), O_RDWR);
    for (int round = 0; !channel.Poll(); ++round) {
      if (ftruncate(fd, (round % 5 + 1) * 2 * kPage) != 0) return 1;
      if (pwrite(fd, whole.data(), whole.size(), 0) != static_cast<ssize_t>(whole.size())) return 1;
    }
    return 0;
  });
  int right = 0, short_reads = 0;
  std::vector<uint8_t> read(kPage);
  for (int i = 0; i < 20000; ++i) {
    const uint32_t page = static_cast<uint32_t>(i * 7 % 16);
    try {
      file->ReadData(read.data(), page * kPage, 0, 2, kPage);
      // A read racing a cut may meet bytes the cut is zeroing, as any read of the file may.
      for (uint8_t byte : read) ASSERT_TRUE(byte == page + 1 || byte == 0) << page;
      ++right;
    } catch (const EQvoDatabaseError& e) {
      ASSERT_EQ(e.ErrorCode(), 9217);
      ++short_reads;
    }
  }
  other.Send('x');
  EXPECT_EQ(other.Wait(), 0);
  EXPECT_GT(right, 0);
  std::printf("right %d, short %d\n", right, short_reads);
}
