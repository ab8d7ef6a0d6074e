// The planner's dialogs scripted offscreen on a real organizer database: the event dialog's
// checks and its linked dates and number of days, the "Planner Filter" dialog and what its OK
// does to the page, the "Planner Legend" editor, the type lists' drawing, and pictures of the
// filter and legend dialogs.
#include <QCheckBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "organizer/areas/planner/planner_createevent.h"
#include "organizer/areas/planner/planner_filter.h"
#include "organizer/areas/planner/planner_legend.h"
#include "organizer/areas/planner/planner_legend_list.h"
#include "organizer/areas/planner/planner_test_support.h"
#include "organizer/areas/planner/year_planner.h"
#include "organizer/controls/edit_align.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/edit_popup_test_support.h"
#include "platform/gui/check_list_edit.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/drop_down_button.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using namespace planner_test;
using gui_test::ClickIndicator;
using gui_test::OnNextModal;

// Runs the planner's dialogs against a test database and a page for 2026, then checks the fields,
// the stored settings and the page itself. Dialogs built directly are shown and clicked in place.
// Those opened by a procedure block in a modal loop, so their script is handed to OnNextModal
// before the call that opens them. The fixture records message box texts in messages and swaps the
// global AreaLinks for the length of a test.
class PlannerDialogsTest : public PlannerDatabaseTest {
 protected:
  // AreaLinks is emptied before PlannerStartUp runs, so that links left by earlier code take no
  // part in the test.
  PlannerDialogsTest() : saved_links_(AreaLinks) {
    AreaLinks = TAreaLinks();
    page.window.show();
    PlannerStartUp();
  }
  // Puts the global links back for whatever test runs next.
  ~PlannerDialogsTest() override { AreaLinks = saved_links_; }

  TTestPlannerPage page{2026};
  TMessages message_boxes;
  // Refers into message_boxes and therefore has to be declared after it.
  std::vector<std::string>& messages = message_boxes.texts;

 private:
  TAreaLinks saved_links_;
};

TEST_F(PlannerDialogsTest, TheEventDialogWantsATypeAndNoEndBeforeTheStart) {
  TfrmCreatePlannerEvent form;
  TPlannerEventValues values;
  // Only the dates are filled in and no type is picked, so the first OK must stop at the type
  // check.
  values.From = values.To = Day(2026, 5, 12);
  form.SetValues(values);
  form.show();
  // QApplication::focusWidget reports a widget only in the active window, so the focus checks
  // below need this.
  QApplication::setActiveWindow(&form);
  form.btnOK->click();
  ASSERT_EQ(messages, std::vector<std::string>{"Please select an event type"});
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(QApplication::focusWidget(), form.cmbType);

  form.cmbType->SetLegend(2);
  form.dtTo->setDate(QDate(2026, 5, 11));
  // From 12 May back to 11 May is -1 day; the field shows it and only OK objects.
  EXPECT_EQ(form.spinDays->value(), -1);
  form.btnOK->click();
  EXPECT_EQ(messages.back(), "\"From Date\" must be before \"To Date\"");
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(QApplication::focusWidget(), form.dtFrom);

  // The last day and the number of days follow each other.
  form.spinDays->setValue(4);
  EXPECT_EQ(form.dtTo->date(), QDate(2026, 5, 16));
  // Moving the first day from 12 to 14 May leaves the last day at 16 May, so the count drops from
  // 4 to 2.
  form.dtFrom->setDate(QDate(2026, 5, 14));
  EXPECT_EQ(form.spinDays->value(), 2);
  EXPECT_EQ(form.dtTo->date(), QDate(2026, 5, 16));
  form.btnOK->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  // Still the two earlier messages: the accepted OK added none.
  EXPECT_EQ(messages.size(), 2u);
  const TPlannerEventValues read = form.Values();
  EXPECT_EQ(read.LegendID, 2);
  EXPECT_EQ(read.From, Day(2026, 5, 14));
  EXPECT_EQ(read.To, Day(2026, 5, 16));
}

