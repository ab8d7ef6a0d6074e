// What every dialog of the organizer shares: message boxes of the four kinds (warning,
// error, information, confirmation) that tests can answer in place of a user, and placing a
// dialog centred over the window that opened it.
#pragma once

#include <functional>
#include <string>

class QPoint;
class QWidget;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

// Buttons of a message box, combined with |.
enum TMsgDlgButton : int { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };

// The answer of a message box or modal dialog.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// Shows text in a modal box captioned by its kind ("Warning", "Error", "Information",
// "Confirm") with the kind's icon and the given buttons (mbOK when none). Returns the
// answer: the button pressed, or mrCancel (mrNo without Cancel) when the box was closed.
int MessageDlg(const std::string& text, TMsgDlgType type, int buttons = mbOK,
               QWidget* parent = nullptr);

// Stands in for the box: receives what would be shown and returns the answer.
using TMessageDlgHandler =
    std::function<int(const std::string& text, TMsgDlgType type, int buttons)>;
// Installs handler in place of the real box (an empty one restores it); returns the
// handler it replaces.
TMessageDlgHandler SetMessageDlgHandler(TMessageDlgHandler handler);

// Moves window so that it is centred over owner, or over the screen without one, and keeps
// it on the screen.
void CentreOverOwner(QWidget& window, const QWidget* owner);

// Remembered window places: the top-left corner of the window's inside, without the frame the
// windowing system adds. PlaceWindowAt gives the window that place exactly, whether the
// windowing system has framed it yet or not (a frame position given before the frame is known
// is taken for the inside, and a saved frame position crept by the title bar each time).
QPoint WindowPlace(const QWidget& window);
void PlaceWindowAt(QWidget& window, const QPoint& place);
