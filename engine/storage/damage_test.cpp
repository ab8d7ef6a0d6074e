// Damaged and tampered database files: every variant of a small secured database either
// opens and walks or raises an engine error; each cause that once crashed, never ended or let
// a user in without a password has a fixture of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>

#include "engine/storage/base_hash.h"
#include "engine/storage/damage_test_support.h"
#include "platform/core/format.h"

namespace {

using namespace damage_test;

// The samples are built once for all tests of this file.
const TSample& Sample(bool secured = true) {
  static const TSample* secured_sample = new TSample(true);
  static const TSample* open_sample = new TSample(false);
  return secured ? *secured_sample : *open_sample;
}

// Kinds of damage the variants take in turn; the last one needs the open sample.
constexpr int kDamageKinds = 13;

// A damaged copy of the sample.
struct TVariant {
  std::string Description;
  Bytes File;
};

class TVariantMaker {
 public:
  explicit TVariantMaker(uint32_t seed) : random_(seed) {}

  // Variant n: damage of kind n mod kDamageKinds. Damage to the file as a whole goes to the
  // secured sample in two rounds of three, damage to the plain table's pages in one (the open
  // sample connects faster), damage to stored definitions to the open sample always.
  TVariant Make(int n) {
    const int kind = n % kDamageKinds;
    const int round = n / kDamageKinds % 3;
    const bool whole_file = kind == 0 || kind == 2 || kind == 3 || kind == 4 || kind == 11;
    const bool secured = kind != kDamageKinds - 1 && (whole_file ? round != 2 : round == 0);
    TVariant v{secured ? "" : "open: ", Sample(secured).File()};
    Apply(kind, Sample(secured).Layout(), v);
    return v;
  }

 private:
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(random_() % n); }
  template <class T>
  T Pick(const std::vector<T>& items) { return items[Below(static_cast<uint32_t>(items.size()))]; }
  uint32_t Byte() { return Below(256); }
  // A value a damaged pointer or count may hold.
  uint32_t OddValue(uint32_t self, uint32_t file_size) {
    switch (Below(7)) {
      case 0: return 0;
      case 1: return self;
      case 2: return self + 1;
      case 3: return file_size + kPage;
      case 4: return 0xFFFFFFFFu;
      case 5: return Below(file_size);
      default: return Below(file_size) / kPage * kPage;
    }
  }

