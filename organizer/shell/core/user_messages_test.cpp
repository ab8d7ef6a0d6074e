// Messages between users on a real organizer database: which messages a user's list shows and
// in what order, what listing and reading store, the unread test, sending with its checks, and
// that a user opens and deletes only his own messages; another organizer in a process of its
// own sends and deletes on the same file.
#include "organizer/shell/core/user_messages.h"

#include <gtest/gtest.h>

#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/image_list.h"
#include "organizer/shell/core/messages_board_test_support.h"
#include "organizer/shell/core/shared_rows.h"

namespace {

using namespace board_test;

// Checks the message routines against a real database in which Ann is logged in, with all times
// fixed relative to one moment, kNow. The tests put rows straight into the table with AddMessage,
// call a routine, and read the stored fields back through Field, so both the result and the effect
// on the table are seen. Where a second organizer takes part, a TOtherOrganizer runs a callback
// step by step, each step chosen by a letter.
const TDateTime kNow = EncodeDate(2026, 3, 10) + EncodeTime(12, 0, 0, 0);
// Times count in days, and a day has 1440 minutes.
const TDateTime kMinute = 1.0 / 1440;

// Gives each test its own database with the users already in it.
class UserMessagesTest : public ::testing::Test {
 protected:
  // Members are built before the constructor body runs, so db is ready when the users are added.
  UserMessagesTest() { AddUsers(db.module); }

  std::vector<int> ListedIDs(TDateTime now) {
    std::vector<int> ids;
    for (const TMessageListRow& row : LoadMessageList(now)) ids.push_back(row.ID);
    return ids;
  }
  // Reads one stored field afresh through its own table use; an id without a row gives an empty
  // Variant, so a missing row does not fail here by itself.
  Variant Field(int id, const char* field) {
    TTableUse rows(db.module.tblMessages);
    return rows.Find("ID", Variant(id)) ? rows->FieldByName(field).Value() : Variant();
  }

  shell_test::TOrganizerDatabase db{kAnn};
};

// The values 3 and -1 lie just outside the valid range on either side.
TEST(MessagePriorityTest, TextsAndPictures) {
  struct Case {
    int priority;
    const char* text;
    int image;
  } cases[] = {{0, "Low", TImageIndex::PriorityLow},
               {1, "Normal", TImageIndex::PriorityNormal},
               {2, "High", TImageIndex::PriorityHigh},
               {3, "", -1},
               {-1, "", -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(PriorityText(c.priority), c.text) << c.priority;
    EXPECT_EQ(PriorityImage(c.priority), c.image) << c.priority;
  }
}

// The middle case is the boundary: at the very moment of activation the message is still inactive.
TEST(MessagePriorityTest, AMessageIsActiveOnlyAfterItsActivation) {
  EXPECT_TRUE(IsMessageActive(kNow - kMinute, kNow));
  EXPECT_FALSE(IsMessageActive(kNow, kNow));
  EXPECT_FALSE(IsMessageActive(kNow + 5 * kMinute, kNow));
}

// Five rows cover the cases: two are left out, one as not yet due and one as addressed to Bob, and
// three are listed, among them one from an id without a user.
TEST_F(UserMessagesTest, TheListHoldsTheUsersActiveMessagesAndListingEndsTheirNewness) {
  const int lunch = AddMessage(db.module, kBob, kAnn, "Lunch", kNow - 60 * kMinute, 2);
  const int later = AddMessage(db.module, kBob, kAnn, "Later", kNow + 5 * kMinute);
  const int bobs = AddMessage(db.module, kAnn, kBob, "For Bob", kNow - 60 * kMinute);
  const int self = AddMessage(db.module, kAnn, kAnn, "Note to self", kNow - kMinute, 0, true, false);
  const int ghost = AddMessage(db.module, 42, kAnn, "From a user gone", kNow - kMinute, 1);

  const std::vector<TMessageListRow> list = LoadMessageList(kNow);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].ID, lunch);
  EXPECT_EQ(list[0].From, "Ray, Bob");
  EXPECT_EQ(list[0].Title, "Lunch");
  EXPECT_EQ(list[0].Priority, mpHigh);
  EXPECT_FALSE(list[0].IsRead);
  EXPECT_EQ(list[1].ID, self);
  EXPECT_EQ(list[1].From, "Lee, Ann") << "a message to oneself is listed like any other";
  EXPECT_TRUE(list[1].IsRead);
  EXPECT_EQ(list[2].ID, ghost);
  EXPECT_EQ(list[2].From, ", ") << "a sender without a users row has empty names";

