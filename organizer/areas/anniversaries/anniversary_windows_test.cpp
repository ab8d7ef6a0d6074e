// The anniversaries area's procedures and dialogs, scripted offscreen on a real organizer
// database: an anniversary page made of real month lists (as the main window lays them out),
// new and edited anniversaries typed into the dialog with its checks, the zodiac view,
// deleting, the filter dialog, the alarm, the month lists' navigation, and pictures of both
// dialogs with real data.
#include "organizer/areas/anniversaries/anniversary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "organizer/areas/alarms/alarm_editor.h"
#include "organizer/areas/anniversaries/anniversaries_test_support.h"
#include "organizer/areas/anniversaries/anniversary_filter.h"
#include "organizer/areas/anniversaries/anniversary_form.h"
#include "organizer/controls/scrollbar_list_view.h"
#include "organizer/shell/core/anniversary_page.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/edit_popup_test_support.h"
#include "organizer/shell/core/globals.h"
#include "platform/gui/check_list_edit.h"
#include "platform/gui/drop_down_button.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/qt_dates.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

using namespace anniversary_test;
using gui_test::ClickIndicator;
using gui_test::ClickRadio;
using gui_test::OnNextModal;

// The anniversary page's parts, made as the main window makes them, installed as
// AnniversaryPage.
struct TTestAnniversaryPage {
  // Builds two columns, months 1 to 6 on the left and 7 to 12 on the right, each with a top panel
  // above six pairs of header label and list. Lists and headers are entered in AnniversaryPage at
  // the month less one, so April is at index 3.
  TTestAnniversaryPage() {
    window.resize(700, 560);
    auto* row = new QHBoxLayout(&window);
    TAnniversaryPage& p = AnniversaryPage;
    // Starts from an empty page so that no pointer from an earlier window remains in it.
    p = TAnniversaryPage();
    for (int half = 0; half < 2; ++half) {
      auto* column = new QWidget(&window);
      auto* layout = new QVBoxLayout(column);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(0);
      auto* head = new QWidget(column);
      head->setFixedHeight(24);
      auto* top = new QLabel(head);
      // The zoom state is kept in this property as "0" or "1"; the zoom test sets it before it
      // calls ToggleAnniversaryMonthZoom.
      top->setProperty("Expanded", "0");
      layout->addWidget(head);
      for (int m = half * 6 + 1; m <= half * 6 + 6; ++m) {
        auto* label = new QLabel(column);
        label->setFixedHeight(18);
        auto* list = new TScrollbarListView(column);
        list->AddColumn("Anniversary", 200);
        // The tag is the list number from 1 to 12, read as a month or, in the zodiac view, as a
        // sign.
        list->SetTag(m);
        layout->addWidget(label);
        // The stretch factor lets the lists share the height left over by the fixed panel and
        // labels.
        layout->addWidget(list, 1);
        p.Headers[m - 1] = label;
        p.Lists[m - 1] = list;
      }
      row->addWidget(column);
      (half ? p.pnlAnniversaryRight : p.pnlAnniversaryLeft) = column;
      (half ? p.pnlAnniversaryRightTop : p.pnlAnniversaryLeftTop) = top;
    }
    p.btnAnniversaryFilter = new QToolButton(&window);
    // These labels are children of the window and not of a column, so they can be laid over the
    // header of whichever month is enlarged.
    for (QLabel** label : {&p.lblAnniversaryScrollFirst, &p.lblAnniversaryScrollLast, &p.lblAnniversaryScrollUp,
                           &p.lblAnniversaryScrollDn, &p.lblAnniversaryRollup}) {
      *label = new QLabel("x", &window);
      (*label)->setFixedSize(12, 12);
    }
    Globals.MainWindowHandle = &window;
    // The window has to be shown for the layouts to give real sizes and for a list to take the
    // focus, both of which the zoom and selection test measures.
    window.show();
  }
  // Runs before the window member is destroyed, so the global pointers are cleared while the
  // widgets still exist.
  ~TTestAnniversaryPage() {
    AnniversaryPage = TAnniversaryPage();
    Globals.MainWindowHandle = nullptr;
  }