  void Apply(int kind, const TSampleLayout& l, TVariant& v) {
    Bytes& f = v.File;
    const std::string prefix = v.Description;
    const uint32_t size = static_cast<uint32_t>(f.size());
    char text[160];
    switch (kind) {
      case 0: {  // bit flips anywhere
        const int flips = 1 + static_cast<int>(Below(3));
        std::string where;
        for (int i = 0; i < flips; ++i) {
          const uint32_t at = Below(size);
          f[at] ^= static_cast<uint8_t>(1u << Below(8));
          where += " " + std::to_string(at);
        }
        v.Description = "bit flips at" + where;
        break;
      }
      case 1: {  // bit flips in the plain table's pages
        std::vector<uint32_t> pages;
        for (int usage : {8, 9, 10}) {
          const auto some = PagesOf(f, l.TableID, usage);
          pages.insert(pages.end(), some.begin(), some.end());
        }
        const uint32_t at = Pick(pages) + Below(kPage);
        f[at] ^= static_cast<uint8_t>(1u << Below(8));
        snprintf(text, sizeof text, "bit flip in a plain table page at %u", at);
        v.Description = text;
        break;
      }
      case 2: {  // bytes of a header overwritten
        struct TRegion { const char* Name; uint32_t From, Length; };
        const std::vector<TRegion> regions = {
            {"system header", 0, kSystemHeaderSize}, {"security header", 768, 40},
            {"global header", 1024, 40}, {"system table map", kPage, 64},
            {"user table map", 3 * kPage, 32}, {"allocation map", 5 * kPage, 20 + 2 * (size / kPage)},
            {"table header", l.HeaderAddress, 64}};
        const TRegion region = Pick(regions);
        const int count = 1 + static_cast<int>(Below(4));
        for (int i = 0; i < count; ++i) f[region.From + Below(region.Length)] = static_cast<uint8_t>(Byte());
        v.Description = std::string(region.Name) + " bytes overwritten";
        break;
      }
      case 3: {  // truncated
        const uint32_t length = Below(2) ? Below(size / kPage) * kPage : Below(size);
        f.resize(length);
        v.Description = "truncated to " + std::to_string(length);
        break;
      }
      case 4: {  // a page zeroed
        const uint32_t page = 1 + Below(size / kPage - 1);
        std::fill(f.begin() + page * kPage, f.begin() + (page + 1) * kPage, 0);
        v.Description = "page " + std::to_string(page) + " zeroed";
        break;
      }
      case 5: {  // a node pointer aimed at itself or another node
        const bool leaf = l.Inner.empty() || Below(3) > 0;
        const uint32_t node = leaf ? Pick(l.Leaves) : Pick(l.Inner);
        uint32_t at;
        if (leaf) {
          at = node + (Below(2) ? 8 : 12);
        } else {
          const uint32_t used = GetLE32(f.data() + node + 4);
          const uint32_t k = GetLE16(f.data() + node + 16);
          at = node + 16 + Below(std::max<uint32_t>(1, used / std::max<uint32_t>(k, 1))) * k + 6;
        }
        const uint32_t target = Below(2) ? node : Pick(leaf ? l.Leaves : l.Inner);
        PutLE32(f.data() + at, target);
        snprintf(text, sizeof text, "%s link at %u aimed at %u", leaf ? "leaf" : "child", at, target);
        v.Description = text;
        break;
      }
      case 6: {  // a blob chain link aimed at itself or back
        const uint32_t block = Pick(l.Blobs);
        const uint32_t target = Below(2) ? block : Pick(l.Blobs);
        PutLE32(f.data() + block, target);
        if (Below(2)) PutLE32(f.data() + block + 4, Below(2) ? 0xFFFF : l.BlobSize - 7);
        snprintf(text, sizeof text, "blob block %u linked to %u", block, target);
        v.Description = text;
        break;
      }
      case 7: {  // a string length beyond its field
        const uint32_t record = Pick(l.Records);
        const size_t field = Below(static_cast<uint32_t>(l.StringMarkers.size()));
        const uint32_t lengths[] = {0xFFFF, static_cast<uint32_t>(l.StringSizes[field]),
                                    static_cast<uint32_t>(l.StringSizes[field] + 1 + Below(300))};
        const uint32_t length = lengths[Below(3)];
        PutLE16(f.data() + record + l.StringMarkers[field], static_cast<uint16_t>(length));
        snprintf(text, sizeof text, "record %u string length %u", record, length);
        v.Description = text;
        break;
      }
      case 8: {  // an index entry aimed at something that is not its record
        const size_t i = Below(static_cast<uint32_t>(l.Leaves.size()));
        const uint32_t leaf = l.Leaves[i];
        const uint32_t k = static_cast<uint32_t>(l.KeySizes[i]);
        const uint32_t used = GetLE32(f.data() + leaf + 4);
        const uint32_t entry = leaf + 16 + Below(used / k) * k;
        uint32_t target;
        switch (Below(4)) {
          case 0: target = Pick(l.Records); break;
          case 1: target = Pick(l.Records) + 1; break;
          case 2: target = leaf; break;
          default: target = OddValue(entry, size); break;
        }
        PutLE32(f.data() + entry + 6, target);
        snprintf(text, sizeof text, "index entry at %u aimed at %u", entry, target);
        v.Description = text;
        break;
      }
      case 9: {  // table header items: roots, depths, counts, chain heads
        const uint32_t h = l.HeaderAddress;
        const uint32_t offsets[] = {12, 24, 36, 48, 52, 54, 58, 60, 64};
        const uint32_t at = h + offsets[Below(9)];
        const uint32_t value = OddValue(at, size);
        if (at == h + 52 || at == h + 58 || at == h + 64)
          PutLE16(f.data() + at, static_cast<uint16_t>(Below(2) ? value : Below(40)));
        else
          PutLE32(f.data() + at, value);
        snprintf(text, sizeof text, "table header item at %u set to %u", at - h, value);
        v.Description = text;
        break;
      }
      case 10: {  // a plain table page copied over another
        std::vector<uint32_t> pages;
        for (int usage : {8, 9, 10}) {
          const auto some = PagesOf(f, l.TableID, usage);
          pages.insert(pages.end(), some.begin(), some.end());
        }
        const uint32_t from = Pick(pages), to = Pick(pages);
        std::copy(f.begin() + from, f.begin() + from + kPage, f.begin() + to);
        snprintf(text, sizeof text, "page %u copied over page %u", from / kPage, to / kPage);
        v.Description = text;
        break;
      }
      case 11: {  // the security level or version changed and the checksum recomputed
        if (Below(2)) {
          PutLE32(f.data() + 246, Below(2));
          v.Description = "security level lowered, checksum recomputed";
        } else {
          f[204 + 2 * Below(7)] = static_cast<uint8_t>('0' + Below(10));
          v.Description = "version text changed, checksum recomputed";
        }
        FixSystemHeaderChecksum(f);
        break;
      }
      default: {  // a number of a stored table definition changed
        std::vector<uint32_t> digits;
        for (int table : {kUserMasterTableID, kSystemMasterTableID})
          for (uint32_t page : PagesOf(f, table, 10))
            for (uint32_t at = page; at < page + kPage; ++at)
              if (f[at] >= '0' && f[at] <= '9' && f[at - 1] == ' ' && f[at - 2] == '=') digits.push_back(at);
        const uint32_t at = Pick(digits);
        f[at] = static_cast<uint8_t>('0' + Below(10));
        snprintf(text, sizeof text, "definition number at %u changed", at);
        v.Description = text;
        break;
      }
    }
    v.Description = prefix + v.Description;
  }

