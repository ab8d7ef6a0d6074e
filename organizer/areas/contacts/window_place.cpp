// Remembered places of the contacts windows.
#include "organizer/areas/contacts/window_place.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "organizer/shell/core/globals.h"
#include "platform/core/ini_file.h"
#include "platform/gui/dialog_basics.h"

void RestoreWindowPlace(QWidget& window, const std::string& section) {
  const TIniFile ini(Globals.SettingsFile);
  const std::string name = UserSectionName(section);
  const int width = ini.ReadInteger(name, "Width", window.width());
  const int height = ini.ReadInteger(name, "Height", window.height());
  // A stored size below the window's minimum is raised to it.
  window.resize(std::max(width, window.minimumWidth()), std::max(height, window.minimumHeight()));
  // Stands for a missing key. Zero or -1 would not do, because windows on a screen left of or
  // above the main one have negative coordinates.
  const int missing = -32768;
  const int top = ini.ReadInteger(name, "Top", missing);
  const int left = ini.ReadInteger(name, "Left", missing);
  if (top == missing || left == missing) {
    CentreOverOwner(window, Globals.MainWindowHandle);
    return;
  }
  QRect place(left, top, window.width(), window.height());
  // Only the centre has to be on a screen, so a window partly outside stays where it was. With one
  // screen 1920 wide, Left 1900 and width 400 put the centre at 2099, and the window is centred
  // over its owner instead.
  if (const QScreen* screen = QGuiApplication::screenAt(place.center()); screen == nullptr) {
    CentreOverOwner(window, Globals.MainWindowHandle);
    return;
  }
  PlaceWindowAt(window, place.topLeft());
}

void SaveWindowPlace(const QWidget& window, const std::string& section) {
  TIniFile ini(Globals.SettingsFile);
  const std::string name = UserSectionName(section);
  ini.WriteInteger(name, "Top", WindowPlace(window).y());
  ini.WriteInteger(name, "Left", WindowPlace(window).x());
  ini.WriteInteger(name, "Width", window.width());
  ini.WriteInteger(name, "Height", window.height());
}
