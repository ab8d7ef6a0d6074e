// The plug-in host's library manager.
#include "organizer/shell/windows/lib_mgr.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>

#include <dlfcn.h>

#include <algorithm>
#include <exception>

#include "platform/core/string_list.h"

namespace {

// Messages of the manager's hidden receiver.
const QEvent::Type kFreeFormEvent = static_cast<QEvent::Type>(QEvent::User + 0x0FFF);

struct TFreeFormEvent : QEvent {
  explicit TFreeFormEvent(uint64_t id) : QEvent(kFreeFormEvent), Id(id) {}
  uint64_t Id;  // the form entry to free
};

// Lets the deferred deletions that freeing plug-in windows left behind run while the code
// of their library is still loaded.
void RunDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

// The hidden receiver of the deferred frees. Once closing it ignores every message.
class TLibMgrWindow : public QObject {
 public:
  explicit TLibMgrWindow(TLibMgr& mgr) : QObject(&mgr), mgr_(mgr) {}

  bool event(QEvent* event) override {
    if (closing_) return true;
    if (event->type() == kFreeFormEvent) {
      mgr_.FreeForm(static_cast<TFreeFormEvent*>(event)->Id);
      return true;
    }
    return QObject::event(event);
  }

  bool closing_ = false;

 private:
  TLibMgr& mgr_;
};

// ---- TLibEntry ---------------------------------------------------------------------------

TLibEntry::TLibEntry(TLibMgr& mgr, std::string lib_name, void* handle)
    : Mgr(mgr), LibName(std::move(lib_name)), Handle(handle) {}

TLibEntry::~TLibEntry() {
  std::vector<TFormEntry> forms = std::move(Forms);
  Forms.clear();
  for (TFormEntry& form : forms)
    if (form.Form) Mgr.DeleteForm(form.Form);
  RunDeferredDeletes();
  if (Handle != nullptr) dlclose(Handle);
}

void TLibEntry::AddForm(const std::string& name, QWidget* window) {
  const uint64_t id = Mgr.next_id_++;
  Forms.push_back(TFormEntry{id, window, name});
  window->installEventFilter(&Mgr);
  // A window destroyed without a close (its page freed under it) leaves its library too.
  QObject::connect(window, &QObject::destroyed, &Mgr, [mgr = &Mgr, id] { mgr->PostFreeForm(id); });
  window->show();
}

int TLibEntry::FormIndex(const QWidget* window) const {
  for (size_t i = 0; i < Forms.size(); ++i)
    if (Forms[i].Form == window) return static_cast<int>(i);
  return -1;
}

// ---- TLibMgr -----------------------------------------------------------------------------

TLibMgr::TLibMgr() = default;

TLibMgr::~TLibMgr() {
  // Windows first: their code lives in the libraries.
  for (auto& lib : libs_) {
    for (TFormEntry& form : lib->Forms)
      if (form.Form) DeleteForm(form.Form);
    lib->Forms.clear();
  }
  RunDeferredDeletes();
  libs_.clear();
}

TLibEntry* TLibMgr::Find(const std::string& path) const {
  for (const auto& lib : libs_)
    if (SameText(lib->LibName, path)) return lib.get();
  return nullptr;
}

TLibEntry* TLibMgr::Load(const std::string& path, std::string& error) {
  if (TLibEntry* found = Find(path)) return found;
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    error = why != nullptr ? why : "the library cannot be loaded";
    return nullptr;
  }
  if (libs_.empty() && window_ == nullptr) CreateMessageWindow();
  libs_.push_back(std::make_unique<TLibEntry>(*this, path, handle));
  return libs_.back().get();
}

void TLibMgr::UnloadIfUnused(const std::string& path) {
  for (size_t i = 0; i < libs_.size(); ++i)
    if (SameText(libs_[i]->LibName, path)) {
      if (libs_[i]->Forms.empty()) FreePluginLibrary(static_cast<int>(i));
      return;
    }
}

