/*
 * Checks the text form of components at both layers. Property tables for three plain structs, one
 * of which holds collections of the other two, map sample values to text that is compared byte for
 * byte, and text read back must give an equal struct. Later tests feed in hand-written text, text
 * that must be refused with an exact message, and parsed objects built without a property table.
 * The tables keep pointers to the name lists at the top, and the order of a list decides which
 * number or bit a name stands for.
 */
#include "platform/core/component_text.h"

#include <gtest/gtest.h>

namespace {

// A table-definition-like class: plain properties, enumerations, a set and two nested
// collections, with the defaults the stored form leaves out.
enum SortOrder { soANSI, soASCII };
enum Level { encNone, encWeak, encStrong };
// A name's position is the value it stands for, so these lists must keep the order of the
// enumerators: soASCII is 1 and kSortOrders[1] is "soASCII". Enum and Set store only the address
// of a list, which is why the lists live at namespace scope and not inside the functions that
// build the tables.
const std::vector<std::string> kSortOrders = {"soANSI", "soASCII"};
const std::vector<std::string> kLevels = {"encNone", "encWeak", "encStrong"};
// DataType is a plain int with no enumeration behind it; a field built with 3 is written as
// ftInteger.
const std::vector<std::string> kTypes = {"ftUnknown", "ftString", "ftSmallint", "ftInteger"};
// Here the position is a bit number: 3 has bits 0 and 1 set and means ixPrimary and ixUnique,
// while ixDescending alone is 4.
const std::vector<std::string> kOptions = {"ixPrimary", "ixUnique", "ixDescending"};

// The tests fill this struct with braces in member order, so moving a member changes what the
// sample values mean.
struct Field {
  std::string FieldName;
  int DataType = 0;
  int FieldSize = 0;
  int NumDecimalPlaces = 0;  // default 0
  bool Required = false;     // no default: always written
  bool Hidden = false;       // default False
  bool operator==(const Field&) const = default;
};

struct Index {
  std::string IndexName;
  bool Unique = false;  // default False
  uint64_t Options = 0;
  bool operator==(const Index&) const = default;
};

// The defaulted comparison goes through both vectors element by element and compares CreationDate
// exactly, so a float that lost a digit in the text would fail the round-trip test.
struct Def {
  int TableID = 0;
  std::string TableName;
  std::string AltName;
  double CreationDate = 0;
  bool Encrypted = false;
  int SortOrder = soANSI;
  int EncryptionLevel = encNone;
  std::vector<Field> Fields;
  std::vector<Index> Indexes;
  bool operator==(const Def&) const = default;
};

// The order of the calls is the order of the lines in the written text. Enum and Integer without a
// default always write their value, so DataType and FieldSize appear even when they are 0.
TPublishedProperties<Field> FieldProperties() {
  TPublishedProperties<Field> p;
  p.String("FieldName", [](const Field& f) { return f.FieldName; },
           [](Field& f, const std::string& v) { f.FieldName = v; })
      .Enum("DataType", &kTypes, [](const Field& f) { return f.DataType; },
            [](Field& f, int v) { f.DataType = v; })
      .Integer("FieldSize", [](const Field& f) { return f.FieldSize; },
               [](Field& f, int64_t v) { f.FieldSize = static_cast<int>(v); })
      .Integer("NumDecimalPlaces", [](const Field& f) { return f.NumDecimalPlaces; },
               [](Field& f, int64_t v) { f.NumDecimalPlaces = static_cast<int>(v); }, 0)
      .Boolean("Required", [](const Field& f) { return f.Required; },
               [](Field& f, bool v) { f.Required = v; })
      .Boolean("Hidden", [](const Field& f) { return f.Hidden; },
               [](Field& f, bool v) { f.Hidden = v; }, false);
  return p;
}

// Set has 0 as its default when none is given, so an index with no options gets no Options line.
TPublishedProperties<Index> IndexProperties() {
  TPublishedProperties<Index> p;
  p.String("IndexName", [](const Index& i) { return i.IndexName; },
           [](Index& i, const std::string& v) { i.IndexName = v; })
      .Boolean("Unique", [](const Index& i) { return i.Unique; },
               [](Index& i, bool v) { i.Unique = v; }, false)
      .Set("Options", &kOptions, [](const Index& i) { return i.Options; },
           [](Index& i, uint64_t v) { i.Options = v; });
  return p;
}

const TPublishedProperties<Def>& DefProperties() {
  // Built on first use and then shared by the tests. The tables for Field and Index are handed
  // over by value and owned by the collection entries inside it.
  static const TPublishedProperties<Def> p = [] {
    TPublishedProperties<Def> d;
    // TableID has no default and is therefore written even when it is 0. The setter narrows the
    // 64-bit number of the text to int.
    d.Integer("TableID", [](const Def& o) { return o.TableID; },
              [](Def& o, int64_t v) { o.TableID = static_cast<int>(v); })
        .String("TableName", [](const Def& o) { return o.TableName; },
                [](Def& o, const std::string& v) { o.TableName = v; })
        .String("AltName", [](const Def& o) { return o.AltName; },
                [](Def& o, const std::string& v) { o.AltName = v; })
        .Float("CreationDate", [](const Def& o) { return o.CreationDate; },
               [](Def& o, double v) { o.CreationDate = v; })
        .Boolean("Encrypted", [](const Def& o) { return o.Encrypted; },
                 [](Def& o, bool v) { o.Encrypted = v; })
        .Enum("SortOrder", &kSortOrders, [](const Def& o) { return o.SortOrder; },
              [](Def& o, int v) { o.SortOrder = v; })
        .Enum("EncryptionLevel", &kLevels, [](const Def& o) { return o.EncryptionLevel; },
              [](Def& o, int v) { o.EncryptionLevel = v; })
        .Collection<Field>(
            "InternalFields", FieldProperties(), [](const Def& o) { return static_cast<int>(o.Fields.size()); },
            [](const Def& o, int i) -> const Field& { return o.Fields[static_cast<size_t>(i)]; },
            [](Def& o) { o.Fields.clear(); }, [](Def& o) -> Field& { return o.Fields.emplace_back(); })
        .Collection<Index>(
            "InternalIndexDefs", IndexProperties(),
            [](const Def& o) { return static_cast<int>(o.Indexes.size()); },
            [](const Def& o, int i) -> const Index& { return o.Indexes[static_cast<size_t>(i)]; },
            [](Def& o) { o.Indexes.clear(); }, [](Def& o) -> Index& { return o.Indexes.emplace_back(); });
    return d;
  }();
  return p;
}

Def SampleDef() {
  Def def;
  def.TableID = 7;
  def.TableName = "Contact's";
  // The length 3 is given explicitly, and the zero byte is added by count, because a string built
  // from a literal alone would stop at the first zero. The bytes are a, 1, 233, a quote, b and 0,
  // which gives 'a'#1#233'''b'#0: in the second quoted run the first quote opens it and the next
  // two stand for one.
  def.AltName = std::string("a\x01\xe9", 3) + "'b" + std::string(1, '\0');
  def.CreationDate = 45000.5123456789;
  def.Encrypted = true;
  def.SortOrder = soASCII;
  def.EncryptionLevel = encWeak;
  // Between them the two fields show both sides of each default: ID leaves out NumDecimalPlaces
  // and Hidden, Name writes both, and Required is written for either value.
  def.Fields = {{"ID", 3, 4, 0, true, false}, {"Name", 1, 41, 2, false, true}};
  // Options 3 comes out as [ixPrimary, ixUnique]. ByName has only default values besides its name,
  // so its item shrinks to one line.
  def.Indexes = {{"PK", true, 3}, {"ByName", false, 0}};
  return def;
}

}  // namespace