  std::mt19937 random_;
};

// Each variant is opened and walked under an alarm of its own, in a few child processes;
// every other round of the twelve kinds of damage also changes it.
TEST(DamagedFileTest, EveryVariantOpensAndWalksOrRaisesAnEngineError) {
  constexpr uint32_t kSeed = 25031;
  constexpr int kVariants = 16 * kDamageKinds;
  constexpr int kWorkers = 4;
  constexpr unsigned kSecondsEach = 20;
  TVariantMaker maker(kSeed);
  TTempFolder folder;
  std::vector<TVariant> variants;
  for (int n = 0; n < kVariants; ++n) variants.push_back(maker.Make(n));
  const std::vector<TOutcome> outcomes = RunEachInChildren(
      kVariants,
      [&](int n) {
        const std::string path = folder.File("v" + std::to_string(n) + ".qvo");
        WriteFile(path, variants[static_cast<size_t>(n)].File);
        OpenAndWalk(path, kUser, kUserPassword, n / 12 % 2 == 1);
      },
      kWorkers, kSecondsEach);
  int walked = 0, refused = 0;
  for (int n = 0; n < kVariants; ++n) {
    const TOutcome& outcome = outcomes[static_cast<size_t>(n)];
    walked += outcome.What == TOutcome::Done;
    refused += outcome.What == TOutcome::EngineError;
    EXPECT_TRUE(outcome.What == TOutcome::Done || outcome.What == TOutcome::EngineError)
        << "seed " << kSeed << " variant " << n << " ("
        << variants[static_cast<size_t>(n)].Description << "): " << KindName(outcome.What) << ": "
        << outcome.Message;
  }
  RecordProperty("walked", walked);
  RecordProperty("refused", refused);
  // The set is worth its time only when it has both kinds.
  EXPECT_GT(walked, kVariants / 10);
  EXPECT_GT(refused, kVariants / 10);
}

// ---- the causes found by the variants, one fixture each

// Offset of the security level in the system header.
constexpr int kSecurityLevelOffset = 246;

// Runs body on a copy of the sample damaged by damage, in a child under an alarm.
TOutcome OnDamagedCopy(const std::function<void(Bytes&, const TSampleLayout&)>& damage,
                       const std::function<void(const std::string&)>& body) {
  TTempFolder folder;
  Bytes file = Sample().File();
  damage(file, Sample().Layout());
  const std::string path = folder.File("Damaged.qvo");
  WriteFile(path, file);
  return RunInChild([&] { body(path); });
}