  for (int id : {lunch, self, ghost}) EXPECT_FALSE(Field(id, "IsNew").AsBoolean()) << id;
  EXPECT_TRUE(Field(later, "IsNew").AsBoolean()) << "not listed yet";
  EXPECT_TRUE(Field(bobs, "IsNew").AsBoolean()) << "another user's message";
  EXPECT_FALSE(Field(lunch, "IsRead").AsBoolean()) << "listing is not reading";

  // Five minutes ahead: listed by the first refresh after that moment.
  EXPECT_EQ(ListedIDs(kNow + 5 * kMinute), (std::vector<int>{lunch, self, ghost}));
  // The extra 1e-7 of a day is about 9 milliseconds, enough to pass the activation. "Later" then
  // appears second because the list follows the table, not the activation times.
  EXPECT_EQ(ListedIDs(kNow + 5 * kMinute + 1e-7), (std::vector<int>{lunch, later, self, ghost}));
  EXPECT_FALSE(Field(later, "IsNew").AsBoolean());
}

// In each direction the expected orders keep tied rows in table order: a and d share a sender, and
// "budget" and "Budget" are equal without case. Reversing by subject therefore gives d, a, c, b,
// with a still before c, and not a plain mirror of the ascending order.
TEST_F(UserMessagesTest, ListOrderByEachColumnAndDirection) {
  // Captions "Ray, Bob", "young, cy", "Lee, Ann"; equal keys keep the table's order.
  const int a = AddMessage(db.module, kBob, kAnn, "budget", kNow - 1, 1);
  const int b = AddMessage(db.module, kCy, kAnn, "Agenda", kNow - 1, 2);
  const int c = AddMessage(db.module, kAnn, kAnn, "Budget", kNow - 1, 0);
  const int d = AddMessage(db.module, kBob, kAnn, "call", kNow - 1, 1);
  struct Case {
    int column;
    bool reverse;
    std::vector<int> order;
  } cases[] = {
      {mcFrom, false, {c, a, d, b}},     {mcFrom, true, {b, a, d, c}},
      {mcSubject, false, {b, a, c, d}},  {mcSubject, true, {d, a, c, b}},
      {mcPriority, false, {c, a, d, b}}, {mcPriority, true, {b, a, d, c}},
  };
  const std::vector<TMessageListRow> loaded = LoadMessageList(kNow);
  for (const Case& test : cases) {
    // Each case sorts a new copy, because order left by an earlier case would change how ties come
    // out.
    std::vector<TMessageListRow> rows = loaded;
    SortMessageRows(rows, TListSort(test.column, test.reverse));
    std::vector<int> ids;
    for (const TMessageListRow& row : rows) ids.push_back(row.ID);
    EXPECT_EQ(ids, test.order) << "column " << test.column << (test.reverse ? " reversed" : "");
  }
}

