/*
 * Checks the printf-style formatter on widths, precision, hexadecimal, empty text and long output.
 */
#include "platform/core/format.h"

#include <gtest/gtest.h>

TEST(FormatTest, FormatsLikePrintf) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {Format("%d", 42), "42"},
      {Format("%5d|", 7), "    7|"},
      {Format("%10s;", "ab"), "        ab;"},
      {Format("%.2d:00", 9), "09:00"},
      {Format("%x", 255), "ff"},
      {Format("%s", ""), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(FormatTest, LongOutputIsNotCut) {
  // Longer than the formatter's 256-byte stack buffer, so the second, heap-sized pass runs.
  const std::string big(1000, 'x');
  EXPECT_EQ(Format("<%s>", big.c_str()), "<" + big + ">");
}
