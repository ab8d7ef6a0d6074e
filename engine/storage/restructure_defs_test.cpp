// Tests of the restructure definitions: the change status of fields and indexes, the log
// lines, validation against the key limits and renaming of fields inside index lists.
#include "engine/storage/restructure_defs.h"

#include <gtest/gtest.h>

#include "platform/core/string_list.h"
#include "platform/db/db_error.h"

namespace {

// The existing table: ID integer, Name String(30), Price Float, Born Date, Count Integer.
TFieldDefs ExistingFields() {
  // The order of these calls is part of the contract with the tests, which address fields by
  // position: ID is item 0, Name item 1 and Count item 4. Inserting a field anywhere but at the
  // end would shift those indexes.
  TFieldDefs defs;
  defs.Add("ID", ftInteger);
  defs.Add("Name", ftString, 30);
  defs.Add("Price", ftFloat);
  defs.Add("Born", ftDate);
  defs.Add("Count", ftInteger);
  return defs;
}

// Copying the log into a vector lets a test compare it with one ==, so a missing, extra or
// misplaced line fails, and gtest prints both lists in full.
std::vector<std::string> Lines(const TStringList& log) {
  std::vector<std::string> lines;
  for (int i = 0; i < log.Count(); ++i) lines.push_back(log[i]);
  return lines;
}

TEST(DataLossPossible, TableOfTypePairs) {
  struct Case {
    // The new type comes first, as in the call, and the order matters: ftInteger from ftFloat
    // loses data, while ftFloat from ftInteger does not.
    TFieldType new_type, old_type;
    bool loss;
  } cases[] = {
      {ftSmallint, ftInteger, true},  {ftSmallint, ftBoolean, false}, {ftWord, ftSmallint, false},
      {ftWord, ftFloat, true},        {ftInteger, ftFloat, true},     {ftAutoInc, ftDateTime, true},
      {ftInteger, ftDate, false},     {ftInteger, ftSmallint, false}, {ftFloat, ftInteger, false},
      {ftBoolean, ftInteger, true},   {ftBoolean, ftBoolean, false},  {ftCurrency, ftFloat, true},
      {ftCurrency, ftInteger, false}, {ftFloat, ftCurrency, false},   {ftMemo, ftString, true},
      {ftString, ftMemo, true},       {ftMemo, ftBlob, false},        {ftString, ftInteger, true},
      {ftInteger, ftString, true},    {ftString, ftWideString, false}, {ftDateTime, ftDate, false},
  };
  // There is no trace per case here, so the message names the pair. EXPECT_EQ does not stop the
  // loop, and one run reports each wrong pair.
  for (const Case& c : cases)
    EXPECT_EQ(DataLossPossible(c.new_type, c.old_type), c.loss)
        << FieldTypeName(c.new_type) << " from " << FieldTypeName(c.old_type);
}

TEST(RestructureFieldDefs, ComputeChangesGivesEachChangeItsLevel) {
  // Each case changes one field of the existing table in place (same position) and checks
  // that field's status and the overall status.
  struct Case {
    const char* what;
    const char* source;  // field changed
    const char* name;    // its new name
    TFieldType type;
    int size;
    // The type cases agree with DataLossPossible: integer to float loses nothing and gives
    // rsDataRequirementsChanged, float to integer gives rsDataLossPossible. For a string that
    // stays a string the size decides: from 30, a size of 20 may lose data and 40 may not.
    TRestructureStatus status;
  } cases[] = {
      {"unchanged", "Name", "Name", ftString, 30, rsUnchanged},
      {"shorter string", "Name", "Name", ftString, 20, rsDataLossPossible},
      {"longer string", "Name", "Name", ftString, 40, rsDataRequirementsChanged},
      {"rename", "Name", "Title", ftString, 30, rsDefinitionOnly},
      {"rename by case only", "Name", "NAME", ftString, 30, rsDefinitionOnly},
      {"integer to float", "Count", "Count", ftFloat, 0, rsDataRequirementsChanged},
      {"float to integer", "Price", "Price", ftInteger, 0, rsDataLossPossible},
      {"date to integer", "Born", "Born", ftInteger, 0, rsDataRequirementsChanged},
      {"integer to string", "Count", "Count", ftString, 10, rsDataLossPossible},
      {"string to memo", "Name", "Name", ftMemo, 0, rsDataLossPossible},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TFieldDefs existing = ExistingFields();
    TRestructureFieldDefs defs;
    defs.Assign(existing);
    // The lookup has to come before SetName, because the list still holds the field under its old
    // name at this point. The pointer stays usable after the rename.
    TRestructureFieldDef* field = defs.Find(c.source);
    ASSERT_NE(field, nullptr);
    field->SetName(c.name);
    field->SetDataType(c.type);
    field->SetSize(c.size);
    defs.ComputeChanges(&existing);
    EXPECT_EQ(field->Status(), c.status);
    // Since the other four fields are unchanged, the one edited field alone determines the status
    // of the whole list.
    EXPECT_EQ(defs.Status(), c.status);
    for (int i = 0; i < defs.Count(); ++i) {
      // The edited field is recognised by its pointer rather than its name, which the case may
      // have changed.
      if (defs.GetItem(i) == field) continue;
      EXPECT_EQ(defs.GetItem(i)->Status(), rsUnchanged);
    }
  }
}

TEST(RestructureFieldDefs, RequiredAndPositionAreDefinitionOnly) {
  const TFieldDefs existing = ExistingFields();
  TRestructureFieldDefs defs;
  defs.Assign(existing);
  defs.GetItem(0)->SetRequired(true);
  defs.ComputeChanges(&existing);
  EXPECT_EQ(defs.GetItem(0)->Status(), rsDefinitionOnly);
  EXPECT_EQ(defs.Status(), rsDefinitionOnly);

  // Moving Count to the front shifts every field's position.
  TRestructureFieldDefs moved;
  // Assign from an existing field also records where it came from, so ComputeChanges can match it
  // although it now stands elsewhere: Count goes from 4 to 0, ID from 0 to 1 and Born from 3 to 4.
  moved.Add()->Assign(existing[4]);
  for (int i = 0; i < 4; ++i) moved.Add()->Assign(existing[i]);
  moved.ComputeChanges(&existing);
  for (int i = 0; i < moved.Count(); ++i) EXPECT_EQ(moved.GetItem(i)->Status(), rsDefinitionOnly);
  // Each existing field is still accounted for and the count is still five, so reordering does not
  // raise the overall status above that of its items.
  EXPECT_EQ(moved.Status(), rsDefinitionOnly);
}

TEST(RestructureFieldDefs, DeletedFieldMakesOverallFourEvenWithSameCount) {
  const TFieldDefs existing = ExistingFields();
  TRestructureFieldDefs defs;
  TStringList log;
  // The list writes into this log through the pointer, so the log must outlive the calls. The
  // comparison below covers the whole log, which means that Assign, Delete and AddFieldDef must
  // add no lines of their own.
  defs.SetLog(&log);
  defs.Assign(existing);
  defs.Delete(4);                                       // Count goes
  defs.AddFieldDef("Notes", ftMemo, 0);                 // a new field takes its place
  defs.ComputeChanges(&existing);
  EXPECT_EQ(defs.GetItem(4)->Status(), rsNewItem);
  // The count is five before and after, so comparing counts shows no difference. The deletion is
  // noticed because no item comes from Count any more, and it outranks the new item's rsNewItem.
  EXPECT_EQ(defs.Status(), rsDataRequirementsChanged);
  // The expected order is the items by position, then the existing fields that have no successor,
  // then the overall status.
  EXPECT_EQ(Lines(log), (std::vector<std::string>{
                            "Field Def: ID status: Unchanged Item",
                            "Field Def: Name status: Unchanged Item",
                            "Field Def: Price status: Unchanged Item",
                            "Field Def: Born status: Unchanged Item",
                            "Field Def: Notes status: New Item",
                            "Prior Field Def: Count status: Deleted Item",
                            "FieldDefs: Change status is - Data Requirements Changed",
                        }));
}

TEST(RestructureFieldDefs, OverallStatusFromTheCounts) {
  const TFieldDefs existing = ExistingFields();
  TRestructureFieldDefs added;
  added.Assign(existing);
  added.AddFieldDef("Extra", ftInteger, 0);
  added.ComputeChanges(&existing);
  // Six items against five, with nothing deleted or altered, leave the new item as the highest
  // change.
  EXPECT_EQ(added.Status(), rsNewItem);

  TRestructureFieldDefs fewer;
  fewer.Assign(existing);
  fewer.Delete(4);
  fewer.ComputeChanges(&existing);
  EXPECT_EQ(fewer.Status(), rsDataRequirementsChanged);  // 3 from the count, 4 from the deletion
}

TEST(RestructureFieldDefs, DeletionDoesNotHideDataLoss) {
  const TFieldDefs existing = ExistingFields();
  TRestructureFieldDefs defs;
  defs.Assign(existing);
  defs.Delete(4);
  // Name shrinks from 30 to 10, which on its own gives rsDataLossPossible. The deletion of Count
  // gives the lower rsDataRequirementsChanged, and the overall status must keep the higher of the
  // two, whichever is found first.
  defs.GetItem(1)->SetSize(10);
  defs.ComputeChanges(&existing);
  EXPECT_EQ(defs.Status(), rsDataLossPossible);
}

TEST(RestructureFieldDefs, NewTableMarksEveryItemNew) {
  TRestructureFieldDefs defs;
  TStringList log;
  defs.SetLog(&log);
  defs.AddFieldDef("A", ftInteger, 0);
  defs.AddFieldDef("B", ftString, 10);
  // A null table means there is nothing to compare with: no source is looked up and the log gets
  // no lines about prior fields.
  defs.ComputeChanges(nullptr);
  EXPECT_EQ(defs.GetItem(0)->Status(), rsNewItem);
  EXPECT_EQ(defs.GetItem(1)->Status(), rsNewItem);
  EXPECT_EQ(defs.Status(), rsNewItem);
  EXPECT_EQ(Lines(log), (std::vector<std::string>{"Field Def: A status: New Item",
                                                  "Field Def: B status: New Item",
                                                  "FieldDefs: Change status is - New Item"}));
}

TEST(RestructureFieldDefs, UnknownSourceRaisesFieldNotFound) {
  const TFieldDefs existing = ExistingFields();
  TRestructureFieldDefs defs;
  defs.Assign(existing);
  // A source name that matches no existing field is an error, not a new item. Otherwise a mistyped
  // source would turn silently into an empty new column.
  defs.GetItem(0)->SetSourceName("Nowhere");
  EXPECT_THROW(defs.ComputeChanges(&existing), EDatabaseError);
}

TEST(RestructureFieldDefs, AssignCopiesAndRoundTrips) {
  const TFieldDefs existing = ExistingFields();
  TRestructureFieldDefs defs;
  defs.Assign(existing);
  EXPECT_EQ(defs.GetItem(1)->SourceName(), "Name");
  EXPECT_EQ(defs.GetItem(1)->Size(), 30);
  EXPECT_EQ(defs.Find("name"), nullptr);  // Find is case-sensitive
  // The status is set by hand, without ComputeChanges, so that the copy below can only have got it
  // from Assign.
  defs.GetItem(1)->SetStatus(rsDefinitionOnly);

  TRestructureFieldDefs copy;
  copy.Assign(defs);
  EXPECT_EQ(copy.GetItem(1)->Status(), rsDefinitionOnly);
  EXPECT_EQ(copy.GetItem(1)->SourceName(), "Name");

  TFieldDefs back;
  // This entry shows that AssignTo replaces the target's contents: appending would give six fields
  // instead of five.
  back.Add("Stale", ftBlob);
  copy.AssignTo(back);
  ASSERT_EQ(back.Count(), 5);
  EXPECT_EQ(back[1].Name(), "Name");
  EXPECT_EQ(back[1].DataType(), ftString);
  EXPECT_EQ(back[1].Size(), 30);
}

// ---------------------------------------------------------------------------------------

// Existing table with a primary index on ID and a case-insensitive one on Name;Count, and
// restructure lists copied from it.
struct IndexSetup {
  IndexSetup() {
    existing_fields = ExistingFields();
    existing_indexes.Add("ByID", "ID", ixPrimary | ixUnique);
    existing_indexes.Add("ByName", "Name;Count", ixCaseInsensitive);
    // The case-insensitive list is narrower than the key, Name out of Name;Count, so that the
    // tests can tell the two lists apart.
    existing_indexes[1].SetCaseInsFields("Name");
    fields.Assign(existing_fields);
    indexes.Assign(existing_indexes);
    fields.SetLog(&log);
    indexes.SetLog(&log);
  }
  // Fields go first, because the index comparison reads their statuses: an index over a changed
  // field has to be rebuilt. Clearing the log in between leaves the index lines alone, so tests
  // can count positions from 0.
  void Compute() {
    fields.ComputeChanges(&existing_fields);
    log.Clear();
    indexes.ComputeChanges(&existing_indexes, fields);
  }
  TFieldDefs existing_fields;
  // The items of indexes keep pointers to these definitions as their source. Declared earlier,
  // this member is destroyed later and the pointers stay valid as long as the items exist.
  TIndexDefs existing_indexes;
  TRestructureFieldDefs fields;
  TRestructureIndexDefs indexes;
  TStringList log;
};

// The data is kept apart from ::testing::Test, which is abstract, so that a test can also create a
// plain IndexSetup as a local variable for each of its cases.
struct IndexFixture : IndexSetup, ::testing::Test {};

TEST_F(IndexFixture, UnchangedIndexes) {
  Compute();
  EXPECT_EQ(indexes.GetItem(0)->Status(), rsUnchanged);
  EXPECT_EQ(indexes.GetItem(1)->Status(), rsUnchanged);
  EXPECT_EQ(Lines(log), (std::vector<std::string>{
                            "IndexDefs: Validation OK",
                            "Index Def: 'ByID' status: Unchanged Item",
                            "Index Def: 'ByName' status: Unchanged Item",
                            "IndexDefs: Change status is - Unchanged Item",
                        }));
}

TEST_F(IndexFixture, IndexOverRenamedFieldStaysDefinitionOnly) {
  fields.Find("Name")->SetName("Title");
  // Renaming the field does not touch the index lists, so both calls are needed. Without this one,
  // the index would still name a field that the field list no longer has, and validation would
  // refuse it.
  indexes.RenameField("Name", "Title");
  indexes.GetItem(1)->SetName("ByTitle");
  Compute();
  EXPECT_EQ(indexes.GetItem(1)->Fields(), "Title;Count");
  EXPECT_EQ(indexes.GetItem(1)->Status(), rsDefinitionOnly);
  EXPECT_EQ(indexes.Status(), rsDefinitionOnly);
  EXPECT_EQ(log[2], "Index Def: ByTitle - Name changed");
}

TEST_F(IndexFixture, ChangedFieldOptionsPositionAndListsRebuild) {
  struct Case {
    const char* what;
    std::function<void(IndexSetup&)> change;
    // The text must match exactly. An empty old list is printed as nothing, which is why the last
    // case has two spaces between "from" and "to".
    const char* log_line;  // the item's reason, for ByName
  } cases[] = {
      {"field grown", [](IndexSetup& f) { f.fields.Find("Name")->SetSize(40); },
       "Index Def: ByName - Changed field: Name"},
      {"options", [](IndexSetup& f) { f.indexes.GetItem(1)->SetOptions(0); },
       "Index Def: ByName - Options or position changed"},
      {"key fields", [](IndexSetup& f) { f.indexes.GetItem(1)->SetFields("Count;Name"); },
       "Index Def fields changed: ByName from Name;Count to Count;Name"},
      {"case-insensitive fields",
       [](IndexSetup& f) { f.indexes.GetItem(1)->SetCaseInsFields("Name;Count"); },
       "Index Def case insensitive fields changed: ByName from Name to Name;Count"},
      {"descending fields", [](IndexSetup& f) { f.indexes.GetItem(1)->SetDescFields("Count"); },
       "Index Def descending fields changed: ByName from  to Count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh setup per case keeps one change from adding to the next; the fixture's own members
    // are not used here.
    IndexSetup f;
    c.change(f);
    f.Compute();
    EXPECT_EQ(f.indexes.GetItem(1)->Status(), rsDataRequirementsChanged);
    EXPECT_EQ(f.indexes.Status(), rsDataRequirementsChanged);
    const std::vector<std::string> lines = Lines(f.log);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.log_line), lines.end())
        << "missing: " << c.log_line;
  }
}

