/*
 * Drives a test dataset through opening, moving, editing, filtering and closing, and compares the
 * results with values worked out by hand. Most tests fill a small people table, act on it, then
 * read back the current ID, the state, the stored rows or a log of events. Where the record window
 * matters, a data link asks for a given number of buffers through a data source, so the same steps
 * run with windows smaller and larger than the table. The last dataset test replaces fixed
 * expectations with a small model that is updated beside the dataset after each random step.
 * Notification tests attach the source before filling the table, then clear or note their counters
 * so that only the steps under test are counted.
 */
#include "platform/db/dataset.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/db/custom_connection.h"
#include "platform/db/data_source.h"
#include "platform/db/test_dataset.h"

namespace {

// A people table: ID, Name (required, 20), Amount (currency), Notes (memo).
void DefinePeople(TTestDataSet& ds) {
  // The definitions must be set before Open, which builds the default fields from them.
  // FieldByName finds nothing until the dataset is open, unless a test adds its fields itself.
  ds.defs = {TFieldDef("ID", ftInteger, 0, false), TFieldDef("Name", ftString, 20, true),
             TFieldDef("Amount", ftCurrency, 0, false), TFieldDef("Notes", ftMemo, 0, false)};
}

// Opens ds on n people named P1..Pn with ID 1..n.
void FillPeople(TTestDataSet& ds, int n) {
  // Amount and Notes are never assigned, so the rows rely on these two not being required. Name
  // must be set before each Post or the post is refused.
  DefinePeople(ds);
  ds.Open();
  for (int i = 1; i <= n; ++i) {
    ds.Append();
    ds.FieldByName("ID").SetAsInteger(i);
    ds.FieldByName("Name").SetAsString(Format("P%d", i));
    ds.Post();
  }
  // After the last Append the cursor stands on record n. Returning to the first gives callers one
  // known start: record 1 with Bof true.
  ds.First();
}

// The IDs met walking forwards from First and backwards from Last.
std::vector<int> WalkForward(TDataSet& ds) {
  std::vector<int> ids;
  // Eof turns true only when a step finds no further record, not on arrival at the last one. With
  // three records the third Next fails to move and ends the loop, after 3 was already collected.
  // On an empty dataset Eof holds right after First, so the result is empty.
  for (ds.First(); !ds.Eof(); ds.Next()) ids.push_back(ds.FieldByName("ID").AsInteger());
  return ids;
}

std::vector<int> WalkBackward(TDataSet& ds) {
  std::vector<int> ids;
  // Same rule in reverse: Bof is set by the Prior that fails to move, so the first record is still
  // collected. Both walks move the cursor and leave it at the end they reached.
  for (ds.Last(); !ds.Bof(); ds.Prior()) ids.push_back(ds.FieldByName("ID").AsInteger());
  return ids;
}

// A consumer that asks for a window of `rows` records and counts what it is told.
class CountingLink : public TDataLink {
 public:
  // The counters are public and only grow, so a test zeroes them after its setup when it wants to
  // measure a single step.
  int active_changes = 0;
  int dataset_changes = 0;
  int scrolls = 0;
  int record_changes = 0;

 protected:
  void ActiveChanged() override { ++active_changes; }
  void DataSetChanged() override { ++dataset_changes; }
  // The argument is ignored: a scroll counts once, however far it went.
  void DataSetScrolled(int) override { ++scrolls; }
  void RecordChanged(TField*) override { ++record_changes; }
};

}  // namespace

TEST(DataSetTest, EmptyDataSetIsAtBothEnds) {
  TTestDataSet ds;
  DefinePeople(ds);
  ds.Open();
  EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.Bof());
  EXPECT_TRUE(ds.Eof());
  // MoveBy returns the number of records really moved, which is 0 when there are none.
  EXPECT_EQ(ds.MoveBy(1), 0);
  // Reading a field with no current record gives null instead of an error, while Delete below
  // needs a record and throws.
  EXPECT_TRUE(ds.FieldByName("Name").IsNull());
  EXPECT_TRUE(ds.GetBookmark().empty());
  EXPECT_THROW(ds.Delete(), EDatabaseError);
}

