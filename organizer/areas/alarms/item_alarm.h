// The Alarm button of the item dialogs (appointment, task, planner event, anniversary,
// expense), the same for all five:
//
//   FormCreate:      DeleteAlarmTemp();  an item that has an alarm shows the alarm-on picture
//   Alarm button:    switch (AlarmButtonClick(*this, preset, master table, type, master id))
//                      kAlarmSet: alarm-on picture; kAlarmDeleted: alarm-off picture
//   OK:              append or edit the master row; the data module's master-table rules turn
//                    the scratch alarm into the item's Alarms row
//
// The editor works on the user's scratch row AlarmTemp, which the next item dialog's
// FormCreate deletes again.
#pragma once

#include "platform/core/date_time.h"

class QAbstractButton;
class QLabel;
class QWidget;
class TDataSet;

enum TAlarmButtonResult { kAlarmSet, kAlarmDeleted, kAlarmUnchanged };

// Runs the alarm editor for the item dialog item_dialog: proposes preset_time (the
// appointment's start time, 09:00 for the other kinds), loads the scratch alarm when there is
// one, else the alarm of the existing item master_id (-1 for a new item) of master, shows the
// editor modally and frees it. Delete removes the scratch alarm and the item's alarm
// (RemoveItemAlarm with entity_type).
TAlarmButtonResult AlarmButtonClick(QWidget& item_dialog, TDateTime preset_time, TDataSet& master,
                                    int entity_type, int master_id);

// Copies the picture of image (the item dialog's hidden imgAlarmOn or imgAlarmOff) into the
// button's glyph.
void SetAlarmButtonGlyph(QAbstractButton& button, const QLabel& image);
