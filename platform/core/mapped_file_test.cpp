#include "platform/core/mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/positioned_io.h"

namespace {

constexpr int64_t kPage = 4096;

// The byte every file of these tests holds at offset, whatever its size: a file grown or cut
// back by anyone still reads the same bytes where it has any.
uint8_t PatternAt(int64_t offset) {
  return static_cast<uint8_t>(offset * 7 + (offset >> 12) * 13 + 1);
}

std::vector<uint8_t> PatternRun(int64_t offset, size_t count) {
  std::vector<uint8_t> run(count);
  for (size_t i = 0; i < count; ++i) run[i] = PatternAt(offset + static_cast<int64_t>(i));
  return run;
}

// Makes the file size bytes long, holding the pattern throughout.
void ResizeTo(int fd, int64_t size) {
  struct stat info;
  ASSERT_EQ(fstat(fd, &info), 0);
  if (size < info.st_size) {
    ASSERT_EQ(ftruncate(fd, size), 0);
    return;
  }
  const std::vector<uint8_t> run =
      PatternRun(info.st_size, static_cast<size_t>(size - info.st_size));
  ASSERT_TRUE(WriteFullyAt(fd, run.data(), run.size(), info.st_size));
}

// Runs body in a child process and waits for it; its exit code, or -1 when it did not end
// by returning.
template <typename Body>
int InChildProcess(Body body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class MappedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/kestrum_mapped_XXXXXX";
    fd_ = mkstemp(name);
    ASSERT_GE(fd_, 0);
    path_ = name;
  }
  void TearDown() override {
    mapped_.Detach();
    close(fd_);
    unlink(path_.c_str());
  }

  // What another program sees: its own descriptor of the file.
  int ResizeInAnotherProcess(int64_t size) {
    return InChildProcess([&] {
      const int fd = open(path_.c_str(), O_RDWR);
      ResizeTo(fd, size);
      return ::testing::Test::HasFailure() ? 1 : 0;
    });
  }

  // Reads that admit the file's first region to the mapping: they come back to its start,
  // which counts from its third read on.
  void ReadFromTheEndAndTheStart() {
    uint8_t byte = 0;
    for (int i = 0; i < TMappedFile::kReturnsToAdmit + 2; ++i) {
      ASSERT_EQ(mapped_.ReadAt(&byte, 1, 9 * kPage), 1u);
      ASSERT_EQ(mapped_.ReadAt(&byte, 1, 0), 1u);
    }
    ASSERT_EQ(mapped_.MappedReads(), 1u);
  }

  // Where this file's mapping starts, from the process's own account; 0 when not mapped.
  uintptr_t MappingStart() const {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
      unsigned long from = 0, to = 0;
      const size_t slash = line.find('/');
      if (std::sscanf(line.c_str(), "%lx-%lx", &from, &to) == 2 && slash != std::string::npos &&
          line.substr(slash) == path_ && line.find(" r--s ") != std::string::npos)
        return from;
    }
    return 0;
  }
  // The first line of this file's mapping's entry in the process's account of its memory
  // that starts with field; empty when there is none.
  std::string SmapsLine(const std::string& field) const {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool ours = false;
    const uintptr_t start = MappingStart();
    while (std::getline(smaps, line)) {
      unsigned long from = 0, to = 0;
      if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 &&
          line.find(" r--s ") != std::string::npos)
        ours = from == start;
      if (ours && line.rfind(field, 0) == 0) return line;
    }
    return "";
  }
  // Resident kB of this file's mapping.
  long ResidentKb() const {
    long kb = -1;
    return std::sscanf(SmapsLine("Rss:").c_str(), "Rss: %ld kB", &kb) == 1 ? kb : -1;
  }
  // Whether the page at offset of this file's mapping is in this process's page tables.
  bool Present(int64_t offset) const {
    const int pagemap = open("/proc/self/pagemap", O_RDONLY);
    uint64_t entry = 0;
    const int64_t at = static_cast<int64_t>((MappingStart() + offset) / kPage * sizeof entry);
    const bool read = ReadFullyAt(pagemap, &entry, sizeof entry, at) == sizeof entry;
    close(pagemap);
    return read && (entry >> 63) != 0;
  }

  // Attaches the test's file to mapped_ and other_fd to other, both size bytes long.
  void AttachBoth(TMappedFile& other, int other_fd, int64_t size) {
    ResizeTo(fd_, size);
    ASSERT_TRUE(mapped_.Attach(fd_, size));
    ASSERT_TRUE(other.Attach(other_fd, size));
  }

  int fd_ = -1;
  std::string path_;
  TMappedFile mapped_;
};

