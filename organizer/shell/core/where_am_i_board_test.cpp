// The where-am-I board on a real organizer database: when an entry is shown and when it goes,
// the purge of every user's expired entries, the list and its order, the checks and the saving
// of entries with the logged-in user as the one who entered them, and two organizers in
// processes of their own purging and editing the same board.
#include "organizer/shell/core/where_am_i_board.h"

#include <gtest/gtest.h>

#include <thread>

#include "organizer/shell/core/messages_board_test_support.h"

namespace {

using namespace board_test;

// The board routines are handed their time, so the tests run on this fixed noon and never wait for
// a clock.
const TDateTime kNow = EncodeDate(2026, 3, 10) + EncodeTime(12, 0, 0, 0);
// A TDateTime counts days, so an hour is 1/24.
const TDateTime kHour = 1.0 / 24;

class BoardTest : public ::testing::Test {
 protected:
  // db is a member and so already built, with Ann as the logged-in user, when the users are added.
  BoardTest() { AddUsers(db.module); }

  // Not a mere read: LoadBoard purges first, so asking with a later time deletes the entries
  // expired by then.
  std::vector<int> ListedIDs(TDateTime now) {
    std::vector<int> ids;
    for (const TBoardListRow& row : LoadBoard(now)) ids.push_back(row.ID);
    return ids;
  }
  TBoardEntry Entry(int user, const std::string& message, TDateTime from, TDateTime to) {
    TBoardEntry entry;
    entry.ResourceID = user;
    entry.Message = message;
    entry.Activation = from;
    entry.Expiry = to;
    return entry;
  }

  shell_test::TOrganizerDatabase db{kAnn};
};

TEST(BoardRulesTest, AnEntryIsShownStrictlyBetweenActivationAndExpiryAndGoesAfterIt) {
  // The cases with now exactly on a boundary pin the strict comparisons: {-1, 0, 0} has just
  // reached its expiry and is neither shown nor expired.
  struct Case {
    double from, to, now;  // hours from kNow
    bool shown, expired;
  } cases[] = {
      {-1, 1, 0, true, false},    {0, 1, 0, false, false},   {-1, 0, 0, false, false},
      {1, 2, 0, false, false},    {-2, -1, 0, false, true},  {0, 0, 0, false, false},
      {-1, -1, 0, false, true},   {-1, 1, 1.5, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " .. " << c.to << " at " << c.now);
    const TDateTime from = kNow + c.from * kHour, to = kNow + c.to * kHour, now = kNow + c.now * kHour;
    EXPECT_EQ(IsBoardEntryShown(from, to, now), c.shown);
    EXPECT_EQ(IsBoardEntryExpired(to, now), c.expired);
  }
}

TEST(BoardRulesTest, ExpiryTextIsTheShortDateAndTime) {
  // The 30 seconds are dropped, not rounded up into the next minute.
  EXPECT_EQ(ExpiryText(EncodeDate(2026, 3, 9) + EncodeTime(17, 5, 30, 0)), "09/03/2026 17:05");
}

TEST_F(BoardTest, ARefreshPurgesEveryUsersExpiredEntriesAndListsTheCurrentOnes) {
  // At kNow, here and bobs are running, gone is past its expiry, soon has not begun, and instant
  // begins and ends at that very moment.
  const int here = AddEntry(db.module, kAnn, "In the office", kNow - kHour, kNow + kHour);
  const int gone = AddEntry(db.module, kBob, "At lunch", kNow - 2 * kHour, kNow - kHour);
  const int soon = AddEntry(db.module, kCy, "Meeting", kNow + kHour, kNow + 2 * kHour);
  const int bobs = AddEntry(db.module, kBob, "Holiday", kNow - 24 * kHour, kNow + 48 * kHour, kAnn);
  const int instant = AddEntry(db.module, kCy, "Blink", kNow, kNow);

  const std::vector<TBoardListRow> list = LoadBoard(kNow);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].ID, here);
  EXPECT_EQ(list[0].Name, "Lee, Ann");
  EXPECT_EQ(list[0].Message, "In the office");
  EXPECT_EQ(list[0].Expires, kNow + kHour);
  EXPECT_EQ(list[1].ID, bobs);
  EXPECT_EQ(list[1].Name, "Ray, Bob") << "listed under the user it is about";
  EXPECT_EQ(list[1].ResourceID, kBob);
  EXPECT_EQ(IDs(db.module.tblWhereAmI), (std::vector<int>{here, soon, bobs, instant}))
      << "only the expired entry went";

  // An entry whose expiry equals its activation is never shown and goes right after.
  EXPECT_EQ(ListedIDs(kNow + 1e-7), (std::vector<int>{here, bobs}));
  // 1e-7 of a day is about 9 milliseconds, enough to put now past the expiry of instant, which
  // that load therefore purged.
  EXPECT_EQ(IDs(db.module.tblWhereAmI), (std::vector<int>{here, soon, bobs}));
  // An hour and a half on, here has expired and soon, which runs from one hour to two, has taken
  // its place in the list.
  EXPECT_EQ(ListedIDs(kNow + 1.5 * kHour), (std::vector<int>{soon, bobs}));
  EXPECT_EQ(PurgeBoard(kNow + 3 * kHour), 1);
  EXPECT_EQ(IDs(db.module.tblWhereAmI), (std::vector<int>{bobs}));
  (void)gone;
}