  // The captions of the rows of the list of Month.
  std::vector<std::string> Rows(int Month) const {
    std::vector<std::string> rows;
    TScrollbarListView* list = AnniversaryPage.Lists[Month - 1];
    // Column 0 holds the visible text; the master ID sits in column 1, which is hidden.
    for (int i = 0; i < list->topLevelItemCount(); ++i) rows.push_back(list->topLevelItem(i)->text(0).toStdString());
    return rows;
  }

  // Owns the widgets made in the constructor through Qt's parent links, so nothing else deletes
  // them.
  QWidget window;
};

class AnniversaryWindowsTest : public AnniversaryDatabaseTest {
 protected:
  // Copies the area links before replacing them, so the destructor can put them back. All links
  // are emptied first and only RefreshCalendar is given a recorder.
  AnniversaryWindowsTest() : saved_links_(AreaLinks) {
    AreaLinks = TAreaLinks();
    // The recorder holds this fixture's address, so it must not stay in AreaLinks after the
    // fixture is gone.
    AreaLinks.RefreshCalendar = [this](bool ClearAll, bool Events, bool Expenses, bool Anniversaries, bool Planner,
                                       bool Tasks) {
      refreshes.push_back({ClearAll, Events, Expenses, Anniversaries, Planner, Tasks});
    };
    // The zodiac headers show the texts of the sign table, which must therefore be filled before a
    // test asks for that view.
    InitZodiacTable();
  }
  // Undoes the global changes, including the zodiac switch that one of the tests turns on, so that
  // the next test starts in the month view.
  ~AnniversaryWindowsTest() override {
    AreaLinks = saved_links_;
    Globals.DisplayZodiac = false;
  }
  static void Type(QWidget* widget, const QString& text) { QTest::keyClicks(widget, text); }
  // Ticks a category by name in the chooser of the dialog that is open, so it belongs inside a
  // dialog script. Ticks already there stay, which is how an edit can add a category to the loaded
  // ones.
  static void Tick(const std::string& name) {
    TCheckListEdit* chooser = Globals.CategoryEdit;
    ASSERT_NE(chooser, nullptr);
    for (int i = 0; i < chooser->Count(); ++i)
      if (chooser->ItemText(i) == name) chooser->SetChecked(i, true);
  }

  TTestAnniversaryPage page;
  // One entry per calendar refresh, with the flags in the order of the link's parameters; the
  // fourth stands for the anniversaries.
  std::vector<std::array<bool, 6>> refreshes;

 private:
  TAreaLinks saved_links_;
};

