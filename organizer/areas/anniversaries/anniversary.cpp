// The anniversaries area's page and commands.
#include "organizer/areas/anniversaries/anniversary.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLayout>

#include <string>
#include <vector>

#include "organizer/areas/anniversaries/anniversary_filter.h"
#include "organizer/areas/anniversaries/anniversary_form.h"
#include "organizer/areas/anniversaries/anniversary_records.h"
#include "organizer/areas/anniversaries/anniversary_rules.h"
#include "organizer/controls/scrollbar_list_view.h"
#include "organizer/shell/core/anniversary_page.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/filter_glyph.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/row_guard.h"
#include "organizer/shell/core/table_watch.h"
#include "organizer/shell/core/user_images.h"
#include "platform/core/format.h"
#include "platform/gui/cursors.h"
#include "platform/gui/dialog_basics.h"

namespace {

TAnniversaryPage& Page() { return AnniversaryPage; }

// The year the page shows; the current year before the first load.
int ShownYear() {
  const TAnniversaryPage& page = Page();
  if (page.pnlAnniversaryRightTop) {
    // LoadAnniversaries keeps the year in this label's Tag property. A property that was never set
    // reads as 0, which therefore means that nothing has been loaded yet.
    const int year = page.pnlAnniversaryRightTop->property("Tag").toInt();
    if (year != 0) return year;
  }
  return YearOf(AnniversaryNow());
}

std::vector<QIcon> UserIcons() {
  std::vector<QIcon> icons;
  const TImageList& images = ImagesUser();
  for (int i = 0; i < images.Count(); ++i) icons.push_back(images.Icon(i));
  return icons;
}

void AddAnniversaryToList(const TAnniversaryRow& Row) {
  // The list number is the month or the zodiac sign, depending on the user's setting. A row whose
  // list does not exist on the page is skipped.
  TScrollbarListView* list = AnniversaryMonthList(AnniversaryListOfDate(Row.Date, Globals.DisplayZodiac));
  if (!list) return;
  // The two IDs become columns 1 and 2 behind the text; EditAnniversaryFromList reads the master
  // ID back from column 1.
  list->AddItem(Row.Text, {std::to_string(Row.MasterID), std::to_string(Row.DetailID)}, Row.ImageIndex);
}

// Runs the dialog prepared by prepare; true on OK.
template <typename Prepare>
bool RunAnniversaryDialog(Prepare prepare) {
  TfrmAnniversary form(Globals.MainWindowHandle);
  // The caller's fields are set before exec(), because the dialog needs them when it opens.
  prepare(form);
  const bool ok = form.exec() == QDialog::Accepted;
  // Lets waiting events, such as the repaint of what the dialog covered, run before the caller
  // starts a reload.
  QCoreApplication::processEvents();
  return ok;
}

// Months 1 to 6 stand in the left column and 7 to 12 in the right one.
bool InLeftColumn(int Month) { return Month <= 6; }

// The tables the page shows, as it last read them.
TTableWatch& PageWatch() {
  // The tables are supplied by a function, so dbMod is looked up when the watch asks for them and
  // not kept here as a pointer.
  static TTableWatch watch([] { return std::vector<TQvoTable*>{&dbMod->tblAnniversaryMaster, &dbMod->tblAnniversaryDetail, &dbMod->tblCategoriesLookup}; });
  return watch;
}

}  // namespace

TScrollbarListView* AnniversaryMonthList(int Month) {
  // Searches by the list's Tag and passes over empty places, so it also works while the page is
  // not built. Callers must expect nullptr.
  for (TScrollbarListView* list : Page().Lists)
    if (list && list->Tag() == Month) return list;
  return nullptr;
}