TEST_F(BoardTest, ListOrderByEachColumnAndDirection) {
  // Ties are planted in each column: a and d are both Bob's, lunch and Lunch differ only by case,
  // and b and d end together.
  const int a = AddEntry(db.module, kBob, "lunch", kNow - kHour, kNow + 3 * kHour);
  const int b = AddEntry(db.module, kCy, "Away", kNow - kHour, kNow + 1 * kHour);
  const int c = AddEntry(db.module, kAnn, "Lunch", kNow - kHour, kNow + 2 * kHour);
  const int d = AddEntry(db.module, kBob, "desk", kNow - kHour, kNow + 1 * kHour);
  // Equal rows keep their loaded order in both directions, so a reversed sort is not the forward
  // list read backwards: by name it is b, a, d, c and not b, d, a, c.
  struct Case {
    int column;
    bool reverse;
    std::vector<int> order;
  } cases[] = {
      {bcName, false, {c, a, d, b}},    {bcName, true, {b, a, d, c}},
      {bcMessage, false, {b, d, a, c}}, {bcMessage, true, {a, c, d, b}},
      {bcExpires, false, {b, d, c, a}}, {bcExpires, true, {a, c, b, d}},
  };
  const std::vector<TBoardListRow> loaded = LoadBoard(kNow);
  for (const Case& test : cases) {
    // Each case starts from a fresh copy, as sorting an already sorted list would settle ties by
    // the previous case's order.
    std::vector<TBoardListRow> rows = loaded;
    SortBoardRows(rows, TListSort(test.column, test.reverse));
    std::vector<int> ids;
    for (const TBoardListRow& row : rows) ids.push_back(row.ID);
    EXPECT_EQ(ids, test.order) << "column " << test.column << (test.reverse ? " reversed" : "");
  }
}

TEST_F(BoardTest, ChecksInTheirOrder) {
  // Entries with several faults show which check comes first: the third case has all three and
  // reports NoUser, the seventh has two and reports the expiry.
  struct Case {
    int user;
    const char* message;
    double from, to;
    TBoardCheck check;
  } cases[] = {
      {kBob, "Out", 0, 1, TBoardCheck::Ok},
      {kBob, "Out", 1, 1, TBoardCheck::Ok},
      {-1, "", 1, 0, TBoardCheck::NoUser},
      {kHidden, "Out", 0, 1, TBoardCheck::NoUser},
      {kSystem, "Out", 0, 1, TBoardCheck::NoUser},
      {42, "Out", 0, 1, TBoardCheck::NoUser},
      {kBob, "", 1, 0, TBoardCheck::ExpiryBeforeActivation},
      {kBob, "  ", 0, 1, TBoardCheck::NoMessage},
  };
  for (const Case& c : cases) {
    const TBoardEntry entry = Entry(c.user, c.message, kNow + c.from * kHour, kNow + c.to * kHour);
    EXPECT_EQ(CheckBoardEntry(entry), c.check) << c.user << " '" << c.message << "'";
    if (c.check != TBoardCheck::Ok) {
      EXPECT_THROW(SaveBoardEntry(-1, entry, kNow), Exception);
    }
  }
  // The valid cases were only checked, not saved, so a row here could come only from a save that
  // had to throw.
  EXPECT_TRUE(IDs(db.module.tblWhereAmI).empty());
}

