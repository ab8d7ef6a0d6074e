// The list of alarms.
#include "organizer/areas/alarms/alarm_list.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "organizer/areas/alarms/alarm_queue_reload.h"
#include "organizer/areas/alarms/alarm_rows.h"
#include "organizer/areas/alarms/alarm_sql.h"
#include "organizer/areas/alarms/alarm_time.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/image_list.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/exception.h"
#include "platform/core/ini_file.h"
#include "platform/gui/cursors.h"
#include "platform/gui/dialog_basics.h"

namespace {

// Shows coming alarms, quick reminders and snoozed alarms in one sortable list and lets the user
// delete the latter two. LoadAlarmList gathers the three sources, turns each entry into a tree
// item through AddRow and then sorts. Neither the constructor nor FormShow calls it, so whoever
// opens the window has to. Two hidden columns carry the database IDs that the delete buttons use,
// with -1 for "not of this kind". Sort column and direction are shared by sorting, header arrows
// and settings; with the window's place and column widths they are read when it is shown and
// written when it closes.
constexpr int kColumns = 7;  // five shown, then the quick reminder id and the snooze id
constexpr int kQuickColumn = 5;
constexpr int kSnoozeColumn = 6;
// Kept beside the text because dates written out in the user's format do not sort by time when
// compared as strings.
constexpr int kWhenRole = Qt::UserRole;  // the fire time behind column 1's text
const char* const kSection = "ViewAlarms";

// "ddddd" is the short date format and "t" the short time format, so the text follows the current
// regional settings.
std::string WhenText(TDateTime when) { return FormatDateTime("ddddd", when) + " " + FormatDateTime("t", when); }

// Deletes the row with that ID of table when there is one.
void DeleteRow(TDataSet& table, int id) {
  // A row that has gone since the list was loaded is simply not found, and nothing is deleted.
  TTableUse rows(table);
  if (rows.Find("ID", Variant(id))) rows->Delete();
}

}  // namespace

std::string EntityTypeCaption(int entity_type) {
  // The numbers are the stored entity types. There is no case for 3, so it reads "Unknown" like
  // any other unlisted value; EntityTypeImage has to list the same types.
  switch (entity_type) {
    case 1: return "Calendar";
    case 2: return "Task";
    case 4: return "Planner";
    case 5: return "Anniversary";
    case 6: return "Expense";
    default: return "Unknown";
  }
}

int EntityTypeImage(int entity_type) {
  switch (entity_type) {
    case 1: return TImageIndex::Calendar;
    case 2: return TImageIndex::Tasks;
    case 4: return TImageIndex::Planner;
    case 5: return TImageIndex::Anniversary;
    case 6: return TImageIndex::Expenses;
    default: return -1;
  }
}

