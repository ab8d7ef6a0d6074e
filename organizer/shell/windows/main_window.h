// TfrmMain: the organizer's book-like main window. A borderless window with a textured frame
// holding the ring-binder notebook nbMain, one page per area (Calendar, Tasks, Contacts,
// Planner, Anniversary, Expenses) and one per loaded plug-in. The areas draw on the panels of
// its pages; the window only routes the events of its controls to them. It also owns the
// notification-area icon, the one-minute alarm timer and the lock panel.
#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>

#include "organizer/controls/tab_notebook.h"

class QLabel;
class QMenu;
class QSystemTrayIcon;
class TdbMod;

class TfrmMain : public QWidget {
  Q_OBJECT

 public:
  // Builds the window over the data module db, which must outlive it. The window starts
  // hidden; the start-up shows it.
  explicit TfrmMain(TdbMod& db, QWidget* parent = nullptr);
  ~TfrmMain() override;

  // The close query: asked before the window closes. The start-up fills it with the
  // shutdown; leaving CanClose false keeps the window open. Unset, the window closes.
  std::function<void(bool& CanClose)> OnCloseQuery;
  // Runs OnCloseQuery; the window closes only when it answers true.
  void FormCloseQuery(bool& CanClose);

  TdbMod& Data() const { return db_; }

  // ---- Controls the other windows and the areas reach by name; owned by the window ----
  QWidget* pnlMain = nullptr;      // holds nbMain; hidden while the window is sized or locked
  TTabNoteBook* nbMain = nullptr;  // the area pages
  QWidget* pnlLock = nullptr;      // black lock panel, "Kestrum is locked"
  QLabel* imgLocked = nullptr;     // the lock picture on the lock panel
  QWidget* saver1 = nullptr;       // screen-saver panel inside the lock panel
  QTimer tmrAlarms;                // the alarm check, every 60 s

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TdbMod& db_;  // the data module; not owned
};

// The main window while it exists; set by its constructor, cleared by its destructor.
extern TfrmMain* frmMain;