QWidget* TLibMgr::StartPlugin(const std::string& name, const std::string& path,
                              const TPluginStartValue* values, int high, std::string& error) {
  TLibEntry* lib = Load(path, error);
  if (lib == nullptr) return nullptr;
  const auto entry = reinterpret_cast<TPluginEntry>(dlsym(lib->Handle, kPluginEntryName));
  if (entry == nullptr) {
    error = std::string("the library has no entry \"") + kPluginEntryName + "\"";
    UnloadIfUnused(path);
    return nullptr;
  }

  // What the call creates in the parent page and fails to hand back must go before the
  // library's code does.
  QWidget* parent = high >= psParentWindow ? values[psParentWindow].AsWindow() : nullptr;
  QPointer<QWidget> guard(parent);
  const QObjectList before = parent != nullptr ? parent->children() : QObjectList();
  const QWidgetList top_before = QApplication::topLevelWidgets();

  QWidget* window = nullptr;
  try {
    window = entry(values, high);
    if (window == nullptr) error = "the plug-in started no window";
  } catch (const std::exception& failure) {
    error = failure.what();
  } catch (...) {
    error = "the plug-in failed while it started its window";
  }
  if (window != nullptr) {
    lib->AddForm(name, window);
    return window;
  }
  std::vector<QPointer<QObject>> left;
  if (guard)
    for (QObject* child : parent->children())
      if (!before.contains(child) && child->isWidgetType()) left.emplace_back(child);
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->parentWidget() == nullptr && !top_before.contains(top)) left.emplace_back(top);
  for (const QPointer<QObject>& object : left) delete object.data();
  RunDeferredDeletes();
  UnloadIfUnused(path);
  return nullptr;
}

void TLibMgr::FreePluginLibrary(int index) {
  if (index < 0 || index >= static_cast<int>(libs_.size())) return;
  // Taken out of the list first: freeing its windows may run messages.
  std::unique_ptr<TLibEntry> lib = std::move(libs_[index]);
  libs_.erase(libs_.begin() + index);
  lib.reset();
  if (libs_.empty()) DropMessageWindow();
}

bool TLibMgr::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Close || !watched->isWidgetType()) return false;
  auto* window = static_cast<QWidget*>(watched);
  // The re-sent event goes on to the window's own handler.
  if (chaining_.count(window) > 0) return false;
  return PluginFormClose(window, static_cast<QCloseEvent*>(event));
}

bool TLibMgr::PluginFormClose(QWidget* sender, QCloseEvent* event) {
  uint64_t id = 0;
  for (const auto& lib : libs_)
    if (const int i = lib->FormIndex(sender); i >= 0) id = lib->Forms[i].Id;
  if (id == 0) return false;
  // The window's own close handling first; it may refuse.
  QPointer<QWidget> alive(sender);
  chaining_.insert(sender);
  QCoreApplication::sendEvent(sender, event);
  chaining_.erase(sender);
  const bool allowed = event->isAccepted();
  // The platform neither hides nor frees the window: the manager frees it later.
  event->ignore();
  if (allowed || !alive) PostFreeForm(id);
  return true;
}

void TLibMgr::PostFreeForm(uint64_t id) {
  if (window_ != nullptr) QCoreApplication::postEvent(window_, new TFreeFormEvent(id));
}

void TLibMgr::FreeForm(uint64_t id) {
  TLibEntry* owner = nullptr;
  QPointer<QWidget> window;
  for (const auto& lib : libs_) {
    auto it = std::find_if(lib->Forms.begin(), lib->Forms.end(),
                           [id](const TFormEntry& form) { return form.Id == id; });
    if (it == lib->Forms.end()) continue;
    owner = lib.get();
    window = it->Form;
    lib->Forms.erase(it);
    break;
  }
  if (owner == nullptr) return;
  if (window) DeleteForm(window);
  RunDeferredDeletes();
  // Messages that ran meanwhile may have changed the list: find the library again.
  for (size_t i = 0; i < libs_.size(); ++i)
    if (libs_[i].get() == owner) {
      if (owner->Forms.empty()) FreePluginLibrary(static_cast<int>(i));
      return;
    }
}

void TLibMgr::DeleteForm(QWidget* window) {
  window->removeEventFilter(this);
  QObject::disconnect(window, nullptr, this, nullptr);
  delete window;
}

void TLibMgr::CreateMessageWindow() { window_ = new TLibMgrWindow(*this); }

void TLibMgr::DropMessageWindow() {
  if (window_ == nullptr) return;
  auto* window = static_cast<TLibMgrWindow*>(window_);
  window->closing_ = true;
  window_ = nullptr;
  // It may be the receiver whose message runs right now.
  window->deleteLater();
}