TEST_F(IndexFixture, SwappedIndexesChangePosition) {
  TRestructureIndexDefs swapped;
  swapped.Add()->Assign(*indexes.GetItem(1));
  swapped.Add()->Assign(*indexes.GetItem(0));
  fields.ComputeChanges(&existing_fields);
  // Compute() works on the member list, so the two steps are done by hand, fields first. Only the
  // positions differ, and for an index that means rsDataRequirementsChanged, whereas a moved field
  // is rsDefinitionOnly.
  swapped.ComputeChanges(&existing_indexes, fields);
  EXPECT_EQ(swapped.GetItem(0)->Status(), rsDataRequirementsChanged);
  EXPECT_EQ(swapped.GetItem(1)->Status(), rsDataRequirementsChanged);
}

TEST_F(IndexFixture, DeletedAndNewIndexes) {
  indexes.Delete(1);
  indexes.AddIndexDef("ByPrice", "Price", ixDescending);
  Compute();
  EXPECT_EQ(indexes.GetItem(1)->Status(), rsNewItem);
  // AddIndexDef was given no descending list: the ixDescending option alone puts the key fields
  // into it.
  EXPECT_EQ(indexes.GetItem(1)->DescFields(), "Price");
  EXPECT_EQ(indexes.Status(), rsDataRequirementsChanged);
  EXPECT_EQ(Lines(log), (std::vector<std::string>{
                            "IndexDefs: Validation OK",
                            "Index Def: 'ByID' status: Unchanged Item",
                            "New Index Def: ByPrice",
                            "Index Def: 'ByPrice' status: New Item",
                            "Prior Index Def: ByName status: Deleted Item",
                            "IndexDefs: Change status is - Data Requirements Changed",
                        }));
}

