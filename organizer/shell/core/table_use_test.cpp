// A table read under one lock for a scope, as another program on the same file meets it.
#include "organizer/shell/core/table_use.h"

#include <gtest/gtest.h>

#include "engine/storage/engine_errors.h"
#include "organizer/shell/core/data_module_test_support.h"

namespace {

constexpr int kTableUseUser = 7;

// The engine error code that action raises; 0 when it raises none.
template <class Action>
int EngineErrorOf(Action action) {
  try {
    action();
  } catch (const EQvoDatabaseError& error) {
    return error.ErrorCode();
  }
  return 0;
}

// While the scope lasts, the look-ups inside it keep its one lock and another program's write
// to the table is refused once its retries run out; after it, the write goes through. A table
// a transaction has locked keeps that lock after a scope inside the transaction.
TEST(TableReadLockTest, AnotherProgramsWriteWaitsForTheScopeAndGoesThroughAfterIt) {
  shell_test::TOrganizerDatabase db{kTableUseUser};
  TQvoTable& master = db.module.tblEventMaster;
  const int id = shell_test::AddRow(master, {{"ResourceID", Variant(kTableUseUser)},
                                             {"Description", Variant("Dentist")}});
  master.Close();

  TQvoDataBase other;  // another program's connection to the file, trying each lock once
  other.SetDirectory(db.folder.Path());
  other.SetDataBaseName("Kestrum.qvo");
  other.SetLockRetryMaximum(1);
  other.SetLockRetryInterval(1);
  other.Open();
  TQvoTable theirs;
  theirs.SetDataBase(&other);
  theirs.SetTableName("EventMaster");
  theirs.Open();
  auto add_theirs = [&] {
    theirs.Append();
    theirs.FieldByName("ResourceID").SetValue(Variant(kTableUseUser + 1));
    theirs.FieldByName("Description").SetValue(Variant("Theirs"));
    theirs.Post();
  };

  {
    TTableUse use(master);
    TTableReadLock lock(master);
    EXPECT_TRUE(master.ReadLocked());
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(master.Locate("ID", Variant(id), 0));
      EXPECT_EQ(master.FieldByName("Description").AsString(), "Dentist");
      EXPECT_TRUE(master.ReadLocked());
    }
    EXPECT_EQ(EngineErrorOf(add_theirs), 10249);
    theirs.Cancel();
  }
  EXPECT_FALSE(master.Active());
  EXPECT_EQ(EngineErrorOf(add_theirs), 0);

  db.module.dbMain.StartTransaction();
  {
    TTableUse use(master);
    master.ReadLockTable();
    { TTableReadLock lock(master); }
    EXPECT_TRUE(master.ReadLocked());
    master.UnlockTable();
  }
  db.module.dbMain.Commit();
}

}  // namespace