void LoadAnniversaries(int Year) {
  TAnniversaryPage& page = Page();
  // The first list stands for the whole page: without it there is nothing to fill.
  if (!page.Lists[0]) return;
  TWaitCursor wait;
  // The tables are marked as seen before their rows are read. A change that arrives during the
  // reading then still counts as new and leads to another reload; marking them afterwards would
  // lose it.
  if (dbMod) PageWatch().Seen();
  page.pnlAnniversaryRightTop->setText(QString::number(Year));
  // ShownYear reads this property, so later reloads stay on the same year.
  page.pnlAnniversaryRightTop->setProperty("Tag", Year);
  // The user's pictures are fetched again with each load, since the rows refer to them by index.
  const std::vector<QIcon> icons = UserIcons();
  for (TScrollbarListView* list : page.Lists) {
    list->clear();
    list->SetSmallImages(icons);
  }
  for (const TAnniversaryRow& row : AnniversaryRowsOfYear(Year)) AddAnniversaryToList(row);
  // The ids ride along in hidden columns.
  for (TScrollbarListView* list : page.Lists)
    for (int column = 1; column < list->columnCount(); ++column) list->setColumnHidden(column, true);
  // The calendar is told through a link that may not be set, hence the test.
  if (AreaLinks.RefreshCalendar) AreaLinks.RefreshCalendar(false, false, false, true, false, false);
}

void NewAnniversary(int Month, int Year) {
  // Month and Year only shape the proposed date. In zodiac mode Month is the number of a sign, so
  // the proposal can't simply be put together from the two.
  const TDateTime proposed = ProposedAnniversaryDate(Month, Year, Globals.DisplayZodiac);
  const bool ok = RunAnniversaryDialog([&](TfrmAnniversary& form) {
    form.setWindowTitle("New Anniversary");
    form.EditMode = false;
    form.ProposedDay = DayOf(proposed);
    form.ProposedMonth = MonthOf(proposed);
    form.ProposedYear = YearOf(proposed);
  });
  // Reloads the year on the page, which need not be the year of the new anniversary.
  if (ok) LoadAnniversaries(ShownYear());
}

void EditAnniversary(int MasterID) {
  const bool ok = RunAnniversaryDialog([&](TfrmAnniversary& form) {
    form.setWindowTitle("Edit Anniversary");
    form.EditMode = true;
    form.MasterID = MasterID;
  });
  if (ok) LoadAnniversaries(ShownYear());
}

void DeleteAnniversary(int MasterID) {
  // The snapshot is taken before the question, so that DeleteLoadedRow has the row as it was when
  // the user was asked, not as it is after the answer.
  const TRowSnapshot shown(dbMod->tblAnniversaryMaster, MasterID, etAnniversary);
  if (MessageDlg("Delete anniversary\r\n\r\n" + AnniversaryTitle(MasterID), TMsgDlgType::mtConfirmation,
                 mbOK | mbCancel) != mrOk)
    return;
  DeleteLoadedRow(shown, [MasterID] { DeleteAnniversaryRows(MasterID); });
  // Reloads whatever became of the deletion, so the page shows the rows as they now stand.
  LoadAnniversaries(ShownYear());
}

void EditAnniversaryFromList(QObject* List) {
  // The cast gives nullptr for a null pointer or any other kind of object, and nothing happens
  // then.
  auto* list = qobject_cast<TScrollbarListView*>(List);
  if (!list) return;
  // With a row selected its anniversary is edited; without one, a new anniversary is proposed for
  // the month or sign of this list.
  if (QTreeWidgetItem* row = list->Selected())
    EditAnniversary(row->text(1).toInt());
  else
    NewAnniversary(list->Tag(), ShownYear());
}

void ShowAnniversaryFilter() {
  TfrmAnniversaryFilter form(Globals.MainWindowHandle);
  const bool ok = form.exec() == QDialog::Accepted;
  QCoreApplication::processEvents();
  if (!ok) return;
  // The button's picture follows the stored filter, so it is set once the dialog has been accepted
  // and closed.
  if (Page().btnAnniversaryFilter) SetFilterButtonGlyph(*Page().btnAnniversaryFilter, dbMod->tblAnniversaryFilter);
  LoadAnniversaries(ShownYear());
}