// A fresh sort is already ascending on column 0, so a first click there reverses it, while a first
// click on another column starts ascending. In the last case column 1 is clicked three times:
// ascending, descending, ascending.
TEST(ListSortTest, HeaderClicksToggleTheSortedColumnAndStartOthersAscending) {
  struct Case {
    std::vector<int> clicks;
    int column;
    bool reverse;
  } cases[] = {{{}, 0, false},        {{0}, 0, true},         {{0, 0}, 0, false},
               {{2}, 2, false},       {{2, 2}, 2, true},      {{2, 2, 1}, 1, false},
               {{0, 1, 1, 1}, 1, false}};
  for (const Case& c : cases) {
    TListSort sort;
    for (int column : c.clicks) sort.ColumnClick(column);
    EXPECT_EQ(sort.Column, c.column);
    EXPECT_EQ(sort.Reverse, c.reverse);
    // Only the sorted column carries an arrow; the others must give -1.
    for (int column = 0; column < 3; ++column)
      EXPECT_EQ(sort.HeaderImage(column),
                column != c.column ? -1
                : c.reverse        ? TImageIndex::SortDescending
                                   : TImageIndex::SortAscending);
  }
}

// Each case differs from the first in one respect: activation exactly now, activation ahead,
// already read, or sent to Bob.
TEST_F(UserMessagesTest, UnreadMeansDueUnreadAndToTheUser) {
  struct Case {
    int to;
    bool read;
    TDateTime activation;
    bool unread;
  } cases[] = {{kAnn, false, kNow - kMinute, true}, {kAnn, false, kNow, true},
               {kAnn, false, kNow + kMinute, false}, {kAnn, true, kNow - kMinute, false},
               {kBob, false, kNow - kMinute, false}};
  for (const Case& c : cases) {
    {
      // The inner block closes this table use before the routine under test opens its own. The
      // loop needs no Next, since Delete moves on to the following row.
      TTableUse rows(db.module.tblMessages);
      while (!rows->Eof()) rows->Delete();
    }
    EXPECT_FALSE(HasUnreadMessages(kNow));
    AddMessage(db.module, kBob, c.to, "m", c.activation, 1, c.read);
    // This read message stays in every case; it must neither count as unread nor hide the row
    // before it.
    AddMessage(db.module, kBob, kAnn, "read", kNow - kMinute, 1, true);
    EXPECT_EQ(HasUnreadMessages(kNow), c.unread)
        << c.to << (c.read ? " read " : " unread ") << (c.activation - kNow) / kMinute;
  }
}

// The case with -1 and an empty title fixes which fault is reported first, and the one with blanks
// and a tab shows that the title is trimmed before it is judged.
TEST_F(UserMessagesTest, ChecksOfAMessageAboutToBeSent) {
  struct Case {
    int to;
    const char* title;
    TMessageCheck check;
  } cases[] = {{kBob, "Lunch", TMessageCheck::Ok},
               {kAnn, " x ", TMessageCheck::Ok},
               {-1, "Lunch", TMessageCheck::NoRecipient},
               {kHidden, "Lunch", TMessageCheck::NoRecipient},
               {kSystem, "Lunch", TMessageCheck::NoRecipient},
               {42, "Lunch", TMessageCheck::NoRecipient},
               {-1, "", TMessageCheck::NoRecipient},
               {kBob, "", TMessageCheck::NoTitle},
               {kBob, " \t ", TMessageCheck::NoTitle}};
  for (const Case& c : cases) {
    TUserMessage message;
    message.ResourceIDTo = c.to;
    message.Title = c.title;
    EXPECT_EQ(CheckMessage(message), c.check) << c.to << " '" << c.title << "'";
    // Only refused messages are passed to SendUserMessage. The valid cases are merely checked,
    // which is why the table must be empty at the end.
    if (c.check != TMessageCheck::Ok) {
      EXPECT_THROW(SendUserMessage(message, kNow), Exception);
    }
  }
  EXPECT_TRUE(IDs(db.module.tblMessages).empty()) << "a refused message is not stored";
}