// Reads at each place of the table, after the file took its new size, give what pread gives
// on the same descriptor: the right bytes, or the short read at the end of the file.
TEST_F(MappedFileTest, ReadsGiveWhatPreadGivesWhileAnotherProcessGrowsAndCutsTheFile) {
  ResizeTo(fd_, 10 * kPage);
  ASSERT_TRUE(mapped_.Attach(fd_, 10 * kPage));
  ReadFromTheEndAndTheStart();
  struct TCase {
    const char* what;
    int64_t size;      // the file's new size, set by another process
    bool owner_looks;  // the owner looks at the size afterwards (SetKnownSize)
    int64_t offset;
    size_t count;
  };
  const TCase cases[] = {
      {"within", 10 * kPage, false, 3 * kPage + 5, 95},
      {"a page", 10 * kPage, false, 9 * kPage, kPage},
      {"across the end", 10 * kPage, false, 9 * kPage + 100, kPage},
      {"grown, beyond what was known", 40 * kPage + 100, false, 30 * kPage, 3 * kPage},
      {"grown, up to the new end", 40 * kPage + 100, false, 40 * kPage, 100},
      {"grown, across the new end", 40 * kPage + 100, false, 40 * kPage, kPage},
      {"cut to pages, a page beyond", 3 * kPage, false, 20 * kPage, kPage},
      {"cut to pages, a run beyond", 3 * kPage, false, 5 * kPage + 7, 95},
      {"cut to pages, across the end", 3 * kPage, false, 2 * kPage + 10, 2 * kPage},
      {"cut to pages, within", 3 * kPage, false, kPage, kPage},
      {"grown again", 12 * kPage, false, 11 * kPage, kPage},
      {"cut inside a page", 5 * kPage + 17, true, 5 * kPage, 40},
      {"cut inside a page, a run beyond", 5 * kPage + 17, true, 5 * kPage + 30, 10},
      {"cut to nothing", 0, false, 0, 10},
      {"grown from nothing", 2 * kPage, false, kPage + 1, 200},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ResizeInAnotherProcess(c.size), 0);
    if (c.owner_looks) mapped_.SetKnownSize(c.size);
    std::vector<uint8_t> got(c.count, 0xEE), expected(c.count, 0xEE);
    const size_t n = mapped_.ReadAt(got.data(), c.count, c.offset);
    EXPECT_EQ(n, ReadFullyAt(fd_, expected.data(), c.count, c.offset));
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + n),
              std::vector<uint8_t>(expected.begin(), expected.begin() + n));
  }
  EXPECT_GT(mapped_.MappedReads(), 5u);
  EXPECT_GE(mapped_.BusErrors(), 1u) << "pages cut away under the mapping were touched";
}

