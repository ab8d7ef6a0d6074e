/*
 * Exercises the field classes through a test dataset, and the lists of field definitions, index
 * definitions and parameters. Tests built on the fixture start with an open dataset in insert
 * state, so they can set field values at once, and googletest builds a new fixture for each, so no
 * values carry over. The list tests need no dataset and build what they use locally. Larger tests
 * run tables of cases whose trace label names the failing row. Refused input is expected to raise
 * EDatabaseError, and several tests then check that the earlier value or count survived.
 */
#include "platform/db/field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/db/field_defs.h"
#include "platform/db/index_defs.h"
#include "platform/db/params.h"
#include "platform/db/test_dataset.h"

namespace {

// One row of every engine field type, opened and in insert state.
class FieldTest : public ::testing::Test {
 protected:
  // The definitions must be in place before Open(), and their order is part of the fixture: S
  // comes first and FM fifteenth, which DisplayNameAndFlags checks as indexes 0 and 14.
  void SetUp() override {
    // The size of 5 given to S is the limit that the "toolong" case exceeds; the other types take
    // size 0.
    ds.defs = {TFieldDef("S", ftString, 5, false),     TFieldDef("SI", ftSmallint, 0, false),
               TFieldDef("I", ftInteger, 0, false),    TFieldDef("W", ftWord, 0, false),
               TFieldDef("B", ftBoolean, 0, false),    TFieldDef("F", ftFloat, 0, false),
               TFieldDef("C", ftCurrency, 0, false),   TFieldDef("D", ftDate, 0, false),
               TFieldDef("T", ftTime, 0, false),       TFieldDef("DT", ftDateTime, 0, false),
               TFieldDef("A", ftAutoInc, 0, false),    TFieldDef("BL", ftBlob, 0, false),
               TFieldDef("M", ftMemo, 0, false),       TFieldDef("G", ftGraphic, 0, false),
               TFieldDef("FM", ftFmtMemo, 0, false)};
    ds.Open();
    ds.Append();
  }
  // Looks the field up by name on each call; an unknown name raises EDatabaseError instead of
  // returning null.
  TField& F(const char* name) { return ds.FieldByName(name); }
  TTestDataSet ds;
};

}  // namespace

