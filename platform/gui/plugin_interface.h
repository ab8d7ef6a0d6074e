// The machine-level form of a plug-in library's entry, which the organizer (the host) and every
// plug-in library share. A plug-in is a shared library loaded with local symbols; it exports
// one function, "Cargar", which receives the host's eight start values and returns the
// plug-in's main window. Host and plug-ins run on one Qt run time, so that window is a live
// QWidget which the host parents, sizes, shows, closes and frees.
//
// Each start value is a pointer-sized value with a one-byte tag (vtInteger or vtPChar); the
// plug-in reads the values by position and never looks at the tags. Window handles travel as
// integers holding the QWidget's address.
#pragma once

#include <cstdint>

class QWidget;

// Tags of a start value.
constexpr uint8_t vtInteger = 0;  // Value is an integer (or a window's address)
constexpr uint8_t vtPChar = 6;    // Value is the address of a zero-terminated 8-bit text

struct TPluginStartValue {
  intptr_t Value = 0;
  uint8_t VType = vtInteger;

  static TPluginStartValue Integer(intptr_t value) { return {value, vtInteger}; }
  static TPluginStartValue Text(const char* text) {
    return {reinterpret_cast<intptr_t>(text), vtPChar};
  }
  static TPluginStartValue Window(QWidget* window) {
    return {reinterpret_cast<intptr_t>(window), vtInteger};
  }
  const char* AsText() const { return reinterpret_cast<const char*>(Value); }
  QWidget* AsWindow() const { return reinterpret_cast<QWidget*>(Value); }
};

// Positions of the start values; the host passes exactly these eight, in this order.
enum TPluginStartIndex : int {
  psParentWindow = 0,      // window: the notebook page that becomes the plug-in window's parent
  psAppDir = 1,            // text: the program folder, with trailing separator
  psPluginsDir = 2,        // text: the plug-ins folder, with trailing separator
  psDataDir = 3,           // text: the data folder, with trailing separator
  psSettingsFile = 4,      // text: the host's Settings.ini
  psPluginSettingsFile = 5,// text: this plug-in's own settings file in the data folder
  psMainWindowHandle = 6,  // window: the host's main window
  psResourceID = 7,        // integer: the logged-in user's id
};
constexpr int kPluginStartValueHigh = psResourceID;  // index of the last value

// The entry: values points at the first start value, high is the index of the last one.
// Returns the plug-in's main window, or null when the call is refused.
using TPluginEntry = QWidget* (*)(const TPluginStartValue* values, int high);

// The name under which every plug-in library exports its entry.
inline constexpr char kPluginEntryName[] = "Cargar";

// Marks the entry as the library's one exported symbol.
#define KESTRUM_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