// Another process cuts the file and grows it back all the time while threads of this one
// read, with a budget small enough that the resident pages are let go all the time too:
// every read gives the right bytes or stops short, and the program goes on.
TEST_F(MappedFileTest, ThreadsReadRightOrShortWhileAnotherProcessCutsAndGrowsTheFile) {
  constexpr int64_t kLarge = 64 * kPage;
  ResizeTo(fd_, kLarge);
  ASSERT_TRUE(mapped_.Attach(fd_, kLarge));
  ReadFromTheEndAndTheStart();
  const pid_t resizer = fork();
  if (resizer == 0) {
    const int fd = open(path_.c_str(), O_RDWR);
    for (int round = 0; round < 400; ++round) {
      ResizeTo(fd, (round % 7 + 1) * 4 * kPage);
      ResizeTo(fd, kLarge);
    }
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  ASSERT_GT(resizer, 0);
  std::atomic<bool> resizing{true};
  std::atomic<int> wrong{0}, short_reads{0};
  auto reader = [&](uint32_t seed) {
    std::vector<uint8_t> buffer(3 * kPage);
    while (resizing.load()) {
      seed = seed * 1103515245u + 12345u;
      const int64_t offset = (seed >> 8) % kLarge;
      const size_t count = seed % 4 == 0 ? static_cast<size_t>(kPage) : 1 + (seed >> 20) % 300;
      const size_t n = mapped_.ReadAt(buffer.data(), count, offset);
      if (n < count) short_reads.fetch_add(1);
      // A read racing a cut may meet bytes the cut is zeroing, as any read of the file may.
      bool right = n <= count;
      for (size_t i = 0; right && i < n; ++i)
        right = buffer[i] == PatternAt(offset + static_cast<int64_t>(i)) || buffer[i] == 0;
      if (!right) wrong.fetch_add(1);
    }
  };
  std::vector<std::thread> readers;
  for (uint32_t i = 0; i < 3; ++i) readers.emplace_back(reader, i + 1);
  int status = 0;
  EXPECT_EQ(waitpid(resizer, &status, 0), resizer);
  resizing = false;
  for (std::thread& t : readers) t.join();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(wrong.load(), 0);
  std::printf("mapped reads %" PRIu64 ", short %d, bus errors %" PRIu64 "\n", mapped_.MappedReads(),
              short_reads.load(), mapped_.BusErrors());
}

constexpr int64_t kRegion = 2 << 20;
constexpr int kPagesPerRegion = static_cast<int>(kRegion / kPage);

// A run read at a page of a region.
struct TRead {
  int region;
  int page;
  TMappedFile::TReadKind kind = TMappedFile::TReadKind::Data;
};

int64_t PlaceOf(TRead read) { return read.region * kRegion + read.page * kPage + 11; }

// Pages a region's scattered reads go round: more than the streams it follows.
constexpr int kRound = 6;
// Reads of a region going round its pages after which it is admitted: a return counts from a
// page's third read on.
constexpr int kEnough = 2 * kRound + TMappedFile::kReturnsToAdmit;

// Regions a, b, a, b, ... each read times times, every read of a region landing 60 pages
// below the one before in it (further back than a stream steps back), going round kRound
// pages: scattered returns to pages read before.
std::vector<TRead> BackAndForth(int a, int b, int times) {
  std::vector<TRead> reads;
  for (int i = 0; i < times; ++i) {
    reads.push_back({a, 400 - 60 * (i % kRound)});
    reads.push_back({b, 400 - 60 * (i % kRound)});
  }
  return reads;
}

// Scattered reads of region a that never come back to a page: 60 pages below the one before,
// then on from the top again, each time one page further on.
std::vector<TRead> ScatteredOnce(int a, int times) {
  std::vector<TRead> reads;
  for (int i = 0; i < times; ++i) reads.push_back({a, 400 - 60 * (i % kRound) + i / kRound});
  return reads;
}

std::vector<TRead> operator+(std::vector<TRead> first, const std::vector<TRead>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// What a walk reads: two forward streams through the regions, one 80 pages behind the other,
// each stepping on by a few pages and now and then back by one, read in turn; and the one
// page of region 0 that holds the file's header, read again after more than
// TMappedFile::kLongAgo reads, as header_kind.
std::vector<TRead> AWalk(TMappedFile::TReadKind header_kind = TMappedFile::TReadKind::Data) {
  std::vector<TRead> reads;
  for (int step = 0; step < 700; ++step) {
    const int lead = 100 + step * 2 - (step % 5 == 4 ? 3 : 0);
    reads.push_back({1 + lead / kPagesPerRegion, lead % kPagesPerRegion});
    const int behind = lead - 80;
    reads.push_back({1 + behind / kPagesPerRegion, behind % kPagesPerRegion});
    if (step % 40 == 0) reads.push_back({0, 3, header_kind});
  }
  return reads;
}

// One page of region 5 read times times, each time after a stream of more than
// TMappedFile::kLongAgo reads on through regions 6 and 7.
std::vector<TRead> OnePageAgain(int times) {
  std::vector<TRead> reads;
  int page = 0;
  for (int i = 0; i < times; ++i) {
    reads.push_back({5, 400});
    for (uint32_t j = 0; j <= TMappedFile::kLongAgo; ++j, ++page)
      reads.push_back({6 + page / kPagesPerRegion, page % kPagesPerRegion});
  }
  return reads;
}

// One page of region 5 read as kind times times, each time followed by between reads of a
// stream on through region 6.
std::vector<TRead> OnePageBetweenOthers(TMappedFile::TReadKind kind, int times, int between) {
  std::vector<TRead> reads;
  int page = 0;
  for (int i = 0; i < times; ++i) {
    reads.push_back({5, 400, kind});
    for (int j = 0; j < between; ++j) reads.push_back({6, page++});
  }
  return reads;
}

// Regions 0 to count - 1 visited in turn, visits times, each visit reading a run of pages on
// from where the visit before stopped (a sorted read that comes back to every region), or
// the same run again (sorted reads over the same rows, again and again).
std::vector<TRead> VisitsInTurn(int count, int visits, int pages_per_visit, bool same_pages) {
  std::vector<TRead> reads;
  for (int visit = 0; visit < visits; ++visit) {
    for (int region = 0; region < count; ++region) {
      for (int i = 0; i < pages_per_visit; ++i)
        reads.push_back({region, (same_pages ? 0 : visit * pages_per_visit) + i});
    }
  }
  return reads;
}

// Reads admit a 2 MB region to the mapping when they have come back often enough to pages
// read twice before, up to the budget; reads of the others use pread, so no more than the
// budget becomes resident. A walk that reads on forward, in several streams read in turn, maps
// nothing, nor do re-reads of one page of content, nor scattered or sorted reads that read
// each page once or twice (a page touched in the mapping for the first time costs the system
// more than a pread of it); scattered reads and sorted visits that keep coming back to the
// same pages, and a header read again between other reads (at every lock), are admitted. A
// header read again and again with nothing between earns nothing.
TEST_F(MappedFileTest, RegionsReadAgainAreAdmittedUpToTheBudgetAndTheRestReadWithPread) {
  constexpr int kHeaderReads = TMappedFile::kReturnsToAdmit + 1;  // the first included
  // A visit of one of 7 regions comes after more than kLongAgo reads of the others; once its
  // pages were read twice before it is worth two points, so a region reading the same pages
  // at every visit is admitted at the first read of its visit number kVisits.
  constexpr int kPagesPerVisit = TMappedFile::kLongAgo / 6 + 1;
  constexpr int kVisits = 2 + TMappedFile::kReturnsToAdmit / 2;
  ResizeTo(fd_, 8 * kRegion);
  struct TCase {
    const char* what;
    int budget;                 // regions
    std::vector<TRead> reads;   // a run from each, in this order
    std::vector<int> resident;  // the regions then in the page tables
    uint64_t mapped;            // reads copied from the mapping
  };
  const TCase cases[] = {
      {"two read again", 8, BackAndForth(3, 4, kEnough), {3, 4}, 2},
      {"not often enough", 8, BackAndForth(3, 4, kEnough - 1), {}, 0},
      {"scattered, every page read once", 8, ScatteredOnce(3, 4 * kEnough), {}, 0},
      {"budget spent",
       2,
       BackAndForth(0, 1, kEnough) + BackAndForth(2, 0, kEnough),
       {0, 1},
       2 + kEnough},
      {"no budget", 0, BackAndForth(0, 1, kEnough), {}, 0},
      {"a walk",
       8,
       {{0, 5}, {0, 5}, {1, 5}, {1, 5}, {2, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}},
       {},
       0},
      {"a walk in interleaved streams, the header read again", 8, AWalk(), {}, 0},
      {"one page read again, long after", 8, OnePageAgain(kHeaderReads), {}, 0},
      {"one page read again between others",
       8,
       OnePageBetweenOthers(TMappedFile::TReadKind::Data, kEnough, 3),
       {},
       0},
      {"a header read again between others",
       8,
       OnePageBetweenOthers(TMappedFile::TReadKind::Header, kHeaderReads + 2, 3),
       {5},
       3},
      {"a header read again, one fewer time",
       8,
       OnePageBetweenOthers(TMappedFile::TReadKind::Header, kHeaderReads - 1, 3),
       {},
       0},
      {"a header read again and again, nothing between",
       8,
       OnePageBetweenOthers(TMappedFile::TReadKind::Header, 3 * kHeaderReads, 0),
       {},
       0},
      {"a walk, its header read as a header",
       8,
       AWalk(TMappedFile::TReadKind::Header),
       {0},
       700 / 40 + 1 - kHeaderReads + 1},
      {"sorted reads visiting every region, the same pages each time",
       8,
       VisitsInTurn(7, kVisits, kPagesPerVisit, true),
       {0, 1, 2, 3, 4, 5, 6},
       7 * kPagesPerVisit},
      {"the same visits, one fewer", 8, VisitsInTurn(7, kVisits - 1, kPagesPerVisit, true), {}, 0},
      {"sorted reads visiting every region, on to new pages each time",
       8,
       VisitsInTurn(7, 2 * kVisits, kPagesPerVisit, false),
       {},
       0},
  };
  std::vector<uint8_t> run(300);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(mapped_.Attach(fd_, 8 * kRegion));
    mapped_.SetResidentBudget(c.budget * kRegion);
    std::vector<int64_t> last_place(8, -1);
    for (const TRead read : c.reads) {
      const int64_t at = PlaceOf(read);
      ASSERT_EQ(mapped_.ReadAt(run.data(), run.size(), at, read.kind), run.size());
      ASSERT_EQ(run, PatternRun(at, run.size()));
      last_place[read.region] = at;
    }
    std::vector<int> resident;
    for (int region = 0; region < 8; ++region)
      if (last_place[region] >= 0 && Present(last_place[region])) resident.push_back(region);
    EXPECT_EQ(resident, c.resident);
    EXPECT_EQ(mapped_.MappedReads(), c.mapped);
  }
  // A run across two regions is copied only when both are admitted.
  ASSERT_TRUE(mapped_.Attach(fd_, 8 * kRegion));
  mapped_.SetResidentBudget(kRegion);
  std::vector<int64_t> places;
  for (const TRead read : BackAndForth(0, 3, kEnough)) places.push_back(PlaceOf(read));
  for (int i = 0; i < kEnough; ++i) places.insert(places.end(), {kRegion - 100, 3 * kRegion});
  for (int64_t at : places) {
    ASSERT_EQ(mapped_.ReadAt(run.data(), run.size(), at), run.size());
    EXPECT_EQ(run, PatternRun(at, run.size()));
  }
  EXPECT_EQ(mapped_.MappedReads(), 1u);
  // Every page of the file read in order, over and over: the budget holds for all of them.
  std::vector<uint8_t> page(kPage);
  for (int budget : {2, 8}) {
    ASSERT_TRUE(mapped_.Attach(fd_, 8 * kRegion));
    mapped_.SetResidentBudget(budget * kRegion);
    for (int pass = 0; pass < kEnough; ++pass) {
      for (int64_t at = 0; at < 8 * kRegion; at += kPage)
        ASSERT_EQ(mapped_.ReadAt(page.data(), page.size(), at), page.size());
    }
    EXPECT_LE(ResidentKb(), budget * kRegion / 1024);
    if (budget == 8) {
      EXPECT_EQ(ResidentKb(), 8 * kRegion / 1024) << "reads do make pages resident";
    }
  }
}

// The process's budget for all mappings together, set for the scope's lifetime.
struct TProcessBudget {
  explicit TProcessBudget(size_t bytes) { TMappedFile::SetProcessResidentBudget(bytes); }
  ~TProcessBudget() {
    TMappedFile::SetProcessResidentBudget(TMappedFile::kDefaultProcessResidentBudget);
  }
};

// A second file of size bytes holding the pattern, removed at the end of its scope.
struct TOtherFile {
  explicit TOtherFile(int64_t size) {
    fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    if (fd >= 0) ResizeTo(fd, size);
  }
  ~TOtherFile() {
    if (fd < 0) return;
    close(fd);
    unlink(name);
  }
  char name[27] = "/tmp/kestrum_mapped_XXXXXX";
  int fd = -1;
};

// Reads runs of 200 bytes at places of the first size bytes of file drawn from seed, 4000
// times; returns how many did not give the file's bytes.
int RandomReads(TMappedFile& file, int64_t size, uint32_t seed) {
  std::vector<uint8_t> run(200);
  int wrong = 0;
  for (int i = 0; i < 4000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int64_t at = (seed >> 4) % (size - static_cast<int64_t>(run.size()));
    if (file.ReadAt(run.data(), run.size(), at) != run.size() || run != PatternRun(at, run.size()))
      ++wrong;
  }
  return wrong;
}

// The mappings of all files together admit no more than the process's budget; a file closed
// gives its regions back for the others.
TEST_F(MappedFileTest, AllMappedFilesTogetherStayWithinTheProcessBudget) {
  TProcessBudget budget(3 * kRegion);
  TOtherFile other_file(4 * kRegion);
  TMappedFile other;
  ASSERT_NO_FATAL_FAILURE(AttachBoth(other, other_file.fd, 4 * kRegion));
  std::vector<uint8_t> run(300);
  auto read = [&](TMappedFile& file, const std::vector<TRead>& reads) {
    for (const TRead r : reads) {
      ASSERT_EQ(file.ReadAt(run.data(), run.size(), PlaceOf(r)), run.size());
      ASSERT_EQ(run, PatternRun(PlaceOf(r), run.size()));
    }
  };
  read(mapped_, BackAndForth(0, 1, kEnough));
  read(other, BackAndForth(0, 1, kEnough));
  EXPECT_EQ(mapped_.MappedReads(), 2u);
  EXPECT_EQ(other.MappedReads(), 1u) << "one region left in the process's budget";
  EXPECT_EQ(TMappedFile::ProcessResidentBytes(), size_t{3} * kRegion);
  mapped_.Detach();
  EXPECT_EQ(TMappedFile::ProcessResidentBytes(), size_t{1} * kRegion);
  read(other, BackAndForth(2, 3, kEnough));
  EXPECT_EQ(other.MappedReads(), 3u);
  other.Detach();
  EXPECT_EQ(TMappedFile::ProcessResidentBytes(), 0u);
}

// Threads reading at random all over the file at once, so that regions reach admission in
// several threads together: the budget holds, and every read gives the file's bytes.
TEST_F(MappedFileTest, ThreadsAdmittingRegionsAtOnceStayWithinTheBudget) {
  ResizeTo(fd_, 8 * kRegion);
  for (int budget : {1, 3}) {
    SCOPED_TRACE(budget);
    ASSERT_TRUE(mapped_.Attach(fd_, 8 * kRegion));
    mapped_.SetResidentBudget(budget * kRegion);
    std::atomic<int> wrong{0};
    auto reader = [&](uint32_t seed) { wrong.fetch_add(RandomReads(mapped_, 8 * kRegion, seed)); };
    std::vector<std::thread> readers;
    for (uint32_t i = 0; i < 4; ++i) readers.emplace_back(reader, i + 7);
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(mapped_.MappedReads(), 0u);
    EXPECT_LE(ResidentKb(), budget * kRegion / 1024);
  }
}

// Threads reading two files at random at once, so that both reach the process's budget
// together: the mappings admit no more than it, every read gives the file's bytes, and the
// regions both give back when closed leave nothing counted.
TEST_F(MappedFileTest, ThreadsReadingSeveralFilesAtOnceStayWithinTheProcessBudget) {
  TProcessBudget budget(3 * kRegion);
  TOtherFile other_file(8 * kRegion);
  TMappedFile other;
  ASSERT_NO_FATAL_FAILURE(AttachBoth(other, other_file.fd, 8 * kRegion));
  std::atomic<int> wrong{0};
  auto reader = [&](TMappedFile* file, uint32_t seed) {
    wrong.fetch_add(RandomReads(*file, 8 * kRegion, seed));
  };
  std::vector<std::thread> readers;
  for (uint32_t i = 0; i < 3; ++i) {
    readers.emplace_back(reader, &mapped_, i + 7);
    readers.emplace_back(reader, &other, i + 17);
  }
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(TMappedFile::ProcessResidentBytes(), size_t{3} * kRegion);
  EXPECT_LE(ResidentKb(), 3 * kRegion / 1024);
  mapped_.Detach();
  other.Detach();
  EXPECT_EQ(TMappedFile::ProcessResidentBytes(), 0u);
}

// A bus error that no copy of ours met, raised or from a fault, goes to the handler that was
// there before, in a process of its own so that ours is installed after it.
TEST_F(MappedFileTest, BusErrorsOutsideOurCopiesGoToTheHandlerInstalledBefore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ResizeTo(fd_, 4 * kPage);
  struct TCase {
    const char* what;
    bool fault;  // a real fault in a mapping of our own; else a raised signal
  };
  for (const TCase c : {TCase{"raised", false}, TCase{"fault", true}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          struct sigaction before = {};
          before.sa_handler = [](int) { _exit(42); };
          sigemptyset(&before.sa_mask);
          sigaction(SIGBUS, &before, nullptr);
          TMappedFile file;
          if (!file.Attach(fd_, 4 * kPage)) _exit(1);
          std::vector<uint8_t> page(kPage);
          if (file.ReadAt(page.data(), page.size(), kPage) != page.size()) _exit(2);
          if (c.fault) {
            auto* own = static_cast<volatile uint8_t*>(
                mmap(nullptr, 4 * kPage, PROT_READ, MAP_SHARED, fd_, 0));
            if (ftruncate(fd_, 0) != 0) _exit(3);
            (void)own[2 * kPage];
          } else {
            raise(SIGBUS);
          }
          _exit(0);
        },
        ::testing::ExitedWithCode(42), "");
  }
}