TEST_F(AnniversaryWindowsTest, ANewAnniversaryTypedIntoTheDialogIsStoredAndListed) {
  AddCategory("Family");
  LoadAnniversaries(2024);
  // Drops whatever the first load recorded, so the count at the end covers the save alone.
  refreshes.clear();
  // The script is registered before the call that opens the dialog, because NewAnniversary does
  // not return until the dialog has closed.
  OnNextModal<TfrmAnniversary>([&](TfrmAnniversary& form) {
    EXPECT_EQ(form.windowTitle(), "New Anniversary");
    // The 1st of the list's month in the shown year, and the until date a year later.
    EXPECT_EQ(form.cmbDurationDateFrom->date(), QDate(2024, 6, 1));
    EXPECT_EQ(form.cmbDurationDateTo->date(), QDate(2025, 6, 1));
    EXPECT_TRUE(form.rbDurationNoEnd->isChecked());
    // The count and the until date each belong to one duration, so with no end chosen both are
    // disabled.
    EXPECT_FALSE(form.spinDurationOccurence->isEnabled());
    EXPECT_FALSE(form.cmbDurationDateTo->isEnabled());
    EXPECT_EQ(form.ImagePicker1->currentText(), "None");
    EXPECT_EQ(form.focusWidget(), form.txtTitle);
    Type(form.txtTitle, "Anna's birthday");
    Type(form.memNotes, "Likes tulips");
    // Index 0 is "None", so the first real picture has index 1, and that number is what gets
    // stored.
    form.ImagePicker1->setCurrentIndex(1);
    ClickIndicator(form.chkCalculateAge);
    form.cmbDurationDateFrom->setDate(QDate(1990, 6, 15));
    ClickRadio(form.rbDurationEndAfter);
    EXPECT_TRUE(form.spinDurationOccurence->isEnabled());
    EXPECT_TRUE(form.lblDurationOccurence->isEnabled());
    // Forty years from 1990 end in 2030, whereas without an end the dates would run on to 2034.
    form.spinDurationOccurence->setValue(40);
    Tick("Family");
    form.btnOK->click();
  });
  NewAnniversary(6, 2024);
  const std::vector<int> masters = IDs(M().tblAnniversaryMaster);
  ASSERT_EQ(masters.size(), 1u);
  const int master = masters[0];
  EXPECT_EQ(MasterValue(master, "Notes").AsString(), "Likes tulips");
  EXPECT_EQ(MasterValue(master, "IconIndex").AsInteger(), 1);
  EXPECT_EQ(MasterValue(master, "DurationEndAfterCount").AsInteger(), 40);
  const std::vector<std::string> dates = Dates(master);
  // The start and forty more, 1990 to 2030.
  ASSERT_EQ(dates.size(), 41u);
  EXPECT_EQ(dates.back(), "2030-06-15");
  EXPECT_EQ(Links().size(), 1u);
  // The list shows the date of the loaded year, 2024, and the age reached in it: 2024 less 1990 is
  // 34.
  EXPECT_EQ(page.Rows(6), std::vector<std::string>{"Anna's birthday - 15/06/2024 (34 yrs)"});
  EXPECT_FALSE(AnniversaryPage.Lists[5]->topLevelItem(0)->icon(0).isNull());
  EXPECT_EQ(AnniversaryPage.Lists[5]->topLevelItem(0)->text(1).toInt(), master);
  EXPECT_TRUE(AnniversaryPage.Lists[5]->isColumnHidden(1));
  // The lists reloaded, and with them the calendar's anniversaries.
  ASSERT_EQ(refreshes.size(), 1u);
  // Only the anniversaries are asked for; the other areas and the clearing of everything stay off.
  EXPECT_EQ(refreshes[0], (std::array<bool, 6>{false, false, false, true, false, false}));
}

TEST_F(AnniversaryWindowsTest, OKChecksTheTitleAndTheDatesAndWritesNothingUntilBothHold) {
  // Records the texts and types of the message boxes the dialog raises, so it has to exist before
  // OK is first clicked.
  TMessages messages;
  OnNextModal<TfrmAnniversary>([&](TfrmAnniversary& form) {
    // A title of blanks alone counts as missing.
    Type(form.txtTitle, "   ");
    form.btnOK->click();
    // A failed check leaves the dialog open, with the focus on the field to correct.
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.focusWidget(), form.txtTitle);
    form.txtTitle->setText("Exam");
    ClickRadio(form.rbDurationUntil);
    EXPECT_TRUE(form.cmbDurationDateTo->isEnabled());
    EXPECT_TRUE(form.imgDurationDateTo->isEnabled());
    // The until date is one day before the start, the smallest distance that must be refused.
    form.cmbDurationDateFrom->setDate(QDate(2024, 7, 2));
    form.cmbDurationDateTo->setDate(QDate(2024, 7, 1));
    form.btnOK->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.focusWidget(), form.cmbDurationDateFrom);
    // Checked while the dialog is still open: neither refused OK may have stored a master.
    EXPECT_TRUE(IDs(M().tblAnniversaryMaster).empty());
    form.cmbDurationDateTo->setDate(QDate(2024, 7, 2));  // until on the start: one date
    form.btnOK->click();
    EXPECT_FALSE(form.isVisible());
  });
  NewAnniversary(7, 2024);
  // Three clicks on OK but two messages: the last one passes both checks.
  EXPECT_EQ(messages.texts, (std::vector<std::string>{"Please enter a title for this anniversary",
                                                      "\"From Date\" must be before \"Until Date\""}));
  EXPECT_EQ(messages.types, (std::vector<TMsgDlgType>{TMsgDlgType::mtError, TMsgDlgType::mtError}));
  const std::vector<int> masters = IDs(M().tblAnniversaryMaster);
  ASSERT_EQ(masters.size(), 1u);
  EXPECT_EQ(Dates(masters[0]), std::vector<std::string>{"2024-07-02"});
}

