// The Alarm button of the item dialogs (appointment, task, planner event, anniversary,
// expense) with the two hidden pictures its glyph is taken from.
#pragma once

class QLabel;
class QPushButton;
class QWidget;

// Makes, all belonging to parent, the button "Alarm" ("btnAlarm") and the hidden pictures of
// its glyph: on ("imgAlarmOn", the alarm picture of ImageList1) and off ("imgAlarmOff", the same
// picture greyed). The button starts without a glyph.
void CreateAlarmFields(QWidget* parent, QPushButton*& button, QLabel*& on, QLabel*& off);