TEST_F(MappedFileTest, UnmappedReadsUsePread) {
  ResizeTo(fd_, 2 * kPage);
  TMappedFile unmapped;
  EXPECT_FALSE(unmapped.Attach(fd_, 2 * kPage, 0)) << "nothing to map";
  std::vector<uint8_t> run(300);
  EXPECT_EQ(unmapped.ReadAt(run.data(), run.size(), 2 * kPage - 100), 100u);
  EXPECT_EQ(std::vector<uint8_t>(run.begin(), run.begin() + 100), PatternRun(2 * kPage - 100, 100));
  EXPECT_EQ(unmapped.MappedReads(), 0u);
}

// A run of the file and whether a call about it says yes.
struct TRunCase {
  const char* what;
  int64_t offset;
  size_t count;
  bool yes;
};

// Asking the system to read runs ahead changes nothing of what reads give: runs of the
// mapped and the unmapped regions, beyond the end and of nothing, then reads of each, and
// again after another process changed their bytes through its own descriptor. Asking for
// nothing or before the file is refused, and so is asking without a file.
TEST_F(MappedFileTest, ReadsAfterAskingAheadGiveTheFilesBytesAsTheyAreNow) {
  const int64_t size = kRegion + 10 * kPage;
  ResizeTo(fd_, size);
  ASSERT_TRUE(mapped_.Attach(fd_, size));
  ReadFromTheEndAndTheStart();  // the first region is admitted, the second is not
  const TRunCase cases[] = {
      {"a run of the admitted region", 2 * kPage, 3 * kPage, true},
      {"a run of the region not admitted", kRegion + kPage, 16 * kPage, true},
      {"a run across the end of the file", size - kPage, 16 * kPage, true},
      {"beyond the end of the file", size + kRegion, kPage, true},
      {"nothing", kPage, 0, false},
      {"before the file", -kPage, kPage, false},
  };
  for (const TRunCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(mapped_.WillRead(c.offset, c.count), c.yes);
  }
  std::vector<uint8_t> run(100);
  for (const int64_t at : {2 * kPage + 10, kRegion + kPage + 10, size - 100}) {
    ASSERT_EQ(mapped_.ReadAt(run.data(), run.size(), at), run.size());
    EXPECT_EQ(run, PatternRun(at, run.size())) << at;
  }
  const std::vector<uint8_t> changed(kPage, 0x5A);
  ASSERT_EQ(InChildProcess([&] {
              const int fd = open(path_.c_str(), O_RDWR);
              const bool written = WriteFullyAt(fd, changed.data(), kPage, 3 * kPage) &&
                                   WriteFullyAt(fd, changed.data(), kPage, kRegion + 2 * kPage);
              close(fd);
              return written ? 0 : 1;
            }),
            0);
  for (const int64_t at : {3 * kPage, kRegion + 2 * kPage}) {
    ASSERT_TRUE(mapped_.WillRead(at, 4 * kPage));
    ASSERT_EQ(mapped_.ReadAt(run.data(), run.size(), at + 10), run.size());
    EXPECT_EQ(run, std::vector<uint8_t>(run.size(), 0x5A)) << at;
  }
  EXPECT_GE(mapped_.MappedReads(), 2u) << "the admitted region read through the mapping";
  TMappedFile detached;
  EXPECT_FALSE(detached.WillRead(0, kPage));
}