// The table Contacts of the file at path, open for the user bob.
struct TOpenContacts {
  explicit TOpenContacts(const std::string& path) {
    Setup(db, path);
    db.Open();
    table.SetDataBase(&db);
    table.SetTableName("Contacts");
    table.Open();
  }
  TQvoDataBase db;
  TQvoTable table;
};

void ExpectDamage(const TOutcome& outcome, int code, const std::string& what) {
  EXPECT_EQ(TOutcome::EngineError, outcome.What) << what << ": " << KindName(outcome.What) << ": "
                                                 << outcome.Message;
  EXPECT_EQ(code, outcome.Code) << what << ": " << outcome.Message;
}

void ExpectDamageInContacts(const TOutcome& outcome, int code, const std::string& what) {
  ExpectDamage(outcome, code, what);
  EXPECT_NE(std::string::npos, outcome.Message.find("Table Contacts, page ")) << what << ": "
                                                                            << outcome.Message;
}

// Walks the named table of the file at path as bob.
void WalkOne(const std::string& path, const std::string& name) {
  TQvoDataBase db;
  Setup(db, path);
  db.Open();
  TQvoTable table;
  table.SetDataBase(&db);
  table.SetTableName(name);
  table.Open();
  WalkTable(table);
}

// A damaged table reports its damage; the database still connects and its other tables can
// be read (and so copied out).
TEST(DamagedFileTest, DamagedTableLeavesTheOtherTablesReadable) {
  struct TCase {
    const char* What;
    bool Secured;
    std::function<void(Bytes&, const TSampleLayout&)> Damage;
  };
  const TCase cases[] = {
      {"index leaf zeroed", true,
       [](Bytes& f, const TSampleLayout& l) {
         std::fill(f.begin() + l.Chains[0][0], f.begin() + l.Chains[0][0] + kPage, 0);
       }},
      {"record string length", true,
       [](Bytes& f, const TSampleLayout& l) {
         PutLE16(f.data() + l.Records[0] + l.StringMarkers[1], 999);
       }},
      {"index root", true,
       [](Bytes& f, const TSampleLayout& l) { PutLE32(f.data() + l.HeaderAddress + 48, 4096); }},
      {"stored record size", false,
       [](Bytes& f, const TSampleLayout&) {
         const std::string name = "TableName = 'Contacts'", item = "RecordSize = ";
         const auto def = std::search(f.begin(), f.end(), name.begin(), name.end());
         const auto at = std::search(def, f.end(), item.begin(), item.end());
         ASSERT_NE(f.end(), at);
         *(at + static_cast<long>(item.size())) = '9';
       }}};
  for (const TCase& c : cases) {
    TTempFolder folder;
    Bytes file = Sample(c.Secured).File();
    c.Damage(file, Sample(c.Secured).Layout());
    const std::string path = folder.File("Damaged.qvo");
    WriteFile(path, file);
    const TOutcome contacts = RunInChild([&] { WalkOne(path, "Contacts"); });
    EXPECT_EQ(TOutcome::EngineError, contacts.What) << c.What << ": " << contacts.Message;
    EXPECT_NE(std::string::npos, contacts.Message.find("Table Contacts")) << c.What << ": "
                                                                         << contacts.Message;
    const TOutcome diary = RunInChild([&] { WalkOne(path, "Diary"); });
    EXPECT_EQ(TOutcome::Done, diary.What) << c.What << ": " << diary.Message;
  }
}

