// The main window: construction of its pages and panels, the frame, and the routing of its
// controls' events to the areas.
#include "organizer/shell/windows/main_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/globals.h"

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(TdbMod& db, QWidget* parent) : QWidget(parent), db_(db) {
  frmMain = this;
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setWindowTitle("Kestrum");
  resize(842, 503);
  setMinimumSize(150, 100);
  setMaximumSize(2150, 2150);
  Globals.MainWindowHandle = this;
  Globals.ShuttingDown = false;

  pnlMain = new QWidget(this);
  pnlMain->setObjectName("pnlMain");
  nbMain = new TTabNoteBook(pnlMain);
  nbMain->setObjectName("nbMain");
  auto* layout = new QVBoxLayout(pnlMain);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(nbMain);
  pnlMain->setGeometry(12, 12, width() - 24, height() - 24);

  pnlLock = new QWidget(this);
  pnlLock->setObjectName("pnlLock");
  pnlLock->setStyleSheet("background: black; color: white;");
  pnlLock->hide();
  imgLocked = new QLabel(pnlLock);
  imgLocked->setObjectName("imgLocked");
  imgLocked->hide();
  saver1 = new QWidget(pnlLock);
  saver1->setObjectName("saver1");
  saver1->hide();

  tmrAlarms.setInterval(60000);
}

TfrmMain::~TfrmMain() {
  if (frmMain == this) frmMain = nullptr;
  if (Globals.MainWindowHandle == this) Globals.MainWindowHandle = nullptr;
}

void TfrmMain::FormCloseQuery(bool& CanClose) {
  CanClose = true;
  if (OnCloseQuery) OnCloseQuery(CanClose);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  bool can_close = true;
  FormCloseQuery(can_close);
  if (can_close)
    event->accept();
  else
    event->ignore();
}