TEST_F(AnniversaryWindowsTest, DatesBefore1900AreEnteredAndStoredAsChosen) {
  struct TCase {
    const char* title;
    QDate from;
    QDate until;  // invalid: no end date
    std::vector<std::string> first_dates;
    std::vector<std::string> july_2024;
  };
  const TCase cases[] = {
      {"Grandpa's birthday", QDate(1889, 7, 14), QDate(), {"1889-07-14", "1890-07-14"},
       {"Grandpa's birthday - 14/07/2024 (135 yrs)"}},
      // Its last day lies long before the shown year: the list keeps only the birthday.
      {"Old bridge opened", QDate(1850, 7, 1), QDate(1851, 7, 1), {"1850-07-01", "1851-07-01"},
       {"Grandpa's birthday - 14/07/2024 (135 yrs)"}},
  };
  TShotFolder shots;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.title);
    // The first case's anniversary is still stored during the second, so the IDs are noted to pick
    // out the new one afterwards.
    const std::vector<int> before = IDs(M().tblAnniversaryMaster);
    OnNextModal<TfrmAnniversary>([&](TfrmAnniversary& form) {
      Type(form.txtTitle, c.title);
      ClickIndicator(form.chkCalculateAge);
      form.cmbDurationDateFrom->setDate(c.from);
      EXPECT_EQ(form.cmbDurationDateFrom->date(), c.from);
      // Without an until date the dialog keeps its preset of no end.
      if (c.until.isValid()) {
        ClickRadio(form.rbDurationUntil);
        form.cmbDurationDateTo->setDate(c.until);
        EXPECT_EQ(form.cmbDurationDateTo->date(), c.until);
      }
      const QImage picture = shots.Shoot(form, "anniversary_dialog_before_1900");
      EXPECT_TRUE(DrawnIn(picture, AreaOf(form, *form.cmbDurationDateFrom)));
      form.btnOK->click();
    });
    // The dialog opens for July 2024, so the early start day must come from the script and not
    // from the proposal.
    NewAnniversary(7, 2024);
    std::vector<int> masters;
    for (int id : IDs(M().tblAnniversaryMaster))
      if (std::find(before.begin(), before.end(), id) == before.end()) masters.push_back(id);
    ASSERT_EQ(masters.size(), 1u);
    EXPECT_EQ(ToQDate(MasterValue(masters[0], "StartDate").AsDateTime()), c.from);
    const std::vector<std::string> dates = Dates(masters[0]);
    // Must stop the test here on a shorter list, since the next line takes the first two dates
    // without a further check.
    ASSERT_GE(dates.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(dates.begin(), dates.begin() + 2), c.first_dates);
    // The age is 2024 less 1889, that is 135. The bridge's dates end in 1851, so the second round
    // expects the same single row.
    EXPECT_EQ(page.Rows(7), c.july_2024);
    // Opened again, the dialog shows the stored days.
    OnNextModal<TfrmAnniversary>([&](TfrmAnniversary& form) {
      EXPECT_EQ(form.cmbDurationDateFrom->date(), c.from);
      if (c.until.isValid()) EXPECT_EQ(form.cmbDurationDateTo->date(), c.until);
      // Cancelling leaves the stored row as it was while the reopened fields are checked.
      form.btnCancel->click();
    });
    EditAnniversary(masters[0]);
  }
}