TEST(DataSetTest, WalksEveryRecordInBothDirectionsWithEveryWindowSize) {
  // Window 1 holds just the current record, 3 and 7 do not divide the ten records evenly, and 20
  // is larger than the table.
  for (int window : {1, 2, 3, 7, 20}) {
    SCOPED_TRACE(window);
    TTestDataSet ds;
    TDataSource source;
    CountingLink link;
    // The link's wish is set before the dataset opens; the dataset then takes its buffer count
    // from the attached link, as the check after the fill confirms.
    link.SetBufferCount(window);
    link.SetDataSource(&source);
    source.SetDataSet(&ds);
    FillPeople(ds, 10);
    EXPECT_EQ(ds.BufferCount(), window);
    EXPECT_EQ(WalkForward(ds), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(WalkBackward(ds), (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    // ActiveRecord is an index into the window, so it has to stay within 0 and window - 1 wherever
    // the walks ended.
    EXPECT_LE(link.ActiveRecord(), window - 1);
    EXPECT_GE(link.ActiveRecord(), 0);
  }
}

TEST(DataSetTest, BofAndEofFollowTheMoves) {
  TTestDataSet ds;
  FillPeople(ds, 3);
  EXPECT_TRUE(ds.Bof());
  EXPECT_FALSE(ds.Eof());
  // From record 1 to record 2 of 3: a full move that touches neither end, so both flags are false
  // afterwards.
  EXPECT_EQ(ds.MoveBy(1), 1);
  EXPECT_FALSE(ds.Bof());
  EXPECT_EQ(ds.MoveBy(5), 1);  // only one record left to move to
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3);
  EXPECT_EQ(ds.MoveBy(1), 0);  // at EOF nothing moves
  // Only two records lie before record 3, so a request for ten back returns -2, stops on record 1
  // and sets Bof because the request ran past the start.
  EXPECT_EQ(ds.MoveBy(-10), -2);
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 1);
  ds.Last();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.RecNo(), 3);
}

TEST(DataSetTest, EditPostWritesTheRecordAndFiresEventsInOrder) {
  TTestDataSet ds;
  FillPeople(ds, 3);
  ds.Next();
  // Logging starts after the fill and the move, so the log holds only the events of the edit
  // itself.
  ds.LogEvents();
  ds.Edit();
  EXPECT_EQ(ds.State(), TDataSetState::dsEdit);
  ds.FieldByName("Name").SetAsString("Renamed");
  EXPECT_TRUE(ds.Modified());
  ds.Post();
  EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(ds.log, (std::vector<std::string>{"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}));
  EXPECT_EQ(ds.FieldByName("Name").AsString(), "Renamed");
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 2);
  // Leaving the record and coming back makes the name come from what Post stored, not from the
  // buffer that was being edited.
  ds.First();
  ds.Next();
  EXPECT_EQ(ds.FieldByName("Name").AsString(), "Renamed");
}

TEST(DataSetTest, CancelDropsTheEditAndTheInsert) {
  TTestDataSet ds;
  FillPeople(ds, 3);
  ds.Next();
  ds.LogEvents();
  ds.Edit();
  ds.FieldByName("Name").SetAsString("Changed");
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("Name").AsString(), "P2");
  // The insert starts on record 2, and its log shows the order: the scroll is announced before the
  // new record is set up and completed after AfterInsert. Cancelling it fires only the cancel
  // pair, with no second scroll.
  ds.Insert();
  ds.FieldByName("Name").SetAsString("New");
  ds.Cancel();
  EXPECT_EQ(ds.rows.size(), 3u);
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 2);  // back on the record we left
  EXPECT_EQ(ds.log, (std::vector<std::string>{"BeforeEdit", "AfterEdit", "BeforeCancel",
                                               "AfterCancel", "BeforeInsert", "BeforeScroll",
                                               "OnNewRecord", "AfterInsert", "AfterScroll",
                                               "BeforeCancel", "AfterCancel"}));
  // This runs after the log was compared, so its events need no listing.
  ds.Append();
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3);  // a dropped append ends on the last record
}

