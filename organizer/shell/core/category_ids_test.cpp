/*
 * Runs ParseCategoryIDs over a table of accepted and refused lists and compares both the return
 * value and the ids.
 */
#include "organizer/shell/core/category_ids.h"

#include <gtest/gtest.h>

namespace {

TEST(CategoryIDsTest, OnlyListsOfWholeNumbersParse) {
  struct Case {
    const char* list;
    bool ok;
    std::vector<int> ids;
  } cases[] = {
      {"", true, {}},
      {"  ", true, {}},
      {"7", true, {7}},
      {"1,5,12", true, {1, 5, 12}},
      {" 3 , 4 ", true, {3, 4}},
      {"-2", true, {-2}},
      {"1,,2", false, {}},
      {"1,", false, {}},
      {",1", false, {}},
      {"1;2", false, {}},
      {"1 2", false, {}},
      {"1) or (1=1", false, {}},
      {"0x10", false, {}},
      {"1.5", false, {}},
      {"99999999999", false, {}},
      {"+3", false, {}},
  };
  for (const Case& c : cases) {
    // The 42 put in beforehand shows that old contents are cleared, for an empty list as well as
    // for a refused one.
    std::vector<int> ids = {42};
    EXPECT_EQ(c.ok, ParseCategoryIDs(c.list, ids)) << "'" << c.list << "'";
    EXPECT_EQ(c.ids, ids) << "'" << c.list << "'";
  }
}

}  // namespace