// Sends a message with a foreign sender id and padded title, then reads every stored field back:
// the title is trimmed, while the notes keep their line break.
TEST_F(UserMessagesTest, TheSenderIsTheLoggedInUserWhateverTheMessageSays) {
  TUserMessage message;
  message.ResourceIDFrom = kCy;  // ignored
  message.ResourceIDTo = kBob;
  message.Title = "  Lunch at one  ";
  message.Notes = "Line 1\nLine 2";
  // An activation in the future is no obstacle to sending; it only delays when the recipient sees
  // the message.
  message.Activation = kNow + 5 * kMinute;
  message.Priority = mpHigh;
  const int id = SendUserMessage(message, kNow);
  EXPECT_EQ(Field(id, "ResourceIDFrom").AsInteger(), kAnn);
  EXPECT_EQ(Field(id, "ResourceIDTo").AsInteger(), kBob);
  EXPECT_EQ(Field(id, "Title").AsString(), "Lunch at one");
  EXPECT_EQ(Field(id, "Notes").AsString(), "Line 1\nLine 2");
  EXPECT_EQ(Field(id, "ActivationDateTime").AsDateTime(), kNow + 5 * kMinute);
  EXPECT_EQ(Field(id, "DateTimeCreated").AsDateTime(), kNow);
  EXPECT_EQ(Field(id, "Priority").AsInteger(), mpHigh);
  EXPECT_TRUE(Field(id, "IsNew").AsBoolean());
  EXPECT_FALSE(Field(id, "IsRead").AsBoolean());
}

// Ann owns one message and Bob the other, so each routine is tried on a message of her own, a
// foreign one and an id that does not exist.
TEST_F(UserMessagesTest, AUserOpensAndDeletesOnlyHisOwnMessages) {
  const int mine = AddMessage(db.module, kBob, kAnn, "Mine", kNow - 1, 0);
  const int bobs = AddMessage(db.module, kAnn, kBob, "Bob's", kNow - 1);

  TUserMessage shown;
  ASSERT_TRUE(OpenUserMessage(mine, shown));
  EXPECT_EQ(shown.ResourceIDFrom, kBob);
  EXPECT_EQ(shown.Title, "Mine");
  EXPECT_EQ(shown.Notes, "Text of Mine");
  EXPECT_EQ(shown.Priority, mpLow);
  EXPECT_EQ(shown.Activation, kNow - 1);
  EXPECT_TRUE(Field(mine, "IsRead").AsBoolean());
  // The second opening takes the path that writes nothing, as IsRead is already set.
  EXPECT_TRUE(OpenUserMessage(mine, shown)) << "a read message opens again";

  EXPECT_FALSE(OpenUserMessage(bobs, shown)) << "sent to another user";
  // The refusal comes before the update, so Bob's message stays unread.
  EXPECT_FALSE(Field(bobs, "IsRead").AsBoolean());
  EXPECT_FALSE(DeleteUserMessage(bobs));
  EXPECT_FALSE(OpenUserMessage(999, shown));
  EXPECT_FALSE(DeleteUserMessage(999));

  EXPECT_TRUE(DeleteUserMessage(mine));
  EXPECT_FALSE(DeleteUserMessage(mine)) << "gone already";
  // Bob's row has outlived both refused calls and is the only one left.
  EXPECT_EQ(IDs(db.module.tblMessages), (std::vector<int>{bobs}));
}

// Lists the messages before, between and after two sends by Bob's organizer, so rows added after
// this organizer's first read must still show up.
TEST_F(UserMessagesTest, AMessageSentFromAnotherOrganizerReachesTheList) {
  AddMessage(db.module, kAnn, kAnn, "Own", kNow - 1);
  int sent = 0;
  // The callback runs with Bob logged in, so SendUserMessage takes him as the sender although the
  // message names none.
  TOtherOrganizer bob(db, kBob, [&sent](char step) {
    TUserMessage message;
    message.ResourceIDTo = kAnn;
    message.Title = step == 's' ? "From Bob" : "Bob again";
    message.Activation = kNow - kMinute;
    sent = SendUserMessage(message, kNow);
  });
  EXPECT_EQ(LoadMessageList(kNow).size(), 1u);
  ASSERT_TRUE(bob.Run('s'));
  const std::vector<TMessageListRow> list = LoadMessageList(kNow);
  ASSERT_EQ(list.size(), 2u);
  // Table order puts the new message after Ann's own.
  EXPECT_EQ(list[1].Title, "From Bob");
  EXPECT_EQ(list[1].From, "Ray, Bob");
  EXPECT_EQ(Field(list[1].ID, "ResourceIDFrom").AsInteger(), kBob);
  ASSERT_TRUE(bob.Run('t'));
  EXPECT_EQ(LoadMessageList(kNow).size(), 3u);
}