TEST_F(AnniversaryWindowsTest, EditingFromTheListLoadsTheFieldsAndRegeneratesTheDates) {
  const int family = AddCategory("Family");
  const int work = AddCategory("Work");
  // Just one date is seeded, so the three expected after the edit can only come from generating
  // them anew.
  const int anna = AddAnniversary("Anna", Day(1990, 6, 15), {Day(2024, 6, 15)}, true, 2);
  Link(anna, family);
  LoadAnniversaries(2024);
  TScrollbarListView* june = AnniversaryPage.Lists[5];
  // EditAnniversaryFromList works on the selected row; without a selection it starts a new
  // anniversary.
  june->topLevelItem(0)->setSelected(true);
  OnNextModal<TfrmAnniversary>([&](TfrmAnniversary& form) {
    EXPECT_EQ(form.windowTitle(), "Edit Anniversary");
    EXPECT_EQ(form.txtTitle->text(), "Anna");
    EXPECT_EQ(form.ImagePicker1->currentIndex(), 2);
    EXPECT_TRUE(form.chkCalculateAge->isChecked());
    EXPECT_EQ(form.cmbDurationDateFrom->date(), QDate(1990, 6, 15));
    EXPECT_TRUE(form.rbDurationNoEnd->isChecked());
    EXPECT_EQ(form.txtCategories->text(), "Family");
    EXPECT_FALSE(form.AlarmGlyphOn());
    form.txtTitle->setText("Anna B.");
    ClickRadio(form.rbDurationUntil);
    // The last day of 1992 still lets in 15 June 1992, while 15 June 1993 lies past it: three
    // dates in all.
    form.cmbDurationDateTo->setDate(QDate(1992, 12, 31));
    // Family was ticked when the record was loaded and stays so, which is why both links are
    // expected.
    Tick("Work");
    form.btnOK->click();
  });
  EditAnniversaryFromList(june);
  EXPECT_EQ(MasterValue(anna, "Title").AsString(), "Anna B.");
  EXPECT_EQ(Dates(anna), (std::vector<std::string>{"1990-06-15", "1991-06-15", "1992-06-15"}));
  EXPECT_EQ(Links(), (std::vector<std::pair<int, int>>{{anna, family}, {anna, work}}));
  // Its last date lies before the shown year: it no longer shows.
  EXPECT_TRUE(page.Rows(6).empty());

  // A double click in a list without a selection starts a new one for its month.
  OnNextModal<TfrmAnniversary>([](TfrmAnniversary& form) {
    EXPECT_EQ(form.windowTitle(), "New Anniversary");
    EXPECT_EQ(form.cmbDurationDateFrom->date(), QDate(2024, 3, 1));
  });
  // Index 2 is the March list, and the year is that of the last load, so the proposal is 1 March
  // 2024.
  EditAnniversaryFromList(AnniversaryPage.Lists[2]);
}

TEST_F(AnniversaryWindowsTest, TheZodiacViewListsBySignAndProposesTheSignsFirstDay) {
  // 17 and 18 February lie on either side of a sign change, so one month is split over lists 11
  // and 12.
  AddAnniversary("Aquarius day", Day(2000, 2, 17), {Day(2024, 2, 17)});
  AddAnniversary("Pisces day", Day(2000, 2, 18), {Day(2024, 2, 18)});
  AddAnniversary("New year", Day(2000, 1, 1), {Day(2024, 1, 1)});
  AddAnniversary("Aries day", Day(2000, 3, 20), {Day(2024, 3, 20)});
  // LoadAnniversaries takes only the year, so the switch that picks month or sign has to be set
  // before it.
  Globals.DisplayZodiac = true;
  // 5 January is both in January and in Capricorn, so this one day decides the highlighted header
  // in both views.
  now = Day(2024, 1, 5);
  ShowAnniversaryHeaders(true);
  LoadAnniversaries(2024);
  EXPECT_EQ(page.Rows(11), std::vector<std::string>{"Aquarius day - 17/02/2024"});
  EXPECT_EQ(page.Rows(12), std::vector<std::string>{"Pisces day - 18/02/2024"});
  // New year's day belongs to Capricorn through the end of its range, which started in December.
  EXPECT_EQ(page.Rows(10), std::vector<std::string>{"New year - 01/01/2024"});
  EXPECT_EQ(page.Rows(1), std::vector<std::string>{"Aries day - 20/03/2024"});
  EXPECT_EQ(AnniversaryPage.Headers[0]->text(), " Aries: 20 Mar - 19 Apr");
  // Capricorn is sign 10 and so header index 9; the current sign is coloured and Aries stays
  // black.
  EXPECT_EQ(AnniversaryPage.Headers[9]->palette().color(QPalette::WindowText), QColor(0xFF, 0x8C, 0x00));
  EXPECT_EQ(AnniversaryPage.Headers[0]->palette().color(QPalette::WindowText), QColor(Qt::black));
  OnNextModal<TfrmAnniversary>([](TfrmAnniversary& form) {
    // The sign also covers the first days of January, but the proposal is the day it starts, in
    // December of the given year.
    EXPECT_EQ(form.cmbDurationDateFrom->date(), QDate(2024, 12, 22));
  });
  NewAnniversary(10, 2024);  // the Capricorn list

  // Back in the month view: month names, January in orange.
  Globals.DisplayZodiac = false;
  // Headers and rows are brought up to date separately, so leaving the zodiac view takes both
  // calls after the switch is reset.
  ShowAnniversaryHeaders(false);
  LoadAnniversaries(2024);
  EXPECT_EQ(AnniversaryPage.Headers[1]->text(), " February");
  EXPECT_EQ(AnniversaryPage.Headers[0]->palette().color(QPalette::WindowText), QColor(0xFF, 0x8C, 0x00));
  // The two days that were split by sign share the February list again, in date order.
  EXPECT_EQ(page.Rows(2), (std::vector<std::string>{"Aquarius day - 17/02/2024", "Pisces day - 18/02/2024"}));
}

