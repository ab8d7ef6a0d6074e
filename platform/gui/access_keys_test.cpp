// Access keys of menus: which letter each caption gets, captions read back without the
// marking, and menus that mark their items when they open.
#include "platform/gui/access_keys.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

std::vector<QString> Keys(const std::vector<const char*>& captions) {
  std::vector<QString> in;
  for (const char* c : captions) in.push_back(QString::fromUtf8(c));
  return WithAccessKeys(in);
}

TEST(AccessKeys, EachCaptionGetsALetterNoEarlierOneTook) {
  struct Case {
    std::vector<const char*> captions;
    std::vector<QString> expected;
  };
  const std::vector<Case> cases = {
      // First letters of words first, then any free letter; letter case does not matter.
      {{"File", "View", "Calendar", "Tasks", "Contacts", "Planner", "Anniversary", "Expenses",
        "Plugins", "Tabs", "Tools", "Help"},
       {"&File", "&View", "&Calendar", "&Tasks", "C&ontacts", "&Planner", "&Anniversary",
        "&Expenses", "P&lugins", "Ta&bs", "Tool&s", "&Help"}},
      {{"New", "Edit", "Delete", "Delete All"}, {"&New", "&Edit", "&Delete", "Delete &All"}},
      {{"Day View", "Week View", "Work Week View"}, {"&Day View", "&Week View", "Work Week &View"}},
      // An ampersand of the caption shows as it is; digits count; letters beyond ASCII too.
      {{"R&D", "01:00", "Ärger", "Über", "ärmel"}, {"&R&&D", "&01:00", "&Ärger", "&Über", "är&mel"}},
      // Nothing left to take: no key, the caption stays readable.
      {{"ab", "ba", "ab", "..."}, {"&ab", "&ba", "ab", "..."}},
  };
  for (const Case& c : cases) EXPECT_EQ(Keys(c.captions), c.expected);
}

TEST(AccessKeys, MenusMarkTheirVisibleItemsWhenTheyOpenAndCaptionsReadBackPlain) {
  QMenu menu;
  QAction* fresh = menu.addAction("Refresh");
  QAction* filter = menu.addAction("Filter");
  QAction* hidden = menu.addAction("Find");
  hidden->setVisible(false);
  menu.addSeparator();
  QAction* print = menu.addAction("Print...");
  KeepAccessKeys(menu);
  KeepAccessKeys(menu);  // a second call adds nothing
  menu.popup(QPoint(0, 0));
  EXPECT_EQ(fresh->text(), "&Refresh");
  EXPECT_EQ(filter->text(), "&Filter");
  EXPECT_EQ(hidden->text(), "Find");
  EXPECT_EQ(print->text(), "&Print...");
  EXPECT_EQ(PlainCaption(print), "Print...");
  menu.hide();

  // A caption set anew is taken as it is, and marked again at the next opening.
  filter->setText("Fish & Chips");
  EXPECT_EQ(PlainCaption(filter), "Fish & Chips");
  hidden->setVisible(true);
  menu.popup(QPoint(0, 0));
  EXPECT_EQ(filter->text(), "&Fish && Chips");
  EXPECT_EQ(PlainCaption(filter), "Fish & Chips");
  EXPECT_EQ(hidden->text(), "F&ind");
  EXPECT_EQ(PlainCaption(hidden), "Find");
  menu.hide();
}

TEST(AccessKeys, AMenuBarMarksHiddenMenusToo) {
  QMenuBar bar;
  QMenu* file = bar.addMenu("File");
  QMenu* tasks = bar.addMenu("Tasks");
  QMenu* tabs = bar.addMenu("Tabs");
  tasks->menuAction()->setVisible(false);
  GiveAccessKeys(bar);
  EXPECT_EQ(file->title(), "&File");
  EXPECT_EQ(tasks->title(), "&Tasks");
  EXPECT_EQ(tabs->title(), "T&abs");
  EXPECT_EQ(PlainCaption(tabs->menuAction()), "Tabs");
}

}  // namespace
