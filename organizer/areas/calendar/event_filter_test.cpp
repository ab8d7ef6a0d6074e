// The event filter dialog scripted offscreen: its row loaded and saved, the categories panel
// enabled with the filter, the filter buttons' pictures and the reload after OK, and a
// picture of the dialog with real data.
#include "organizer/areas/calendar/event_filter.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "organizer/areas/calendar/appointment.h"
#include "organizer/areas/calendar/calendar_test_support.h"
#include "organizer/shell/core/calendar_page.h"
#include "organizer/shell/core/edit_popup_test_support.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/image_list.h"
#include "platform/gui/appointment_list.h"
#include "platform/gui/check_list_edit.h"
#include "platform/gui/drop_down_button.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using namespace calendar_test;
using gui_test::ClickIndicator;
using gui_test::OnNextModal;

// The tests work the dialog through its widgets and compare what ends up in the stored filter, the
// lists and the buttons. The fixture adds three categories before each test, so that the chooser
// has them when a dialog is built. The chooser is reached through Globals.CategoryEdit, so a
// dialog must exist before a test ticks or reads it. One test goes through ShowEventFilter, where
// the dialog runs modally and is worked by a handler registered beforehand.
class EventFilterTest : public CalendarDatabaseTest {
 protected:
  EventFilterTest() {
    health = AddCategory("Health");
    work = AddCategory("Work");
    home = AddCategory("Home");
  }
  // Names come in the order of the chooser's items. The loop condition tests the pointer first, so
  // a missing chooser gives an empty list.
  static std::vector<std::string> Ticked() {
    std::vector<std::string> names;
    TCheckListEdit* chooser = Globals.CategoryEdit;
    for (int i = 0; chooser && i < chooser->Count(); ++i)
      if (chooser->Checked(i)) names.push_back(chooser->ItemText(i));
    return names;
  }
  int health = 0, work = 0, home = 0;
};

TEST_F(EventFilterTest, WithoutARowAllEventsAreShownAndOKStoresTheChoice) {
  TfrmEventFilter form;
  EXPECT_EQ(form.windowTitle(), "Event Filter");
  // With no stored row the dialog starts on "all events", which also disables the category panel.
  EXPECT_TRUE(form.chkDisplayAllEvents->isChecked());
  EXPECT_FALSE(form.Panel1->isEnabled());
  EXPECT_FALSE(form.btnCategories->isEnabled());
  form.show();
  ClickIndicator(form.chkDisplayAllEvents);
  EXPECT_TRUE(form.Panel1->isEnabled());
  EXPECT_TRUE(form.txtCategories->isEnabled());
  TCheckListEdit* chooser = Globals.CategoryEdit;
  ASSERT_NE(chooser, nullptr);
  // Home is ticked before Health, yet the text reads "Health,Home": the order follows the chooser
  // and not the clicks.
  chooser->SetChecked(chooser->IndexOfObject(home), true);
  chooser->SetChecked(chooser->IndexOfObject(health), true);
  EXPECT_EQ(form.txtCategories->text(), "Health,Home");
  form.btnOK->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  std::string categories;
  EXPECT_TRUE(GetEventFilter(categories));
  // The field shows names, but the row keeps IDs joined by a comma: IDs 1 and 3 would be stored as
  // "1,3".
  EXPECT_EQ(categories, std::to_string(health) + "," + std::to_string(home));
}

TEST_F(EventFilterTest, AStoredFilterIsShownAndCancelKeepsIt) {
  SaveEventFilter(true, std::to_string(work));
  {
    // The inner scope destroys the dialog before the stored filter is read again, so a write made
    // while closing would be noticed too.
    TfrmEventFilter form;
    EXPECT_FALSE(form.chkDisplayAllEvents->isChecked());
    EXPECT_TRUE(form.Panel1->isEnabled());
    EXPECT_EQ(Ticked(), std::vector<std::string>{"Work"});
    form.show();
    // This changes the dialog's state without saving it, which gives Escape something to discard.
    ClickIndicator(form.chkDisplayAllEvents);
    EXPECT_FALSE(form.Panel1->isEnabled());
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(form.result(), QDialog::Rejected);
  }
  std::string categories;
  EXPECT_TRUE(GetEventFilter(categories));
  EXPECT_EQ(categories, std::to_string(work));
}

TEST_F(EventFilterTest, ShowEventFilterSetsTheButtonsAndReloadsTheCalendar) {
  TFEAppointmentList list1, list2;
  QToolButton buttons[5];
  // The page is a global. Resetting it drops pointers from elsewhere, so only the widgets set here
  // take part.
  CalendarPage = TCalendarPage();
  CalendarPage.appointList1 = &list1;
  CalendarPage.appointList2 = &list2;
  for (int k = 0; k < 5; ++k) CalendarPage.btnEventFilter[k] = &buttons[k];
  const int gym = AddAppointment("Gym", {Day(2026, 3, 4)});
  AddAppointment("Lunch", {Day(2026, 3, 4)});
  Link(gym, work);
  RefreshCalendar(true, true, false, false, false, false);
  // Both appointments are listed before the filter is set, so the later count of one can only come
  // from the filter.
  EXPECT_EQ(list1.Count(), 2);

  // The handler must be registered before ShowEventFilter, because that call does not return until
  // the dialog is closed.
  OnNextModal<TfrmEventFilter>([&](TfrmEventFilter& form) {
    ClickIndicator(form.chkDisplayAllEvents);
    Globals.CategoryEdit->SetChecked(Globals.CategoryEdit->IndexOfObject(work), true);
    form.btnOK->click();
  });
  ShowEventFilter();
  // Asserted, since the next line reads item 0.
  ASSERT_EQ(list1.Count(), 1);
  EXPECT_EQ(list1.Items(0).Text, "Gym");
  EXPECT_EQ(list2.Count(), 1);
  // The pictures are compared as images, after conversion to one format, so that a mere difference
  // in pixel format does not fail the test.
  const QImage active = ImageList1().Pixmap(TImageIndex::FilterActive).toImage();
  for (QToolButton& button : buttons)
    EXPECT_EQ(button.icon().pixmap(16, 16).toImage().convertToFormat(active.format()), active);

  OnNextModal<TfrmEventFilter>([](TfrmEventFilter& form) { form.btnCancel->click(); });
  ShowEventFilter();  // cancelled: nothing changes
  EXPECT_EQ(list1.Count(), 1);
  // The page still points to the lists and buttons of this function, so it is reset before they
  // are destroyed.
  CalendarPage = TCalendarPage();
}

TEST_F(EventFilterTest, PictureOfTheFilterDialogWithRealData) {
  SaveEventFilter(true, std::to_string(health) + "," + std::to_string(work));
  TfrmEventFilter form;
  form.show();
  EXPECT_EQ(form.txtCategories->text(), "Health,Work");
  TShotFolder shots;
  const QImage picture = shots.Shoot(form, "event_filter_dialog");
  // Only a plausible size is checked; the contents of the picture are not compared.
  EXPECT_GT(picture.width(), 200);
}

TEST_F(EventFilterTest, CategoriesFieldOffersTheSharedEditMenu) {
  TfrmEventFilter form;
  EXPECT_EQ(shell_test::EditsWithSharedPopup(form, {"txtCategories"}),
            std::vector<std::string>{"txtCategories"});
}

}  // namespace