TEST_F(UserMessagesTest, AMessageDeletedByTheUsersOtherOrganizerIsGoneQuietly) {
  // The same user logged in twice: the other organizer deletes what this one listed.
  const int id = AddMessage(db.module, kBob, kAnn, "Twice", kNow - 1);
  // The exception keeps a failed delete in the other organizer from passing unnoticed.
  TOtherOrganizer other(db, kAnn, [id](char step) {
    if (step == 'd' && !DeleteUserMessage(id)) throw Exception("not deleted");
  });
  // Listing first makes sure this organizer has seen the message before it is deleted elsewhere.
  ASSERT_EQ(LoadMessageList(kNow).size(), 1u);
  ASSERT_TRUE(other.Run('d'));
  TUserMessage shown;
  EXPECT_FALSE(OpenUserMessage(id, shown));
  EXPECT_FALSE(DeleteUserMessage(id));
  EXPECT_TRUE(LoadMessageList(kNow).empty());
}

// Tests EditRowByID and DeleteRowByID directly on a table that stays open while another organizer
// changes one row and deletes the other.
TEST_F(UserMessagesTest, ARowChangedOrDeletedByAnotherOrganizerAfterItWasReadIsReadAgainOrGone) {
  const int changed = AddMessage(db.module, kBob, kAnn, "Changed", kNow - 1);
  const int deleted = AddMessage(db.module, kBob, kAnn, "Deleted", kNow - 1);
  TOtherOrganizer other(db, kAnn, [&](char step) {
    // The callback goes through dbMod, the module of the organizer it runs in, and not through the
    // test's db.module.
    TTableUse rows(dbMod->tblMessages);
    if (step == 'c') {
      if (!EditRowByID(*rows, changed)) throw Exception("missing");
      rows->FieldByName("Title").SetAsString("Changed elsewhere");
      rows->Post();
    } else if (!DeleteRowByID(*rows, deleted)) {
      throw Exception("missing");
    }
  });
  // Must stay open through both steps of the other organizer; opening it again would read the rows
  // afresh and the test would show nothing.
  TTableUse rows(db.module.tblMessages);
  // This organizer holds both rows in its buffers while the other one changes them.
  ASSERT_TRUE(rows.Find("ID", Variant(deleted)));
  ASSERT_TRUE(rows.Find("ID", Variant(changed)));
  ASSERT_TRUE(other.Run('c'));
  ASSERT_TRUE(other.Run('d'));
  ASSERT_TRUE(EditRowByID(*rows, changed));
  // The edit has to begin from the row as now stored; begun from the old buffer, the Post below
  // could put the old title back.
  EXPECT_EQ(rows->FieldByName("Title").AsString(), "Changed elsewhere");
  rows->FieldByName("IsRead").SetAsBoolean(true);
  rows->Post();
  // Both helpers report the vanished row with false and do not throw, which is what lets the
  // message routines treat it as gone.
  EXPECT_FALSE(EditRowByID(*rows, deleted));
  EXPECT_FALSE(DeleteRowByID(*rows, deleted));
  // The row that was only changed elsewhere can still be deleted, so a foreign edit does not count
  // as a loss.
  EXPECT_TRUE(DeleteRowByID(*rows, changed));
  EXPECT_TRUE(IDs(db.module.tblMessages).empty());
}

}  // namespace