// Pins the exact text, so a change of property order, indentation, quoting or left-out defaults
// shows up here first.
TEST(ComponentTextTest, WritesTheStoredFormWithDefaultsLeftOut) {
  const std::string text = ObjectToText("TTableDef", SampleDef(), DefProperties());
  EXPECT_EQ(text,
            "object TTableDef\n"
            "  TableID = 7\n"
            "  TableName = 'Contact''s'\n"
            "  AltName = 'a'#1#233'''b'#0\n"
            "  CreationDate = 45000.5123456789\n"
            "  Encrypted = True\n"
            "  SortOrder = soASCII\n"
            "  EncryptionLevel = encWeak\n"
            "  InternalFields = <\n"
            "    item\n"
            "      FieldName = 'ID'\n"
            "      DataType = ftInteger\n"
            "      FieldSize = 4\n"
            "      Required = True\n"
            "    end\n"
            "    item\n"
            "      FieldName = 'Name'\n"
            "      DataType = ftString\n"
            "      FieldSize = 41\n"
            "      NumDecimalPlaces = 2\n"
            "      Required = False\n"
            "      Hidden = True\n"
            "    end>\n"
            "  InternalIndexDefs = <\n"
            "    item\n"
            "      IndexName = 'PK'\n"
            "      Unique = True\n"
            "      Options = [ixPrimary, ixUnique]\n"
            "    end\n"
            "    item\n"
            "      IndexName = 'ByName'\n"
            "    end>\n"
            "end\n");
}