TEST(DataSetTest, InsertGoesBeforeTheCurrentRecordAndAppendAtTheEnd) {
  for (int window : {1, 2, 4}) {
    SCOPED_TRACE(window);
    TTestDataSet ds;
    TDataSource source;
    CountingLink link;
    link.SetBufferCount(window);
    link.SetDataSource(&source);
    source.SetDataSet(&ds);
    FillPeople(ds, 5);
    // Three steps from ID 1 lead to ID 4, so the inserted 35 must land between 3 and 4, and the
    // Next after posting must show 4.
    ds.MoveBy(3);
    ds.Insert();
    EXPECT_EQ(ds.State(), TDataSetState::dsInsert);
    ds.FieldByName("ID").SetAsInteger(35);
    ds.FieldByName("Name").SetAsString("Between");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 35);
    ds.Next();
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 4);
    // Moving to the first record before Append shows that the new row goes to the end wherever the
    // cursor stands.
    ds.First();
    ds.Append();
    ds.FieldByName("ID").SetAsInteger(99);
    ds.FieldByName("Name").SetAsString("Last");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 99);
    EXPECT_EQ(WalkForward(ds), (std::vector<int>{1, 2, 3, 35, 4, 5, 99}));
    EXPECT_EQ(WalkBackward(ds), (std::vector<int>{99, 5, 4, 35, 3, 2, 1}));
  }
}

TEST(DataSetTest, DeleteInsideAWindowKeepsTheOrder) {
  for (int window : {1, 3}) {
    SCOPED_TRACE(window);
    TTestDataSet ds;
    TDataSource source;
    CountingLink link;
    link.SetBufferCount(window);
    link.SetDataSource(&source);
    source.SetDataSet(&ds);
    FillPeople(ds, 6);
    // Two steps lead to ID 3. Once it is deleted the following record, 4, takes its place as the
    // current one.
    ds.MoveBy(2);
    ds.Delete();
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 4);
    // The last record, 6, has no follower, so deleting it must fall back to the one before, 5.
    ds.Last();
    ds.Delete();
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 5);
    EXPECT_EQ(WalkForward(ds), (std::vector<int>{1, 2, 4, 5}));
    EXPECT_EQ(WalkBackward(ds), (std::vector<int>{5, 4, 2, 1}));
  }
}

TEST(DataSetTest, RequiredFieldWithoutValueKeepsTheInsertOpen) {
  TTestDataSet ds;
  FillPeople(ds, 1);
  ds.Append();
  // ID is given but the required Name is not, so the post has to fail on Name alone.
  ds.FieldByName("ID").SetAsInteger(2);
  try {
    ds.Post();
    // Without this a Post that wrongly succeeded would skip the catch block and the message would
    // go unchecked.
    FAIL() << "posted without a name";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "tblTest: Field 'Name' must have a value");
  }
  // The refused record stays open with the values entered so far, so supplying the name is enough
  // for the second Post.
  EXPECT_EQ(ds.State(), TDataSetState::dsInsert);
  ds.FieldByName("Name").SetAsString("Named");
  ds.Post();
  EXPECT_EQ(ds.rows.size(), 2u);
}

TEST(DataSetTest, FieldsRefuseWritesOutsideEditStates) {
  TTestDataSet ds;
  FillPeople(ds, 1);
  try {
    ds.FieldByName("Name").SetAsString("x");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "tblTest: Dataset not in edit or insert mode");
  }
  // A read-only field does not stop the record from entering edit mode; only the write to that
  // field is refused. The state check is a separate one with its own message, seen above.
  ds.FieldByName("ID").SetReadOnly(true);
  ds.Edit();
  try {
    ds.FieldByName("ID").SetAsInteger(5);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "tblTest: Field 'ID' cannot be modified");
  }
  ds.Cancel();
}

