// Cards and their collection: the "Data" byte format, deletion rules, clearing and sorting.
#include "organizer/controls/contacts_table_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "organizer/controls/contacts_table.h"
#include "platform/core/binary_io.h"

namespace {

// Builds expected streams field by field.
class Bytes {
 public:
  // Each appender writes through a short-lived writer over the same stream and returns the
  // builder, so a chained expression spells a record out field by field in stream order.
  Bytes& Int(int32_t v) {
    TBinaryWriter(stream_).WriteInt32(v);
    return *this;
  }
  Bytes& Byte(uint8_t v) {
    TBinaryWriter(stream_).WriteByte(v);
    return *this;
  }
  // Appends the bytes with no length in front. The caller writes the Int32 length itself, which
  // also lets a test give a length that does not match the text.
  Bytes& Raw(const std::string& text) {
    stream_.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    return *this;
  }
  const std::vector<uint8_t>& Get() const { return stream_.Bytes(); }
  // Moves the position back to the start so that a reader begins at the first byte. Finish
  // appending before calling it.
  TMemoryStream& Stream() {
    stream_.SetPosition(0);
    return stream_;
  }

 private:
  TMemoryStream stream_;
};

// Lists the captions in the collection's current order, so one comparison checks both which cards
// remain and how they are sorted.
std::vector<std::string> Captions(const TKWContactsTableItems& items) {
  std::vector<std::string> out;
  for (int i = 0; i < items.GetCount(); ++i) out.push_back(items.GetItem(i)->Caption());
  return out;
}

std::vector<std::string> Lines(const TKWContactsTableItem& item) {
  std::vector<std::string> out;
  for (int i = 0; i < item.SubItems().Count(); ++i) out.push_back(item.SubItems()[i]);
  return out;
}

}  // namespace

TEST(ContactsTableItemsStream, TwoCardsGiveTheGoldenBytes) {
  TKWContactsTableItems items;
  TKWContactsTableItem* first = items.AddItem("Ann", 5);
  first->SubItems().Add("Phone1:=123");
  first->SetHint("17");
  TKWContactsTableItem* second = items.Add("Bob");
  second->SetShowHint(false);

  TMemoryStream stream;
  items.WriteData(stream);

  Bytes expected;
  expected.Int(200).Int(2);
  // Ann's lines field is 13 bytes: the 11 of "Phone1:=123" plus CR LF. The caption and hint
  // lengths, 3 and 2, count the text only, as neither gets a line end.
  expected.Int(200).Int(3).Raw("Ann").Int(5).Int(13).Raw("Phone1:=123\r\n").Byte(1).Int(2).Raw("17");
  // Bob has no lines and no hint, yet both strings still take their four length bytes, here 0. The
  // show-hint byte between them is 0 because it was switched off.
  expected.Int(200).Int(3).Raw("Bob").Int(0).Int(0).Byte(0).Int(0);
  EXPECT_EQ(stream.Bytes(), expected.Get());
}

TEST(ContactsTableItemsStream, RoundTripKeepsEveryFieldAndEmptyLines) {
  TKWContactsTableItems items;
  TKWContactsTableItem* card = items.AddItem("Z\xC3\xBC" "rich", -7);  // UTF-8 caption
  // Empty lines at the start, in the middle and at the end survive only because every line, the
  // last included, is written with its own CR LF. A separator placed between lines would lose the
  // distinction at the end.
  for (const char* line : {"", "Company:=Acme", "", "free text", ""}) card->SubItems().Add(line);
  card->SetHint("42");
  card->SetShowHint(false);
  items.AddItem("", 0);

  TMemoryStream stream;
  items.WriteData(stream);
  stream.SetPosition(0);
  TKWContactsTableItems copy;
  // This card must be gone after the read, since ReadData clears the collection first. The count
  // of 2 below would otherwise be 3.
  copy.AddItem("old", 1);
  copy.ReadData(stream);

  ASSERT_EQ(copy.GetCount(), 2);
  const TKWContactsTableItem& read = *copy.GetItem(0);
  EXPECT_EQ(read.Caption(), "Z\xC3\xBC" "rich");
  EXPECT_EQ(read.Data(), -7);
  EXPECT_EQ(Lines(read), (std::vector<std::string>{"", "Company:=Acme", "", "free text", ""}));
  EXPECT_EQ(read.Hint(), "42");
  EXPECT_FALSE(read.ShowHint());
  EXPECT_EQ(copy.GetItem(1)->Caption(), "");
  EXPECT_EQ(copy.GetItem(1)->SubItems().Count(), 0);
  EXPECT_TRUE(copy.GetItem(1)->ShowHint());
}