// Writes the twelve headers as signs or month names and highlights the current one. The zodiac
// names need InitZodiacTable to have run, which AnniversaryStartUp sees to.
void ShowAnniversaryHeaders(bool Zodiac) {
  const TDateTime today = AnniversaryNow();
  const TFormatSettings& names = DefaultFormatSettings();
  for (int tag = 1; tag <= 12; ++tag) {
    QLabel* label = Page().Headers[tag - 1];
    if (!label) continue;
    // Tags count from 1 and the tables from 0. On 1 May the month headers highlight tag 5, whose
    // name is at index 4.
    const bool current = Zodiac ? ZodiacSignOfDate(today) == tag : MonthOf(today) == tag;
    label->setText(QString::fromStdString(Zodiac ? ZodiacTable()[tag - 1].Text
                                                 : " " + names.LongMonthNames[tag - 1]));
    QPalette palette = label->palette();
    // The others are set to black explicitly, so an earlier highlight disappears when the headers
    // are written again.
    palette.setColor(QPalette::WindowText, current ? QColor(0xFF, 0x8C, 0x00) : QColor(Qt::black));
    label->setPalette(palette);
  }
}

// Applies the zoom state to the six lists of the month's column. The state itself is the Expanded
// property of the column's top label; it is read here but not changed, so it must be set before
// the call.
void ToggleAnniversaryMonthZoom(int Month) {
  TAnniversaryPage& page = Page();
  if (!page.Lists[0] || Month < 1 || Month > 12) return;
  const bool left = InLeftColumn(Month);
  QWidget* column = left ? page.pnlAnniversaryLeft : page.pnlAnniversaryRight;
  QLabel* top = left ? page.pnlAnniversaryLeftTop : page.pnlAnniversaryRightTop;
  top->setProperty("ExpandIndex", Month);
  const bool enlarged = top->property("Expanded").toString() == "1";
  // If the label sits in a panel of its own, that panel's height is what the column loses; if it
  // sits directly in the column, its own height counts.
  QWidget* head = top->parentWidget() && top->parentWidget() != column ? top->parentWidget() : top;
  const int first = left ? 0 : 6;
  // The last argument is the place within the column: month 9 gives (9 - 1) % 6 = 2, the third
  // list on the right, which is Lists[6 + 2].
  const std::array<int, 6> heights =
      AnniversaryListHeights(column->height(), head->height(), page.Headers[first]->height(), enlarged,
                             (Month - 1) % 6);
  for (int i = 0; i < 6; ++i) {
    TScrollbarListView* list = page.Lists[first + i];
    if (enlarged) {
      // In a very low window the calculated height can fall below zero, which a widget does not
      // accept.
      list->setFixedHeight(std::max(heights[i], 0));
    } else {
      // Alike: the column's layout shares the room out as the window grows and shrinks.
      list->setMinimumHeight(0);
      // setFixedHeight had set both minimum and maximum, so both have to be released; otherwise
      // the lists would keep their zoomed heights.
      list->setMaximumHeight(QWIDGETSIZE_MAX);
    }
  }
  // The headers move with the new heights before the scroll labels go onto one of them.
  if (QLayout* layout = column->layout()) layout->activate();
  PlaceAnniversaryScrollButtons(Month);
}

void FocusAnniversaryMonth(int Month) {
  TScrollbarListView* list = AnniversaryMonthList(Month);
  // A list that already has the focus is left alone, so the user's selection in it is not thrown
  // back to the first row.
  if (!list || list->hasFocus()) return;
  list->setCurrentItem(nullptr);
  list->clearSelection();
  list->setFocus();
  // An empty list gets the focus but no selection.
  if (list->topLevelItemCount() > 0) {
    list->topLevelItem(0)->setSelected(true);
    list->setCurrentItem(list->topLevelItem(0));
  }
}

