// The anniversaries area on the real main and command windows over an organizer database: a
// new anniversary typed into the dialog that the command window's "New" opens, down to its
// rows, the month list and the calendar's entries; editing and deleting the selected row
// through the command window's actions and the list's keys; the zodiac view and the year
// actions; the enlarged month; and pictures of the anniversary page in both views.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include "organizer/areas/anniversaries/anniversary.h"
#include "organizer/areas/anniversaries/anniversary_form.h"
#include "organizer/areas/anniversaries/anniversary_records.h"
#include "organizer/areas/calendar/appointment.h"
#include "organizer/areas/calendar/appointment_records.h"
#include "organizer/controls/scrollbar_list_view.h"
#include "organizer/shell/windows/area_road_test_support.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using gui_test::ClickIndicator;
using gui_test::ClickRadio;
using gui_test::OnNextModal;
using road_test::kUser;
using shell_test::AddRow;

// The fixture for the tests below. Samples are written straight to the tables, so a test adds them
// before Create() builds the windows. After that it works through the command window's actions,
// keys and clicks, and reads the result back from the month lists, the calendar entries and the
// master table.
struct AnniversaryRoadTest : road_test::AreaRoadTest {
  TNowFunction saved_anniversary_clock;

  void SetUp() override {
    AreaRoadTest::SetUp();
    // The area's clock follows the fixture's fixed now, which lies in March 2026, so the years,
    // ages and proposed dates expected below do not depend on the day the tests run. The call
    // returns the clock it replaces.
    saved_anniversary_clock = SetAnniversaryClock([this] { return now; });
    Globals.ShowThroughAnniversaries = true;
    Globals.ShowEntityType = true;
    InstallCalendarArea();
    InstallAnniversariesArea();
  }
  void TearDown() override {
    AreaRoadTest::TearDown();
    // The zodiac view is a global setting that some tests switch on, so it is put back for the
    // next test.
    Globals.DisplayZodiac = false;
    // The replaced clock captures this fixture and must not stay installed after it is gone.
    SetAnniversaryClock(saved_anniversary_clock);
  }
  // The windows, with the anniversary page shown.
  void Create() {
    // Page 6 is the anniversary page. Handling the pending events lets its layout settle before a
    // test measures or clicks anything on it.
    AreaRoadTest::Create();
    main->nbMain->SetTabIndex(6);
    QApplication::processEvents();
  }
  int AddAnniversary(const std::string& title, TDateTime start, int years, bool age, int icon) {
    const int id = AddRow(database.module.tblAnniversaryMaster,
                          {{"ResourceID", Variant(kUser)}, {"Title", Variant(title)}, {"IconIndex", Variant(icon)},
                           {"CalculateAge", Variant(age)}, {"StartDate", Variant::FromDateTime(start)},
                           {"DurationNoEnd", Variant(true)}, {"DurationEndAfter", Variant(false)},
                           {"DurationUntil", Variant(false)}, {"AlarmID", Variant(-1)}});
    // Both ends are included, so years = 20 writes 21 dates, the first being start itself. A start
    // of 08/09/2012 gives 08/09/2012 up to 08/09/2032. The lists can show an anniversary just for
    // years that have a date here.
    std::vector<TDateTime> dates;
    for (int i = 0; i <= years; ++i) dates.push_back(IncMonth(start, 12 * i));
    AppendAnniversaryDates(id, dates);
    return id;
  }
  void AddSamples() {
    // Each sample's dates reach at least 2028 (Dad, 1958 + 70), so both 2026 and 2027, the years
    // the tests show, are covered. March has two entries, added in the opposite order to their
    // days.
    AddAnniversary("Anna's birthday", EncodeDate(1990, 6, 15), 40, true, 1);
    AddAnniversary("Wedding day", EncodeDate(2012, 9, 8), 20, true, 3);
    AddAnniversary("Dad", EncodeDate(1958, 3, 21), 70, true, 5);
    AddAnniversary("Company founded", EncodeDate(2001, 1, 10), 30, false, 9);
    AddAnniversary("Grandma", EncodeDate(1940, 12, 24), 90, true, 2);
    AddAnniversary("Tom's birthday", EncodeDate(2015, 3, 2), 20, true, 1);
    AddAnniversary("First date", EncodeDate(2010, 7, 30), 20, false, 2);
    AddAnniversary("Max", EncodeDate(2019, 11, 5), 20, true, 10);
  }
  std::vector<std::string> MonthRows(int month) {
    std::vector<std::string> rows;
    // Months count from 1 and the lists from 0. In the zodiac view the same twelve lists hold
    // signs, so 1 then means Aries and 12 Pisces.
    TScrollbarListView* list = main->lvAnniversary[month - 1];
    for (int i = 0; i < list->topLevelItemCount(); ++i) rows.push_back(list->topLevelItem(i)->text(0).toStdString());
    return rows;
  }
  std::vector<std::string> EntriesOn(TDateTime day) {
    std::vector<std::string> texts;
    TFEAppointmentList& list = *main->appointList1;
    // ItemsOn gives positions in the calendar's list, not the entries themselves, so each text is
    // looked up through Items.
    for (int index : list.ItemsOn(day)) texts.push_back(list.Items(index).Text);
    return texts;
  }
  std::vector<int> MasterIDs() {
    std::vector<int> ids;
    TTableUse rows(database.module.tblAnniversaryMaster);
    for (rows->First(); !rows->Eof(); rows->Next()) ids.push_back(rows->FieldByName("ID").AsInteger());
    return ids;
  }
  void Key(QWidget* widget, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent delivers the key straight to the widget and returns when it has been handled, so
    // the widget needs no keyboard focus.
    QApplication::sendEvent(widget, &press);
  }
};