TEST(ContactsTableItemsStream, OlderCardVersionHasNoHintFields) {
  Bytes data;
  // The collection's version is read and ignored, so the two cards here can carry different
  // versions. Each card's own version decides whether hint fields follow: 100 is not greater than
  // 100 and has none, 200 has both.
  data.Int(100).Int(2);
  data.Int(100).Int(3).Raw("Old").Int(9).Int(8).Raw("Email:\r\n");
  data.Int(200).Int(3).Raw("New").Int(0).Int(0).Byte(0).Int(1).Raw("5");
  TKWContactsTableItems items;
  items.ReadData(data.Stream());
  ASSERT_EQ(items.GetCount(), 2);
  EXPECT_EQ(items.GetItem(0)->Caption(), "Old");
  EXPECT_EQ(items.GetItem(0)->Data(), 9);
  EXPECT_EQ(Lines(*items.GetItem(0)), std::vector<std::string>{"Email:"});
  // A card stored without hint fields gets the reader's defaults, hint shown and text empty.
  EXPECT_TRUE(items.GetItem(0)->ShowHint());
  EXPECT_EQ(items.GetItem(0)->Hint(), "");
  EXPECT_EQ(items.GetItem(1)->Caption(), "New");
  EXPECT_FALSE(items.GetItem(1)->ShowHint());
  EXPECT_EQ(items.GetItem(1)->Hint(), "5");
}

TEST(ContactsTableItemsStream, BadOrTruncatedStreamRaisesAndKeepsCardsReadSoFar) {
  // A good stream of three cards, cut at every length, and a few damaged ones.
  TKWContactsTableItems source;
  for (const char* caption : {"Ann", "Bob", "Cid"}) source.Add(caption)->SubItems().Add("Name:=x");
  TMemoryStream full;
  source.WriteData(full);
  const std::vector<uint8_t>& bytes = full.Bytes();
  // The three cards have equal size because their captions and lines are equally long. One card is
  // 4 + (4+3) + 4 + (4+9) + 1 + 4 = 33 bytes, after a collection header of 8 bytes, which makes
  // 107 in all.
  const size_t card_size = (bytes.size() - 8) / 3;
  // Stops one byte short of the full length, because the uncut stream would read without an
  // exception.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TMemoryStream part;
    part.WriteBuffer(bytes.data(), static_cast<int64_t>(cut));
    part.SetPosition(0);
    TKWContactsTableItems items;
    EXPECT_THROW(items.ReadData(part), EStreamError) << "cut at " << cut;
    // The count is checked first against the smallest card size (16 bytes); past that
    // check every complete card stays.
    const int complete = cut < 8 + 3 * 16 ? 0 : static_cast<int>((cut - 8) / card_size);
    EXPECT_EQ(items.GetCount(), complete) << "cut at " << cut;
  }

  struct Case {
    const char* name;
    Bytes data;
    int kept;
  };
  // Sizing the vector up front default-constructs the cases in place, so they are filled through
  // their members and no stream has to be copied.
  std::vector<Case> cases(3);
  cases[0].name = "count larger than the stream";
  // A million cards would need at least 16,000,000 bytes, but only 22 follow the count. The read
  // fails before the first card, so even the well-formed card "A" is not kept.
  cases[0].data.Int(200).Int(1000000).Int(200).Int(1).Raw("A").Int(0).Int(0).Byte(1).Int(0);
  cases[0].kept = 0;
  cases[1].name = "negative caption length";
  cases[1].data.Int(200).Int(1).Int(200).Int(-4);
  cases[1].kept = 0;
  cases[2].name = "hint length past the end after a good card";
  cases[2].data.Int(200).Int(2).Int(200).Int(1).Raw("A").Int(0).Int(0).Byte(1).Int(0);
  // The 46 bytes after the count pass the check for two cards. "B" then fails at its hint, which
  // claims 99 bytes where 2 remain. A card is added only after its whole record is read, so "A"
  // stays and "B" never appears.
  cases[2].data.Int(200).Int(1).Raw("B").Int(0).Int(0).Byte(1).Int(99).Raw("xy");
  cases[2].kept = 1;
  for (Case& c : cases) {
    TKWContactsTableItems items;
    EXPECT_THROW(items.ReadData(c.data.Stream()), EStreamError) << c.name;
    EXPECT_EQ(items.GetCount(), c.kept) << c.name;
  }
}