void PlaceAnniversaryScrollButtons(int Month) {
  TAnniversaryPage& page = Page();
  if (Month < 1 || Month > 12 || !page.Headers[Month - 1] || !page.lblAnniversaryScrollFirst) return;
  QLabel* header = page.Headers[Month - 1];
  QLabel* labels[] = {page.lblAnniversaryScrollFirst, page.lblAnniversaryScrollLast, page.lblAnniversaryScrollUp,
                      page.lblAnniversaryScrollDn, page.lblAnniversaryRollup};
  // The labels are placed from the right edge inwards, last one first. With a header 200 wide and
  // labels of 16, right starts at 198 and the positions are 182, 166, 150, 134 and 118.
  int right = header->width() - 2;
  for (int i = 4; i >= 0; --i) {
    QLabel* label = labels[i];
    label->setProperty("Tag", Month);
    // The labels are siblings of the header and move along to its parent. Changing the parent
    // hides a widget, which is why show() is needed below.
    if (label->parentWidget() != header->parentWidget()) label->setParent(header->parentWidget());
    right -= label->width();
    // The position is worked out within the header and then converted to the parent's coordinates,
    // since a sibling is placed by those.
    label->move(header->mapTo(header->parentWidget(), QPoint(right, (header->height() - label->height()) / 2)));
    label->show();
    // Puts the label above the header, which covers the same spot.
    label->raise();
  }
}

void MoveAnniversarySelection(int Month, int Direction) {
  TScrollbarListView* list = AnniversaryMonthList(Month);
  if (!list) return;
  QTreeWidgetItem* selected = list->Selected();
  // -1 stands for no selection. A negative result means there is no row to go to; the list then
  // just receives the focus.
  const int row = MovedAnniversaryRow(list->topLevelItemCount(),
                                      selected ? list->indexOfTopLevelItem(selected) : -1, Direction);
  list->setFocus();
  if (row < 0) return;
  list->clearSelection();
  QTreeWidgetItem* item = list->topLevelItem(row);
  item->setSelected(true);
  list->setCurrentItem(item);
  // Scrolls the list if the newly selected row is out of view.
  list->MakeVisible(item);
}

// Enters the area's functions into the shell's link tables, through which the shell reaches them.
// Until this has run those links do not lead here.
void InstallAnniversariesArea() {
  AreaLinks.AnniversaryStartUp = [] {
    // The table must be filled first, because the headers may take their names from it.
    InitZodiacTable();
    ShowAnniversaryHeaders(Globals.DisplayZodiac);
    PlaceAnniversaryScrollButtons(MonthOf(AnniversaryNow()));
  };
  AreaLinks.LoadAnniversaries = LoadAnniversaries;
  AreaLinks.RefreshChangedAnniversaries = [] {
    // dbMod is tested before the watch, which reaches for its tables. The reload marks them as
    // seen, so one change leads to one reload.
    if (dbMod && Page().Lists[0] && PageWatch().Changed()) LoadAnniversaries(ShownYear());
  };
  AreaLinks.ToggleAnniversaryMonthZoom = ToggleAnniversaryMonthZoom;
  AreaLinks.FocusAnniversaryMonth = FocusAnniversaryMonth;
  AreaLinks.PlaceAnniversaryScrollButtons = PlaceAnniversaryScrollButtons;
  AreaLinks.MoveAnniversarySelection = MoveAnniversarySelection;
  AreaLinks.NewAnniversary = NewAnniversary;
  AreaLinks.EditAnniversaryFromList = EditAnniversaryFromList;
  AreaLinks.DeleteAnniversary = DeleteAnniversary;
  AreaLinks.ShowAnniversaryFilter = ShowAnniversaryFilter;
  CommandTargets.EditAnniversary = EditAnniversary;
  CommandTargets.ShowAnniversaryHeaders = ShowAnniversaryHeaders;
}