TEST_F(AnniversaryRoadTest, ANewAnniversaryFromTheCommandWindowReachesItsListAndTheCalendar) {
  Create();
  EXPECT_EQ(main->pnlAnniversaryRightTop->text(), "2026");
  // The current month's list is March: "New" proposes its first day.
  OnNextModal<TfrmAnniversary>([](TfrmAnniversary& form) {
    EXPECT_EQ(form.windowTitle(), "New Anniversary");
    EXPECT_EQ(form.cmbDurationDateFrom->date(), QDate(2026, 3, 1));
    QTest::keyClicks(form.txtTitle, "Dad's birthday");
    form.cmbDurationDateFrom->setDate(QDate(1958, 3, 21));
    ClickIndicator(form.chkCalculateAge);
    form.btnOK->click();
  });
  frmFloater->RunAction("acAnniversaryNew");
  // The row shows this year's occurrence, not the date of birth, and the age is 2026 - 1958 = 68.
  EXPECT_EQ(MonthRows(3), std::vector<std::string>{"Dad's birthday - 21/03/2026 (68 yrs)"});
  const std::vector<int> masters = MasterIDs();
  ASSERT_EQ(masters.size(), 1u);
  EXPECT_EQ(EntriesOn(EncodeDate(2026, 3, 21)), std::vector<std::string>{"ANN: Dad's birthday"});
  // Ten years on, once the calendar shows that day.
  const TDateTime shown = main->appointList1->CurrentDate();
  // The calendar is moved to the far day before its entries are read, as it holds entries for the
  // period it shows. The earlier date is put back for the steps that follow.
  main->appointList1->SetCurrentDate(EncodeDate(2036, 3, 21));
  EXPECT_EQ(EntriesOn(EncodeDate(2036, 3, 21)), std::vector<std::string>{"ANN: Dad's birthday"});
  main->appointList1->SetCurrentDate(shown);

  // Selected in its list, the command window edits it ...
  TScrollbarListView* march = main->lvAnniversary[2];
  march->topLevelItem(0)->setSelected(true);
  // The actions are brought up to date by hand after the selection, so the check does not depend
  // on when the window would next do it.
  frmFloater->UpdateAnniversaryActions();
  EXPECT_TRUE(frmFloater->Action("acAnniversaryEdit")->isEnabled());
  OnNextModal<TfrmAnniversary>([](TfrmAnniversary& form) {
    EXPECT_EQ(form.windowTitle(), "Edit Anniversary");
    EXPECT_EQ(form.txtTitle->text(), "Dad's birthday");
    form.txtTitle->setText("Dad");
    form.btnOK->click();
  });
  frmFloater->RunAction("acAnniversaryEdit");
  EXPECT_EQ(MonthRows(3), std::vector<std::string>{"Dad - 21/03/2026 (68 yrs)"});
  EXPECT_EQ(EntriesOn(EncodeDate(2026, 3, 21)), std::vector<std::string>{"ANN: Dad"});

  // ... and deletes it after the confirmation.
  march->topLevelItem(0)->setSelected(true);
  frmFloater->RunAction("acAnniversaryDelete");
  // This is the first message of the whole test: making and editing the anniversary asked nothing.
  // The confirmation is answered with yes, so the master row, the list row and the calendar entry
  // all go.
  EXPECT_EQ(messages, std::vector<std::string>{"Delete anniversary\r\n\r\nDad"});
  EXPECT_TRUE(MasterIDs().empty());
  EXPECT_TRUE(MonthRows(3).empty());
  EXPECT_TRUE(EntriesOn(EncodeDate(2026, 3, 21)).empty());
  frmFloater->UpdateAnniversaryActions();
  EXPECT_FALSE(frmFloater->Action("acAnniversaryEdit")->isEnabled());
}

