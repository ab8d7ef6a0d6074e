// A program that links the SQL library but names none of its classes: every table still takes
// the SQL side's filter manager and understands filter texts.
#include <gtest/gtest.h>

#include "engine/storage/tables_test_support.h"

namespace {

using tables_test::AddContact;
using tables_test::TMemoryContacts;

TEST(FilterRegistration, TablesFilterByTextWhenTheSqlLibraryIsOnlyLinkedIn) {
  TMemoryContacts contacts;
  TQvoTable& table = contacts.table;
  table.Open();
  for (int i = 0; i < 6; ++i)
    AddContact(table, Variant("L" + std::to_string(i)), Variant("F"), Variant("C"), i);
  table.SetFilter("Last >= 'L4'");
  table.SetFiltered(true);
  EXPECT_EQ(table.RecordCount(), 2);
  table.First();
  EXPECT_EQ(table.FieldByName("Last").AsString(), "L4");
}

}  // namespace