TEST(ContactsTableItemsStream, StoredOnlyWhenDifferentFromAncestor) {
  TKWContactsTableItems empty, mine, ancestor;
  EXPECT_FALSE(empty.ShouldStoreData(nullptr));
  mine.Add("A")->SubItems().Add("x");
  EXPECT_TRUE(mine.ShouldStoreData(nullptr));
  EXPECT_TRUE(mine.ShouldStoreData(&ancestor));
  ancestor.Add("A")->SubItems().Add("x");
  EXPECT_FALSE(mine.ShouldStoreData(&ancestor));
  // Hint and ShowHint take no part in the comparison, so a card that differs from its ancestor
  // only in these does not cause the data to be stored.
  ancestor.GetItem(0)->SetHint("not compared");
  ancestor.GetItem(0)->SetShowHint(false);
  EXPECT_FALSE(mine.ShouldStoreData(&ancestor));
  ancestor.GetItem(0)->SubItems().Put(0, "y");
  EXPECT_TRUE(mine.ShouldStoreData(&ancestor));
}

TEST(ContactsTableItem, StandAloneCardAndAssign) {
  TKWContactsTableItem card;
  EXPECT_EQ(card.Height(), 16);
  EXPECT_EQ(card.Index(), -1);
  EXPECT_FALSE(card.GetSelected());
  card.Select();  // no table: nothing happens
  card.SetCaption("C");
  card.SetData(3);
  card.SubItems().Add("Phone1:=1");
  card.SetHint("h");
  card.SetShowHint(false);
  TKWContactsTableItem copy;
  copy.Assign(card);
  EXPECT_EQ(copy.Caption(), "C");
  EXPECT_EQ(copy.Data(), 3);
  EXPECT_EQ(Lines(copy), std::vector<std::string>{"Phone1:=1"});
  // Assign on a card leaves out the hint and ShowHint, so the copy keeps its own defaults. Assign
  // on the collection goes through the stream and does carry them.
  EXPECT_EQ(copy.Hint(), "");
  EXPECT_TRUE(copy.ShowHint());
  // Setting an empty value removes the line instead of leaving "Phone1:=". The name includes the
  // colon, since the list splits at the equals sign.
  copy.SubItems().SetValue("Phone1:", "");
  EXPECT_EQ(copy.SubItems().Count(), 0);
}

// ---- the collection inside a table ----

class ContactsTableItemsInTable : public ::testing::Test {
 protected:
  void SetUp() override {
    QObject::connect(&table, &TKWContactsTable::OnDeletion,
                     [this](TKWContactsTableItem* item) { deleted.push_back(item->Caption()); });
    QObject::connect(&table, &TKWContactsTable::OnChange, [this](TKWContactsTableItem* item) {
      changes.push_back(item ? item->Caption() : "<none>");
    });
  }
  void AddThree() {
    for (const char* caption : {"A", "B", "C"}) table.Items().Add(caption);
  }