// An object with nothing set still writes the properties that have no default. Empty strings and
// the zero date vanish, but an empty collection is written as <>, since the collection writer
// never leaves its property out.
TEST(ComponentTextTest, EmptyValuesAndCollections) {
  Def def;
  EXPECT_EQ(ObjectToText("TTableDef", def, DefProperties()),
            "object TTableDef\n"
            "  TableID = 0\n"
            "  Encrypted = False\n"
            "  SortOrder = soANSI\n"
            "  EncryptionLevel = encNone\n"
            "  InternalFields = <>\n"
            "  InternalIndexDefs = <>\n"
            "end\n");
}

TEST(ComponentTextTest, WrittenDefinitionsReadBackTheSame) {
  Def long_def = SampleDef();
  // 171 bytes, more than two full pieces of 64, with the quote and the control bytes after the
  // first 128, so that splitting is tested together with doubling and codes.
  long_def.TableName = std::string(150, 'x') + "'" + std::string(20, '\x07');
  for (const Def& def : {SampleDef(), Def(), long_def}) {
    const std::string text = ObjectToText("TTableDef", def, DefProperties());
    Def back;
    // For the default Def this works only because <> is in the text: reading it calls clear,
    // whereas a missing property would keep the stale field. The other members start at their
    // struct defaults, which is what left-out properties rely on.
    back.Fields = {{"stale", 1, 1, 1, true, true}};  // reading replaces collections
    ObjectFromText(text, "TTableDef", back, DefProperties());
    EXPECT_EQ(back, def) << text;
    // Writing the result again must give the same text, so the stored form is stable over repeated
    // saves.
    EXPECT_EQ(ObjectToText("TTableDef", back, DefProperties()), text);
  }
}

TEST(ComponentTextTest, LongStringsAreSplitAcrossLines) {
  Def def;
  // 129 bytes make two full pieces and a third of one byte. Once a string is split, its first
  // piece also moves to a line of its own, one level deeper.
  def.TableName = std::string(64, 'a') + std::string(64, 'b') + "c";
  const std::string text = ObjectToText("TTableDef", def, DefProperties());
  EXPECT_NE(text.find("  TableName = \n"
                      "    '" + std::string(64, 'a') + "' +\n"
                      "    '" + std::string(64, 'b') + "' +\n"
                      "    'c'\n"),
            std::string::npos)
      << text;
  def.TableName = std::string(64, 'a');  // exactly one piece: stays on its line
  EXPECT_NE(ObjectToText("TTableDef", def, DefProperties())
                .find("  TableName = '" + std::string(64, 'a') + "'\n"),
            std::string::npos);
}

TEST(ComponentTextTest, FixedTextGivesTheExpectedObject) {
  // Written by hand: other line ends and spacing, names in other case, a split string with
  // codes, an integer for a float, a date-time with many digits.
  const std::string text =
      "object TTableDef\r\n"
      "  tableid = 12\r\n"
      "  TableName = 'Ap''pointments'\r\n"
      "  AltName =\r\n"
      "    #65'BC'#13#10 +\r\n"
      "    'D'#255\r\n"
      "  CreationDate = 45123\r\n"
      "  SortOrder = SOASCII\r\n"
      "  EncryptionLevel = encStrong\r\n"
      "  InternalFields = <\r\n"
      "    item\r\n"
      "      FieldName = 'When'\r\n"
      "      DataType = ftSmallint\r\n"
      "      Required = true\r\n"
      "    end>\r\n"
      "  InternalIndexDefs = <item IndexName = 'X' Options = [ixDescending] end>\r\n"
      "end\r\n";
  Def def;
  // Encrypted is not in the text and stays false, and the field's missing FieldSize stays 0;
  // reading does not demand every property.
  ObjectFromText(text, "TTableDef", def, DefProperties());
  Def expected;
  expected.TableID = 12;
  expected.TableName = "Ap'pointments";
  // #65 is A, followed by BC, the codes 13 and 10, then D and byte 255 from the piece after the
  // plus sign.
  expected.AltName = std::string("ABC\r\nD\xff");
  expected.CreationDate = 45123;
  expected.SortOrder = soASCII;
  expected.EncryptionLevel = encStrong;
  // ftSmallint is at position 2 of kTypes, and ixDescending below is bit 2, hence the 4.
  expected.Fields = {{"When", 2, 0, 0, true, false}};
  expected.Indexes = {{"X", false, 4}};
  EXPECT_EQ(def, expected);
}