TEST_F(IndexFixture, NoExistingIndexesMakesAllNew) {
  fields.ComputeChanges(nullptr);
  indexes.ComputeChanges(nullptr, fields);
  EXPECT_EQ(indexes.GetItem(0)->Status(), rsNewItem);
  EXPECT_EQ(indexes.Status(), rsNewItem);
}

TEST(RestructureIndexDefs, RenameFieldReplacesInsideLongerNames) {
  TRestructureIndexDefs indexes;
  TRestructureIndexDef* item = indexes.AddIndexDef("ix", "FirstName;name;City", ixCaseInsensitive);
  item->SetDescFields("NAME");
  // The match ignores case and also applies inside a longer name, in all three lists: FirstName
  // becomes FirstTitle, and both name and NAME become Title. The index's own name is left alone.
  indexes.RenameField("Name", "Title");
  EXPECT_EQ(item->Fields(), "FirstTitle;Title;City");
  EXPECT_EQ(item->CaseInsFields(), "FirstTitle;Title;City");
  EXPECT_EQ(item->DescFields(), "Title");
  EXPECT_EQ(item->Name(), "ix");
}

TEST(RestructureIndexDefs, ValidateAtAndPastTheLimits) {
  struct Case {
    const char* what;
    // The sizes fit two bytes on top of each string's data: 2 x (248 + 2) is exactly 500, while 2
    // x (250 + 2) is 504. A wide string takes two bytes per character, so 249 gives 498 + 2 = 500
    // and 250 gives 502.
    std::vector<std::pair<TFieldType, int>> fields;  // type and size of F0, F1, ...
    const char* error;                               // "" = valid
  } cases[] = {
      {"32 fields", std::vector<std::pair<TFieldType, int>>(32, {ftInteger, 0}), ""},
      {"33 fields", std::vector<std::pair<TFieldType, int>>(33, {ftBoolean, 0}),
       "has exceeded the maximum key field count of 32"},
      {"key of exactly 500", {{ftString, 248}, {ftString, 248}}, ""},
      {"two strings of 250", {{ftString, 250}, {ftString, 250}},
       "has exceeded the maximum key size of 500"},
      {"wide string counts twice", {{ftWideString, 250}}, "has exceeded the maximum key size of 500"},
      {"wide string at the limit", {{ftWideString, 249}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRestructureFieldDefs fields;
    std::string list;
    for (size_t i = 0; i < c.fields.size(); ++i) {
      const std::string name = "F" + std::to_string(i);
      fields.AddFieldDef(name, c.fields[i].first, c.fields[i].second);
      // The separator goes before each name except the first, giving F0;F1;F2 with none at the
      // end. The same string is reused below to build the expected message.
      list += (i ? ";" : "") + name;
    }
    TRestructureIndexDefs indexes;
    indexes.AddIndexDef("ix", list, 0);
    if (*c.error == 0) {
      EXPECT_NO_THROW(indexes.Validate(fields));
    } else {
      try {
        indexes.Validate(fields);
        ADD_FAILURE() << "no error";
      } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "The Index 'ix' with fields '" + list + "' " + c.error);
      }
    }
  }
}