  // Declared before the table: its destruction still reports deletions into them.
  std::vector<std::string> deleted;
  std::vector<std::string> changes;
  TKWContactsTable table;
};

TEST_F(ContactsTableItemsInTable, FirstAddedCardIsFocusedAndHeightFollowsLines) {
  TKWContactsTableItem* a = table.Items().Add("A");
  EXPECT_EQ(table.FocusedItem(), a);
  EXPECT_EQ(a->Height(), 16);
  a->SubItems().Add("x");
  a->SubItems().Add("y");
  table.SetItemLineHeight(10);
  EXPECT_EQ(a->Height(), 2 * 10 + 16);
  table.Items().Add("B");
  // Only the card that brings the count to one takes the focus, so adding "B" leaves it on "A".
  EXPECT_EQ(table.FocusedItem(), a);
  EXPECT_EQ(a->Index(), 0);
}

TEST_F(ContactsTableItemsInTable, DeletingFocusedCardMovesFocusToNeighbour) {
  struct Case {
    int deleted;
    const char* focused_after;
  };
  // The focus goes to the card before the deleted one. Index 0 has none before it and takes the
  // card after: deleting 0 gives "B", 2 gives "B", 1 gives "A".
  const Case cases[] = {{0, "B"}, {2, "B"}, {1, "A"}};
  for (const Case& c : cases) {
    table.Items().Clear();
    AddThree();
    table.SetFocusedItem(table.Items().GetItem(c.deleted));
    table.Items().Delete(c.deleted);
    ASSERT_NE(table.FocusedItem(), nullptr);
    EXPECT_EQ(table.FocusedItem()->Caption(), c.focused_after) << "deleting " << c.deleted;
  }
  table.Items().Clear();
  table.Items().Add("only");
  table.Items().Delete(0);
  EXPECT_EQ(table.FocusedItem(), nullptr);
}

TEST_F(ContactsTableItemsInTable, DeletingSelectedCardFiresEventsAndClearsSelection) {
  AddThree();
  table.Items().GetItem(1)->Select();
  // Selecting "B" has already recorded a change. Dropping it leaves only what Delete itself
  // reports.
  changes.clear();
  table.Items().Delete(1);
  EXPECT_EQ(table.Selected(), nullptr);
  EXPECT_EQ(changes, std::vector<std::string>{"<none>"});
  EXPECT_EQ(deleted, std::vector<std::string>{"B"});
  EXPECT_EQ(Captions(table.Items()), (std::vector<std::string>{"A", "C"}));
}

TEST_F(ContactsTableItemsInTable, DeletingSelectedCardClearsSelectionEvenWhenChangeIsVetoed) {
  AddThree();
  table.Items().GetItem(0)->Select();
  // Connected after the selection is made, because this handler would refuse that change as well.
  QObject::connect(&table, &TKWContactsTable::OnChanging,
                   [](TKWContactsTableItem*, bool& allow) { allow = false; });
  changes.clear();
  table.Items().Delete(0);
  EXPECT_EQ(table.Selected(), nullptr);
  EXPECT_EQ(changes, std::vector<std::string>{"<none>"});  // listeners learn of it
  EXPECT_EQ(table.Items().GetCount(), 2);
  // The table keeps working on the remaining cards.
  EXPECT_EQ(table.ItemAtPos(-100, -100), nullptr);
}

TEST_F(ContactsTableItemsInTable, ClearFiresDeletionPerCardButNoChange) {
  AddThree();
  table.Items().GetItem(2)->Select();
  changes.clear();
  table.Items().Clear();
  EXPECT_EQ(deleted, (std::vector<std::string>{"A", "B", "C"}));
  // Clear drops the selection through ForgetSelectionAndFocus, which reports no change, whereas
  // Delete unselects the card and does report one.
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(table.Selected(), nullptr);
  EXPECT_EQ(table.FocusedItem(), nullptr);
  EXPECT_EQ(table.Items().GetCount(), 0);
}