// Rebuilding a table from a damaged copy takes over every intact record and counts the
// damaged ones.
TEST(DamagedFileTest, RebuildFromADamagedFileLeavesOutOnlyTheDamagedRecords) {
  const TOutcome outcome = RunInChild([] {
    TTempFolder folder;
    const TSampleLayout& l = Sample(false).Layout();
    Bytes damaged = Sample(false).File();
    // Two of the last records (opening the table reads the first ones).
    const size_t n = l.Records.size();
    PutLE16(damaged.data() + l.Records[n - 2] + l.StringMarkers[0], 999);  // text too long
    damaged[l.Records[n - 5] + 3] ^= 0x40;                                  // not a record here
    WriteFile(folder.File("Damaged.qvo"), damaged);
    WriteFile(folder.File("Target.qvo"), Sample(false).File());
    TQvoDataBase db;
    damage_test::Setup(db, folder.File("Target.qvo"));
    db.Open();
    const int errors = db.RebuildTable("Contacts", folder.File("Damaged.qvo"), nullptr);
    TQvoTable table;
    table.SetDataBase(&db);
    table.SetTableName("Contacts");
    table.Open();
    WalkTable(table);
    // The child reports through its outcome.
    if (errors != 2 || table.RecordCount() != static_cast<int>(l.Records.size()) - 2)
      throw std::runtime_error(Format("%d errors, %d records", errors, table.RecordCount()));
  });
  EXPECT_EQ(TOutcome::Done, outcome.What) << outcome.Message;
}

TEST(DamagedFileTest, TruncatedFileIsReportedWhereABlockIsMissing) {
  const TOutcome outcome = OnDamagedCopy(
      [](Bytes& f, const TSampleLayout& l) { f.resize(l.Records.back() / kPage * kPage + 100); },
      [](const std::string& path) { OpenAndWalk(path); });
  ExpectDamage(outcome, kErrCorruptFile, "truncated");
  EXPECT_NE(std::string::npos, outcome.Message.find("beyond the end of the file")) << outcome.Message;
}

TEST(DamagedFileTest, StringLongerThanItsFieldIsReportedNotCopied) {
  // The field holds 20 bytes.
  for (uint16_t length : {uint16_t{21}, uint16_t{200}, uint16_t{65535}}) {
    const TOutcome outcome = OnDamagedCopy(
        [&](Bytes& f, const TSampleLayout& l) {
          PutLE16(f.data() + l.Records[7] + l.StringMarkers[0], length);
        },
        [](const std::string& path) {
          TOpenContacts open(path);
          WalkTable(open.table);
        });
    ExpectDamageInContacts(outcome, kErrCorruptFile, "length " + std::to_string(length));
  }
}

// An index entry that leads to no record of the table, or to a record with another key, once
// made walks in either direction and jumps go round for ever.
TEST(DamagedFileTest, IndexEntryNotLeadingToItsRecordIsReported) {
  struct TCase {
    const char* What;
    std::function<uint32_t(const TSampleLayout&, uint32_t leaf)> Target;
  };
  const TCase targets[] = {
      {"another record", [](const TSampleLayout& l, uint32_t) { return l.Records[3]; }},
      {"inside a record", [](const TSampleLayout& l, uint32_t) { return l.Records[3] + 1; }},
      {"its own leaf", [](const TSampleLayout&, uint32_t leaf) { return leaf; }}};
  const std::function<void(TQvoTable&)> moves[] = {
      [](TQvoTable& t) { for (t.First(); !t.Eof(); t.Next()) {} },
      [](TQvoTable& t) { for (t.Last(); !t.Bof(); t.Prior()) {} },
      [](TQvoTable& t) { t.First(); t.MoveBy(1000); t.MoveBy(-1000); }};
  for (const TCase& target : targets) {
    for (size_t m = 0; m < std::size(moves); ++m) {
      const TOutcome outcome = OnDamagedCopy(
          [&](Bytes& f, const TSampleLayout& l) {
            const uint32_t leaf = l.Chains[0][1];  // of the index ByName
            PutLE32(f.data() + leaf + 16 + 5 * GetLE16(f.data() + leaf + 16) + 6,
                    target.Target(l, leaf));
          },
          [&](const std::string& path) {
            TOpenContacts open(path);
            open.table.SetIndexName("ByName");
            moves[m](open.table);
          });
      ExpectDamageInContacts(outcome, kErrCorruptIndex,
                             std::string(target.What) + ", move " + std::to_string(m));
    }
  }
  // The master table of the user tables read through a zeroed record page: connecting
  // reports it instead of going round.
  const TOutcome outcome = OnDamagedCopy(
      [](Bytes& f, const TSampleLayout&) {
        for (uint32_t page : PagesOf(f, kUserMasterTableID, 9))
          std::fill(f.begin() + page, f.begin() + page + kPage, 0);
      },
      [](const std::string& path) { OpenAndWalk(path); });
  EXPECT_EQ(TOutcome::EngineError, outcome.What) << outcome.Message;
  EXPECT_NE(std::string::npos, outcome.Message.find("Table $MSTRTBLUSER, page ")) << outcome.Message;
}