TEST(DataSetTest, ScrollingDuringAnEditPostsTheChange) {
  TTestDataSet ds;
  FillPeople(ds, 2);
  ds.Edit();
  ds.FieldByName("Name").SetAsString("Kept");
  // Leaving a modified record posts it first, so the dataset is back in browse mode and the new
  // name can be read on return.
  ds.Next();
  EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
  ds.First();
  EXPECT_EQ(ds.FieldByName("Name").AsString(), "Kept");
  ds.Edit();  // nothing changed: browse mode cancels instead of posting
  ds.Next();
  EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
}

TEST(DataSetTest, BookmarksReturnToTheirRecord) {
  TTestDataSet ds;
  TDataSource source;
  CountingLink link;
  // With two buffers the fifth record cannot be in the window after First, so GotoBookmark has to
  // fetch it again.
  link.SetBufferCount(2);
  link.SetDataSource(&source);
  source.SetDataSet(&ds);
  FillPeople(ds, 6);
  ds.MoveBy(4);
  const TBookmark fifth = ds.GetBookmark();
  ASSERT_EQ(fifth.size(), 4u);
  ds.First();
  const TBookmark first = ds.GetBookmark();
  // Comparison follows the order of the records: negative when the first argument lies earlier,
  // zero for the same record.
  EXPECT_LT(ds.CompareBookmarks(first, fifth), 0);
  EXPECT_EQ(ds.CompareBookmarks(fifth, fifth), 0);
  ds.GotoBookmark(fifth);
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 5);
  EXPECT_TRUE(ds.BookmarkValid(fifth));
  // A bookmark belongs to its record, not to a position. After the delete it is invalid, even
  // though another record now stands in fifth place.
  ds.Delete();
  EXPECT_FALSE(ds.BookmarkValid(fifth));
  EXPECT_THROW(ds.GotoBookmark(fifth), EDatabaseError);
  ds.Append();
  EXPECT_TRUE(ds.GetBookmark().empty());  // an unposted record has no bookmark yet
  ds.Cancel();
}

TEST(DataSetTest, ErrorEventsRetryAbortOrFail) {
  TTestDataSet ds;
  FillPeople(ds, 1);
  int offered = 0;
  ds.OnPostError = [&](TDataSet&, EDatabaseError& e, TDataAction& action) {
    ++offered;
    EXPECT_EQ(e.Message(), "tblTest: Disk full");
    action = TDataAction::daRetry;
  };
  // The next two write attempts fail. One Post call therefore makes three attempts: two that reach
  // the handler and are answered with a retry, and a third that succeeds.
  ds.fail_next_posts = 2;
  ds.Edit();
  ds.FieldByName("Name").SetAsString("Retried");
  ds.Post();
  EXPECT_EQ(offered, 2);
  EXPECT_EQ(ds.FieldByName("Name").AsString(), "Retried");

  ds.OnPostError = [](TDataSet&, EDatabaseError&, TDataAction& action) {
    action = TDataAction::daAbort;
  };
  // Abort turns the failure into EAbort, which is not an EDatabaseError, so callers can tell a
  // silent stop from an error to show. The record stays in edit mode.
  ds.fail_next_posts = 1;
  ds.Edit();
  ds.FieldByName("Name").SetAsString("Aborted");
  EXPECT_THROW(ds.Post(), EAbort);
  EXPECT_EQ(ds.State(), TDataSetState::dsEdit);
  // With no handler the original error goes straight to the caller.
  ds.OnPostError = nullptr;
  ds.fail_next_posts = 1;
  EXPECT_THROW(ds.Post(), EDatabaseError);
  // No failures are left to inject, so this attempt succeeds. That the name is stored now proves
  // neither failed post lost the pending value.
  ds.Post();
  EXPECT_EQ(ds.FieldByName("Name").AsString(), "Aborted");
}

