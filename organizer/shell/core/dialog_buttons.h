// The "OK" (the default button) and "Cancel" buttons of the organizer's dialogs.
#pragma once

#include <QPushButton>

inline void NewOKCancel(QWidget* parent, QPushButton*& ok, QPushButton*& cancel) {
  ok = new QPushButton("OK", parent);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  cancel = new QPushButton("Cancel", parent);
  cancel->setObjectName("btnCancel");
}
