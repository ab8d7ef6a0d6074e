/*
 * Turns field and index lists into stored table definitions and checks the result, or the error
 * code when a limit is broken. Most tests start from one Contacts layout, pass the lists with the
 * table settings to SetTableDef and read back the internal fields, indexes and key fields. One
 * test compares the restructure form with the normal form as saved text. The last one creates a
 * memory table from a built definition and stores records in it.
 */
#include "engine/storage/table_maintenance.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/storage/dataset_test_support.h"
#include "engine/storage/restructure_defs.h"

namespace {

using dataset_test::ErrorCodeOf;
using dataset_test::TTestQvoDataSet;

// Sort order, blob size and encryption level keep their struct defaults, so a test states only
// what it varies.
TTableDefSettings Settings(const std::string& name, bool memory = true) {
  TTableDefSettings settings;
  settings.TableName = name;
  settings.Memory = memory;
  return settings;
}

// Contacts: ID integer, Name String(30), Notes memo.
void ContactFields(TFieldDefs& fields) {
  // The order matters to the tests, which expect these fields at positions 0, 1 and 2. ID and Name
  // can be key fields; Notes, a blob, cannot.
  fields.Add("ID", ftInteger);
  fields.Add("Name", ftString, 30);
  fields.Add("Notes", ftMemo);
}

TEST(TableMaintenance, LimitsOnNamesCountsAndSizes) {
  struct Case {
    const char* what;
    int code;
    std::function<void(TTableDefSettings&, TFieldDefs&, TIndexDefs&)> change;
  };
  // Each change is applied to a valid Contacts definition without indexes, so nothing else can
  // cause the error. Code 0 means that no error is raised. Limits are tried on both sides, for
  // example 40 and 41 characters.
  const Case cases[] = {
      {"valid table", 0, [](auto&, auto&, auto&) {}},
      {"table ALL", 10041, [](auto& s, auto&, auto&) { s.TableName = "ALL"; }},
      {"table all", 10041, [](auto& s, auto&, auto&) { s.TableName = "all"; }},
      {"field all", 10041, [](auto&, auto& f, auto&) { f.Add("all", ftInteger); }},
      {"empty table name", 10039, [](auto& s, auto&, auto&) { s.TableName = ""; }},
      {"table name of 40", 0, [](auto& s, auto&, auto&) { s.TableName = std::string(40, 't'); }},
      {"table name of 41", 10039, [](auto& s, auto&, auto&) { s.TableName = std::string(41, 't'); }},
      {"no fields", 9492, [](auto&, auto& f, auto&) { f.Clear(); }},
      {"255 fields", 0,
       [](auto&, auto& f, auto&) {
         // Counting starts after the three Contacts fields, so 252 fields, F3 to F254, are added
         // and the total is exactly 255.
         for (int i = f.Count(); i < 255; ++i) f.Add("F" + std::to_string(i), ftSmallint);
       }},
      {"256 fields", 9492,
       [](auto&, auto& f, auto&) {
         for (int i = f.Count(); i < 256; ++i) f.Add("F" + std::to_string(i), ftSmallint);
       }},
      {"32 indexes", 0,
       [](auto&, auto&, auto& x) {
         for (int i = 0; i < 32; ++i) x.Add("ix" + std::to_string(i), "ID");
       }},
      {"33 indexes", 9604,
       [](auto&, auto&, auto& x) {
         for (int i = 0; i < 33; ++i) x.Add("ix" + std::to_string(i), "ID");
       }},
      {"string of 255", 0, [](auto&, auto& f, auto&) { f.Add("Long", ftString, 255); }},
      {"string of 256", 9606, [](auto&, auto& f, auto&) { f.Add("Long", ftString, 256); }},
      {"string of 0", 9606, [](auto&, auto& f, auto&) { f.Add("Empty", ftString, 0); }},
      {"field name of 40", 0, [](auto&, auto& f, auto&) { f.Add(std::string(40, 'f'), ftDate); }},
      {"field name of 41", 10038, [](auto&, auto& f, auto&) { f.Add(std::string(41, 'f'), ftDate); }},
      {"unknown key field", 10116, [](auto&, auto&, auto& x) { x.Add("ix", "ID;Missing"); }},
      {"blob key field", 10117, [](auto&, auto&, auto& x) { x.Add("ix", "Notes"); }},
      {"key over 500 bytes", 9602,
       [](auto&, auto& f, auto& x) {
         // Each string takes 251 bytes, its declared 250 plus 1, so the two make 502 and pass the
         // limit of 500. ixUnique keeps the hidden record number out of the key, which leaves the
         // strings as the sole cause.
         f.Add("A", ftString, 250);
         f.Add("B", ftString, 250);
         x.Add("ixAB", "A;B", ixUnique);
       }},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so that a change such as clearing the fields cannot reach the next
    // case.
    TTableDefSettings settings = Settings("Contacts");
    TFieldDefs fields;
    ContactFields(fields);
    TIndexDefs indexes;
    c.change(settings, fields, indexes);
    TTableDef def;
    std::string message;
    EXPECT_EQ(c.code, ErrorCodeOf([&] { SetTableDef(def, settings, fields, indexes); }, &message))
        << c.what << ": " << message;
  }
}

TEST(TableMaintenance, ErrorDetailsNameTheLimits) {
  TFieldDefs fields;
  fields.Add("Long", ftString, 256);
  TTableDef def;
  std::string message;
  // The returned code is ignored because the cases above cover it; only the text matters here.
  ErrorCodeOf([&] { SetTableDef(def, Settings("T"), fields, TIndexDefs()); }, &message);
  EXPECT_NE(message.find("Long is not a valid value (min. length 1, max. length 255)"),
            std::string::npos)
      << message;
  // The oversized string has to go first, or its size error could hide the reserved name.
  fields.Clear();
  fields.Add("all", ftInteger);
  ErrorCodeOf([&] { SetTableDef(def, Settings("T"), fields, TIndexDefs()); }, &message);
  EXPECT_NE(message.find("Field: all"), std::string::npos) << message;
}

TEST(TableMaintenance, TableWithoutIndexesGetsTheHiddenRecordNumberIndex) {
  TFieldDefs fields;
  ContactFields(fields);
  TTableDef def;
  SetTableDef(def, Settings("Contacts"), fields, TIndexDefs());
  ASSERT_EQ(1, def.InternalIndexDefs().Count());
  const TInternalIndexDef& index = *def.InternalIndexDefs().GetItem(0);
  EXPECT_EQ(kLogicalRecNoIndexName, index.IndexName);
  EXPECT_TRUE(index.Hidden);
  EXPECT_TRUE(index.Maintained);
  EXPECT_EQ(4096u, index.IndexPageSize);
  ASSERT_EQ(1, def.KeyFields().Count());
  EXPECT_TRUE(def.KeyFields().GetItem(0)->Hidden);
  // The hidden key field reads the logical record number, which lies at offset 6 of the record
  // buffer.
  EXPECT_EQ(6, def.KeyFields().GetItem(0)->RecBufOffset);
  EXPECT_TRUE(def.UsesBlobs());
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(k, def.InternalFields().GetItem(k)->FieldNo);
    EXPECT_EQ(k, def.InternalFields().GetItem(k)->FieldIndex);
  }
  // The declared 30 characters plus 1 give a data area of 31.
  EXPECT_EQ(31, def.InternalFields().FindField("Name")->FieldSize);
}