TEST(RestructureIndexDefs, ValidateRefusesUnknownFieldsInEveryList) {
  TRestructureFieldDefs fields;
  fields.AddFieldDef("Name", ftString, 20);
  // The number selects which of the three lists gets the bad name; the other lists stay valid, so
  // the error can only come from the one under test.
  for (int list = 0; list < 3; ++list) {
    TRestructureIndexDefs indexes;
    TRestructureIndexDef* item = indexes.AddIndexDef("ix", "Name", 0);
    if (list == 0) item->SetFields("name");  // the match is exact
    if (list == 1) item->SetCaseInsFields("Other");
    if (list == 2) item->SetDescFields("Other");
    try {
      indexes.Validate(fields);
      ADD_FAILURE() << "list " << list;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("The field '") + (list == 0 ? "name" : "Other") +
                    "' in index 'ix' was not found in the table field definitions.");
    }
  }
}

TEST(RestructureIndexDefs, AssignKeepsSourceAndAssignToWritesDefs) {
  TIndexDefs existing;
  existing.Add("A", "X;Y", ixUnique | ixDescending);
  existing[0].SetDescFields("Y");
  TRestructureIndexDefs indexes;
  indexes.Assign(existing);
  ASSERT_EQ(indexes.Count(), 1);
  // The source is the address of the caller's own definition, not of a copy, so existing must stay
  // alive and in place while the list is used.
  EXPECT_EQ(indexes.GetItem(0)->Source(), &existing[0]);
  EXPECT_EQ(indexes.GetItem(0)->DescFields(), "Y");
  EXPECT_EQ(indexes.Find("a"), nullptr);
  ASSERT_NE(indexes.Find("A"), nullptr);

  TRestructureIndexDefs copy;
  copy.Assign(indexes);
  // Copying a restructure list hands on the original source pointer. It does not point at the item
  // it was copied from, so a copy can still be compared with the existing table.
  EXPECT_EQ(copy.GetItem(0)->Source(), &existing[0]);

  TIndexDefs back;
  back.Add("Old", "Z");
  copy.AssignTo(back);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back[0].Name(), "A");
  EXPECT_EQ(back[0].Fields(), "X;Y");
  // The option bits come back unchanged, and the descending list stays Y rather than being
  // refilled from the key X;Y because ixDescending is set.
  EXPECT_EQ(back[0].Options(), ixUnique | ixDescending);
  EXPECT_EQ(back[0].DescFields(), "Y");
}

}  // namespace