TEST_F(ContactsTableItemsInTable, SortedTableSortsOnEveryAddButNotInsideAnUpdate) {
  table.SetSorted(true);
  // Each Add sorts at once: M, then C M, then C M X. Inside an update AddItem skips both the sort
  // and the layout, so the caller has to sort afterwards.
  for (const char* caption : {"M", "C", "X"}) table.Items().Add(caption);
  EXPECT_EQ(Captions(table.Items()), (std::vector<std::string>{"C", "M", "X"}));

  table.Items().BeginUpdate();
  table.Items().Add("A");
  EXPECT_EQ(Captions(table.Items()).back(), "A");
  table.Items().EndUpdate();
  EXPECT_EQ(Captions(table.Items()).back(), "A");  // EndUpdate lays out, it does not sort
  table.Items().Sort();
  EXPECT_EQ(Captions(table.Items()), (std::vector<std::string>{"A", "C", "M", "X"}));
}

TEST_F(ContactsTableItemsInTable, EqualCaptionsKeepTheirOrderWhenSorting) {
  table.Items().BeginUpdate();
  // Even numbers become "Other" and odd ones "Same", with the number kept as data. Sorting gives
  // 0, 2 ... 38 and then 1, 3 ... 39, so data must rise within each caption. Many std::sort
  // implementations use insertion sort on short lists, which keeps equal items in order, so a few
  // cards would not show that stability is needed.
  for (int i = 0; i < 40; ++i) table.Items().AddItem(i % 2 ? "Same" : "Other", i);
  table.Items().EndUpdate();
  table.Items().Sort();
  int last_same = -1, last_other = -1;
  for (int i = 0; i < 40; ++i) {
    const TKWContactsTableItem* item = table.Items().GetItem(i);
    int& last = item->Caption() == "Same" ? last_same : last_other;
    EXPECT_GT(item->Data(), last) << "position " << i;
    last = item->Data();
  }
  EXPECT_EQ(table.Items().GetItem(0)->Caption(), "Other");
}

TEST_F(ContactsTableItemsInTable, CustomSortUsesTheSortEvent) {
  AddThree();
  table.SetCustomSort(true);
  table.Items().Sort();  // no handler: caption order
  EXPECT_EQ(Captions(table.Items()), (std::vector<std::string>{"A", "B", "C"}));
  QObject::connect(&table, &TKWContactsTable::OnSortItems,
                   [](TKWContactsTableItem* a, TKWContactsTableItem* b, int& result) {
                     // Swapping the operands gives descending order. The handler stays connected
                     // later, but with CustomSort off the captions decide again.
                     result = b->Caption().compare(a->Caption());
                   });
  table.Items().Sort();
  EXPECT_EQ(Captions(table.Items()), (std::vector<std::string>{"C", "B", "A"}));
  table.SetCustomSort(false);
  table.Items().Sort();
  EXPECT_EQ(Captions(table.Items()), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(ContactsTableItemsInTable, AssignCopiesThroughTheStreamAndSorts) {
  TKWContactsTableItems source;
  source.AddItem("Zed", 1)->SubItems().Add("Phone1:=9");
  source.AddItem("Amy", 2)->SetHint("77");
  table.Items().Add("gone");
  table.SetItems(source);
  EXPECT_EQ(Captions(table.Items()), (std::vector<std::string>{"Amy", "Zed"}));
  EXPECT_EQ(table.Items().GetItem(0)->Hint(), "77");
  EXPECT_EQ(Lines(*table.Items().GetItem(1)), std::vector<std::string>{"Phone1:=9"});
  // The old card is reported as deleted because reading the copied data clears the collection
  // first.
  EXPECT_EQ(deleted, std::vector<std::string>{"gone"});
  // Clear, ReadData and Assign each open an update of their own. One left unclosed would keep the
  // table from laying out again.
  EXPECT_FALSE(table.Items().Updating());
}
