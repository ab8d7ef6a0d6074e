// The running session's start and end: the post-start steps after the main and command
// windows exist, the question about unread messages, the main window's close query and the
// orderly shutdown it runs.
#pragma once

#include <memory>

class QWidget;

// The command window's seams and the procedures of every area (calendar, expenses, contacts,
// alarms, tasks, anniversaries, reporting, planner), as the start-up installs them before it
// builds the main window.
void InstallAreas();

// The post-start steps: filter button pictures, the page and calendar view shown first, the
// saved tab order, the plug-ins marked for autoload, the QuickText menu, the windows opened on
// start, the windows shown, the splash window closed and freed, the caption clock and hot key
// armed, minimised when asked, and the unread-messages question.
// REQUIRES: frmMain exists.
void FinishStartup(std::unique_ptr<QWidget> splash);

// When the logged-in user has a message that is due and unread, asks "You have unread
// messages, view them now?"; Yes opens My Messages.
void PromptUnreadMessages();

// The main window's close query: asks "Close Kestrum, are you sure?" when PromptOnExit is
// set; when the user agrees (or is not asked) runs a backup when the user's "Backups" section
// has "BackupOnClose", then the shutdown, and lets the window close.
void MainFormCloseQuery(bool& CanClose);

// The shutdown: alarms stopped, the user no longer connected, the session state saved, the
// main window hidden, hot keys and plug-ins released, the modeless windows closed and the
// database closed. Returns true.
// REQUIRES: frmMain exists.
bool ShutdownSession();
