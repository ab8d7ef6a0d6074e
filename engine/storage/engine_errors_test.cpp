/*
 * Checks the error table, its lookup and the path from a raise to the exception and the log line.
 * The table tests read the rows directly and through FindEngineError. The raise tests run a
 * raising call inside Caught, which hands back the exception so its code, texts and sender can be
 * compared. The log test also goes through DBLogger, whose state outlives a single test, so the
 * clock and the line limit are set for the test and set again afterwards.
 */
#include "engine/storage/engine_errors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/storage/db_logger.h"

namespace {

// The class name is fixed while the name may be empty, which lets the log test tell apart the two
// ways a caller is named.
class NamedSender : public TErrorSender {
 public:
  explicit NamedSender(std::string name) : name_(std::move(name)) {}
  std::string Name() const override { return name_; }
  std::string ClassName() const override { return "TQvoDataBase"; }

 private:
  std::string name_;
};

// Pins the date-time text of the process log for one test and restores the clock after.
class FixedLogClock {
 public:
  FixedLogClock() { DBLogger().SetDateTimeText([] { return std::string("NOW"); }); }
  ~FixedLogClock() { DBLogger().SetDateTimeText(nullptr); }
};

// Runs fn, which must throw EQvoDatabaseError, and returns the exception.
template <class Fn>
EQvoDatabaseError Caught(Fn fn) {
  // The exception is returned as a copy, so it can be examined after the handler has ended.
  try {
    fn();
  } catch (const EQvoDatabaseError& e) {
    return e;
  }
  // ADD_FAILURE records the failure without returning, which a function with a return value needs;
  // the placeholder with code 0 then lets the test run on.
  ADD_FAILURE() << "no EQvoDatabaseError raised";
  return EQvoDatabaseError(0, nullptr, "", "");
}

TEST(EngineErrorTable, HasUnknownRowsAtBothEndsAndUniqueCodesBetween) {
  ASSERT_EQ(318, kEngineErrorTableSize);
  for (int row : {0, kEngineErrorTableSize - 1}) {
    EXPECT_EQ(0xFFFF, EngineErrorTable[row].Code) << row;
    EXPECT_STREQ("Error code unknown", EngineErrorTable[row].Text) << row;
  }
  std::set<int> codes;
  int empty_texts = 0;
  // Skipping both end rows leaves 318 - 2 = 316 rows, so 316 distinct codes mean that none
  // repeats.
  for (int row = 1; row < kEngineErrorTableSize - 1; ++row) {
    EXPECT_TRUE(codes.insert(EngineErrorTable[row].Code).second) << EngineErrorTable[row].Code;
    if (EngineErrorTable[row].Text[0] == '\0') ++empty_texts;
  }
  EXPECT_EQ(316u, codes.size());
  EXPECT_EQ(0u, codes.count(0xFFFF));
  EXPECT_EQ(17, empty_texts);
}

TEST(EngineErrorTable, KeepsTheListedOrderAndTexts) {
  EXPECT_EQ(0x2101, EngineErrorTable[1].Code);
  EXPECT_EQ(0x3306, EngineErrorTable[316].Code);
  EXPECT_STREQ("Update operation aborted", EngineErrorTable[316].Text);
}

// Texts are compared exactly, odd spelling and double blanks included. 65536 + 130 would find the
// row of 130 if the code were cut to 16 bits before the lookup.
TEST(EngineErrorTable, FindsListedCodesWithTheirExactTexts) {
  struct Case {
    int32_t code;
    const char* text;
  } cases[] = {
      {130, "Alter table operation failed (exact cause unknown)"},
      {8449, "Cannot open the requested file"},
      {9473, "Not enough Memory for this op "},
      {9645, "SQL Error"},
      {9988, "File not found"},
      {10006, "Invalid array of  val. check descriptors"},
      {10241, ""},
      {10249, "The requested lock could not be obtained. The request timed out"},
      {10497, "Not sufficient field  rights for operation"},
      {11047, "Unkown | illegal error from rtl"},
      {11269, ""},
      {13057, "File already exsits"},
      {10114, "Error code unknown"},
      {65535, "Error code unknown"},
      {-1, "Error code unknown"},
      {65536 + 130, "Error code unknown"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.text, FindEngineError(c.code).Text) << c.code;
  // Both end rows carry the same text, so only the address shows that row 0 is the answer.
  EXPECT_EQ(&EngineErrorTable[0], &FindEngineError(65535));
}

TEST(RaiseEngineError, CarriesCodeAsRaisedAndTableText) {
  EQvoDatabaseError e = Caught([] { RaiseEngineError(10114, "TDiskMgr.Open"); });
  EXPECT_EQ(10114, e.ErrorCode());
  EXPECT_EQ("Error code unknown", e.TableMessage());
  EXPECT_EQ("TDiskMgr.Open", e.Context());
  EXPECT_EQ(nullptr, e.Sender());

  e = Caught([] { RaiseEngineError(130, "TQvoTable.Restructure"); });
  EXPECT_EQ(130, e.ErrorCode());
  EXPECT_EQ("Alter table operation failed (exact cause unknown)", e.TableMessage());
}

// Without a custom message the code comes before the table text; with one, the table text comes
// first and the custom message follows the code.
TEST(RaiseEngineError, ComposesShortAndLongMessages) {
  EXPECT_EQ("The Solvane database engine raised an error\r\n (error code #9988). File not found",
            Caught([] { RaiseEngineError(9988, "TQvoFile.Open"); }).Message());
  EXPECT_EQ(
      "The Solvane database engine raised an error\r\n File not found (error code #9988) - "
      "/data/Kestrum.qvo",
      Caught([] { RaiseEngineError(9988, "TQvoFile.Open", "/data/Kestrum.qvo"); }).Message());
  // A code without text ends in the full stop and one blank.
  EXPECT_EQ("The Solvane database engine raised an error\r\n (error code #10241). ",
            Caught([] { RaiseEngineError(10241, "TLockMgr.Lock"); }).Message());
}

TEST(RaiseEngineError, FmtBuildsTheCustomMessage) {
  NamedSender sender("dbMain");
  EQvoDatabaseError e = Caught(
      [&] { RaiseEngineErrorFmt(10024, "TQvoTable.Open", &sender, "Table %s (%d)", "Contacts", 7); });
  EXPECT_EQ("Table Contacts (7)", e.CustomMessage());
  EXPECT_EQ(&sender, e.Sender());
  EXPECT_EQ("No such table", e.TableMessage());
}

// The caller is blank without a sender, the sender's name when it has one, and its class name
// otherwise. The logged code is that of the row found: the unlisted 10114 appears as 65535,
// although the exception keeps 10114.
TEST(RaiseEngineError, AppendsOneLogLinePerRaiseNamingTheCaller) {
  FixedLogClock clock;
  NamedSender named("dbMain");
  NamedSender unnamed("");
  struct Case {
    const TErrorSender* sender;
    int32_t code;
    std::string line;
  } cases[] = {
      {nullptr, 10114,
       "       NOW;                  TDiskMgr.Open : Exception:  Caller                      ErrCode "
       "65535 [ErrContext Error code unknown]. CustomMsg detail"},
      {&named, 130,
       "       NOW;                  TDiskMgr.Open : Exception:  Caller               dbMain ErrCode "
       "  130 [ErrContext Alter table operation failed (exact cause unknown)]. CustomMsg detail"},
      {&unnamed, 9645,
       "       NOW;                  TDiskMgr.Open : Exception:  Caller         TQvoDataBase ErrCode "
       " 9645 [ErrContext SQL Error]. CustomMsg detail"},
  };
  for (const Case& c : cases) {
    DBLogger().SetMaxLines(0);  // keep every line while counting
    // The count before the raise is also the index of the line the raise appends.
    const int before = DBLogger().Lines().Count();
    Caught([&] { RaiseEngineError(c.code, "TDiskMgr.Open", "detail", c.sender); });
    ASSERT_EQ(before + 1, DBLogger().Lines().Count());
    EXPECT_EQ(c.line, DBLogger().Lines()[before]);
    DBLogger().SetMaxLines(500);
  }
}

}  // namespace
