// The library manager of the plug-in host: it loads plug-in libraries, starts their windows
// through the entry Cargar and frees each window, and then its library, after the window has
// closed. A library is loaded once however many windows it starts; it is freed when its last
// window is gone, or at once when it has no entry or starts no window.
//
// A plug-in window's close event is chained: the window's own close handling runs first (the
// plug-in saves its settings there), then the manager refuses the platform's default (the
// window is neither hidden nor freed on the spot) and frees the window later, from the event
// loop, so that a window is never freed inside its own close handler. A window destroyed by
// other means (with the notebook page it sits in) counts as closed as well. Windows are always
// freed before the code of their library is unloaded.
//
// Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gui/plugin_interface.h"

class QCloseEvent;
class TLibMgr;

// One window a library started.
struct TFormEntry {
  uint64_t Id = 0;            // the manager's serial number of this entry
  QPointer<QWidget> Form;     // the plug-in's window; freed by the manager
  std::string Name;           // the name the window was started under (the host passes none)
};

// One loaded plug-in library.
class TLibEntry {
 public:
  TLibEntry(TLibMgr& mgr, std::string lib_name, void* handle);
  // Frees the windows still in Forms, then unloads the library.
  ~TLibEntry();
  TLibEntry(const TLibEntry&) = delete;
  TLibEntry& operator=(const TLibEntry&) = delete;

  // Appends a window: chains its close event to the manager and shows it.
  void AddForm(const std::string& name, QWidget* window);
  // Position of window in Forms, -1 when it is not one of them.
  int FormIndex(const QWidget* window) const;

  TLibMgr& Mgr;                  // the manager that owns this entry
  const std::string LibName;     // the library's full path
  void* const Handle;            // the loaded module; unloaded by the destructor
  std::vector<TFormEntry> Forms; // the windows it started, in start order
};

class TLibMgr : public QObject {
  Q_OBJECT

 public:
  TLibMgr();
  // Frees every window still open, then every library still loaded.
  ~TLibMgr() override;

  // The entry whose LibName equals path without regard to case; null when none.
  TLibEntry* Find(const std::string& path) const;
  // The entry of path, loading the library when it is not loaded yet (every symbol it needs
  // is resolved now). Null when it cannot be loaded; error then says why.
  TLibEntry* Load(const std::string& path, std::string& error);
  // Frees the library of path when it is loaded and has no window.
  void UnloadIfUnused(const std::string& path);
  // Loads the library of path and calls its Cargar with values (high: index of the last one).
  // Returns the window it started, now shown and chained; null, with error saying why, when
  // the library cannot be loaded, has no Cargar, or Cargar returns nothing or throws. A
  // library left without windows is freed again, after whatever the failed call left in
  // the parent page (value 0) was freed.
  QWidget* StartPlugin(const std::string& name, const std::string& path,
                       const TPluginStartValue* values, int high, std::string& error);
  // Frees the library at index (its windows first). An invalid index does nothing.
  void FreePluginLibrary(int index);

  const std::vector<std::unique_ptr<TLibEntry>>& Libs() const { return libs_; }
  // The receiver of the deferred frees exists while some library is loaded.
  bool HasMessageWindow() const { return window_ != nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TLibEntry;
  friend class TLibMgrWindow;

  // The chained close of a plug-in window; false when sender is none of the windows.
  bool PluginFormClose(QWidget* sender, QCloseEvent* event);
  // Asks the message window to free the form entry Id from the event loop.
  void PostFreeForm(uint64_t id);
  // The deferred free: the window of entry id is freed and leaves its library's Forms; a
  // library left without windows is freed.
  void FreeForm(uint64_t id);
  // Ends a window's ties to the manager and frees it.
  void DeleteForm(QWidget* window);
  void CreateMessageWindow();
  void DropMessageWindow();

  std::vector<std::unique_ptr<TLibEntry>> libs_;  // in load order
  QObject* window_ = nullptr;  // receiver of the deferred frees; a child of this object
  uint64_t next_id_ = 1;       // serial number of the next form entry
  std::set<QWidget*> chaining_;  // windows whose own close handling runs right now
};