TEST_F(PlannerDialogsTest, EscCancelsTheDialogsUnlessATypeListIsDropped) {
  TfrmCreatePlannerEvent event;
  event.show();
  event.cmbType->showPopup();
  // The key is sent to the dialog rather than to the open list, so it is the dialog's own Esc
  // handling that is tested.
  QTest::keyClick(&event, Qt::Key_Escape);
  EXPECT_TRUE(event.isVisible());
  event.cmbType->hidePopup();
  QTest::keyClick(&event, Qt::Key_Escape);
  EXPECT_FALSE(event.isVisible());
  EXPECT_EQ(event.result(), QDialog::Rejected);

  TfrmPlannerFilter filter;
  filter.show();
  // The type list is disabled while all planners are displayed, so the box is cleared before the
  // list is dropped down.
  ClickIndicator(filter.chkDisplayAllPlanners);
  filter.cmbPlannerTaskFilter->showPopup();
  QTest::keyClick(&filter, Qt::Key_Escape);
  EXPECT_TRUE(filter.isVisible());
  filter.cmbPlannerTaskFilter->hidePopup();
  QTest::keyClick(&filter, Qt::Key_Escape);
  EXPECT_FALSE(filter.isVisible());
  int event_type = 0;
  std::string categories;
  EXPECT_FALSE(GetPlannerFilter(event_type, categories));  // nothing was stored
}

// Each dialog lives in its own block, so the second one is built after the first is gone and has
// to get its contents from the stored row.
TEST_F(PlannerDialogsTest, TheFilterDialogKeepsTheUsersChoiceInHisRow) {
  AddCategory("Family");
  AddCategory("Work");
  {
    TfrmPlannerFilter form;
    // Without a row everything is shown and the choice is disabled.
    EXPECT_TRUE(form.chkDisplayAllPlanners->isChecked());
    EXPECT_EQ(form.cmbPlannerTaskFilter->Legend(), 0);
    EXPECT_EQ(form.cmbPlannerTaskFilter->currentText(), "All");
    for (QWidget* w : {form.Panel1, static_cast<QWidget*>(form.cmbPlannerTaskFilter),
                       static_cast<QWidget*>(form.txtCategories)})
      EXPECT_FALSE(w->isEnabled());
    form.show();
    ClickIndicator(form.chkDisplayAllPlanners);
    EXPECT_TRUE(form.cmbPlannerTaskFilter->isEnabled());
    EXPECT_TRUE(form.btnCategories->isEnabled());
    form.cmbPlannerTaskFilter->SetLegend(3);
    // Positions count from 0, so 1 ticks Work, the second category added. It is stored as "2", as
    // checked below.
    Globals.CategoryEdit->SetChecked(1, true);
    form.btnOK->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
  }
  int event_type = 0;
  std::string categories;
  EXPECT_TRUE(GetPlannerFilter(event_type, categories));
  EXPECT_EQ(event_type, 3);
  EXPECT_EQ(categories, "2");
  EXPECT_EQ(PlannerFilterLegendID(), 3);

  // The row is read back; switching the filter off keeps the choice for later.
  {
    TfrmPlannerFilter form;
    EXPECT_FALSE(form.chkDisplayAllPlanners->isChecked());
    EXPECT_EQ(form.cmbPlannerTaskFilter->Legend(), 3);
    EXPECT_EQ(form.txtCategories->text(), "Work");
    EXPECT_TRUE(form.cmbPlannerTaskFilter->isEnabled());
    form.show();
    ClickIndicator(form.chkDisplayAllPlanners);
    EXPECT_FALSE(form.cmbPlannerTaskFilter->isEnabled());
    form.btnOK->click();
  }
  // False says that the filter is off, yet the type 3 still comes back from the row, while
  // PlannerFilterLegendID reports 0 for no filter.
  EXPECT_FALSE(GetPlannerFilter(event_type, categories));
  EXPECT_EQ(event_type, 3);
  EXPECT_EQ(PlannerFilterLegendID(), 0);
}

