// The common entry of every plug-in library: Cargar takes the host's eight start values,
// keeps them in PluginGlobals, creates the library's main window inside the host's notebook
// page and returns it. The entry is the same in all plug-ins; each library supplies only the
// creation of its main window, CreatePluginMainForm.
//
// The window Cargar returns is the host's to size, close and free: the host sets its size to
// the page's usable area after the call and whenever the main window changes size (the window
// lays itself out in its resize event), closes it when the user unloads the plug-in or the
// organizer shuts down (the window's close event saves the plug-in's settings and accepts),
// and frees it afterwards. The window never frees itself.
//
// The window's show event first runs inside Cargar, even when the page is not in view yet
// (plug-ins loaded at start-up), and comes again whenever its page comes back into view: a
// plug-in loads its settings at the first one only, so that what it saves when closed never
// replaces them with defaults it did not read.
#pragma once

#include "platform/gui/plugin_interface.h"

// Supplied by each plug-in library: creates its main window (the form class TfrmMain) as a
// child of parent, the host's notebook page. May return null to refuse; may throw, and the
// host then reports the failure.
QWidget* CreatePluginMainForm(QWidget* parent);

// The library's one export. With high other than kPluginStartValueHigh (eight values) returns
// null and changes no global. Otherwise copies values 1 to 7 into PluginGlobals, creates the
// main window, makes it a borderless child window at 0,0 of the page, shows it (its show event
// runs now) and returns it (also stored in PluginGlobals.frmMain).
KESTRUM_PLUGIN_EXPORT QWidget* Cargar(const TPluginStartValue* values, int high);