TEST(DataSetTest, TemporaryStatesNotifyNobody) {
  TTestDataSet ds;
  TDataSource source;
  int state_changes = 0;
  source.OnStateChange = [&](TDataSource&) { ++state_changes; };
  source.SetDataSet(&ds);
  FillPeople(ds, 1);
  // Opening and filling change the state too, so the count is taken here and compared against, not
  // expected to be zero.
  const int after_open = state_changes;
  // The call returns the state it replaced, which must be handed back to RestoreState. Neither
  // step reaches the data source, unlike the real change made by Edit further down.
  const TDataSetState saved = ds.SetTempState(TDataSetState::dsCalcFields);
  EXPECT_EQ(ds.State(), TDataSetState::dsCalcFields);
  ds.RestoreState(saved);
  EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(state_changes, after_open);
  ds.Edit();
  EXPECT_EQ(source.State(), TDataSetState::dsEdit);
  EXPECT_EQ(state_changes, after_open + 1);
  ds.Cancel();
}

TEST(DataSetTest, DisabledControlsHearOneChangeWhenEnabled) {
  TTestDataSet ds;
  TDataSource source;
  CountingLink link;
  link.SetDataSource(&source);
  source.SetDataSet(&ds);
  FillPeople(ds, 5);
  // Filling has already notified the link, so the counters are zeroed before the part under test.
  link.dataset_changes = link.scrolls = 0;
  ds.DisableControls();
  // Disabling nests: two calls need two EnableControls, and the first of those must stay silent.
  ds.DisableControls();
  ds.Next();
  ds.Next();
  ds.Last();
  ds.EnableControls();
  EXPECT_EQ(link.dataset_changes + link.scrolls, 0);
  ds.EnableControls();
  // Three moves were held back, and they are reported as one change of the whole dataset instead
  // of as separate scrolls.
  EXPECT_EQ(link.dataset_changes, 1);
  EXPECT_EQ(link.scrolls, 0);
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 5);
}

TEST(DataSetTest, FilterEventHidesRecords) {
  TTestDataSet ds;
  FillPeople(ds, 6);
  // The handler reads the candidate record through the ordinary fields of the dataset it is given,
  // and answers through the reference.
  ds.SetOnFilterRecord([](TDataSet& d, bool& accept) {
    accept = d.FieldByName("ID").AsInteger() % 2 == 0;
  });
  ds.SetFiltered(true);
  EXPECT_EQ(WalkForward(ds), (std::vector<int>{2, 4, 6}));
  EXPECT_EQ(WalkBackward(ds), (std::vector<int>{6, 4, 2}));
  // Switching the filter off brings all six rows back while the handler stays assigned.
  ds.SetFiltered(false);
  EXPECT_EQ(WalkForward(ds).size(), 6u);
}

TEST(DataSetTest, CalculatedFieldsAreFilledForEveryRecord) {
  TTestDataSet ds;
  DefinePeople(ds);
  // The fields are added before Open here because the calculated one has no entry in the
  // definitions. The stored ones are made from their definitions and the fifth is built by hand.
  for (const TFieldDef& def : ds.defs) {
    ds.FieldDefs().Add(def.Name(), def.DataType(), def.Size(), def.Required());
    ds.Fields().Add(ds.FieldDefs()[ds.FieldDefs().Count() - 1].CreateField());
  }
  auto calc = std::make_unique<TStringField>();
  calc->SetFieldName("Greeting");
  calc->SetFieldKind(TFieldKind::fkCalculated);
  ds.Fields().Add(std::move(calc));
  // The handler writes its field even while the dataset is only being walked, when a write to a
  // stored field would be refused.
  ds.OnCalcFields = [](TDataSet& d) {
    d.FieldByName("Greeting").SetAsString("Hi " + d.FieldByName("Name").AsString());
  };
  ds.Open();
  EXPECT_GT(ds.CalcFieldsSize(), 0);
  // Values go to the fields in order, ID then Name; the ones not given are left out.
  ds.AppendRecord({1, "Ann"});
  ds.AppendRecord({2, "Bob"});
  ds.First();
  EXPECT_EQ(ds.FieldByName("Greeting").AsString(), "Hi Ann");
  ds.Next();
  EXPECT_EQ(ds.FieldByName("Greeting").AsString(), "Hi Bob");
  ds.Edit();
  ds.FieldByName("Name").SetAsString("Bo");
  EXPECT_EQ(ds.FieldByName("Greeting").AsString(), "Hi Bo");  // recalculated on change
  ds.Post();
  // Several names joined by semicolons give an array with one element per name, in the order they
  // were written.
  const Variant both = ds.FieldValues("ID;Greeting");
  ASSERT_EQ(both.ElementCount(), 2);
  EXPECT_EQ(both[0].AsInteger(), 2);
  EXPECT_EQ(both[1].AsString(), "Hi Bo");
  ds.Edit();
  // A null element clears its field. Name is required, yet this is accepted because the
  // requirement is checked on Post, which the Cancel at the end avoids.
  ds.SetFieldValues("ID;Name", VarArrayOf({3, Variant::Null()}));
  EXPECT_TRUE(ds.FieldByName("Name").IsNull());
  // A single value cannot be spread over two names, so it is refused.
  EXPECT_THROW(ds.SetFieldValues("ID;Name", Variant(1)), EDatabaseError);
  ds.Cancel();
}

