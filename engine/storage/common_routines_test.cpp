/*
 * Calls the helpers directly and compares their results with written-out values, mostly at the
 * edges: empty input, the last size that fits, the first one refused. The tests share no state and
 * can run in any order; the two that expect exceptions turn the thrown message into a string
 * through one helper. The expected path separator and error text are those of a POSIX system with
 * untranslated messages.
 */
#include "engine/storage/common_routines.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/core/exception.h"
#include "platform/core/string_list.h"

namespace {

// Runs fn and returns the message of the Exception it throws, or "(none)" when it returns
// normally, so a missing throw shows up as a text mismatch. Other exception types pass through to
// the test framework.
template <class Fn>
std::string ExceptionText(Fn fn) {
  try {
    fn();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(none)";
}

TEST(FreeAndNilObject, EmptiesTheHolderBeforeTheObjectGoes) {
  // The destructor reports through pointers because its finding must outlive the object. Both must
  // be set before the object is freed, as it dereferences them unchecked.
  struct Watched {
    std::unique_ptr<Watched>* holder = nullptr;
    bool* holder_was_empty = nullptr;
    ~Watched() { *holder_was_empty = (*holder == nullptr); }
  };
  bool was_empty = false;
  std::unique_ptr<Watched> holder = std::make_unique<Watched>();
  holder->holder = &holder;
  holder->holder_was_empty = &was_empty;
  FreeAndNilObject(holder);
  EXPECT_EQ(nullptr, holder);
  EXPECT_TRUE(was_empty);
  FreeAndNilObject(holder);  // nothing held: nothing happens
}

TEST(AddTrailingBackslash, AppendsTheSeparatorOnce) {
  EXPECT_EQ("", AddTrailingBackslash(""));
  EXPECT_EQ("/data/", AddTrailingBackslash("/data"));
  EXPECT_EQ("/data/", AddTrailingBackslash("/data/"));
}

TEST(SemicolonTextToList, SplitsAtSemicolons) {
  TStringList list;
  // An entry left from before shows that empty text still clears the list.
  list.Add("old");
  SemicolonTextToList("", list);
  EXPECT_EQ(0, list.Count());

  SemicolonTextToList("A;B C", list);
  ASSERT_EQ(2, list.Count());
  EXPECT_EQ("A", list[0]);
  EXPECT_EQ("B C", list[1]);

  // Neighbouring semicolons enclose an empty part, which is kept and not skipped.
  SemicolonTextToList("a;;b", list);
  ASSERT_EQ(3, list.Count());
  EXPECT_EQ("", list[1]);
}

TEST(SemicolonTextToList, QuotesAndCommasInPartsStayAsTheyAre) {
  TStringList list;
  SemicolonTextToList("say \"hi\";x,y", list);
  ASSERT_EQ(2, list.Count());
  EXPECT_EQ("say \"hi\"", list[0]);
  EXPECT_EQ("x,y", list[1]);
}

TEST(StringToWideBuffer, CutsToTheBufferAndTerminates) {
  char16_t buffer[8];
  // Size 4 leaves room for three units and the terminating zero.
  StringToWideBuffer("Hello", buffer, 4);
  EXPECT_EQ(std::u16string(u"Hel"), std::u16string(buffer));
  StringToWideBuffer("Hello", buffer, 1);
  EXPECT_EQ(std::u16string(), std::u16string(buffer));
  StringToWideBuffer("M\xC3\xBCller", buffer, 8);
  EXPECT_EQ(std::u16string(u"M\u00fcller"), std::u16string(buffer));
  StringToWideBuffer("a\xF0\x9F\x98\x80", buffer, 3);  // the pair does not fit behind 'a'
  EXPECT_EQ(std::u16string(u"a"), std::u16string(buffer));
  // One unit for 'a' and two for the pair make 3, exactly size - 1.
  StringToWideBuffer("a\xF0\x9F\x98\x80", buffer, 4);
  EXPECT_EQ(std::u16string(u"a\U0001F600"), std::u16string(buffer));
}

TEST(SystemNames, OSVersionAndErrorTexts) {
  EXPECT_EQ(0u, GetOSVersionText().rfind("XX: ", 0));
  // Set right before the call, since other library calls may change errno.
  errno = ENOENT;
  EXPECT_EQ("No such file or directory", GetLastSystemErrorText());
  EXPECT_FALSE(GetLoginUserName().empty());
}

TEST(TableHeaderSize, Is256UpTo34Entries) {
  EXPECT_EQ(256, TableHeaderSize(0));
  // 48 + 6 * 34 = 252 rounds up to 256; 35 entries need 258, which rounds to 512 and throws.
  EXPECT_EQ(256, TableHeaderSize(34));
  EXPECT_EQ("Debug check -  header size <> 256", ExceptionText([] { TableHeaderSize(35); }));
}

TEST(CoreDataSize, KeySizesOfTheKeyTypes) {
  struct Case {
    TFieldType type;
    int size;
  } cases[] = {{ftString, 2},  {ftSmallint, 2}, {ftWord, 2},     {ftWideString, 2},
               {ftInteger, 4}, {ftAutoInc, 4},  {ftBoolean, 1},  {ftFloat, 8},
               {ftCurrency, 8}, {ftBCD, 8},     {ftDate, 8},     {ftTime, 8},
               {ftDateTime, 8}};
  for (const Case& c : cases) EXPECT_EQ(c.size, CoreDataSize(c.type)) << FieldTypeName(c.type);
  EXPECT_EQ("Error in setting CoreDataSize - field type not found: Blob",
            ExceptionText([] { CoreDataSize(ftBlob); }));
  EXPECT_EQ("Error in setting CoreDataSize - field type not found: Largeint",
            ExceptionText([] { CoreDataSize(ftLargeint); }));
}

TEST(Privileges, IndexesAndMasks) {
  // Repeated here instead of read from the header's tables, so that a changed entry there fails
  // the test.
  const uint32_t object_bits[] = {2, 4, 8, 16, 256, 1024, 2048, 4096};
  for (int i = 1; i <= 8; ++i) {
    EXPECT_EQ(i, ObjectPrivilegeIndex(object_bits[i - 1]));
    EXPECT_EQ(object_bits[i - 1], ObjectPrivilegeMask(i));
  }
  EXPECT_EQ(0, ObjectPrivilegeIndex(1));
  EXPECT_EQ(0, ObjectPrivilegeIndex(512));
  EXPECT_EQ(0u, ObjectPrivilegeMask(0));
  EXPECT_EQ(0u, ObjectPrivilegeMask(9));
  // 0x81 & 0x7F is 1, which selects the first bit, 2.
  EXPECT_EQ(2u, ObjectPrivilegeMask(0x81));  // only the low 7 bits select

  const uint32_t system_bits[] = {1, 2, 8, 16};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(i, SystemPrivilegeIndex(system_bits[i - 1]));
    EXPECT_EQ(system_bits[i - 1], SystemPrivilegeMask(i));
  }
  // 4 is an object privilege bit but a gap among the system ones.
  EXPECT_EQ(0, SystemPrivilegeIndex(4));
  EXPECT_EQ(0u, SystemPrivilegeMask(5));
}

}  // namespace
