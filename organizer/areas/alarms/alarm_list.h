// TfrmAlarms, "View Alarms": every coming firing of the user (each alarm's occurrences, the
// quick reminders and the snoozed alarms) in a sortable list, with the global alarm switch
// "Enable alarms" and the deletion of quick reminders and snoozed alarms. Its place, column
// widths and sort order are kept in the user's section "ViewAlarms".
#pragma once

#include <QDialog>

#include <string>

#include "platform/core/date_time.h"

class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
struct TAlarmRow;

// The texts of an alarm row: the kind's caption ("Calendar", "Task", "Planner",
// "Anniversary", "Expense", "Unknown"), its picture in ImageList1 (-1 unknown), the enabled
// actions in the order "Email", "Message", "Kestrum", "Program", "Sound" joined by ", ", and
// "Enabled" or "Disabled".
std::string EntityTypeCaption(int entity_type);
int EntityTypeImage(int entity_type);
std::string AlarmTypesText(const TAlarmRow& row);
std::string EnabledText(bool enabled);

class TfrmAlarms : public QDialog {
 public:
  // FormCreate: sorted by column 0, ascending.
  explicit TfrmAlarms(QWidget* parent = nullptr);
  ~TfrmAlarms() override;

  // Fills the list anew: the alarms' occurrences firing from now on, every quick reminder,
  // the snoozed alarms still to come; sorted by the current column.
  void LoadAlarmList();

  int SortColumn() const { return sort_column_; }
  bool ReverseSort() const { return reverse_sort_; }

  // Handlers.
  void FormShow();
  void FormCloseQuery();
  void btnOKClick();
  void btnRefreshClick();
  void lvAlarmsColumnClick(int column);
  // <0, 0 or >0 as a sorts before, with or after b in the current order.
  int lvAlarmsCompare(const QTreeWidgetItem& a, const QTreeWidgetItem& b) const;
  void lvAlarmsSelectItem();
  void btnDeleteQuickReminderClick();
  void btnDeleteSnoozedClick();

  QTreeWidget* lvAlarms;
  QCheckBox* chkEnableAlarms;
  QPushButton* btnRefresh;
  QPushButton* btnDeleteQuickReminder;
  QPushButton* btnDeleteSnoozed;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void AddAlarmRow(const TAlarmRow& row, TDateTime now);
  void AddRow(const std::string& caption, int image, TDateTime when, const std::string& type,
              const std::string& status, const std::string& description, int quick_id, int snooze_id);
  void Sort();
  void UpdateSortImages();
  void LoadColumns();
  void SaveColumns();

  int sort_column_ = 0;
  bool reverse_sort_ = false;
};