// DataSize is the length in bytes of the native value: S reports 6 for its 5 characters, Boolean
// takes 2, and the four blob types report 0.
TEST_F(FieldTest, EveryEngineTypeHasItsFieldClassAndNativeSize) {
  struct Case {
    const char* name;
    TFieldType type;
    int data_size;
  } cases[] = {{"S", ftString, 6},     {"SI", ftSmallint, 2}, {"I", ftInteger, 4},
               {"W", ftWord, 2},       {"B", ftBoolean, 2},   {"F", ftFloat, 8},
               {"C", ftCurrency, 8},   {"D", ftDate, 4},      {"T", ftTime, 4},
               {"DT", ftDateTime, 8},  {"A", ftAutoInc, 4},   {"BL", ftBlob, 0},
               {"M", ftMemo, 0},       {"G", ftGraphic, 0},   {"FM", ftFmtMemo, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(F(c.name).DataType(), c.type);
    EXPECT_EQ(F(c.name).DataSize(), c.data_size);
    EXPECT_EQ(F(c.name).IsBlob(), IsBlobFieldType(c.type));
    // Nothing has been assigned since Append(), so each field must be null both by its own flag
    // and through its Variant.
    EXPECT_TRUE(F(c.name).IsNull());
    EXPECT_TRUE(F(c.name).Value().IsNull());
  }
  // These two types have ordinals and names but no field class, so creating a field for them must
  // raise.
  EXPECT_THROW(CreateFieldForType(ftBCD), EDatabaseError);
  EXPECT_THROW(CreateFieldForType(ftWideString), EDatabaseError);
}

// The ordinals are compared with literal numbers, so inserting or reordering an enumerator fails
// here.
TEST_F(FieldTest, FieldTypeOrdinalsAndNamesAreTheStoredOnes) {
  EXPECT_EQ(ftString, 1);
  EXPECT_EQ(ftDateTime, 11);
  EXPECT_EQ(ftAutoInc, 14);
  EXPECT_EQ(ftFmtMemo, 18);
  EXPECT_EQ(ftWideString, 24);
  EXPECT_EQ(ftLargeint, 25);
  EXPECT_EQ(FieldTypeName(ftSmallint), "SmallInt");
  // 200 lies past kLastFieldType (25), so the lookup falls back to the first name instead of
  // reading beyond the table.
  EXPECT_EQ(FieldTypeName(200), "Unknown");
  EXPECT_EQ(FieldTypeIdents()[ftString], "ftString");
  // The identifier differs in case from the display name "SmallInt" checked above, so it cannot be
  // formed by just adding the prefix.
  EXPECT_EQ(FieldTypeIdents()[ftSmallint], "ftSmallint");
  EXPECT_EQ(FieldTypeIdents()[ftLargeint], "ftLargeint");
}

TEST_F(FieldTest, ValuesRoundTripThroughEveryAccessor) {
  // Each row gives a setter call, the text it must read back as and the Variant it must equal.
  // From 36526.75 the date field keeps only 36526 (2000-01-01) and the time field only 0.75
  // (18:00). In -1.5 the whole part counts one day back from 1899-12-30, while the fraction still
  // runs forward from midnight, giving noon on 1899-12-29.
  struct Case {
    const char* field;
    std::function<void(TField&)> set;
    const char* as_string;
    Variant value;
  } cases[] = {
      {"S", [](TField& f) { f.SetAsString("abcde"); }, "abcde", Variant("abcde")},
      {"SI", [](TField& f) { f.SetAsInteger(-5); }, "-5", Variant(-5)},
      {"W", [](TField& f) { f.SetAsInteger(65531); }, "65531", Variant(65531)},
      {"I", [](TField& f) { f.SetAsString("-2147483648"); }, "-2147483648",
       Variant(int64_t{-2147483648LL})},
      {"A", [](TField& f) { f.SetValue(Variant(42.0)); }, "42", Variant(42)},
      {"B", [](TField& f) { f.SetAsBoolean(true); }, "True", Variant(true)},
      {"B", [](TField& f) { f.SetAsString("no"); }, "False", Variant(false)},
      {"F", [](TField& f) { f.SetAsFloat(0.1); }, "0.1", Variant(0.1)},
      {"C", [](TField& f) { f.SetAsCurrency(12.5); }, "12.5", Variant::FromCurrency(12.5)},
      {"D", [](TField& f) { f.SetAsDateTime(36526.75); }, "2000-01-01",
       Variant::FromDateTime(36526)},
      {"T", [](TField& f) { f.SetAsDateTime(36526.75); }, "18:00:00",
       Variant::FromDateTime(0.75)},
      {"DT", [](TField& f) { f.SetAsString("2000-01-01 18:00"); }, "2000-01-01 18:00:00",
       Variant::FromDateTime(36526.75)},
      {"DT", [](TField& f) { f.SetAsDateTime(-1.5); }, "1899-12-29 12:00:00",
       Variant::FromDateTime(-1.5)},
      {"M", [](TField& f) { f.SetAsString("line one\nline two"); }, "line one\nline two",
       Variant("line one\nline two")},
      {"BL", [](TField& f) { f.SetValue(Variant(std::string("\x01\x00\x02", 3))); },
       "\x01", Variant(std::string("\x01\x00\x02", 3))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    TField& field = F(c.field);
    c.set(field);
    EXPECT_FALSE(field.IsNull());
    // Going through c_str() cuts the text at the first zero byte, so the BL row compares as "\x01"
    // here; the Variant comparison that follows covers all three bytes.
    EXPECT_EQ(field.AsString().c_str(), std::string(c.as_string));
    EXPECT_TRUE(VarSameValue(field.Value(), c.value)) << field.Value().AsString();
    // Clearing also resets the field for later rows, since B and DT appear twice.
    field.Clear();
    EXPECT_TRUE(field.IsNull());
    EXPECT_TRUE(field.Value().IsNull());
  }
}

TEST_F(FieldTest, DateTimeFieldsKeepTheNativeTimeStampForm) {
  F("D").SetAsDateTime(1.0);  // 31 December 1899
  F("T").SetAsDateTime(0.5);
  F("DT").SetAsDateTime(1.5);
  // GetData fills a raw buffer, so each variable must match the field's native form: 4-byte
  // integers for date and time, an 8-byte double for date-time.
  int32_t day = 0, msecs = 0;
  double stamp = 0;
  ASSERT_TRUE(F("D").GetData(&day));
  ASSERT_TRUE(F("T").GetData(&msecs));
  ASSERT_TRUE(F("DT").GetData(&stamp));
  // Day 0 of TDateTime, 1899-12-30, is native day 693594, so 1.0 gives 693595. Half a day is
  // 43200000 of the 86400000 milliseconds, and the date-time stamp combines both as days *
  // 86400000 + milliseconds.
  EXPECT_EQ(day, 693595);
  EXPECT_EQ(msecs, 43200000);
  EXPECT_EQ(stamp, 693595.0 * 86400000.0 + 43200000.0);
  const double garbage = -5;  // no valid stamp: reads as day 0 and time 0
  F("DT").SetData(&garbage);
  EXPECT_EQ(F("DT").AsDateTime(), 0);
}

// The two date rows sit just outside the native day range. 2146790054 + 693594 is 2147483648, one
// more than a 32-bit signed integer holds, and -693595 + 693594 is -1.
TEST_F(FieldTest, OutOfRangeAndWrongTypesAreRefusedAndLeaveTheValue) {
  // These values are set first so that the end of the test can show that the refused assignments
  // to SI and S left them alone.
  F("SI").SetAsInteger(7);
  F("S").SetAsString("keep");
  struct Case {
    const char* name;
    std::function<void()> action;
    const char* message;
  } cases[] = {
      {"smallint too big", [&] { F("SI").SetAsInteger(40000); },
       "tblTest: 40000 is not a valid value for field 'SI'. The allowed range is -32768 to 32767"},
      {"word negative", [&] { F("W").SetAsInteger(-1); },
       "tblTest: -1 is not a valid value for field 'W'. The allowed range is 0 to 65535"},
      {"string too long", [&] { F("S").SetAsString("toolong"); },
       "tblTest: Value of 7 characters is too long for field 'S' (at most 5)"},
      {"integer from text", [&] { F("I").SetAsString("12x"); }, "'12x' is not a valid integer value"},
      {"date-time as integer", [&] { F("DT").AsInteger(); },
       "tblTest: Cannot access field 'DT' as type Integer"},
      {"boolean as float", [&] { F("B").SetAsFloat(1); },
       "tblTest: Cannot access field 'B' as type Float"},
      {"null into integer via variant array", [&] { F("I").SetValue(VarArrayOf({1})); },
       "Could not convert variant of type (Array) into type (Int64)"},
      {"date past the last time stamp day", [&] { F("D").SetAsDateTime(2146790054.0); },
       "Invalid date and time for field 'D'"},
      {"date-time before year 1", [&] { F("DT").SetAsDateTime(-693595.0); },
       "Invalid date and time for field 'DT'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.action();
      // ADD_FAILURE records the failure without leaving the loop, so the remaining rows still run.
      ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  EXPECT_EQ(F("SI").AsInteger(), 7);
  EXPECT_EQ(F("S").AsString(), "keep");
}

// OnValidate runs while the field already reads as the new value, and OnChange only after
// validation passes. Setting 5 is seen, kept and counted; setting -3 is seen, refused and rolled
// back to 5, so changes stays at 1.
TEST_F(FieldTest, ValidationSeesTheNewValueAndCanRefuseIt) {
  // Assigned before the handlers are attached, so this 1 appears neither in seen nor in changes.
  F("I").SetAsInteger(1);
  std::vector<int> seen;
  F("I").OnValidate = [&](TField& f) {
    seen.push_back(f.AsInteger());
    if (f.AsInteger() < 0) throw EDatabaseError("negative");
  };
  int changes = 0;
  F("I").OnChange = [&](TField&) { ++changes; };
  F("I").SetAsInteger(5);
  EXPECT_THROW(F("I").SetAsInteger(-3), EDatabaseError);
  EXPECT_EQ(seen, (std::vector<int>{5, -3}));
  EXPECT_EQ(F("I").AsInteger(), 5);
  EXPECT_EQ(changes, 1);
}

TEST_F(FieldTest, DisplayNameAndFlags) {
  TField& field = F("S");
  // Without a label the display name falls back to the field name.
  EXPECT_EQ(field.DisplayName(), "S");
  field.SetDisplayLabel("Short name");
  EXPECT_EQ(field.DisplayName(), "Short name");
  EXPECT_TRUE(field.Visible());
  EXPECT_FALSE(field.Required());
  EXPECT_EQ(field.Size(), 5);
  // Index counts from 0 while FieldNo counts from 1, so the first field reports 0 and 1.
  EXPECT_EQ(field.Index(), 0);
  EXPECT_EQ(field.FieldNo(), 1);
  EXPECT_EQ(F("FM").Index(), 14);
  EXPECT_THROW(ds.FieldByName("Nope"), EDatabaseError);
}

TEST_F(FieldTest, BlobStreamsReadWriteAndReadWrite) {
  TField& memo = F("M");
  {
    // The inner scope destroys the stream before the field's value is read.
    std::unique_ptr<TStream> out = ds.CreateBlobStream(&memo, TBlobStreamMode::bmWrite);
    out->WriteBuffer("abc", 3);
  }
  EXPECT_TRUE(memo.Modified());
  EXPECT_EQ(memo.AsString(), "abc");
  {
    std::unique_ptr<TStream> both = ds.CreateBlobStream(&memo, TBlobStreamMode::bmReadWrite);
    EXPECT_EQ(both->Size(), 3);
    // A read-write stream opens on the existing 3 bytes; without the seek to the end, "def" would
    // not be sure to land after "abc".
    both->Seek(0, TSeekOrigin::soEnd);
    both->WriteBuffer("def", 3);
  }
  EXPECT_EQ(memo.AsString(), "abcdef");
  EXPECT_EQ(static_cast<TBlobField&>(memo).BlobSize(), 6);
  ds.FieldByName("S").SetAsString("x");
  ds.Post();
  EXPECT_EQ(memo.AsString(), "abcdef");  // stored with the record
  // Post() has ended the insert state, so a stream for writing is refused while one for reading
  // still opens.
  EXPECT_THROW(ds.CreateBlobStream(&memo, TBlobStreamMode::bmWrite), EDatabaseError);
  std::unique_ptr<TStream> in = ds.CreateBlobStream(&memo, TBlobStreamMode::bmRead);
  char text[6];
  in->ReadBuffer(text, 6);
  // The buffer has no terminating zero, so the string needs the explicit length.
  EXPECT_EQ(std::string(text, 6), "abcdef");
}

TEST_F(FieldTest, ParameterTakesAFieldWithoutBecomingBound) {
  F("DT").SetAsDateTime(2.25);
  TParams params;
  TParam& param = params.CreateParam(ftUnknown, "x", TParamType::ptInput);
  param.AssignField(F("DT"));
  // AssignField replaces the parameter's own name as well, so "x" is now "DT".
  EXPECT_EQ(param.Name(), "DT");
  EXPECT_EQ(param.DataType(), ftDateTime);
  EXPECT_EQ(param.AsDateTime(), 2.25);
  EXPECT_FALSE(param.Bound());
  param.AssignField(F("S"));  // a null field gives a null parameter
  EXPECT_TRUE(param.Value().IsNull());
}

TEST(FieldDefsTest, NamesAreUniqueIgnoringCaseAndNumbered) {
  TFieldDefs defs;
  int changes = 0;
  defs.OnChange = [&] { ++changes; };
  defs.Add("ID", ftAutoInc);
  defs.Add("Name", ftString, 30, true);
  // Differs from "Name" only in case, so it counts as a duplicate.
  EXPECT_THROW(defs.Add("name", ftString, 10), EDatabaseError);
  EXPECT_THROW(defs.Add("", ftString, 10), EDatabaseError);
  EXPECT_EQ(defs.Count(), 2);
  EXPECT_EQ(defs.Find("NAME").FieldNo(), 2);
  EXPECT_TRUE(defs.Find("name").Required());
  EXPECT_THROW(defs.Find("Other"), EDatabaseError);
  defs.Delete(0);
  EXPECT_EQ(defs[0].FieldNo(), 1);
  // Two accepted Adds and one Delete make 3; the two refused Adds and the lookups do not call
  // OnChange.
  EXPECT_EQ(changes, 3);
  TFieldDefs copy(defs);
  EXPECT_EQ(copy.Count(), 1);
  // Name is the only definition left, so the created field must carry its size of 30 and its
  // required flag.
  std::unique_ptr<TField> field = copy[0].CreateField();
  EXPECT_EQ(field->Size(), 30);
  EXPECT_TRUE(field->Required());
}

TEST(IndexDefsTest, FindsIndexesByNameAndLeadingFields) {
  TIndexDefs defs;
  defs.Add("PK", "ID", ixPrimary | ixUnique);
  defs.Add("ByName", "LastName;FirstName;City", ixCaseInsensitive);
  TIndexDef& by_date = defs.Add("ByDate", "EventDate", ixDescending);
  by_date.SetDescFields("EventDate");
  EXPECT_THROW(defs.Add("pk", "X"), EDatabaseError);
  EXPECT_TRUE(defs.Find("pk").HasOption(ixPrimary));
  EXPECT_TRUE(defs.Find("PK").HasOption(ixUnique));
  EXPECT_FALSE(defs.Find("PK").HasOption(ixDescending));
  EXPECT_EQ(defs.Find("bydate").DescFields(), "EventDate");
  // The space after the semicolon is trimmed, and two names match the first two of the three keys
  // of ByName.
  EXPECT_EQ(defs.GetIndexForFields("lastname; firstname", false)->Name(), "ByName");
  EXPECT_EQ(defs.GetIndexForFields("LastName", true)->Name(), "ByName");
  EXPECT_EQ(defs.GetIndexForFields("ID", true), nullptr);  // PK compares with case
  // FirstName is the second key of ByName; a match must start at the first key, which also rules
  // out City below.
  EXPECT_EQ(defs.GetIndexForFields("FirstName", false), nullptr);
  EXPECT_THROW(defs.FindIndexForFields("City"), EDatabaseError);
  EXPECT_EQ(defs.Find("ByName").FieldList(),
            (std::vector<std::string>{"LastName", "FirstName", "City"}));
}

TEST(ParamsTest, ParametersKeepTypesAndValues) {
  TParams params;
  params.CreateParam(ftUnknown, "Id", TParamType::ptInput);
  params.CreateParam(ftString, "Name", TParamType::ptInput);
  // A parameter that was never assigned holds an empty Variant; after Clear() it holds Null and
  // counts as bound.
  EXPECT_TRUE(params.ParamByName("id").Value().IsEmpty());
  EXPECT_FALSE(params.ParamByName("id").Bound());
  params.ParamByName("ID").SetValue(Variant(7));
  // The type was unknown, so it was taken from the integer 7.
  EXPECT_EQ(params.ParamByName("Id").DataType(), ftInteger);
  params.ParamByName("Name").Clear();
  EXPECT_TRUE(params.ParamByName("Name").IsNull());
  EXPECT_TRUE(params.ParamByName("Name").Bound());
  params.ParamByName("Name").SetAsDateTime(2.5);
  // Typed setters replace even a declared type, here ftString.
  EXPECT_EQ(params.ParamByName("Name").DataType(), ftDateTime);
  EXPECT_EQ(params.ParamByName("Name").AsDateTime(), 2.5);
  const Variant both = params.ParamValues("Id;Name");
  ASSERT_EQ(both.ElementCount(), 2);
  EXPECT_EQ(both[0].AsInteger(), 7);
  params.SetParamValues("Id;Name", VarArrayOf({1, "x"}));
  // SetParamValues goes through SetValue, so the text is stored although the type is still
  // ftDateTime.
  EXPECT_EQ(params.ParamByName("Name").AsString(), "x");
  EXPECT_THROW(params.ParamByName("Missing"), EDatabaseError);
  TParams other;
  other.CreateParam(ftInteger, "ID", TParamType::ptInput).SetAsInteger(99);
  // "ID" finds "Id" despite the case; Name has no counterpart in other and is left as it is.
  params.AssignValues(other);
  EXPECT_EQ(params.ParamByName("Id").AsInteger(), 99);
}