TEST_F(AnniversaryWindowsTest, DeletingAsksFirstAndRemovesEverythingOfTheAnniversary) {
  const int family = AddCategory("Family");
  // Two dates, one outside the loaded year, so deleting has to go beyond the rows on show.
  const int anna = AddAnniversary("Anna", Day(1990, 6, 15), {Day(2024, 6, 15), Day(2025, 6, 15)});
  Link(anna, family);
  LoadAnniversaries(2024);
  {
    // Answers the question with Cancel. The braces end its life before the next recorder, which
    // accepts, is made.
    TMessages cancelled(mrCancel);
    DeleteAnniversary(anna);
    // The question names the anniversary, so the title must be read while the row still exists.
    EXPECT_EQ(cancelled.texts, std::vector<std::string>{"Delete anniversary\r\n\r\nAnna"});
    EXPECT_EQ(cancelled.types, std::vector<TMsgDlgType>{TMsgDlgType::mtConfirmation});
  }
  EXPECT_EQ(IDs(M().tblAnniversaryMaster), std::vector<int>{anna});
  TMessages confirmed;
  DeleteAnniversary(anna);
  EXPECT_TRUE(IDs(M().tblAnniversaryMaster).empty());
  // Counts the whole detail table: no date of any year may be left behind.
  EXPECT_EQ(RowCount(M().tblAnniversaryDetail), 0);
  EXPECT_TRUE(Links().empty());
  // The row has left the list without the test loading it again, so deleting refreshes the page
  // itself.
  EXPECT_TRUE(page.Rows(6).empty());
}

TEST_F(AnniversaryWindowsTest, TheFilterDialogKeepsTheUsersChoiceAndTheListsFollowIt) {
  const int family = AddCategory("Family");
  AddCategory("Work");
  const int anna = AddAnniversary("Anna", Day(1990, 6, 15), {Day(2024, 6, 15)});
  // Has no category, so it must drop out once the filter asks for Family.
  AddAnniversary("Office party", Day(2010, 6, 20), {Day(2024, 6, 20)});
  Link(anna, family);
  LoadAnniversaries(2024);
  EXPECT_EQ(page.Rows(6).size(), 2u);
  OnNextModal<TfrmAnniversaryFilter>([&](TfrmAnniversaryFilter& form) {
    EXPECT_EQ(form.windowTitle(), "Anniversary Filter");
    EXPECT_TRUE(form.chkDisplayAllAnniversaries->isChecked());  // no row yet
    // With all anniversaries shown the category part is disabled; unticking the box enables it.
    EXPECT_FALSE(form.Panel1->isEnabled());
    EXPECT_FALSE(form.btnCategories->isEnabled());
    ClickIndicator(form.chkDisplayAllAnniversaries);
    EXPECT_TRUE(form.Panel1->isEnabled());
    EXPECT_TRUE(form.txtCategories->isEnabled());
    Tick("Family");
    form.btnOK->click();
  });
  // Taken before the dialog opens, so the button's changed picture can be compared with the
  // unfiltered one.
  const QImage before = AnniversaryPage.btnAnniversaryFilter->icon().pixmap(16, 16).toImage();
  ShowAnniversaryFilter();
  std::string categories;
  EXPECT_TRUE(GetAnniversaryFilter(categories));
  EXPECT_EQ(categories, std::to_string(family));
  // The test does not load the lists again here, so ShowAnniversaryFilter has to do it after OK.
  EXPECT_EQ(page.Rows(6), std::vector<std::string>{"Anna - 15/06/2024"});
  EXPECT_NE(AnniversaryPage.btnAnniversaryFilter->icon().pixmap(16, 16).toImage(), before);

  // Opened again it shows the stored choice; Esc keeps it.
  OnNextModal<TfrmAnniversaryFilter>([](TfrmAnniversaryFilter& form) {
    EXPECT_FALSE(form.chkDisplayAllAnniversaries->isChecked());
    EXPECT_TRUE(form.Panel1->isEnabled());
    EXPECT_EQ(form.txtCategories->text(), "Family");
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
  });
  ShowAnniversaryFilter();
  // Still on: leaving the dialog with Esc has not altered the stored choice.
  EXPECT_TRUE(GetAnniversaryFilter(categories));
}