// Two faults among the records of one batch read ahead of a walk (entries 10 and 30 of the
// first leaf: the batch read at entry 5 holds both): the one the walk meets first is
// reported, as reading the records one by one reports it, whichever kind each is. An entry
// leading into the middle of a record fails its check; one leading far beyond the end of
// the file fails the batch's read together, which must not report it before the first.
TEST(DamagedFileTest, ReadAheadBatchReportsTheFaultTheWalkMeetsFirst) {
  enum TFault { kInsideRecord, kBeyondFile };
  const struct {
    TFault First, Second;
    int Code;
  } cases[] = {{kInsideRecord, kBeyondFile, kErrCorruptIndex},
               {kBeyondFile, kInsideRecord, kErrCorruptFile}};
  for (const auto& c : cases) {
    const TOutcome outcome = OnDamagedCopy(
        [&](Bytes& f, const TSampleLayout& l) {
          const uint32_t leaf = l.Chains[0][0];  // of the index ByName, its first
          const uint32_t k = GetLE16(f.data() + leaf + 16);
          ASSERT_GT(GetLE32(f.data() + leaf + 4) / k, 30u) << "entries in the leaf";
          auto aim = [&](uint32_t entry, TFault fault) {
            PutLE32(f.data() + leaf + 16 + entry * k + 6,
                    fault == kInsideRecord ? l.Records[3] + 1
                                           : static_cast<uint32_t>(f.size()) + 64 * kPage);
          };
          aim(10, c.First);
          aim(30, c.Second);
        },
        [](const std::string& path) {
          TOpenContacts open(path);
          open.table.SetIndexName("ByName");
          for (open.table.First(); !open.table.Eof(); open.table.Next()) {
          }
        });
    ExpectDamageInContacts(outcome, c.Code, "code " + std::to_string(c.Code));
  }
}

TEST(DamagedFileTest, LeafChainInACircleIsReported) {
  // One link aimed back, or the last and first leaves linked both ways into a ring.
  const std::function<void(Bytes&, const std::vector<uint32_t>&)> circles[] = {
      [](Bytes& f, const std::vector<uint32_t>& chain) {
        PutLE32(f.data() + chain.back() + 8, chain.front());
      },
      [](Bytes& f, const std::vector<uint32_t>& chain) {
        PutLE32(f.data() + chain.back() + 8, chain.front());
        PutLE32(f.data() + chain.front() + 12, chain.back());
      }};
  const std::function<void(TQvoTable&)> walks[] = {
      [](TQvoTable& t) { for (t.First(); !t.Eof(); t.Next()) {} },
      [](TQvoTable& t) { for (t.Last(); !t.Bof(); t.Prior()) {} },
      [](TQvoTable& t) {
        TCompoundList list;
        t.LoadRecordList(list);
      },
      [](TQvoTable& t) {
        TQvoBaseHash hash(4096, 4096, 24);
        hash.SetFieldName("Last");
        t.LoadHashListOfRecords(hash, nullptr);
      }};
  for (size_t c = 0; c < std::size(circles); ++c) {
    for (size_t w = 0; w < std::size(walks); ++w) {
      const TOutcome outcome = OnDamagedCopy(
          [&](Bytes& f, const TSampleLayout& l) { circles[c](f, l.Chains[0]); },
          [&](const std::string& path) {
            TOpenContacts open(path);
            open.table.SetIndexName("ByName");
            walks[w](open.table);
          });
      ExpectDamageInContacts(outcome, kErrCorruptIndex,
                             "circle " + std::to_string(c) + ", walk " + std::to_string(w));
    }
  }
}

