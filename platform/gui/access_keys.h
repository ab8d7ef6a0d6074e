// Access keys of menus: every command of a menu, and every menu of a menu bar, gets one
// underlined letter of its caption that no other item of the same menu has, so that the
// keyboard reaches each of them (Alt and the letter on a menu bar, the letter in an open
// menu). The captions themselves stay as they are: PlainCaption gives an item's caption
// without the marking, for code that finds items by their captions.
#pragma once

#include <QString>

#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// The captions with one access key each ("&" before the letter; an "&" of the caption itself
// is doubled so that it shows as it is): the first character of a word (a letter or digit
// after a blank or at the start) whose letter no earlier caption took, else the first letter
// or digit not taken; a caption with nothing left to choose gets no key.
std::vector<QString> WithAccessKeys(const std::vector<QString>& captions);

// The caption of action as it was set, without the access key that menus gave it.
QString PlainCaption(const QAction* action);

// Gives the visible items of menu their access keys now.
void GiveAccessKeys(QMenu& menu);
// Gives every menu of bar (shown or hidden, so that each keeps its letter) an access key now.
void GiveAccessKeys(QMenuBar& bar);
// Gives each menu under root (root itself when it is one) its access keys every time it
// opens, items added since included.
void KeepAccessKeys(QWidget& root);