TEST_F(AnniversaryWindowsTest, TheAlarmButtonGivesTheAnniversaryItsAlarmAtNine) {
  OnNextModal<TfrmAnniversary>([&](TfrmAnniversary& form) {
    Type(form.txtTitle, "Mother's birthday");
    // The alarm editor opens from within this dialog, so its script is registered here, before the
    // button that opens it is clicked.
    OnNextModal<TfrmAlarm>([](TfrmAlarm& editor) {
      EXPECT_EQ(editor.tmAlarm->time(), QTime(9, 0));
      editor.chkEnableMessage->click();
      Type(editor.memMessage, "Call mother");
      editor.chkMessageBox->click();
      editor.btnOK->click();
    });
    form.btnAlarm->click();
    // The glyph lights as soon as the editor is accepted, before the anniversary itself is saved.
    EXPECT_TRUE(form.AlarmGlyphOn());
    form.btnOK->click();
  });
  NewAnniversary(5, 2024);
  const std::vector<int> masters = IDs(M().tblAnniversaryMaster);
  ASSERT_EQ(masters.size(), 1u);
  const int alarm = MasterValue(masters[0], "AlarmID").AsInteger();
  // The one alarm in the table must be the one the master points at, so saving neither loses nor
  // doubles it.
  ASSERT_EQ(IDs(M().tblAlarms), std::vector<int>{alarm});
  TTableUse alarms(M().tblAlarms);
  ASSERT_TRUE(alarms.Find("ID", Variant(alarm)));
  EXPECT_EQ(alarms->FieldByName("EntityTypeID").AsInteger(), 5);
  EXPECT_EQ(alarms->FieldByName("TypeMessageMessage").AsString(), "Call mother");
}