TEST(DataSetTest, OpenAndCloseRunTheirEventsAndKeepDefaultFieldsApart) {
  TTestDataSet ds;
  DefinePeople(ds);
  ds.LogEvents();
  ds.Open();
  // Nothing was added by hand, so Open made one field for each of the four definitions, and Close
  // removes them again.
  EXPECT_EQ(ds.Fields().Count(), 4);
  EXPECT_TRUE(ds.DefaultFields());
  EXPECT_THROW(ds.CheckInactive(), EDatabaseError);
  ds.Close();
  EXPECT_EQ(ds.Fields().Count(), 0);
  EXPECT_EQ(ds.log, (std::vector<std::string>{"BeforeOpen", "AfterOpen", "BeforeClose",
                                               "AfterClose"}));
  try {
    ds.CheckActive();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "tblTest: Cannot perform this operation on a closed dataset");
  }
}

TEST(DataSetTest, CloseDuringAnEditDropsIt) {
  TTestDataSet ds;
  FillPeople(ds, 1);
  ds.Edit();
  ds.FieldByName("Name").SetAsString("Lost");
  // Close discards a pending edit, whereas moving to another record posts it. Reopening shows the
  // stored name, P1.
  ds.Close();
  EXPECT_EQ(ds.State(), TDataSetState::dsInactive);
  ds.Open();
  EXPECT_EQ(ds.FieldByName("Name").AsString(), "P1");
}

TEST(DataSetTest, MasterLinkFollowsTheMasterRecord) {
  TTestDataSet master;
  TDataSource master_source;
  master_source.SetDataSet(&master);
  // The master is filled before the link is attached, so these moves do not appear in the list of
  // seen IDs.
  FillPeople(master, 3);

  TTestDataSet detail;
  DefinePeople(detail);
  TMasterDataLink link(&detail);
  std::vector<int> seen;
  link.OnMasterChange = [&](TMasterDataLink& l) { seen.push_back(l.Fields()[0]->AsInteger()); };
  int disabled = 0;
  link.OnMasterDisable = [&](TMasterDataLink&) { ++disabled; };
  detail.Open();
  link.SetFieldNames("ID");
  // Attaching to an open master reports its current record at once, which is why the list begins
  // with 1 before any move. The three moves add 2, 3 and 2.
  link.SetDataSource(&master_source);
  detail.master_source = &master_source;
  master.Next();
  master.Next();
  master.Prior();
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 2}));
  master.Edit();
  master.FieldByName("Name").SetAsString("not a link field");
  master.FieldByName("ID").SetAsInteger(20);
  master.Post();
  // Only the last value is checked, so the test does not fix how many notifications an edit of the
  // link field causes.
  EXPECT_EQ(seen.back(), 20);
  // Earlier steps may have raised the count, so closing the master is measured as one more than
  // this.
  const int disabled_before = disabled;
  master.Close();
  EXPECT_EQ(disabled, disabled_before + 1);

  // detail follows master; a data source showing detail cannot feed master.
  TDataSource loop_source;
  master.master_source = &loop_source;
  try {
    loop_source.SetDataSet(&detail);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Circular datalinks are not allowed");
  }
  // loop_source was declared after master and is destroyed before it, so the pointer is cleared
  // while its target still exists.
  master.master_source = nullptr;
}