// The mapping is marked as read at random, so that a fault reads the page touched and not
// the device's read-ahead around it.
TEST_F(MappedFileTest, MappingIsMarkedAsReadAtRandom) {
  ResizeTo(fd_, 4 * kPage);
  ASSERT_TRUE(mapped_.Attach(fd_, 4 * kPage));
  ASSERT_NE(MappingStart(), 0u);
  const std::string flags = SmapsLine("VmFlags:");
  ASSERT_FALSE(flags.empty());
  EXPECT_NE((flags + " ").find(" rr "), std::string::npos) << flags;
}

// Serves tells whether a read would be a copy out of the mapping: only for bytes of admitted
// regions within the known size. Asking notes no read, so it admits nothing.
TEST_F(MappedFileTest, ServesOnlyWhatAReadWouldCopyOutOfTheMapping) {
  ResizeTo(fd_, kRegion + 10 * kPage);
  ASSERT_TRUE(mapped_.Attach(fd_, kRegion + 10 * kPage));
  for (int i = 0; i < 4 * TMappedFile::kReturnsToAdmit; ++i) {
    ASSERT_FALSE(mapped_.Serves(0, 1));
    ASSERT_FALSE(mapped_.Serves(9 * kPage, 1));
  }
  ReadFromTheEndAndTheStart();
  const TRunCase cases[] = {
      {"a run in the admitted region", 3 * kPage + 5, 95, true},
      {"the admitted region's last byte", kRegion - 1, 1, true},
      {"across into a region not admitted", kRegion - 100, 200, false},
      {"a region not admitted", kRegion + 5, 95, false},
      {"beyond the end of the file", kRegion + 10 * kPage - 10, 20, false},
      {"nothing", 0, 0, false},
      {"before the file", -1, 1, false},
  };
  for (const TRunCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(mapped_.Serves(c.offset, c.count), c.yes);
  }
  EXPECT_EQ(mapped_.MappedReads(), 1u) << "asking reads nothing";
  mapped_.SetKnownSize(5 * kPage);
  EXPECT_TRUE(mapped_.Serves(4 * kPage, 10));
  EXPECT_FALSE(mapped_.Serves(5 * kPage, 10)) << "an admitted region beyond the known size";
  TMappedFile unmapped;
  EXPECT_FALSE(unmapped.Serves(0, 1));
}

}  // namespace