TEST_F(BoardTest, TheLoggedInUserIsTheOneWhoEnteredAnEntryAboutAnother) {
  const int id = SaveBoardEntry(-1, Entry(kBob, "  Visiting a client ", kNow, kNow + kHour), kNow);
  TBoardEntry read;
  ASSERT_TRUE(ReadBoardEntry(id, read));
  EXPECT_EQ(read.ResourceID, kBob);
  EXPECT_EQ(read.EnteredByResourceID, kAnn);
  EXPECT_EQ(read.EnteredDateTime, kNow);
  EXPECT_EQ(read.Message, "Visiting a client");
  EXPECT_EQ(read.Activation, kNow);
  EXPECT_EQ(read.Expiry, kNow + kHour);

  // Cy changes it later: the entry keeps its ID and names him.
  Globals.ResourceID = kCy;
  TBoardEntry changed = Entry(kAnn, "Back at three", kNow, kNow + 3 * kHour);
  changed.EnteredByResourceID = kBob;  // ignored
  EXPECT_EQ(SaveBoardEntry(id, changed, kNow + kHour), id);
  ASSERT_TRUE(ReadBoardEntry(id, read));
  EXPECT_EQ(read.ResourceID, kAnn);
  EXPECT_EQ(read.EnteredByResourceID, kCy);
  EXPECT_EQ(read.EnteredDateTime, kNow + kHour);
  EXPECT_EQ(IDs(db.module.tblWhereAmI), (std::vector<int>{id}));

  EXPECT_TRUE(DeleteBoardEntry(id));
  EXPECT_FALSE(DeleteBoardEntry(id));
  EXPECT_FALSE(ReadBoardEntry(id, read));
  EXPECT_EQ(SaveBoardEntry(id, changed, kNow), -1) << "an entry gone is not written again";
  EXPECT_TRUE(IDs(db.module.tblWhereAmI).empty());
}

TEST_F(BoardTest, AnEntryPurgedByAnotherOrganizerIsGoneForEditAndDelete) {
  const int id = AddEntry(db.module, kAnn, "Short", kNow - 2 * kHour, kNow - kHour);
  // Expired but still in the table, since nothing has purged the board yet.
  ASSERT_EQ(IDs(db.module.tblWhereAmI), (std::vector<int>{id}));
  // Bob's load must list nothing, and in passing it purges Ann's expired entry.
  TOtherOrganizer bob(db, kBob, [](char) {
    if (!LoadBoard(kNow).empty()) throw Exception("listed");
  });
  ASSERT_TRUE(bob.Run('r'));
  TBoardEntry entry;
  EXPECT_FALSE(ReadBoardEntry(id, entry));
  EXPECT_EQ(SaveBoardEntry(id, Entry(kAnn, "Longer", kNow, kNow + kHour), kNow), -1);
  EXPECT_FALSE(DeleteBoardEntry(id));
  EXPECT_TRUE(IDs(db.module.tblWhereAmI).empty());
}

TEST_F(BoardTest, TwoOrganizersPurgingAtOnceRemoveEachExpiredEntryOnce) {
  constexpr int kExpired = 120;
  std::vector<int> kept;
  // Every tenth expired entry is followed by a current one, 12 in all, scattered among the 120 so
  // that both purges walk past rows they must leave.
  for (int i = 0; i < kExpired; ++i) {
    AddEntry(db.module, kBob, "old", kNow - 2 * kHour, kNow - kHour);
    if (i % 10 == 0) kept.push_back(AddEntry(db.module, kCy, "current", kNow - kHour, kNow + kHour));
  }
  TOtherOrganizer bob(db, kBob, [](char) { PurgeBoard(kNow); });
  // The other organizer starts its purge; this one purges at the same time.
  std::thread other([&bob] { EXPECT_TRUE(bob.Run('p')); });
  const int purged = PurgeBoard(kNow);
  // Both purges must be over before the table is compared, and a std::thread still joinable when
  // destroyed ends the program.
  other.join();
  // How the 120 are shared out depends on timing, so this purge's own count is only bounded; the
  // table's content is what must be exact.
  EXPECT_LE(purged, kExpired);
  EXPECT_EQ(IDs(db.module.tblWhereAmI), kept);
  EXPECT_EQ(ListedIDs(kNow), kept);
}

}  // namespace