TEST_F(AnniversaryRoadTest, TheListKeysAndTheYearAndViewActionsWork) {
  AddSamples();
  Create();
  EXPECT_EQ(MonthRows(6), std::vector<std::string>{"Anna's birthday - 15/06/2026 (36 yrs)"});
  // Insert in the July list: a new one for July; Enter on a row edits it; Delete deletes it.
  OnNextModal<TfrmAnniversary>([](TfrmAnniversary& form) {
    EXPECT_EQ(form.cmbDurationDateFrom->date(), QDate(2026, 7, 1));
  });
  // The date proposed comes from the list that got the key, index 6 for July, and not from the
  // current month, March.
  Key(main->lvAnniversary[6], Qt::Key_Insert);
  TScrollbarListView* june = main->lvAnniversary[5];
  june->topLevelItem(0)->setSelected(true);
  OnNextModal<TfrmAnniversary>([](TfrmAnniversary& form) { EXPECT_EQ(form.txtTitle->text(), "Anna's birthday"); });
  Key(june, Qt::Key_Return);
  Key(june, Qt::Key_Delete);
  EXPECT_EQ(messages, std::vector<std::string>{"Delete anniversary\r\n\r\nAnna's birthday"});
  EXPECT_TRUE(MonthRows(6).empty());

  // Next year: ages one more; the zodiac view lists by sign.
  frmFloater->RunAction("acAnniversaryNextYear");
  EXPECT_EQ(main->pnlAnniversaryRightTop->text(), "2027");
  // The age is counted for the year shown: 2027 - 2012 = 15.
  EXPECT_EQ(MonthRows(9), std::vector<std::string>{"Wedding day - 08/09/2027 (15 yrs)"});
  frmFloater->RunAction("acAnniversaryZodiacView");
  EXPECT_TRUE(Globals.DisplayZodiac);
  EXPECT_EQ(main->lblAnniversary[0]->text(), " Aries: 20 Mar - 19 Apr");
  // 21 March lies within 20 March to 19 April, so Dad moves to the first list, aged 2027 - 1958 =
  // 69. Tom's 2 March falls before that range and lands in the twelfth, aged 12.
  EXPECT_EQ(MonthRows(1), std::vector<std::string>{"Dad - 21/03/2027 (69 yrs)"});          // Aries
  EXPECT_EQ(MonthRows(12), std::vector<std::string>{"Tom's birthday - 02/03/2027 (12 yrs)"});  // Pisces
  frmFloater->RunAction("acAnniversaryMonthView");
  frmFloater->RunAction("acAnniversaryCurrentYear");
  EXPECT_EQ(main->lblAnniversary[0]->text(), " January");
  // Rows are ordered by date, not by when they were added: Dad was added before Tom, but 2 March
  // comes before 21 March.
  EXPECT_EQ(MonthRows(3), (std::vector<std::string>{"Tom's birthday - 02/03/2026 (11 yrs)", "Dad - 21/03/2026 (68 yrs)"}));
}