TEST(TableMaintenance, KeyFieldsTakeOptionsAndNonUniqueKeysEndInTheRecordNumber) {
  TFieldDefs fields;
  ContactFields(fields);
  fields.Add("City", ftString, 20);
  TIndexDefs indexes;
  indexes.Add("PK", "ID", ixPrimary | ixUnique);
  // The blank after the semicolon must not become part of the name City. Without field lists, both
  // options apply to both fields.
  indexes.Add("ByNameCity", "Name; City", ixCaseInsensitive | ixDescending);
  TIndexDef& partly = indexes.Add("ByCityName", "City;Name", ixCaseInsensitive | ixDescending);
  // The two lists narrow the options to the fields they name: Name ignores case and City descends.
  // Lower-case "name" still matches the field Name.
  partly.SetCaseInsFields("name");
  partly.SetDescFields("City");
  TTableDef def;
  SetTableDef(def, Settings("Contacts"), fields, indexes);
  ASSERT_EQ(3, def.InternalIndexDefs().Count());
  EXPECT_EQ(1, def.KeyFields().CountForIndex("PK"));
  EXPECT_EQ(3, def.KeyFields().CountForIndex("ByNameCity"));
  // key is a position in the single list that holds the key fields of all indexes, in index order:
  // 0 is PK, 1 to 3 are ByNameCity, 4 to 6 are ByCityName. The hidden record numbers at 3 and 6
  // have no field name and descend in both indexes, even in ByCityName, where only City is listed
  // as descending.
  struct Expect {
    int key;
    const char* field;
    bool case_ins, desc, hidden;
  } const expected[] = {
      {0, "ID", false, false, false},        {1, "Name", true, true, false},
      {2, "City", true, true, false},        {3, "", false, true, true},
      {4, "City", false, true, false},       {5, "Name", true, false, false},
      {6, "", false, true, true},
  };
  ASSERT_EQ(7, def.KeyFields().Count());
  for (const Expect& e : expected) {
    const TKeyFieldItem& key = *def.KeyFields().GetItem(e.key);
    EXPECT_EQ(e.field, key.FieldName) << "key " << e.key;
    EXPECT_EQ(e.case_ins, key.CaseInsensitive) << "key " << e.key;
    EXPECT_EQ(e.desc, key.Descending) << "key " << e.key;
    EXPECT_EQ(e.hidden, key.Hidden) << "key " << e.key;
  }
  const TInternalIndexDef& pk = *def.InternalIndexDefs().GetItem(0);
  EXPECT_TRUE(pk.Primary);
  EXPECT_EQ(1, pk.KeyDataOffset);
  // Sequences count from zero, so the third index has 2.
  EXPECT_EQ(2, def.InternalIndexDefs().GetItem(2)->IndexSequence);
}