TEST_F(AnniversaryWindowsTest, TheMonthListsMoveTheirSelectionAndEnlargeOneMonth) {
  // Three days in April give three rows, numbered 0 to 2, enough for a middle row and both ends.
  for (int day : {3, 9, 17}) AddAnniversary("Day " + std::to_string(day), Day(2000, 4, day), {Day(2024, 4, day)});
  LoadAnniversaries(2024);
  TScrollbarListView* april = AnniversaryPage.Lists[3];
  FocusAnniversaryMonth(4);
  // Lets Qt deliver the pending events before focus and selection are checked.
  QApplication::processEvents();
  EXPECT_EQ(page.window.focusWidget(), april);
  // Nothing was selected before, so taking the focus also selects the first row.
  EXPECT_EQ(april->indexOfTopLevelItem(april->Selected()), 0);
  const struct {
    int move, row;
  } moves[] = {{amDown, 1}, {amDown, 2}, {amDown, 2}, {amFirst, 0}, {amUp, 0}, {amLast, 2}, {amUp, 1}};
  for (const auto& m : moves) {
    MoveAnniversarySelection(4, m.move);
    EXPECT_EQ(april->indexOfTopLevelItem(april->Selected()), m.row) << m.move;
    // A move replaces the selection; it must not add a second row to it.
    EXPECT_EQ(april->SelCount(), 1);
  }

  // April enlarged: nearly all of the left column; the scroll labels sit on its header.
  AnniversaryPage.pnlAnniversaryLeftTop->setProperty("Expanded", "1");
  ToggleAnniversaryMonthZoom(4);
  QApplication::processEvents();
  EXPECT_GT(april->height(), 300);
  // The lists that are not enlarged shrink to 2 pixels, as AnniversaryListHeights gives them.
  EXPECT_EQ(AnniversaryPage.Lists[0]->height(), 2);
  // Both properties hold the month number, 4, and not its position in the arrays.
  EXPECT_EQ(AnniversaryPage.pnlAnniversaryLeftTop->property("ExpandIndex").toInt(), 4);
  EXPECT_EQ(AnniversaryPage.lblAnniversaryRollup->property("Tag").toInt(), 4);
  QLabel* header = AnniversaryPage.Headers[3];
  // Header and labels have different parents, so both are mapped to the window before their places
  // are compared.
  const QRect onHeader(header->mapTo(&page.window, QPoint(0, 0)), header->size());
  for (QLabel* label : {AnniversaryPage.lblAnniversaryScrollFirst, AnniversaryPage.lblAnniversaryRollup})
    EXPECT_TRUE(onHeader.contains(QRect(label->mapTo(&page.window, QPoint(0, 0)), label->size()))) << onHeader.y();
  EXPECT_LT(AnniversaryPage.lblAnniversaryScrollFirst->x(), AnniversaryPage.lblAnniversaryRollup->x());
  // Rolled back: the six lists alike again.
  AnniversaryPage.pnlAnniversaryLeftTop->setProperty("Expanded", "0");
  ToggleAnniversaryMonthZoom(4);
  QApplication::processEvents();
  // One pixel of difference is allowed, since the column's height need not divide evenly among six
  // lists.
  EXPECT_LE(std::abs(april->height() - AnniversaryPage.Lists[0]->height()), 1);
}

TEST_F(AnniversaryWindowsTest, PicturesOfBothDialogsWithRealData) {
  AddCategory("Family");
  AddCategory("Friends");
  const int alarm = AddAlarm("Buy flowers");
  const int anna = AddAnniversary("Anna's birthday", Day(1990, 6, 15), {Day(2024, 6, 15)}, true, 1, kUser, alarm);
  Link(anna, 1);
  TShotFolder shots;
  OnNextModal<TfrmAnniversary>([&](TfrmAnniversary& form) {
    // The notes are filled in for the picture alone; the dialog is cancelled, so they are not
    // stored.
    form.memNotes->setPlainText("Likes tulips and jazz.\nParty at the lake house.");
    EXPECT_TRUE(form.AlarmGlyphOn());
    const QImage picture = shots.Shoot(form, "anniversary_dialog");
    // The pictures are not compared with stored ones; the test asks whether something was drawn
    // where the filled fields lie.
    EXPECT_TRUE(DrawnIn(picture, AreaOf(form, *form.txtTitle)));
    EXPECT_TRUE(DrawnIn(picture, AreaOf(form, *form.cmbDurationDateFrom)));
    form.btnCancel->click();
  });
  EditAnniversary(anna);
  // Stores a filter first, so that the dialog opens with the category field in use and there is
  // text to draw.
  SaveAnniversaryFilter(true, "1");
  OnNextModal<TfrmAnniversaryFilter>([&](TfrmAnniversaryFilter& form) {
    const QImage picture = shots.Shoot(form, "anniversary_filter");
    EXPECT_TRUE(DrawnIn(picture, AreaOf(form, *form.txtCategories)));
  });
  ShowAnniversaryFilter();
}

TEST_F(AnniversaryWindowsTest, TheFiltersCategoriesFieldOffersTheSharedEditMenu) {
  // The form is built but not run, since just the wiring of its edit field is looked at.
  TfrmAnniversaryFilter form;
  EXPECT_EQ(shell_test::EditsWithSharedPopup(form, {"txtCategories"}),
            std::vector<std::string>{"txtCategories"});
}

TEST_F(AnniversaryWindowsTest, TheDialogsCategoriesFieldOffersTheSharedEditMenu) {
  // Built without a record for the same reason; the category field is the one edit expected to
  // carry the shared menu.
  TfrmAnniversary form;
  EXPECT_EQ(shell_test::EditsWithSharedPopup(form, {"txtCategories"}),
            std::vector<std::string>{"txtCategories"});
}

}  // namespace
