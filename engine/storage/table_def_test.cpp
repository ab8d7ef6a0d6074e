// Tests of table definitions: the stored text form both ways, copying and clearing, and the
// repair of key fields whose index name was lost.
#include "engine/storage/table_def.h"

#include <gtest/gtest.h>

#include "engine/storage/engine_errors.h"
#include "engine/storage/qvo_file.h"
#include "platform/core/component_text.h"

namespace {

// A small definition: ID integer (primary index "PK"), Name String(20) (index "ByName",
// case-insensitive, with the hidden record-number field).
void FillSmall(TTableDef& def) {
  // Every value set here reappears in kSmallText below, so a change to one must be made in the
  // other too.
  def.SetTableID(3);
  def.SetOwnerFlag(48);
  // The apostrophe tests quoting: the stored text has to double it, as in 'Contact''s'.
  def.SetTableName("Contact's");
  def.SetAltName("Contact's");
  def.SetVersion(kEngineVersion);
  def.SetDefaultBlobSize(512);
  TInternalFieldItem* id = def.InternalFields().Add();
  id->FieldName = "ID";
  // Setting the type also sets the size, which is why ID gets its 4 bytes without a FieldSize
  // line.
  id->SetDataType(ftInteger);
  id->FieldNo = 1;
  id->FieldIndex = 0;
  id->Required = true;
  id->FieldGeneratorID = 1234;
  TInternalFieldItem* name = def.InternalFields().Add();
  name->FieldName = "Name";
  name->SetDataType(ftString);
  // Must follow SetDataType, which would otherwise overwrite the size. A String(20) takes 21 bytes
  // here.
  name->FieldSize = 21;
  name->IsVariable = true;
  name->FieldNo = 2;
  name->FieldIndex = 1;
  name->NumDecimalPlaces = 0;
  name->FieldGeneratorID = 99;
  // Runs once both fields are present, because the null flags of all fields come before the data.
  // The flags land at 14 and 15, the ID data at 16 to 19, the size marker of Name at 20 and its
  // text at 22. The record size is then 22 + 21 = 43.
  def.InternalFields().SetDefaultOffsets();
  def.SetRecordSize(def.InternalFields().RecordSize());

  TKeyFieldItem* k0 = def.KeyFields().Add();
  k0->FieldName = "ID";
  k0->DataType = ftInteger;
  k0->FieldSize = 4;
  // The key fields copy the offsets from the field items, so they can be filled only after
  // SetDefaultOffsets has run.
  k0->RecBufOffset = id->DataOffset;
  k0->NullFlagOffset = id->NullFlagOffset;
  k0->PhysicalFieldNo = 1;
  k0->IndexName = "PK";
  TKeyFieldItem* k1 = def.KeyFields().Add();
  k1->FieldName = "Name";
  k1->DataType = ftString;
  k1->FieldSize = 21;
  k1->CaseInsensitive = true;
  k1->IsVariable = true;
  k1->RecBufOffset = name->DataOffset;
  k1->NullFlagOffset = name->NullFlagOffset;
  k1->SizeMarkerOffset = name->SizeMarkerOffset;
  k1->PhysicalFieldNo = 2;
  k1->IndexName = "ByName";
  // The hidden field has no name and the physical number -1, and it reads 4 bytes at offset 6,
  // ahead of the user fields. It is the second key field of ByName, so its KeyIndex is 1 where
  // Name has 0.
  AddHiddenKeyField(def.KeyFields(), "ByName", false)->KeyIndex = 1;

  // An index definition does not list its key fields. The two are tied together only by equal
  // IndexName values, which is the link RepairKeyIndexNames restores.
  TInternalIndexDef* pk = def.InternalIndexDefs().Add();
  pk->IndexName = "PK";
  pk->Primary = true;
  pk->Unique = true;
  pk->Maintained = true;
  pk->IndexPageSize = 4096;
  pk->MaximumKeySize = 15;
  pk->KeyDataOffset = 1;
  pk->IndexSequence = 0;
  TInternalIndexDef* by_name = def.InternalIndexDefs().Add();
  by_name->IndexName = "ByName";
  by_name->Maintained = true;
  by_name->IndexPageSize = 4096;
  by_name->MaximumKeySize = 38;
  by_name->KeyDataOffset = 1;
  by_name->IndexSequence = 1;
}

// The exact stored form, including the order of the properties. Some values are left out, such as
// the empty FieldName of the hidden key field or the Primary flag of ByName, while others are
// written even when False, such as Encrypted and Required. DataType stands before FieldSize
// because reading the type resets the size.
const char kSmallText[] =
    "object TTableDef\n"
    "  TableID = 3\n"
    "  OwnerFlag = 48\n"
    "  TableName = 'Contact''s'\n"
    "  AltName = 'Contact''s'\n"
    "  Version = '1.41.02'\n"
    "  Encrypted = False\n"
    "  SecurityLevel = 0\n"
    "  Memory = False\n"
    "  RecordSize = 43\n"
    "  DefaultBlobSize = 512\n"
    "  UsesBlobs = False\n"
    "  SortOrder = soANSI\n"
    "  InternalTable = False\n"
    "  EncryptionLevel = encNone\n"
    "  KeyFields = <\n"
    "    item\n"
    "      FieldName = 'ID'\n"
    "      DataType = ftInteger\n"
    "      FieldSize = 4\n"
    "      RecBufOffset = 16\n"
    "      NullFlagOffset = 14\n"
    "      SizeMarkerOffset = 0\n"
    "      PhysicalFieldNo = 1\n"
    "      IndexName = 'PK'\n"
    "      Hidden = False\n"
    "      KeyIndex = 0\n"
    "    end\n"
    "    item\n"
    "      FieldName = 'Name'\n"
    "      DataType = ftString\n"
    "      FieldSize = 21\n"
    "      CaseInsensitive = True\n"
    "      IsVariable = True\n"
    "      RecBufOffset = 22\n"
    "      NullFlagOffset = 15\n"
    "      SizeMarkerOffset = 20\n"
    "      PhysicalFieldNo = 2\n"
    "      IndexName = 'ByName'\n"
    "      Hidden = False\n"
    "      KeyIndex = 0\n"
    "    end\n"
    "    item\n"
    "      DataType = ftInteger\n"
    "      FieldSize = 4\n"
    "      RecBufOffset = 6\n"
    "      NullFlagOffset = 0\n"
    "      SizeMarkerOffset = 0\n"
    "      PhysicalFieldNo = -1\n"
    "      IndexName = 'ByName'\n"
    "      Hidden = True\n"
    "      KeyIndex = 1\n"
    "    end>\n"
    "  InternalFields = <\n"
    "    item\n"
    "      FieldName = 'ID'\n"
    "      FieldNo = 1\n"
    "      FieldIndex = 0\n"
    "      DataType = ftInteger\n"
    "      FieldSize = 4\n"
    "      Required = True\n"
    "      SizeMarkerOffset = 0\n"
    "      DataOffset = 16\n"
    "      NullFlagOffset = 14\n"
    "      FieldGeneratorID = 1234\n"
    "    end\n"
    "    item\n"
    "      FieldName = 'Name'\n"
    "      FieldNo = 2\n"
    "      FieldIndex = 1\n"
    "      DataType = ftString\n"
    "      FieldSize = 21\n"
    "      Required = False\n"
    "      SizeMarkerOffset = 20\n"
    "      DataOffset = 22\n"
    "      NullFlagOffset = 15\n"
    "      IsVariable = True\n"
    "      FieldGeneratorID = 99\n"
    "    end>\n"
    "  InternalIndexDefs = <\n"
    "    item\n"
    "      IndexSequence = 0\n"
    "      IndexName = 'PK'\n"
    "      Unique = True\n"
    "      Primary = True\n"
    "      Maintained = True\n"
    "      MaximumKeySize = 15\n"
    "      KeyDataOffset = 1\n"
    "      IndexPageSize = 4096\n"
    "      IndexKeyType = ikFixed\n"
    "    end\n"
    "    item\n"
    "      IndexSequence = 1\n"
    "      IndexName = 'ByName'\n"
    "      Maintained = True\n"
    "      MaximumKeySize = 38\n"
    "      KeyDataOffset = 1\n"
    "      IndexPageSize = 4096\n"
    "      IndexKeyType = ikFixed\n"
    "    end>\n"
    "end\n";

// A stored text key field without its size marker is a damaged definition the open reports,
// not an internal failure while it is being checked.
TEST(TableDef, TextKeyFieldWithoutSizeMarkerIsADamagedStoredDefinition) {
  TTableDef def;
  FillSmall(def);
  // The intact definition has to pass first, so that the error below can come only from the one
  // offset that is changed.
  EXPECT_NO_THROW(CheckStoredTableDef(def));
  // Key field 1 is Name, a text field whose size marker belongs at offset 20. An offset of 0 means
  // it has none.
  def.KeyFields().GetItem(1)->SizeMarkerOffset = 0;
  try {
    CheckStoredTableDef(def);
    // Records a failure without throwing, so the catch below does not swallow it. An exception of
    // another type would not be caught and would fail the test, which is how an internal failure
    // during the check shows up.
    ADD_FAILURE() << "a definition with a broken text key passed";
  } catch (const EQvoDatabaseError& error) {
    EXPECT_EQ(error.ErrorCode(), kErrCorruptFile) << error.what();
  }
}

TEST(TableDefText, WritesTheExactStoredForm) {
  TTableDef def;
  FillSmall(def);
  // Writing is checked against a fixed text and not by reading it back, since a matching mistake
  // in reader and writer would cancel out in a round trip.
  EXPECT_EQ(def.SaveToText(), kSmallText);
}

TEST(TableDefText, FixedTextReadsToTheExpectedDefinition) {
  TTableDef def;
  def.LoadFromText(kSmallText);
  EXPECT_EQ(def.TableID(), 3);
  EXPECT_EQ(def.OwnerFlag(), 48u);
  EXPECT_EQ(def.TableName(), "Contact's");
  EXPECT_EQ(def.Version(), "1.41.02");
  EXPECT_EQ(def.RecordSize(), 43);
  EXPECT_EQ(def.SortOrder(), soANSI);
  EXPECT_EQ(def.EncryptionLevel(), encNone);
  ASSERT_EQ(def.KeyFields().Count(), 3);
  EXPECT_TRUE(def.KeyFields().GetItem(1)->CaseInsensitive);
  EXPECT_EQ(def.KeyFields().GetItem(1)->SizeMarkerOffset, 20);
  EXPECT_TRUE(def.KeyFields().GetItem(2)->Hidden);
  // The text has no FieldName line for this item, so the empty name is the default of a new key
  // field.
  EXPECT_EQ(def.KeyFields().GetItem(2)->FieldName, "");
  EXPECT_EQ(def.KeyFields().GetItem(2)->PhysicalFieldNo, -1);
  ASSERT_EQ(def.InternalFields().Count(), 2);
  const TInternalFieldItem* name = def.InternalFields().GetItem(1);
  EXPECT_EQ(name->DataType(), ftString);
  EXPECT_EQ(name->FieldSize, 21);  // read after the type, which resets it
  EXPECT_TRUE(name->IsVariable);
  EXPECT_FALSE(name->Required);
  EXPECT_EQ(name->FieldGeneratorID, 99);
  EXPECT_FALSE(name->Hidden);
  ASSERT_EQ(def.InternalIndexDefs().Count(), 2);
  EXPECT_TRUE(def.InternalIndexDefs().GetItem(0)->Primary);
  EXPECT_FALSE(def.InternalIndexDefs().GetItem(1)->Unique);
  EXPECT_EQ(def.InternalIndexDefs().GetItem(1)->IndexPageSize, 4096u);
  // Closes the circle: what was read writes the same text, so no stored property was lost on the
  // way in.
  EXPECT_EQ(def.SaveToText(), kSmallText);
}

TEST(TableDefText, EncryptedDefinitionRoundTripsWithScrambledAltName) {
  const std::string key = TQvoKeySettings().WeakKey;
  TTableDef def;
  // Supplies fields, key fields and indexes, so the text also has filled collections. The
  // properties that matter to this test are set afterwards.
  def.DebugSetDefs();
  def.SetTableID(1024);
  def.SetTableName("$SYSTBL_OBJECTIDREF");
  def.SetEncryptionLevel(encWeak);
  def.SetEncrypted(true);
  // Computed from the table name, which therefore has to be set first.
  def.SetAltName(TableAltName(def.TableName(), encWeak, key));
  // A date with 15 significant digits. A double keeps that many through text, so the exact
  // comparison after reading fails if the writer rounds more coarsely.
  def.SetCreationDate(46005.5123456789);
  def.SetLastModDate(46006.25);
  def.SetCreatedBy("anna");
  def.SetOS("Linux 6.1");
  // 150 letters, an apostrophe and a tab make 152 characters. One value thus covers splitting over
  // lines, the doubled quote and a character that cannot stand inside quotes.
  def.SetPassword(std::string(150, 'p') + "'\t");  // long enough to be split over lines
  def.SetSortOrder(soASCII);
  def.SetInternalTable(true);
  def.SetSecurityLevel(2);
  def.SetUsesBlobs(true);
  def.SetDefaultBlobSize(1024);

  EXPECT_NE(def.AltName(), def.TableName());
  // Applying the function twice with the same level and key gives the name back, so one function
  // serves both for scrambling and for reading.
  EXPECT_EQ(TableAltName(def.AltName(), encWeak, key), def.TableName());  // its own inverse
  const std::string text = def.SaveToText();
  EXPECT_NE(text.find("  AltName = "), std::string::npos);
  EXPECT_NE(text.find("#"), std::string::npos) << text;  // non-printable bytes as #nn
  // A split string continues on the next line after a plus sign. The reader has to join the pieces
  // without adding anything between them, which the password comparison below confirms.
  EXPECT_NE(text.find("' +\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  EncryptionLevel = encWeak\n"), std::string::npos);
  EXPECT_NE(text.find("  SortOrder = soASCII\n"), std::string::npos);

  TTableDef back;
  back.LoadFromText(text);
  EXPECT_EQ(back.AltName(), def.AltName());
  EXPECT_EQ(back.Password(), def.Password());
  EXPECT_EQ(back.CreationDate(), def.CreationDate());
  EXPECT_EQ(back.LastModDate(), def.LastModDate());
  EXPECT_EQ(back.SortOrder(), soASCII);
  EXPECT_TRUE(back.InternalTable());
  EXPECT_EQ(back.SecurityLevel(), 2);
  EXPECT_EQ(back.DefaultBlobSize(), 1024);
  EXPECT_EQ(back.SaveToText(), text);
}

TEST(TableDefText, ReadsStoredTextWithWindowsLineEndsSplitStringsAndCodes) {
  // Covers forms that kSmallText does not have: carriage returns, a string that begins on the line
  // after its property name, character codes mixed with quoted parts, empty collections and a date
  // written without decimals.
  const std::string text =
      "object TTableDef\r\n"
      "  TableID = 12\r\n"
      "  OwnerFlag = 192\r\n"
      "  TableName = 'Notes'\r\n"
      "  AltName = #5'Q'#0#127'x'''\r\n"
      "  Version = '1.41.02'\r\n"
      "  OS = \r\n"
      "    'Windows NT 5.1 (Build 2600) Service Pack 2 ' +\r\n"
      "    'with a very long description'\r\n"
      "  CreationDate = 38421.6234567901\r\n"
      "  LastModDate = 38422\r\n"
      "  Encrypted = True\r\n"
      "  SecurityLevel = 0\r\n"
      "  Memory = False\r\n"
      "  RecordSize = 20\r\n"
      "  DefaultBlobSize = 1024\r\n"
      "  UsesBlobs = True\r\n"
      "  SortOrder = soASCII\r\n"
      "  InternalTable = False\r\n"
      "  EncryptionLevel = encStrong\r\n"
      "  KeyFields = <>\r\n"
      "  InternalFields = <\r\n"
      "    item\r\n"
      "      FieldName = 'Body'\r\n"
      "      FieldNo = 1\r\n"
      "      FieldIndex = 0\r\n"
      "      DataType = ftMemo\r\n"
      "      FieldSize = 8\r\n"
      "      Required = False\r\n"
      "      SizeMarkerOffset = 0\r\n"
      "      DataOffset = 15\r\n"
      "      NullFlagOffset = 14\r\n"
      "      FieldGeneratorID = 2147483646\r\n"
      "      Hidden = True\r\n"
      "    end>\r\n"
      "  InternalIndexDefs = <>\r\n"
      "end\r\n";
  TTableDef def;
  def.LoadFromText(text);
  EXPECT_EQ(def.TableID(), 12);
  // The codes and quoted parts join to six bytes: 5, Q, 0, 127, x and an apostrophe. The length is
  // passed explicitly because a plain C string would end at the zero byte.
  EXPECT_EQ(def.AltName(), std::string("\x05Q\0\x7fx'", 6));
  EXPECT_EQ(def.OS(), "Windows NT 5.1 (Build 2600) Service Pack 2 with a very long description");
  EXPECT_DOUBLE_EQ(def.CreationDate(), 38421.6234567901);
  EXPECT_EQ(def.LastModDate(), 38422);
  EXPECT_TRUE(def.Encrypted());
  EXPECT_EQ(def.EncryptionLevel(), encStrong);
  EXPECT_EQ(def.SortOrder(), soASCII);
  EXPECT_EQ(def.KeyFields().Count(), 0);
  ASSERT_EQ(def.InternalFields().Count(), 1);
  EXPECT_EQ(def.InternalFields().GetItem(0)->DataType(), ftMemo);
  // One below the largest 32-bit signed value, so the number must be read without narrowing.
  EXPECT_EQ(def.InternalFields().GetItem(0)->FieldGeneratorID, 2147483646);
  EXPECT_TRUE(def.InternalFields().GetItem(0)->Hidden);
  EXPECT_EQ(def.InternalIndexDefs().Count(), 0);

  // Written again and read back, nothing changes.
  TTableDef again;
  again.LoadFromText(def.SaveToText());
  // The two written forms are compared with each other, not with the input, whose carriage returns
  // the writer does not produce.
  EXPECT_EQ(again.SaveToText(), def.SaveToText());
  EXPECT_EQ(again.AltName(), def.AltName());
  EXPECT_EQ(again.OS(), def.OS());
}

TEST(TableDefText, ReadingIntoAUsedDefinitionKeepsNothingOfTheOldOne) {
  TTableDef def;
  def.SetAltName("old");
  // A zero date has no line in the stored text, as kSmallText shows. The 0 expected below can
  // therefore come only from a reset during loading, not from a value that was read.
  def.SetLastModDate(12.5);
  def.DebugSetDefs();
  TTableDef plain;
  FillSmall(plain);
  plain.SetAltName("");
  def.LoadFromText(plain.SaveToText());
  EXPECT_EQ(def.AltName(), "");
  EXPECT_EQ(def.LastModDate(), 0);
  EXPECT_EQ(def.InternalFields().Count(), 2);
  EXPECT_EQ(def.SaveToText(), plain.SaveToText());
}

TEST(TableDefText, BadTextRaises) {
  TTableDef def;
  // A wrong class name, an unknown property and an unknown enumeration name each have to raise.
  // None of them may be skipped silently, or a damaged definition would load with default values.
  EXPECT_THROW(def.LoadFromText("object TOther\nend\n"), EComponentTextError);
  EXPECT_THROW(def.LoadFromText("object TTableDef\n  Colour = 3\nend\n"), EComponentTextError);
  EXPECT_THROW(def.LoadFromText("object TTableDef\n  SortOrder = soEBCDIC\nend\n"),
               EComponentTextError);
  // A field type the engine does not store is refused by the field item.
  EXPECT_THROW(def.LoadFromText("object TTableDef\n  InternalFields = <\n    item\n"
                                "      DataType = ftBCD\n    end>\nend\n"),
               EQvoDatabaseError);
}

TEST(TableDef, ClearOfAManagerOwnedDefinitionRaises) {
  TTableDef def;
  // Gives the definition three fields, so that a Clear that removed something before raising would
  // be noticed at the end.
  def.DebugSetDefs();
  def.SetManagerOwned(true);
  try {
    def.Clear();
    FAIL() << "no error";
  } catch (const EQvoDatabaseError& e) {
    EXPECT_EQ(e.ErrorCode(), 8577);
    EXPECT_EQ(e.Context(), "TTableDef.Clear");
  }
  // All three fields are still there, so the ownership check comes before any change.
  EXPECT_EQ(def.InternalFields().Count(), 3);
}

TEST(TableDef, ClearKeepsTheUnlistedProperties) {
  TTableDef def;
  FillSmall(def);
  def.SetSortOrder(soASCII);
  def.SetSecurityLevel(4);
  def.SetInternalTable(true);
  // FillSmall already sets 512, the value Clear goes back to. Without a different value here, the
  // check below would pass even if Clear left the property alone.
  def.SetDefaultBlobSize(2048);
  def.SetOpenCount(2);
  def.Clear();
  EXPECT_EQ(def.TableID(), 0);
  EXPECT_EQ(def.TableName(), "");
  EXPECT_EQ(def.InternalFields().Count(), 0);
  EXPECT_EQ(def.KeyFields().Count(), 0);
  EXPECT_EQ(def.InternalIndexDefs().Count(), 0);
  EXPECT_EQ(def.DefaultBlobSize(), 512);
  EXPECT_EQ(def.OpenCount(), 0);
  // From here on come the properties Clear keeps. Code that reuses a cleared definition still
  // finds the old sort order, security level, internal flag and alternative name, and has to set
  // them itself where they matter.
  EXPECT_EQ(def.SortOrder(), soASCII);
  EXPECT_EQ(def.SecurityLevel(), 4);
  EXPECT_TRUE(def.InternalTable());
  EXPECT_EQ(def.AltName(), "Contact's");
}

TEST(TableDef, AssignCopiesTheListedProperties) {
  TTableDef source;
  FillSmall(source);
  // Given values that differ from the defaults, so that the checks at the end can tell a property
  // that was not copied from one that happened to be equal.
  source.SetLastModDate(7);
  source.SetSecurityLevel(3);
  source.SetInternalTable(true);
  source.SetTableRights(0x0F);
  source.SetEncryptionLevel(encStrong);
  source.SetEncrypted(true);
  TTableDef copy;
  copy.Assign(source);
  EXPECT_EQ(copy.TableID(), 3);
  EXPECT_EQ(copy.TableName(), "Contact's");
  EXPECT_EQ(copy.EncryptionLevel(), encStrong);
  EXPECT_TRUE(copy.Encrypted());
  EXPECT_EQ(copy.TableRights(), 0x0Fu);
  EXPECT_EQ(copy.InternalFields().Count(), 2);
  EXPECT_EQ(copy.KeyFields().Count(), 3);
  EXPECT_EQ(copy.InternalIndexDefs().Count(), 2);
  // The last four are left out by Assign and keep the defaults of a new definition: the owner flag
  // stays 0 although the source has 48. Whoever needs them in the copy has to set them separately.
  EXPECT_EQ(copy.OwnerFlag(), 0u);
  EXPECT_EQ(copy.LastModDate(), 0);
  EXPECT_EQ(copy.SecurityLevel(), 0);
  EXPECT_FALSE(copy.InternalTable());
}

TEST(TableDef, DebugSetDefsDescribesTheSampleTable) {
  TTableDef def;
  def.DebugSetDefs();
  ASSERT_EQ(def.InternalFields().Count(), 3);
  EXPECT_EQ(def.InternalFields().GetItem(1)->FieldName, "Str1");
  EXPECT_EQ(def.InternalFields().GetItem(1)->FieldSize, 41);
  EXPECT_EQ(def.RecordSize(), 72);
  EXPECT_EQ(def.KeyFields().Count(), 5);
  ASSERT_EQ(def.InternalIndexDefs().Count(), 2);
  EXPECT_TRUE(def.InternalIndexDefs().GetItem(0)->Primary);
  EXPECT_TRUE(def.InternalIndexDefs().GetItem(1)->Unique);
  EXPECT_TRUE(def.InternalIndexDefs().GetItem(1)->Hidden);
  // The sum is 58. Its 4 and 41 are the sizes of the integer and string key fields, so a change of
  // the sample field's size changes this value too.
  EXPECT_EQ(def.InternalIndexDefs().GetItem(0)->MaximumKeySize, 10 + 1 + 4 + 2 + 41);
}

// Key fields of three indexes; "B" and "C" have lost their names.
void FillOrphans(TTableDef& def, const std::vector<std::string>& key_index_names) {
  // The indexes are always A, B and C in this order. Whether one is an orphan depends only on
  // whether a name in key_index_names matches it.
  for (const char* name : {"A", "B", "C"}) def.InternalIndexDefs().Add()->IndexName = name;
  int n = 0;
  for (const std::string& index_name : key_index_names) {
    TKeyFieldItem* key = def.KeyFields().Add();
    key->FieldName = "F" + std::to_string(n++);
    key->IndexName = index_name;
  }
}

std::vector<std::string> KeyIndexNames(const TTableDef& def) {
  // Returns the names in the order of the key fields, so one comparison covers both the names and
  // their positions.
  std::vector<std::string> names;
  for (int i = 0; i < def.KeyFields().Count(); ++i) names.push_back(def.KeyFields().GetItem(i)->IndexName);
  return names;
}

TEST(TableDef, RepairKeyIndexNamesGivesEachOrphanKeyFieldItsOwnIndex) {
  TTableDef def;
  // B and C have no key fields, and old1 and old2 belong to no index. The two old1 fields go to B
  // and the three old2 fields to C, so the lost names are matched to the free indexes in order and
  // fields that shared a name stay together.
  FillOrphans(def, {"A", "old1", "old1", "old2", "old2", "old2"});
  EXPECT_TRUE(def.RepairKeyIndexNames());
  EXPECT_EQ(KeyIndexNames(def), (std::vector<std::string>{"A", "B", "B", "C", "C", "C"}));
}

TEST(TableDef, RepairKeyIndexNamesWithOneOrphanIndexNamesEveryOrphanField) {
  TTableDef def;
  // Only B lacks key fields, so x and y both become B although their lost names differ. The fields
  // of A and C keep their names.
  FillOrphans(def, {"A", "x", "C", "y"});
  def.RepairKeyIndexNames();
  EXPECT_EQ(KeyIndexNames(def), (std::vector<std::string>{"A", "B", "C", "B"}));
}

TEST(TableDef, RepairKeyIndexNamesLeavesSoundDefinitionsAlone) {
  TTableDef def;
  // The lower-case b counts as naming B and is not rewritten. With no index left without key
  // fields there is nothing to give zz, so it keeps its unknown name.
  FillOrphans(def, {"A", "b", "C", "zz"});  // every index named (ignoring case)
  def.RepairKeyIndexNames();
  EXPECT_EQ(KeyIndexNames(def), (std::vector<std::string>{"A", "b", "C", "zz"}));
}

}  // namespace