TEST_F(AnniversaryRoadTest, TheMonthListsSmallButtonsSitOnTheCurrentMonthsHeader) {
  // Placed while the page was still hidden, they stayed where the headers had not been laid
  // out yet: over the dark top panel of the column, dark on dark.
  AddSamples();
  Create();
  // The labels and the headers may have different parents, so both are mapped into the main
  // window's coordinates before they are compared.
  const auto placeOf = [&](QWidget* w) { return QRect(w->mapTo(main.get(), QPoint(0, 0)), w->size()); };
  const auto expectOnHeader = [&](int month) {
    const QRect header = placeOf(main->lblAnniversary[month - 1]);
    for (QLabel* glyph : main->lblAnniversaryScroll) {
      SCOPED_TRACE(glyph->objectName().toStdString());
      EXPECT_TRUE(glyph->isVisible());
      // A small button's Tag holds the month it acts on, counted from 1.
      EXPECT_EQ(glyph->property("Tag").toInt(), month);
      EXPECT_TRUE(header.contains(placeOf(glyph))) << month;
    }
  };
  const int first = main->lblAnniversaryScroll[0]->property("Tag").toInt();
  // expectOnHeader looks up the header at month - 1, so a Tag below 1 has to stop the test here.
  ASSERT_GE(first, 1);
  expectOnHeader(first);
  // They follow the header when the window is sized, and go to another month when it is chosen.
  main->resize(main->width() + 120, main->height() + 80);
  QApplication::processEvents();
  expectOnHeader(first);
  // Index 7 is August, so the buttons must now carry 8 and sit on that header.
  QTest::mouseClick(main->lblAnniversary[7], Qt::LeftButton);
  QApplication::processEvents();
  expectOnHeader(8);
  TShotFolder().Shoot(*main, "anniversary_page_small_buttons");
}

TEST_F(AnniversaryRoadTest, ADoubleClickOnAMonthListWithoutRowsStartsANewAnniversary) {
  Create();
  TScrollbarListView* april = main->lvAnniversary[3];
  ASSERT_EQ(april->topLevelItemCount(), 0);
  // The expectations sit in the callback, which would be skipped without a trace if no dialog
  // appeared; the flag turns that into a failure.
  bool opened = false;
  OnNextModal<TfrmAnniversary>([&](TfrmAnniversary& form) {
    opened = true;
    EXPECT_EQ(form.windowTitle(), "New Anniversary");
    EXPECT_EQ(form.cmbDurationDateFrom->date(), QDate(2026, 4, 1));  // the list's month
    form.reject();
  });
  // The click goes to the viewport because that is the part of an item view that receives mouse
  // events.
  QTest::mouseDClick(april->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
  QApplication::processEvents();
  EXPECT_TRUE(opened);
}

TEST_F(AnniversaryRoadTest, PicturesOfTheAnniversaryPageInBothViews) {
  AddSamples();
  Create();
  TShotFolder shots;
  QApplication::processEvents();
  // March has two sample rows, Tom's at 0 and Dad's at 1, so this selects Dad.
  main->lvAnniversary[2]->topLevelItem(1)->setSelected(true);
  const QImage months = shots.Shoot(*main, "anniversary_page_months");
  EXPECT_TRUE(DrawnIn(months, AreaOf(*main, *main->lvAnniversary[2])));
  EXPECT_TRUE(DrawnIn(months, AreaOf(*main, *main->lvAnniversary[11])));
  // The roll-up label enlarges March in its column.
  QLabel* rollup = main->lblAnniversaryScroll[4];
  EXPECT_TRUE(rollup->isVisible());
  EXPECT_EQ(rollup->property("Tag").toInt(), 3);
  QTest::mouseClick(rollup, Qt::LeftButton);
  QApplication::processEvents();
  // Enlarged, March is more than four times as high as July, while January shrinks to 2 pixels.
  EXPECT_GT(main->lvAnniversary[2]->height(), 4 * main->lvAnniversary[6]->height());
  EXPECT_EQ(main->lvAnniversary[0]->height(), 2);
  shots.Shoot(*main, "anniversary_page_enlarged");
  QTest::mouseClick(rollup, Qt::LeftButton);
  QApplication::processEvents();
  // A second click undoes the enlarging. One pixel of difference is allowed, since a height does
  // not always divide evenly among the lists.
  EXPECT_LE(std::abs(main->lvAnniversary[2]->height() - main->lvAnniversary[0]->height()), 1);
  frmFloater->RunAction("acAnniversaryZodiacView");
  QApplication::processEvents();
  const QImage signs = shots.Shoot(*main, "anniversary_page_zodiac");
  EXPECT_TRUE(DrawnIn(signs, AreaOf(*main, *main->lblAnniversary[11])));
}

}  // namespace
