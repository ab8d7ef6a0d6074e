// The checks of a loaded row at save and delete, and the watch of a view on its tables, as
// another program's connection to the same file meets them. (Every item dialog's save path is
// driven against a second process in the organizer's conflict tests.)
#include "organizer/shell/core/row_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/table_use.h"
#include "organizer/shell/core/table_watch.h"
#include "platform/gui/message_catcher.h"

namespace {

constexpr int kGuardUser = 7;

class RowGuardTest : public ::testing::Test {
 protected:
  RowGuardTest() {
    other_.SetDirectory(db.folder.Path());
    other_.SetDataBaseName("Kestrum.qvo");
    other_.Open();
    theirs_.SetDataBase(&other_);
    theirs_.SetTableName("Tasks");
    theirs_.Open();
  }
  ~RowGuardTest() override { SetConflictQuestion(nullptr); }

  TQvoTable& Tasks() { return db.module.tblTasks; }
  int AddTask(const std::string& description, int alarm = -1) {
    return shell_test::AddRow(Tasks(), {{"ResourceID", Variant(kGuardUser)},
                                        {"Description", Variant(description)},
                                        {"AlarmID", Variant(alarm)}});
  }
  // Another program writes the description of task id, or deletes the task.
  void TheirWrite(int id, const std::string& description) {
    ASSERT_TRUE(theirs_.Locate("ID", Variant(id), 0));
    theirs_.Edit();
    theirs_.FieldByName("Description").SetAsString(description);
    theirs_.Post();
  }
  std::string Description(int id) { return shell_test::RowValue(Tasks(), id, "Description").AsString(); }

  shell_test::TOrganizerDatabase db{kGuardUser};
  TQvoDataBase other_;  // another program's connection to the file
  TQvoTable theirs_;
};

// What this program writes itself while the dialog is open (the alarm editor's Delete) is not
// taken for another program's change; a change of another program is, and the user's way
// back to the dialog writes nothing.
TEST_F(RowGuardTest, OwnWritesPassAndTheWayBackToTheDialogWritesNothing) {
  const int alarm = shell_test::AddRow(db.module.tblAlarms, {{"ResourceID", Variant(kGuardUser)},
                                                           {"EntityTypeID", Variant(2)}});
  const int id = AddTask("Taxes", alarm);
  const TRowSnapshot loaded(Tasks(), id, 2);
  // The alarm editor's Delete: the task loses its alarm while its dialog is open.
  ASSERT_TRUE(EditRow(Tasks(), "ID", Variant(id), [](TDataSet& row) { row.FieldByName("AlarmID").SetAsInteger(-1); }));
  TRowSnapshot::NoteOwnChange(Tasks(), id, "AlarmID", Variant(-1));
  {
    TTableUse alarms(db.module.tblAlarms);
    ASSERT_TRUE(alarms.Find("ID", Variant(alarm)));
    alarms->Delete();
  }
  std::vector<std::string> asked;
  SetConflictQuestion([&](const std::string& text) {
    asked.push_back(text);
    return TConflictChoice::BackToEdit;
  });
  const auto write = [](const char* text) {
    return [text](TDataSet& row) { row.FieldByName("Description").SetAsString(text); };
  };
  int saved_as_new = 0;
  EXPECT_EQ(SaveEditedRow(loaded, write("Taxes 2026"), [&] { ++saved_as_new; }), TEditSave::Written);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(Description(id), "Taxes 2026");

  const TRowSnapshot again(Tasks(), id, 2);
  TheirWrite(id, "Taxes, filed");
  EXPECT_EQ(SaveEditedRow(again, write("Mine"), [&] { ++saved_as_new; }), TEditSave::BackToEdit);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], ConflictText("Description: Taxes, filed\n"));
  EXPECT_EQ(Description(id), "Taxes, filed");
  EXPECT_EQ(saved_as_new, 0);
}

// Overwrite chosen while the other program removes the row: nothing is written over another
// row; the user is told it is gone and may keep the edit as a new entry.
TEST_F(RowGuardTest, AnOverwriteOfARowGoneMeanwhileOffersANewEntry) {
  const int id = AddTask("Taxes");
  const TRowSnapshot loaded(Tasks(), id);
  TheirWrite(id, "Theirs");
  SetConflictQuestion([&](const std::string&) {
    EXPECT_TRUE(theirs_.Locate("ID", Variant(id), 0));
    theirs_.Delete();
    return TConflictChoice::Overwrite;
  });
  MessageCatcher no(mrNo);
  int saved_as_new = 0;
  EXPECT_EQ(SaveEditedRow(loaded, [](TDataSet& row) { row.FieldByName("Description").SetAsString("Mine"); },
                          [&] { ++saved_as_new; }),
            TEditSave::Dropped);
  EXPECT_EQ(no.Shown(), std::vector<std::string>{GoneText()});
  EXPECT_EQ(saved_as_new, 0);
  EXPECT_TRUE(shell_test::IDs(Tasks()).empty());
}

// A view's watch: reading moves nothing; another program's write does, once, until the view
// reads again; a table the view never read counts as unchanged.
TEST_F(RowGuardTest, AWatchSeesOnlyWritesSinceTheViewReadItsTables) {
  const int id = AddTask("Taxes");
  TTableWatch watch([this] { return std::vector<TQvoTable*>{&Tasks()}; });
  TTableWatch unread([this] { return std::vector<TQvoTable*>{&db.module.tblContacts}; });
  EXPECT_FALSE(watch.Changed()) << "never seen";
  watch.Seen();
  { const TRowSnapshot read(Tasks(), id); }
  EXPECT_FALSE(watch.Changed());
  TheirWrite(id, "Theirs");
  EXPECT_TRUE(watch.Changed());
  EXPECT_TRUE(watch.Changed());
  watch.Seen();
  EXPECT_FALSE(watch.Changed());
  EXPECT_FALSE(unread.Changed());
}

}  // namespace