TEST(TableMaintenance, EncryptedTableStoresItsScrambledName) {
  TFieldDefs fields;
  ContactFields(fields);
  TTableDefSettings settings = Settings("Contacts", false);
  settings.EncryptionLevel = encStrong;
  TTableDef def;
  SetTableDef(def, settings, fields, TIndexDefs());
  EXPECT_TRUE(def.Encrypted());
  // Scrambling keeps the length: Contacts has eight letters.
  EXPECT_EQ(8u, def.AltName().size());
  EXPECT_NE("Contacts", def.AltName());
  // Applying TableAltName to the stored name gives the plain name back. The weak level and key are
  // used for this although the table itself is set to encStrong.
  EXPECT_EQ("Contacts", TableAltName(def.AltName(), encWeak, TQvoKeySettings().WeakKey));
  settings.EncryptionLevel = encNone;
  // Reusing def also shows that building resets it, as no scrambled name is left over.
  SetTableDef(def, settings, fields, TIndexDefs());
  EXPECT_EQ("Contacts", def.AltName());
}

TEST(TableMaintenance, RestructureDefinitionsBuildTheSameDefinitionWithoutNameChecks) {
  TRestructureFieldDefs rs_fields;
  rs_fields.AddFieldDef("ID", ftInteger, 0);
  rs_fields.AddFieldDef("Name", ftString, 30);
  rs_fields.AddFieldDef("Notes", ftMemo, 0);
  TRestructureIndexDefs rs_indexes;
  rs_indexes.AddIndexDef("ByName", "Name", ixCaseInsensitive | ixUnique);
  TTableDef from_rs;
  SetTableDefFromRSDefs(from_rs, Settings("$SYSTBL_X"), rs_fields, rs_indexes);

  TFieldDefs fields;
  ContactFields(fields);
  TIndexDefs indexes;
  indexes.Add("ByName", "Name", ixCaseInsensitive | ixUnique);
  TTableDef from_defs;
  SetTableDef(from_defs, Settings("$SYSTBL_X"), fields, indexes);
  // Creation date and field generator ids may differ between two builds, so they are made equal
  // before the saved texts are compared.
  from_defs.SetCreationDate(from_rs.CreationDate());
  for (TTableDef* def : {&from_rs, &from_defs}) {
    for (int k = 0; k < def->InternalFields().Count(); ++k)
      def->InternalFields().GetItem(k)->FieldGeneratorID = 0;
  }
  EXPECT_EQ(from_defs.SaveToText(), from_rs.SaveToText());

  // SetTableDef would raise 10041 for "all", both as a field and as a table name; the restructure
  // form accepts both.
  rs_fields.AddFieldDef("all", ftInteger, 0);
  EXPECT_EQ(0, ErrorCodeOf([&] { SetTableDefFromRSDefs(from_rs, Settings("all"), rs_fields, rs_indexes); }));
}

TEST(TableMaintenance, BuiltDefinitionStoresRecordsAndKeepsEqualNonUniqueKeys) {
  TQvoDataBase db;
  db.SetDataBaseName("MEMORY");
  db.Open();
  TFieldDefs fields;
  ContactFields(fields);
  TIndexDefs indexes;
  // Without options the index is not unique, so its key ends with the hidden record number.
  indexes.Add("ByID", "ID");
  TTableDef def;
  SetTableDef(def, Settings("Contacts"), fields, indexes);
  db.MemoryTableMgr()->CreateTableDef("Contacts", def);
  TTestQvoDataSet ds;
  ds.SetDataBase(&db);
  ds.SetTableName("Contacts");
  ds.SetMemory(true);
  ds.DataSetOpen();
  for (const char* name : {"Ann", "Bob"}) {
    ds.NewRecord();
    ds.Set("ID", Variant(7));
    ds.Set("Name", Variant(std::string(name)));
    ds.AddRecord(false);
  }
  // Both records have ID 7, so their keys differ only in the record number. Without it the second
  // key would equal the first.
  EXPECT_EQ(2, ds.Count());
}

}  // namespace