TEST(ComponentTextTest, NamedAndNestedObjectsParse) {
  // No property table takes part, so names such as Weights need not be declared anywhere, and the
  // set keeps its members as plain names.
  const TTextObject object = ReadObjectText(
      "object Form1: TForm\n  Caption = 'Hi'\n  Weights = [a]\n  Ratio = -1.5E3\n"
      "  object Button1: TButton\n    Left = -8\n  end\nend\n");
  EXPECT_EQ(object.name, "Form1");
  EXPECT_EQ(object.class_name, "TForm");
  ASSERT_EQ(object.properties.size(), 3u);
  EXPECT_EQ(object.properties[2].value.number, -1500);
  ASSERT_EQ(object.children.size(), 1u);
  EXPECT_EQ(object.children[0].properties[0].value.integer, -8);
  EXPECT_EQ(ReadObjectText(WriteObjectText(object)).children[0].class_name, "TButton");
  // The first line has 19 characters and its line end two, so 21 characters cover exactly the
  // header with its "\r\n".
  EXPECT_EQ(WriteObjectText(object, true).substr(0, 21), "object Form1: TForm\r\n");
}

TEST(ComponentTextTest, MalformedTextIsRefusedWithItsLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"object TTableDef\n  TableName = 'open\nend\n", "Line 2: Unterminated string"},
      {"object TTableDef\n  Colour = 3\nend\n", "Line 2: Property Colour does not exist"},
      {"object TTableDef\n\n  SortOrder = soEBCDIC\nend\n",
       "Line 3: Invalid property value for SortOrder"},
      {"object TTableDef\n  TableID = 'seven'\nend\n", "Line 2: Invalid property value for TableID"},
      {"object TTableDef\n  Encrypted = Maybe\nend\n",
       "Line 2: Invalid property value for Encrypted"},
      {"object TTableDef\n  TableID 7\nend\n", "Line 2: '=' expected but '7' found"},
      {"object TTableDef\n  TableName = 'a' +\nend\n", "Line 3: String expected after '+' but 'end' found"},
      {"object TTableDef\n  AltName = #300\nend\n", "Line 2: Invalid character code"},
      {"object TTableDef\n  InternalFields = <\n    item\n", "Line 4: 'end' expected but the text ended"},
      {"object TTableDef\n  TableID = 99999999999999999999\nend\n",
       "Line 2: Invalid integer 99999999999999999999"},
      {"object TTableDef\nend\nend\n", "Line 3: Text after the end of the object"},
      {"TTableDef\nend\n", "Line 1: 'object' expected but 'TTableDef' found"},
      {"object TIndexDef\nend\n", "Line 1: Class TTableDef expected, found TIndexDef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh object for each case, because reading sets properties one by one and a failure may
    // leave earlier ones changed.
    Def def;
    try {
      ObjectFromText(c.text, "TTableDef", def, DefProperties());
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const EComponentTextError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST(ComponentTextTest, CollectionsNestInsideItems) {
  TTextItem inner;
  inner.properties.push_back({"Width", TTextValue::Integer(3), 0});
  TTextItem outer;
  outer.properties.push_back({"Caption", TTextValue::String("Col"), 0});
  // The same item is used twice to show where the closing > goes: after the last end only.
  outer.properties.push_back({"Parts", TTextValue::Collection({inner, inner}), 0});
  outer.properties.push_back({"Empty", TTextValue::Collection({}), 0});
  TTextObject object;
  object.class_name = "TGrid";
  object.properties.push_back({"Columns", TTextValue::Collection({outer}), 0});
  const std::string text = WriteObjectText(object);
  EXPECT_EQ(text,
            "object TGrid\n"
            "  Columns = <\n"
            "    item\n"
            "      Caption = 'Col'\n"
            "      Parts = <\n"
            "        item\n"
            "          Width = 3\n"
            "        end\n"
            "        item\n"
            "          Width = 3\n"
            "        end>\n"
            "      Empty = <>\n"
            "    end>\n"
            "end\n");
  const TTextObject back = ReadObjectText(text);
  ASSERT_EQ(back.properties.size(), 1u);
  const TTextItem& item = back.properties[0].value.items.at(0);
  ASSERT_EQ(item.properties.size(), 3u);
  EXPECT_EQ(item.properties[1].value.items.size(), 2u);
  EXPECT_EQ(item.properties[1].value.items[1].properties[0].value.integer, 3);
  EXPECT_TRUE(item.properties[2].value.items.empty());
  // Compared as text, since the properties read back carry line numbers while those built in code
  // have 0.
  EXPECT_EQ(WriteObjectText(back), text);
}