// One event of type 2 and one of type 3 stand in March. Filtering on type 3 must empty the cell of
// 2 March, keep that of 12 March and disable the panel of type 2.
TEST_F(PlannerDialogsTest, TheFiltersOkPutsThePageUnderTheFilter) {
  AddEvent(2, Day(2026, 3, 2), Day(2026, 3, 3));
  const int meeting = AddEvent(3, Day(2026, 3, 12), Day(2026, 3, 12));
  LoadPlanner(0);
  EXPECT_NE(page.Cell(3, 2).Tag, -1);
  // Kept to show later that the filter button's picture changes once a filter is on.
  const QImage glyph_off = page.filter->icon().pixmap(16, 16).toImage();
  // Queued before ShowPlannerFilter, which does not return until the dialog has closed.
  OnNextModal<TfrmPlannerFilter>([](TfrmPlannerFilter& form) {
    EXPECT_EQ(form.windowTitle(), "Planner Filter");
    ClickIndicator(form.chkDisplayAllPlanners);
    form.cmbPlannerTaskFilter->SetLegend(3);
    form.btnOK->click();
  });
  ShowPlannerFilter();
  EXPECT_EQ(page.Cell(3, 2).Tag, -1);
  EXPECT_EQ(page.Cell(3, 12).Tag, DetailOn(meeting, Day(2026, 3, 12)));
  EXPECT_FALSE(page.Panel(2)->isEnabled());
  EXPECT_TRUE(page.Panel(3)->isEnabled());
  EXPECT_NE(page.filter->icon().pixmap(16, 16).toImage(), glyph_off);
  // Cancel changes nothing.
  OnNextModal<TfrmPlannerFilter>([](TfrmPlannerFilter& form) {
    // Ticks the box again, which would switch the filter off if Cancel stored it.
    ClickIndicator(form.chkDisplayAllPlanners);
    form.btnCancel->click();
  });
  ShowPlannerFilter();
  EXPECT_EQ(PlannerFilterLegendID(), 3);
  EXPECT_FALSE(page.Panel(2)->isEnabled());
}

TEST_F(PlannerDialogsTest, TheLegendEditorRenamesTheTypesOnThePageAndInTheHints) {
  // The event covers 14 and 15 October, so the cell of the 15th is its second day, which the hint
  // check below relies on.
  const int fair = AddEvent(6, Day(2026, 10, 14), Day(2026, 10, 15));
  LoadPlanner(0);
  OnNextModal<TfrmPlannerLegend>([](TfrmPlannerLegend& form) {
    EXPECT_EQ(form.windowTitle(), "Planner Legend");
    EXPECT_EQ(form.Panel(6)->text(), "Trade Show");
    QTest::mouseClick(form.Panel(6), Qt::LeftButton);
    EXPECT_EQ(form.EditedPanel, form.Panel(6));
    EXPECT_TRUE(form.txtEdit->isVisible());
    EXPECT_EQ(form.txtEdit->selectedText(), "Trade Show");
    // The whole caption is selected, so typing replaces it instead of adding to it.
    QTest::keyClicks(form.txtEdit, "Book fair");
    QTest::mouseClick(form.Panel(10), Qt::LeftButton);  // the first panel takes the text
    EXPECT_EQ(form.Panel(6)->text(), "Book fair");
    QTest::keyClicks(form.txtEdit, "Holidays at home");
    QTest::keyClick(form.txtEdit, Qt::Key_Return);
    // Return takes the text and moves on to OK without closing the dialog.
    EXPECT_EQ(form.focusWidget(), form.btnOK);
    form.btnOK->click();
  });
  ShowPlannerLegendEditor();
  EXPECT_EQ(page.Panel(6)->text(), "Book fair");
  EXPECT_EQ(page.Panel(10)->text(), "Holidays at home");
  const std::vector<std::pair<int, std::string>> rows = ReadPlannerLegendRows();
  // All fifteen types get a row, not just the two renamed; the row of type 6 is at index 5.
  ASSERT_EQ(rows.size(), 15u);
  EXPECT_EQ(rows[5], (std::pair<int, std::string>{6, "Book fair"}));
  EXPECT_EQ(rows[9], (std::pair<int, std::string>{10, "Holidays at home"}));
  // The first 19 characters are compared, up to and including the space after the new name. They
  // show that the hints were built again with it.
  EXPECT_EQ(page.Cell(10, 15).Hint.substr(0, 19), "Day 2 of Book fair ");
  EXPECT_EQ(page.Cell(10, 15).Tag, DetailOn(fair, Day(2026, 10, 15)));

  // Cancel and Esc store nothing.
  OnNextModal<TfrmPlannerLegend>([](TfrmPlannerLegend& form) {
    EXPECT_EQ(form.Panel(6)->text(), "Book fair");
    QTest::mouseClick(form.Panel(1), Qt::LeftButton);
    QTest::keyClicks(form.txtEdit, "Sabbatical");
    // Cancel comes while the new text is still in the edit field, and neither the page nor the
    // stored row may take it.
    form.btnCancel->click();
  });
  ShowPlannerLegendEditor();
  EXPECT_EQ(page.Panel(1)->text(), "Vacation");
  EXPECT_EQ(ReadPlannerLegendRows()[0].second, "Vacation");
}