TEST(DataSourceTest, TellsItsOwnerOfChangesAndEditsWhenAllowed) {
  TTestDataSet ds;
  TDataSource source;
  std::vector<std::string> heard;
  // A null field means the whole record may have changed; otherwise only the named field did.
  source.OnDataChange = [&](TDataSource&, TField* field) {
    heard.push_back(field ? "change " + field->FieldName() : "change");
  };
  source.OnUpdateData = [&](TDataSource&) { heard.push_back("update"); };
  source.OnStateChange = [&](TDataSource& s) {
    heard.push_back(s.State() == TDataSetState::dsEdit ? "state edit" : "state other");
  };
  source.SetDataSet(&ds);
  FillPeople(ds, 2);
  heard.clear();
  source.Edit();
  ds.FieldByName("Name").SetAsString("Z");
  ds.Post();
  // Edit gives the first two entries, the assignment the third and Post the rest. The update call
  // comes before the state changes, while the record can still take values.
  EXPECT_EQ(heard, (std::vector<std::string>{"state edit", "change", "change Name", "update",
                                              "state other", "change"}));
  // With automatic editing off, Edit on the source does nothing and raises no error.
  source.SetAutoEdit(false);
  source.Edit();
  EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
  // A disabled source reports itself inactive and passes nothing on, although the dataset behind
  // it stays open.
  source.SetEnabled(false);
  EXPECT_EQ(source.State(), TDataSetState::dsInactive);
  heard.clear();
  ds.Next();
  EXPECT_TRUE(heard.empty());
}

TEST(CustomConnectionTest, ConnectingTellsClientsBetweenTheEvents) {
  class Connection : public TCustomConnection {
   public:
    // The log must be assigned before the first Open, since DoConnect writes through this pointer.
    std::vector<std::string>* log;
    bool connected = false;

   protected:
    bool GetConnected() override { return connected; }
    void DoConnect() override {
      log->push_back("DoConnect");
      connected = true;
    }
    void DoDisconnect() override {
      log->push_back("DoDisconnect");
      connected = false;
    }
  };
  std::vector<std::string> log;
  Connection connection;
  connection.log = &log;
  connection.BeforeConnect = [&](TCustomConnection&) { log.push_back("BeforeConnect"); };
  connection.AfterConnect = [&](TCustomConnection&) { log.push_back("AfterConnect"); };
  connection.BeforeDisconnect = [&](TCustomConnection&) { log.push_back("BeforeDisconnect"); };
  connection.AfterDisconnect = [&](TCustomConnection&) { log.push_back("AfterDisconnect"); };
  TTestDataSet ds;
  int other = 0;
  connection.RegisterClient(&ds, [&](TCustomConnection&, bool on) {
    log.push_back(on ? "client on" : "client off");
  });
  // A client is known only by its address, so even an int will do. It counts as a client but not
  // as a dataset.
  connection.RegisterClient(&other);
  EXPECT_EQ(connection.ClientCount(), 2);
  ASSERT_EQ(connection.DataSetCount(), 1);
  EXPECT_EQ(connection.DataSets(0), &ds);
  connection.Open();
  connection.Open();  // already connected: nothing
  connection.Close();
  // Clients are told after DoConnect and before DoDisconnect, so the connection is up both times
  // they are called.
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeConnect", "DoConnect", "client on",
                                            "AfterConnect", "BeforeDisconnect", "client off",
                                            "DoDisconnect", "AfterDisconnect"}));
  connection.UnRegisterClient(&ds);
  EXPECT_EQ(connection.DataSetCount(), 0);
  EXPECT_EQ(connection.ClientCount(), 1);
}

