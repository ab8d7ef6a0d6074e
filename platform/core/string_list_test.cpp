/*
 * Exercises the list through its public calls, from parsing and joining text to name lookup,
 * sorted insertion, index checks and change reports. Each test builds its own lists, so none
 * depends on another. Comparisons run under the default case rule, which several expectations rely
 * on.
 */
#include "platform/core/string_list.h"

#include <gtest/gtest.h>

#include "platform/core/exception.h"

TEST(StringListTest, CommaTextRoundTripsAndSplitsAtBlanks) {
  TStringList list;
  list.SetCommaText("\"A\",\"B C\"");
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0], "A");
  EXPECT_EQ(list[1], "B C");

  list.SetCommaText("x y,z");  // an unquoted blank ends an item
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[1], "y");

  TStringList out;
  out.Add("plain");
  out.Add("with blank");
  out.Add("say \"hi\"");
  // The empty item is written unquoted after the last comma, so reading it back depends on the
  // trailing-delimiter rule.
  out.Add("");
  TStringList back;
  back.SetCommaText(out.CommaText());
  ASSERT_EQ(back.Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back[i], out[i]);
}

TEST(StringListTest, TextSplitsAtEveryLineBreakKind) {
  TStringList list;
  list.SetText("a\r\nb\nc\rd");
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list[3], "d");
  EXPECT_EQ(list.Text(), "a\nb\nc\nd\n");
  // Two breaks in a row enclose an empty line, which must be kept.
  list.SetText("a\n\nb");
  EXPECT_EQ(list.Count(), 3);
}

TEST(StringListTest, NameValuePairsIgnoreCase) {
  TStringList list;
  list.Add("Top=10");
  list.SetValue("left", "20");
  EXPECT_EQ(list.Values("TOP"), "10");
  EXPECT_EQ(list.Values("Left"), "20");
  // An empty value removes the entry, leaving only "left=20".
  list.SetValue("TOP", "");
  EXPECT_EQ(list.IndexOfName("Top"), -1);
  EXPECT_EQ(list.Count(), 1);
}

TEST(StringListTest, SortedListFindsAndHandlesDuplicates) {
  TStringList list;
  list.SetSorted(true);
  for (const char* s : {"pear", "Apple", "fig", "apple"}) list.Add(s);
  EXPECT_EQ(list.Count(), 3);  // duplicates ignored, without regard to case
  EXPECT_EQ(list[0], "Apple");
  EXPECT_EQ(list.IndexOf("PEAR"), 2);
  int index = -1;
  // "grape" belongs between "fig" at 1 and "pear" at 2.
  EXPECT_FALSE(list.Find("grape", &index));
  EXPECT_EQ(index, 2);
  list.SetDuplicates(TStringList::TDuplicates::dupError);
  EXPECT_THROW(list.Add("FIG"), Exception);
  // Insert is refused because the list is sorted, although index 0 is in range.
  EXPECT_THROW(list.Insert(0, "x"), Exception);
}

TEST(StringListTest, OutOfRangeIndexThrows) {
  TStringList list;
  EXPECT_THROW(list.Get(0), Exception);
  EXPECT_THROW(list.Delete(-1), Exception);
}

TEST(StringListTest, OnChangeFiresOnEveryChange) {
  TStringList list;
  int changes = 0;
  list.OnChange = [&](TStringList&) { ++changes; };
  list.Add("a");
  list.Put(0, "b");
  list.Delete(0);
  EXPECT_EQ(changes, 3);
}