// Joins the enabled kinds in a fixed order, whatever order they were switched on in: Email and
// Sound give "Email, Sound", and none gives an empty text. Sorting by the type column compares
// these texts.
std::string AlarmTypesText(const TAlarmRow& row) {
  std::string text;
  const std::pair<bool, const char*> actions[] = {{row.EmailEnabled, "Email"},
                                                  {row.MessageEnabled, "Message"},
                                                  {row.KestrumEnabled, "Kestrum"},
                                                  {row.ProgramEnabled, "Program"},
                                                  {row.SoundEnabled, "Sound"}};
  for (const auto& [enabled, name] : actions) {
    if (!enabled) continue;
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

std::string EnabledText(bool enabled) { return enabled ? "Enabled" : "Disabled"; }

TfrmAlarms::TfrmAlarms(QWidget* parent) : QDialog(parent) {
  setObjectName("frmAlarms");
  setWindowTitle("View Alarms");
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);
  lvAlarms = new QTreeWidget(this);
  lvAlarms->setObjectName("lvAlarms");
  lvAlarms->setColumnCount(kColumns);
  lvAlarms->setHeaderLabels({"Entity Type", "Alarm Date/Time", "Alarm Type", "Alarm Status",
                             "Alarm Description", "", ""});
  lvAlarms->setColumnHidden(kQuickColumn, true);
  lvAlarms->setColumnHidden(kSnoozeColumn, true);
  lvAlarms->setRootIsDecorated(false);
  lvAlarms->setUniformRowHeights(true);
  lvAlarms->setAllColumnsShowFocus(true);
  // A tree's header ignores clicks unless told otherwise, and lvAlarmsColumnClick depends on them.
  // The built-in sort arrow stays off because UpdateSortImages draws its own.
  lvAlarms->header()->setSectionsClickable(true);
  lvAlarms->header()->setSortIndicatorShown(false);
  const int widths[] = {110, 120, 120, 80, 220};
  for (int i = 0; i < 5; ++i) lvAlarms->setColumnWidth(i, widths[i]);
  layout->addWidget(lvAlarms, 1);

  auto* buttons = new QHBoxLayout;
  chkEnableAlarms = new QCheckBox("Enable alarms", this);
  chkEnableAlarms->setObjectName("chkEnableAlarms");
  buttons->addWidget(chkEnableAlarms);
  buttons->addStretch();
  btnRefresh = new QPushButton("Refresh", this);
  btnRefresh->setObjectName("btnRefresh");
  btnDeleteQuickReminder = new QPushButton("Delete Quick Reminder", this);
  btnDeleteQuickReminder->setObjectName("btnDeleteQuickReminder");
  btnDeleteSnoozed = new QPushButton("Delete Snoozed", this);
  btnDeleteSnoozed->setObjectName("btnDeleteSnoozed");
  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  for (QPushButton* button : {btnRefresh, btnDeleteQuickReminder, btnDeleteSnoozed, btnOK, btnCancel}) {
    // Push buttons in a dialog become the default button when focused. Switching that off leaves
    // OK as the one that Enter presses.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  btnOK->setDefault(true);
  layout->addLayout(buttons);
  btnDeleteQuickReminder->setEnabled(false);
  btnDeleteSnoozed->setEnabled(false);
  resize(700, 380);

  connect(lvAlarms->header(), &QHeaderView::sectionClicked, this, [this](int c) { lvAlarmsColumnClick(c); });
  connect(lvAlarms, &QTreeWidget::itemSelectionChanged, this, [this] { lvAlarmsSelectItem(); });
  connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });
  connect(btnDeleteQuickReminder, &QPushButton::clicked, this, [this] { btnDeleteQuickReminderClick(); });
  connect(btnDeleteSnoozed, &QPushButton::clicked, this, [this] { btnDeleteSnoozedClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TfrmAlarms::~TfrmAlarms() = default;

void TfrmAlarms::AddRow(const std::string& caption, int image, TDateTime when, const std::string& type,
                        const std::string& status, const std::string& description, int quick_id,
                        int snooze_id) {
  // Creating the item with the tree as parent appends it and makes the tree its owner.
  auto* item = new QTreeWidgetItem(lvAlarms);
  item->setText(0, QString::fromStdString(caption));
  item->setIcon(0, ImageList1().Icon(image));
  item->setText(1, QString::fromStdString(WhenText(when)));
  item->setData(1, kWhenRole, when);
  item->setText(2, QString::fromStdString(type));
  item->setText(3, QString::fromStdString(status));
  // Line breaks become blanks so that each entry keeps to one line, as the uniform row heights
  // require.
  item->setText(4, QString::fromStdString(description).replace('\n', ' '));
  item->setText(kQuickColumn, QString::number(quick_id));
  item->setText(kSnoozeColumn, QString::number(snooze_id));
}

void TfrmAlarms::AddAlarmRow(const TAlarmRow& row, TDateTime now) {
  // There may be no fire time, and such a row is skipped like one already past. The comparison is
  // strict, so an alarm due exactly now is still listed.
  const std::optional<TDateTime> fire =
      AlarmFireTime(row.AlarmDate, row.CountOffset, row.PeriodOffset, row.ActivationTime);
  if (!fire || *fire < now) return;
  AddRow(" " + EntityTypeCaption(row.EntityTypeID), EntityTypeImage(row.EntityTypeID), *fire,
         AlarmTypesText(row), EnabledText(row.AlarmEnabled), row.Description, -1, -1);
}

void TfrmAlarms::LoadAlarmList() {
  TWaitCursor wait;
  // Read once, so that all entries of one load are measured against the same moment.
  const TDateTime now = AlarmNow();
  lvAlarms->setUpdatesEnabled(false);
  lvAlarms->clear();
  // The range given to ForEachAlarmRow holds a pointer to these offsets, so they must stay alive
  // until the loop has ended.
  const TAlarmOffsets offsets = UserAlarmOffsets();
  for (int type : kAlarmEntityTypes)
    ForEachAlarmRow(type, [&](const TAlarmRow& row) { AddAlarmRow(row, now); },
                    TFireRange{now, std::nullopt, &offsets});
  // Quick reminders are listed without comparing their time, so an overdue one still appears and
  // can be deleted. Snoozed alarms below must lie strictly after now.
  ForEachQuickReminderRow([&](const TReminderRow& r) {
    AddRow(" Quick Reminder", TImageIndex::QuickReminderRow, r.ActivationDateTime, "Message",
           "Enabled", r.Message, r.ID, -1);
  });
  ForEachSnoozeRow([&](const TReminderRow& r) {
    if (r.ActivationDateTime > now)
      AddRow(" Snoozed", TImageIndex::SnoozedRow, r.ActivationDateTime, "Message", "Enabled",
             r.Message, -1, r.ID);
  });
  Sort();
  lvAlarms->setUpdatesEnabled(true);
  UpdateSortImages();
  // Clearing the tree removed the selected item, so the delete buttons have to be brought up to
  // date.
  lvAlarmsSelectItem();
}

// Gives a negative, zero or positive number for the current sort column. Texts compare without
// regard to case.
int TfrmAlarms::lvAlarmsCompare(const QTreeWidgetItem& a, const QTreeWidgetItem& b) const {
  int result = 0;
  switch (sort_column_) {
    case 0:
    case 2:
    case 3:
      result = a.text(sort_column_).compare(b.text(sort_column_), Qt::CaseInsensitive);
      break;
    case 1: {
      const QVariant x = a.data(1, kWhenRole), y = b.data(1, kWhenRole);
      // The second comparison yields 0 or 1, so the result is -1, 0 or 1: times 45000.5 and
      // 45000.75 give -1.
      if (x.isValid() && y.isValid()) result = x.toDouble() < y.toDouble() ? -1 : x.toDouble() > y.toDouble();
      break;
    }
    default:
      break;
  }
  // Negating leaves 0 as it is, so equal entries keep their relative order in both directions.
  return reverse_sort_ ? -result : result;
}

void TfrmAlarms::Sort() {
  // takeTopLevelItem hands the items over without deleting them, so each one taken must go back
  // into the tree. The stable sort keeps the present order among equals, so an earlier sort by
  // another column still shows within them.
  std::vector<QTreeWidgetItem*> items;
  while (lvAlarms->topLevelItemCount() > 0) items.push_back(lvAlarms->takeTopLevelItem(0));
  std::stable_sort(items.begin(), items.end(), [this](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    return lvAlarmsCompare(*a, *b) < 0;
  });
  QList<QTreeWidgetItem*> sorted(items.begin(), items.end());
  lvAlarms->addTopLevelItems(sorted);
}

void TfrmAlarms::UpdateSortImages() {
  QTreeWidgetItem* header = lvAlarms->headerItem();
  // All icons are cleared first, as the arrow may have been on any column before.
  for (int i = 0; i < kColumns; ++i) header->setIcon(i, QIcon());
  header->setIcon(sort_column_, ImageList1().Icon(reverse_sort_ ? TImageIndex::SortDescending
                                                                : TImageIndex::SortAscending));
}

void TfrmAlarms::lvAlarmsColumnClick(int column) {
  // A second click on the same column reverses it; another column always starts ascending.
  // Clicking column 1, 1, then 2 gives ascending, descending, ascending.
  if (column == sort_column_) {
    reverse_sort_ = !reverse_sort_;
  } else {
    sort_column_ = column;
    reverse_sort_ = false;
  }
  Sort();
  UpdateSortImages();
}

void TfrmAlarms::lvAlarmsSelectItem() {
  QTreeWidgetItem* item = lvAlarms->currentItem();
  // The current item need not be selected, for instance when only the focus rests on it, so both
  // are checked before a delete button is enabled.
  const bool selected = item && item->isSelected();
  btnDeleteQuickReminder->setEnabled(selected && item->text(kQuickColumn) != "-1");
  btnDeleteSnoozed->setEnabled(selected && item->text(kSnoozeColumn) != "-1");
}

void TfrmAlarms::btnDeleteQuickReminderClick() {
  QTreeWidgetItem* item = lvAlarms->currentItem();
  if (!item || item->text(kQuickColumn) == "-1") return;
  if (MessageDlg("Delete this Quick Reminder?", TMsgDlgType::mtConfirmation, mbOK | mbCancel, this) != mrOk)
    return;
  // The ID is read before LoadAlarmList runs, because that clears the tree and destroys the item.
  // Reloading before the closing message means the list behind it is already up to date.
  DeleteRow(DataModule().tblQuickReminder, item->text(kQuickColumn).toInt());
  LoadAlarmList();
  MessageDlg("Quick Reminder has been deleted", TMsgDlgType::mtInformation, mbOK, this);
}

void TfrmAlarms::btnDeleteSnoozedClick() {
  QTreeWidgetItem* item = lvAlarms->currentItem();
  if (!item || item->text(kSnoozeColumn) == "-1") return;
  if (MessageDlg("Delete this snoozed alarm?", TMsgDlgType::mtConfirmation, mbOK | mbCancel, this) != mrOk)
    return;
  // Works on the snooze table with the other hidden column; the item must not be used after the
  // reload here either.
  DeleteRow(DataModule().tblAlarmSnooze, item->text(kSnoozeColumn).toInt());
  LoadAlarmList();
  MessageDlg("Snoozed alarm has been deleted", TMsgDlgType::mtInformation, mbOK, this);
}

void TfrmAlarms::btnRefreshClick() { LoadAlarmList(); }

void TfrmAlarms::btnOKClick() {
  // The switch is set and stored before the queue is reloaded, so the reload finds the new value.
  // Cancel skips all this and leaves the switch unchanged.
  Globals.EnableAlarms = chkEnableAlarms->isChecked();
  TIniFile(Globals.SettingsFile).WriteBool(UserSectionName("General"), "EnableAlarms", Globals.EnableAlarms);
  ReloadAlarmQueue();
  accept();
}

void TfrmAlarms::LoadColumns() {
  const TIniFile ini(Globals.SettingsFile);
  const std::string section = UserSectionName(kSection);
  // The present width serves as the default, so a column without a stored value keeps the one it
  // has.
  for (int i = 0; i < 5; ++i)
    lvAlarms->setColumnWidth(i, ini.ReadInteger(section, "Column" + std::to_string(i), lvAlarms->columnWidth(i)));
  // Limits a stored number to the five visible columns: 9 becomes 4 and -3 becomes 0, so the list
  // is never sorted by a hidden ID column.
  sort_column_ = std::clamp(ini.ReadInteger(section, "SortColumn", 0), 0, 4);
  reverse_sort_ = ini.ReadBool(section, "ReverseSort", false);
}

void TfrmAlarms::SaveColumns() {
  TIniFile ini(Globals.SettingsFile);
  const std::string section = UserSectionName(kSection);
  for (int i = 0; i < 5; ++i) ini.WriteInteger(section, "Column" + std::to_string(i), lvAlarms->columnWidth(i));
  ini.WriteInteger(section, "SortColumn", sort_column_);
  ini.WriteBool(section, "ReverseSort", reverse_sort_);
}

void TfrmAlarms::FormShow() {
  const TIniFile ini(Globals.SettingsFile);
  const std::string section = UserSectionName(kSection);
  // Centring comes first because its result is the fallback: Left and Top are replaced only where
  // the settings hold a value. The size is set before the place is measured.
  CentreOverOwner(*this, Globals.MainWindowHandle);
  resize(ini.ReadInteger(section, "Width", width()), ini.ReadInteger(section, "Height", height()));
  const QPoint place = WindowPlace(*this);
  PlaceWindowAt(*this, {ini.ReadInteger(section, "Left", place.x()), ini.ReadInteger(section, "Top", place.y())});
  // The list may already be filled and sorted, so it is sorted again only when the stored settings
  // differ from the order in use.
  const int column = sort_column_;
  const bool reverse = reverse_sort_;
  LoadColumns();
  if (column != sort_column_ || reverse != reverse_sort_) Sort();
  UpdateSortImages();
  chkEnableAlarms->setChecked(Globals.EnableAlarms);
}

void TfrmAlarms::FormCloseQuery() {
  // Keys and section match those read in FormShow and LoadColumns; a key changed in one place must
  // be changed in the other.
  TIniFile ini(Globals.SettingsFile);
  const std::string section = UserSectionName(kSection);
  ini.WriteInteger(section, "Top", WindowPlace(*this).y());
  ini.WriteInteger(section, "Left", WindowPlace(*this).x());
  ini.WriteInteger(section, "Width", width());
  ini.WriteInteger(section, "Height", height());
  SaveColumns();
}

void TfrmAlarms::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmAlarms::done(int result) {
  // OK and Cancel both end here through accept and reject, so either one stores the layout. It is
  // saved before the base class hides the window, while its place can still be measured on screen.
  FormCloseQuery();
  QDialog::done(result);
}