// Random walks, inserts and deletes against a plain list of IDs and a position, for several
// window sizes: the record shown, BOF, EOF and RecNo must always match the model.
TEST(DataSetTest, WindowFollowsAModelOfTheTable) {
  const unsigned seed = 20261214;
  for (int window : {1, 2, 3, 5, 8}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", window " << window);
    // Each window gets its own repeatable sequence, so a failure can be replayed from the seed and
    // window in the trace.
    std::mt19937 random(seed + static_cast<unsigned>(window));
    TTestDataSet ds;
    TDataSource source;
    CountingLink link;
    link.SetBufferCount(window);
    link.SetDataSource(&source);
    source.SetDataSet(&ds);
    FillPeople(ds, 12);
    std::vector<int> ids = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The model's position counts from 0, while RecNo counts from 1.
    int pos = 0;
    bool bof = true, eof = false;
    int next_id = 100;
    for (int step = 0; step < 400; ++step) {
      const int n = static_cast<int>(ids.size());
      const int op = static_cast<int>(random() % 10);
      std::string what;
      if (op < 5) {
        // The distance runs from -4 to 4; 0 is included and must change nothing, flags included.
        const int d = static_cast<int>(random() % 9) - 4;
        what = "MoveBy " + std::to_string(d);
        ds.MoveBy(d);
        // A forward move at Eof is ignored. Otherwise Eof is set only by overshooting: with 12
        // records and pos 10, a step of 1 lands on 11 with eof false, while a step of 2 also lands
        // on 11 but sets it.
        if (d > 0 && !eof && n > 0) {
          bof = false;
          eof = pos + d > n - 1;
          pos = std::min(pos + d, n - 1);
        } else if (d < 0 && !bof && n > 0) {
          eof = false;
          bof = pos + d < 0;
          pos = std::max(pos + d, 0);
        }
      } else if (op == 5) {
        what = "First";
        ds.First();
        pos = 0;
        bof = true;
        eof = n == 0;
      } else if (op == 6) {
        what = "Last";
        ds.Last();
        pos = n - 1;
        eof = true;
        bof = n == 0;
      } else if (op == 7 && n > 1) {
        what = "Delete";
        ds.Delete();
        ids.erase(ids.begin() + pos);
        // Deleting the final row moves back one: with n = 5 and pos = 4 the new position is 3.
        // Elsewhere the follower slides into pos.
        if (pos >= n - 1) pos = n - 2;
        bof = eof = false;
      } else if (op == 8) {
        what = "Insert";
        ds.Insert();
        ds.FieldByName("ID").SetAsInteger(next_id);
        ds.FieldByName("Name").SetAsString("x");
        ds.Post();
        // The new row takes the current position and pushes the old one down, so pos stays as it
        // is.
        ids.insert(ids.begin() + pos, next_id++);
        bof = eof = false;
      } else {
        what = "Append";
        ds.Append();
        ds.FieldByName("ID").SetAsInteger(next_id);
        ds.FieldByName("Name").SetAsString("y");
        ds.Post();
        ids.push_back(next_id++);
        pos = static_cast<int>(ids.size()) - 1;
        bof = eof = false;
      }
      SCOPED_TRACE(testing::Message() << "step " << step << ": " << what);
      // Assertions stop at the first mismatch, because every later step would differ once the
      // model and the dataset had drifted apart.
      ASSERT_EQ(ds.FieldByName("ID").AsInteger(), ids[static_cast<size_t>(pos)]);
      ASSERT_EQ(ds.Bof(), bof);
      ASSERT_EQ(ds.Eof(), eof);
      ASSERT_EQ(ds.RecNo(), pos + 1);
      ASSERT_LE(ds.WindowRecordCount(), window);
      ASSERT_GE(link.ActiveRecord(), 0);
      ASSERT_LT(link.ActiveRecord(), window);
    }
    EXPECT_EQ(WalkForward(ds), ids);
  }
}