TEST_F(PlannerDialogsTest, TheTypeListsDrawEachTypeOnItsColour) {
  // Set before the lists are made further down, because they are expected to show the page's
  // captions.
  page.Panel(3)->setText("Board meeting");
  QImage image(120, 18, QImage::Format_RGB32);
  const QRect rect(0, 0, 120, 18);
  // Entry 0 is drawn on white, types 3 and 6 on their own colours, and a disabled entry on white
  // whatever its type.
  const struct {
    int legend;
    bool enabled;
    QColor paper;
  } cases[] = {
      {0, true, Qt::white},
      {3, true, QColor(0xE6, 0xE6, 0xFA)},
      {6, true, QColor(0x00, 0xFF, 0xFF)},
      {6, false, Qt::white},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legend);
    // Red is none of the expected papers, so a pixel the drawing leaves out shows up as a failure.
    image.fill(Qt::red);
    QPainter painter(&image);
    DrawPlannerLegendItem(painter, c.legend, rect, c.enabled);
    painter.end();
    EXPECT_EQ(image.pixelColor(118, 1), c.paper);
    // The text begins 2 pixels in: nothing but paper in the first two columns and rows.
    EXPECT_EQ(InkBounds(image, QRect(0, 0, 2, 18), c.paper), QRect());
    const QRect ink = InkBounds(image, rect, c.paper);
    EXPECT_GE(ink.left(), 2);
    EXPECT_GE(ink.top(), 2);
    EXPECT_FALSE(ink.isEmpty());
  }
  // The lists take the captions of the page's panels.
  TPlannerLegendCombo types(false, 18);
  EXPECT_EQ(types.count(), 15);
  // Without "All" the list starts at type 1, so index 2 is type 3. With "All" in front, index and
  // type number agree.
  EXPECT_EQ(types.itemText(2), "Board meeting");
  TPlannerLegendCombo filter(true, 18);
  EXPECT_EQ(filter.count(), 16);
  EXPECT_EQ(filter.itemText(0), "All");
  filter.SetLegend(15);
  EXPECT_EQ(filter.Legend(), 15);
  // There is no type 16, so nothing is selected.
  filter.SetLegend(16);
  EXPECT_EQ(filter.currentIndex(), -1);
}

TEST_F(PlannerDialogsTest, PicturesOfTheFilterAndLegendDialogs) {
  AddCategory("Family");
  AddCategory("Work");
  AddCategory("Customers");
  // Stored before the dialog is built, which then shows the categories 2 and 3 as Work and
  // Customers.
  SavePlannerFilter(true, 6, "2,3");
  shell_test::AddRow(M().tblPlannerLegend, {{"ResourceID", Variant(kUser)},
                                            {"LegendID", Variant(6)},
                                            {"LegendDescription", Variant("Book fair")}});
  // The row above was written straight to the table, so the captions have to be loaded again to
  // include it.
  LoadPlannerLegends();
  TShotFolder shots;
  {
    TfrmPlannerFilter form;
    form.show();
    EXPECT_EQ(form.txtCategories->text(), "Work,Customers");
    const QImage picture = shots.Shoot(form, "planner_filter_dialog");
    EXPECT_GT(picture.width(), 250);
  }
  TfrmPlannerLegend form;
  form.show();
  QTest::mouseClick(form.Panel(7), Qt::LeftButton);
  // The text is not confirmed, so the picture is taken while the caption is still being edited.
  QTest::keyClicks(form.txtEdit, "Website relaunch");
  const QImage picture = shots.Shoot(form, "planner_legend_dialog");
  EXPECT_GT(picture.width(), 300);
}

// The dialog is never shown here or in the two tests below: the shared menu must be in place once
// the constructor has finished.
TEST_F(PlannerDialogsTest, TheLegendEditorsCaptionEditOffersTheSharedEditMenu) {
  TfrmPlannerLegend form;
  EXPECT_EQ(shell_test::EditsWithSharedPopup(form, {"txtEdit"}),
            std::vector<std::string>{"txtEdit"});
}

TEST_F(PlannerDialogsTest, TheFiltersCategoriesFieldOffersTheSharedEditMenu) {
  TfrmPlannerFilter form;
  EXPECT_EQ(shell_test::EditsWithSharedPopup(form, {"txtCategories"}),
            std::vector<std::string>{"txtCategories"});
}

TEST_F(PlannerDialogsTest, TheEventDialogsCategoriesFieldOffersTheSharedEditMenu) {
  TfrmCreatePlannerEvent form;
  EXPECT_EQ(shell_test::EditsWithSharedPopup(form, {"txtCategories"}),
            std::vector<std::string>{"txtCategories"});
}

}  // namespace