// A circle is reported however the memo is read; one of blocks without bytes, which never
// brings a read bounded by the record's length to that length, included.
TEST(DamagedFileTest, BlobChainInACircleIsReported) {
  const struct {
    bool self;   // the last block of a chain of two leads to itself, else to the chain's start
    bool empty;  // and holds no bytes
    const char* what;
  } cases[] = {{true, false, "self"}, {false, false, "back"}, {true, true, "empty self"}};
  for (const auto& c : cases) {
    const TOutcome outcome = OnDamagedCopy(
        [&](Bytes& f, const TSampleLayout& l) {
          for (uint32_t block : l.Blobs) {
            const uint32_t next = GetLE32(f.data() + block);
            if (next == 0 || GetLE32(f.data() + next) != 0) continue;
            PutLE32(f.data() + next, c.self ? next : block);
            if (c.empty) PutLE32(f.data() + next + 4, 0);
            return;
          }
          FAIL() << "no chain of two blocks";
        },
        [](const std::string& path) {
          TOpenContacts open(path);
          WalkTable(open.table);
        });
    ExpectDamageInContacts(outcome, kErrCorruptBlob, c.what);
  }
}

// A chain that holds fewer bytes than its record says is reported, whether the memo is read
// as text or through a blob stream.
TEST(DamagedFileTest, BlobChainShorterThanItsRecordSaysIsReported) {
  for (bool stream : {false, true}) {
    const TOutcome outcome = OnDamagedCopy(
        [&](Bytes& f, const TSampleLayout& l) {
          // The last block of a chain loses its last byte.
          for (uint32_t block : l.Blobs) {
            const uint32_t length = GetLE32(f.data() + block + 4);
            if (GetLE32(f.data() + block) != 0 || length < 2) continue;
            PutLE32(f.data() + block + 4, length - 1);
            return;
          }
          FAIL() << "no blob block to shorten";
        },
        [&](const std::string& path) {
          TOpenContacts open(path);
          TQvoTable& table = open.table;
          TField& notes = table.FieldByName("Notes");
          for (table.First(); !table.Eof(); table.Next()) {
            if (stream)
              (void)table.CreateBlobStream(&notes, TBlobStreamMode::bmRead);
            else
              (void)notes.AsString();
          }
        });
    ExpectDamageInContacts(outcome, kErrCorruptBlob, stream ? "stream" : "text");
  }
}

// Lowering the security level in the system header and recomputing its checksum once opened
// a secured database with the master key alone.
TEST(DamagedFileTest, LoweredSecurityLevelIsRefused) {
  for (int level : {kSecurityOpen, kSecurityEncrypted}) {
    const TOutcome outcome = OnDamagedCopy(
        [&](Bytes& f, const TSampleLayout&) {
          PutLE32(f.data() + kSecurityLevelOffset, static_cast<uint32_t>(level));
          FixSystemHeaderChecksum(f);
        },
        [](const std::string& path) { OpenAndWalk(path, "", ""); });
    ExpectDamage(outcome, kErrCorruptHeader, "level " + std::to_string(level));
  }
}

TEST(DamagedFileTest, UntouchedSecuredDatabaseOpensForItsUsers) {
  const auto untouched = [](Bytes&, const TSampleLayout&) {};
  EXPECT_EQ(TOutcome::Done,
            OnDamagedCopy(untouched, [](const std::string& path) { OpenAndWalk(path); }).What);
  EXPECT_EQ(TOutcome::Done, OnDamagedCopy(untouched, [](const std::string& path) {
                              OpenAndWalk(path, "administrator", kAdminPassword);
                            }).What);
  const TOutcome changed = OnDamagedCopy(untouched, [](const std::string& path) {
    OpenAndWalk(path, kUser, kUserPassword, true);
  });
  EXPECT_EQ(TOutcome::Done, changed.What) << changed.Message;
  ExpectDamage(OnDamagedCopy(untouched,
                             [](const std::string& path) { OpenAndWalk(path, kUser, "guess"); }),
               10036, "wrong password");
  ExpectDamage(OnDamagedCopy(untouched, [](const std::string& path) { OpenAndWalk(path, "", ""); }),
               10036, "no user");
}

}  // namespace
