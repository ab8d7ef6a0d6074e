// The item dialogs' Alarm button.
#include "organizer/areas/alarms/item_alarm.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTimeEdit>

#include <cmath>

#include "organizer/areas/alarms/alarm_editor.h"
#include "organizer/areas/alarms/item_alarm_records.h"
#include "organizer/shell/core/alarm_records.h"

TAlarmButtonResult AlarmButtonClick(QWidget& item_dialog, TDateTime preset_time, TDataSet& master,
                                    int entity_type, int master_id) {
  TfrmAlarm editor(&item_dialog);
  editor.OwnerForm = &item_dialog;
  int h, m, s, ms;
  // The fraction of a TDateTime is the time of day: 45000.375 gives 0.375, which is 09:00. fabs
  // keeps the fraction positive for dates before day zero.
  DecodeTime(std::fabs(preset_time - std::trunc(preset_time)), h, m, s, ms);
  editor.tmAlarm->setTime(QTime(h, m, s));
  // The scratch row comes first because it holds what was set earlier in this same item dialog and
  // is not yet in the item's Alarms row.
  if (AlarmTempExists())
    LoadAlarmEditorFromTemp(editor);
  else if (master_id != -1)
    LoadAlarmEditorFromAlarm(editor, ItemAlarmID(master, master_id));
  const int result = editor.exec();
  if (result == mrAbort) {
    // The scratch row goes first: RemoveItemAlarm edits the master row, whose edit rule would
    // otherwise act on it.
    DeleteAlarmTemp();
    RemoveItemAlarm(master, entity_type, master_id);
    return kAlarmDeleted;
  }
  return result == QDialog::Accepted ? kAlarmSet : kAlarmUnchanged;
}

void SetAlarmButtonGlyph(QAbstractButton& button, const QLabel& image) {
  button.setIcon(QIcon(image.pixmap()));
}
