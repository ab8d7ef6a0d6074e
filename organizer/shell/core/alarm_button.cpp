// The item dialogs' Alarm button.
#include "organizer/shell/core/alarm_button.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "organizer/shell/core/image_list.h"

void CreateAlarmFields(QWidget* parent, QPushButton*& button, QLabel*& on, QLabel*& off) {
  button = new QPushButton("Alarm", parent);
  button->setObjectName("btnAlarm");
  on = new QLabel(parent);
  on->setObjectName("imgAlarmOn");
  on->setPixmap(ImageList1().Pixmap(TImageIndex::Alarms));
  // Both labels are hidden explicitly, since a child that is not hidden appears together with its
  // parent.
  on->hide();
  off = new QLabel(parent);
  off->setObjectName("imgAlarmOff");
  // The disabled mode derives the grey picture from the same icon, so no second image has to be
  // kept in step.
  off->setPixmap(ImageList1().Icon(TImageIndex::Alarms).pixmap(16, 16, QIcon::Disabled));
  off->hide();
}
