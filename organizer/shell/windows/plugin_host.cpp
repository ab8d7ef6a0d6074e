// The plug-in host: pages, menus and sizes of the plug-ins.
#include "organizer/shell/windows/plugin_host.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPixmap>

#include <algorithm>
#include <filesystem>

#include "organizer/controls/tab_notebook.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/windows/floater.h"
#include "organizer/shell/windows/main_window.h"
#include "platform/core/format.h"
#include "platform/core/ini_file.h"
#include "platform/core/string_list.h"
#include "platform/gui/access_keys.h"
#include "platform/gui/dialog_basics.h"

namespace {

// The notebook's first area page (Calendar); plug-in pages come after the area pages.
constexpr int kCalendarPage = 2;

// The files beside a library share its name up to the last dot: "Notewick.so" has the
// description "Notewick.txt".
std::string SiblingName(const std::string& file_name, const char* extension) {
  // The cut keeps the dot, and a name without one gets it added: "ruler.so" and "ruler" both give
  // "ruler.txt" for the extension "txt". Only the last dot counts, so "a.b.so" gives "a.b.txt".
  const size_t dot = file_name.rfind('.');
  return (dot == std::string::npos ? file_name + "." : file_name.substr(0, dot + 1)) + extension;
}

// A bare file name: no folder, not the folder itself or its parent.
bool PlainFileName(const std::string& file_name) {
  // Callers append the name straight to a folder, so a separator in it would lead to another
  // folder. A NUL is refused because file calls taking C strings would stop there and open a
  // different name than the one checked.
  return !file_name.empty() && file_name != "." && file_name != ".." &&
         file_name.find('/') == std::string::npos && file_name.find('\\') == std::string::npos &&
         file_name.find('\0') == std::string::npos;
}

// The icon of a plug-in's menu items: the bitmap with the colour of its bottom-right pixel
// transparent. Null when the file is missing or unreadable.
QIcon PluginIcon(const std::string& file) {
  QImage image;
  // Past this check the image has at least one pixel, which the corner lookup below relies on.
  if (!image.load(QString::fromStdString(file)) || image.isNull()) return QIcon();
  QPixmap picture = QPixmap::fromImage(image);
  const QColor transparent = image.pixelColor(image.width() - 1, image.height() - 1);
  // MaskInColor makes every pixel of that colour transparent, wherever it lies in the picture, not
  // just the area around the corner.
  picture.setMask(picture.createMaskFromColor(transparent, Qt::MaskInColor));
  return QIcon(picture);
}

void ClearMenu(QMenu& menu) {
  // The loop runs over its own copy of the list, because removing an action changes the menu's
  // list.
  const QList<QAction*> items = menu.actions();
  for (QAction* item : items) {
    menu.removeAction(item);
    // removeAction only detaches the action from the menu, so it is deleted separately.
    delete item;
  }
}

}  // namespace

// The two menu functions look at frmFloater on each call instead of keeping a menu pointer, so the
// links may be made before the command window exists and give null again once it is gone.
TPluginHostLinks MainWindowPluginLinks(TfrmMain& main) {
  return TPluginHostLinks{main.nbMain, &main,
                          [] { return frmFloater ? frmFloater->mnuPluginsLoad : nullptr; },
                          [] { return frmFloater ? frmFloater->mnuPluginsUnload : nullptr; }};
}

TPluginHost::TPluginHost(TPluginHostLinks links) : links_(std::move(links)) {}

TPluginHost::~TPluginHost() {
  // A host that never filled the entries leaves them alone, since they may belong to another host.
  if (!installed_) return;
  // The entries installed by InstallCommandTargets capture this host's address, so none may stay
  // callable after it is destroyed.
  CommandTargets.IsPluginLoaded = nullptr;
  CommandTargets.LoadPlugin = nullptr;
  CommandTargets.UnloadPlugin = nullptr;
  CommandTargets.UnloadAllPlugins = nullptr;
  CommandTargets.PluginPageIndex = nullptr;
  CommandTargets.BuildPluginMenus = nullptr;
  CommandTargets.ResizePluginPages = nullptr;
}

void TPluginHost::InstallCommandTargets() {
  installed_ = true;
  CommandTargets.IsPluginLoaded = [this](const std::string& file) { return IsPluginLoaded(file); };
  CommandTargets.LoadPlugin = [this](const std::string& file) { LoadPlugin(file); };
  CommandTargets.UnloadPlugin = [this](const std::string& file) { UnloadPlugin(file); };
  CommandTargets.UnloadAllPlugins = [this] { UnloadAllPlugins(); };
  CommandTargets.PluginPageIndex = [this](const std::string& file) { return PluginPageIndex(file); };
  CommandTargets.BuildPluginMenus = [this] { BuildPluginMenus(); };
  CommandTargets.ResizePluginPages = [this] { ResizePluginPages(); };
}

// ---- Files ---------------------------------------------------------------------------------

std::string TPluginHost::PluginPath(const std::string& file_name) const {
  if (!PlainFileName(file_name)) return {};
  // The folder and the name are joined without a separator, so Globals.PluginsDir has to end with
  // one.
  const std::string path = Globals.PluginsDir + file_name;
  std::error_code error;
  // With the error_code argument a missing file or an unreadable folder gives false instead of an
  // exception, and so an empty path.
  return std::filesystem::is_regular_file(path, error) ? path : std::string();
}

std::string TPluginHost::ReadPluginName(const std::string& file_name) const {
  // A refused name gives an empty plug-in name, which PluginMenuCaption replaces with the file
  // name.
  if (!PlainFileName(file_name)) return {};
  const TIniFile description(Globals.PluginsDir + SiblingName(file_name, "txt"));
  return description.ReadString("Description", "PluginName", "");
}

std::string TPluginHost::PluginMenuCaption(const std::string& file_name) const {
  const std::string name = ReadPluginName(file_name);
  return name.empty() ? file_name : name;
}

std::string TPluginHost::PluginIconFile(const std::string& file_name) const {
  return Globals.PluginsDir + SiblingName(file_name, "bmp");
}

std::string TPluginHost::PluginSettingsFile(const std::string& file_name) const {
  return Globals.DataDir + SiblingName(file_name, "ini");
}

std::vector<std::string> TPluginHost::PluginLibraries() const {
  const QDir folder(QString::fromStdString(Globals.PluginsDir));
  // Hidden and system files are listed as well, since QDir would leave them out by default. The
  // sort order ignores case and becomes the order of the menu items.
  const QStringList names = folder.entryList({"*.so"}, QDir::Files | QDir::Hidden | QDir::System,
                                             QDir::Name | QDir::IgnoreCase);
  std::vector<std::string> libraries;
  for (const QString& name : names) libraries.push_back(name.toStdString());
  return libraries;
}

// ---- Loading and unloading -----------------------------------------------------------------

bool TPluginHost::IsPluginLoaded(const std::string& file_name) const {
  // The manager is asked with the folder and name joined just as PluginPath joins them for
  // loading; if the two spellings differed, a loaded library would not be found.
  return PlainFileName(file_name) && mgr_.Find(Globals.PluginsDir + file_name) != nullptr;
}

void TPluginHost::ShowLoadFailure(const std::string& file_name, const std::string& why) const {
  MessageDlg(Format("The plug-in \"%s\" could not be opened: %s.", file_name.c_str(), why.c_str()),
             TMsgDlgType::mtError, mbOK);
}

bool TPluginHost::LoadPlugin(const std::string& file_name) {
  TTabNoteBook& nb = *links_.Notebook;
  nb.setFocus();
  const std::string path = PluginPath(file_name);
  // The name is refused before a page is added, so there is nothing to undo here.
  if (path.empty()) {
    ShowLoadFailure(file_name, "it is not a library in the plug-ins folder " + Globals.PluginsDir);
    return false;
  }
  // Read before the new page is added, because adding makes that page current and a failed start
  // has to return to this one.
  const int shown = nb.TabIndex();
  // The page has to exist before the library starts, because its window is the first start value.
  // With pages 0 to 7 present, the new index is 8.
  const int index = nb.PagesTabsList().Add(ReadPluginName(file_name));
  TPageTabCtrl* page = nb.GetPage(index);
  // Set just for the duration of StartPlugin and cleared right after it, on success and failure
  // alike.
  Globals.PluginPageWindow = page;

  // The texts stay valid for the call; the plug-in keeps copies.
  const std::string settings_file = PluginSettingsFile(file_name);
  // The plug-in gets these values by position, so their order is part of the interface: the page
  // is 0, the folders and settings files are 1 to 5, the main window is 6 and the user's id is 7.
  const TPluginStartValue values[] = {
      TPluginStartValue::Window(page),
      TPluginStartValue::Text(Globals.AppDir.c_str()),
      TPluginStartValue::Text(Globals.PluginsDir.c_str()),
      TPluginStartValue::Text(Globals.DataDir.c_str()),
      TPluginStartValue::Text(Globals.SettingsFile.c_str()),
      TPluginStartValue::Text(settings_file.c_str()),
      TPluginStartValue::Window(links_.MainWindow),
      TPluginStartValue::Integer(Globals.ResourceID),
  };
  // StartPlugin gets the highest index, not the count: eight values need a constant of 7. Adding a
  // value without changing the constant stops the build.
  static_assert(std::size(values) == kPluginStartValueHigh + 1);
  std::string why;
  QWidget* window = mgr_.StartPlugin("", path, values, kPluginStartValueHigh, why);
  Globals.PluginPageWindow = nullptr;

  if (window == nullptr) {
    // The page is removed and the former one shown again before the message box opens, so the user
    // doesn't see an empty page behind it.
    nb.PagesTabsList().Delete(index);
    nb.SetTabIndex(shown);
    ShowLoadFailure(file_name, why);
    return false;
  }
  TPageTabData& data = nb.GetPageTabData(index);
  data.DoublePg = false;
  // The hint is what marks the page as a plug-in's: PageHasPlugin tests it and PluginPageIndex
  // searches by it. It is set only after a successful start.
  data.TabHint = file_name;
  ReadPageTabColours(TIniFile(Globals.SettingsFile), data);
  // The notebook draws its pages and tabs anew.
  nb.SetPagesTabs(nb.PagesTabs());
  SizePluginForms(index);
  return true;
}

void TPluginHost::UnloadPlugin(const std::string& file_name) {
  if (!PlainFileName(file_name)) return;
  TLibEntry* lib = mgr_.Find(Globals.PluginsDir + file_name);
  // A library that isn't loaded, or has no window left, is passed over without a message.
  if (lib == nullptr || lib->Forms.empty()) return;
  if (QWidget* window = lib->Forms.front().Form) window->close();
}

void TPluginHost::UnloadAllPlugins() {
  // Every window of every library: each saves its settings in its close handling.
  std::vector<QPointer<QWidget>> windows;
  // The windows are gathered first because closing one may change the manager's lists. The
  // QPointers turn null when a window is deleted along with an earlier one, and the loop below
  // skips those.
  for (const auto& lib : mgr_.Libs())
    for (const TFormEntry& form : lib->Forms) windows.push_back(form.Form);
  for (const QPointer<QWidget>& window : windows)
    if (window) window->close();

  TTabNoteBook& nb = *links_.Notebook;
  // Runs backwards so a deletion doesn't shift pages still to be checked: with plug-ins on 8 and
  // 9, deleting 8 first would move 9 to 8, where a forward loop would miss it.
  for (int page = nb.PageCount() - 1; page >= kCalendarPage; --page)
    if (PageHasPlugin(page)) nb.PagesTabsList().Delete(page);
  // The items stay in the menus and just change visibility. A link may be an empty function or
  // return null, and that menu is then skipped.
  for (const auto& [menu, visible] : {std::pair{links_.LoadMenu, true}, {links_.UnloadMenu, false}})
    if (QMenu* items = menu ? menu() : nullptr)
      for (QAction* item : items->actions()) item->setVisible(visible);
  nb.SetTabIndex(kCalendarPage);
}

// ---- Pages and sizes -----------------------------------------------------------------------

void TPluginHost::SizePluginForms(int page) {
  TTabNoteBook& nb = *links_.Notebook;
  if (page < 0 || page >= nb.PageCount()) return;
  const int width = nb.GetPageWidth(page), height = nb.GetPageHeight(page);
  // Windows already gone are skipped, and a negative page size, as in a very small notebook,
  // counts as 0.
  for (const auto& lib : mgr_.Libs())
    for (const TFormEntry& form : lib->Forms)
      if (form.Form) form.Form->resize(std::max(0, width), std::max(0, height));
}

void TPluginHost::ResizePluginPages() {
  for (int page = kCalendarPage; page < links_.Notebook->PageCount(); ++page)
    if (PageHasPlugin(page)) SizePluginForms(page);
}

bool TPluginHost::PageHasPlugin(int page) const {
  TTabNoteBook& nb = *links_.Notebook;
  // The range is tested first, so -1 or an index past the end gives false without asking the
  // notebook for its data.
  return page >= 0 && page < nb.PageCount() && !nb.GetPageTabData(page).TabHint.empty();
}

bool TPluginHost::AnyPluginPage() const {
  for (int page = kCalendarPage; page < links_.Notebook->PageCount(); ++page)
    if (PageHasPlugin(page)) return true;
  return false;
}

int TPluginHost::PluginPageIndex(const std::string& file_name) const {
  TTabNoteBook& nb = *links_.Notebook;
  // The area pages from kCalendarPage on are passed over because their hint is empty. Case is
  // ignored, so "RULER.SO" finds the page of "ruler.so".
  for (int page = kCalendarPage; page < nb.PageCount(); ++page)
    if (PageHasPlugin(page) && SameText(nb.GetPageTabData(page).TabHint, file_name)) return page;
  return -1;
}

// ---- Menus ---------------------------------------------------------------------------------

int TPluginHost::PluginMenuIndex(const std::string& caption) const {
  // Calling an empty std::function would throw, so the link is tested before it is asked for the
  // menu.
  QMenu* load = links_.LoadMenu ? links_.LoadMenu() : nullptr;
  if (load == nullptr) return -1;
  const QList<QAction*> items = load->actions();
  for (int i = 0; i < items.size(); ++i)
    if (SameText(PlainCaption(items[i]).toStdString(), caption)) return i;
  return -1;
}

void TPluginHost::BuildPluginLoadMenu(QMenu& load) {
  for (const std::string& file : PluginLibraries()) {
    QAction* item = load.addAction(QString::fromStdString(PluginMenuCaption(file)));
    // The hint keeps the file name, since the caption may be a different name from the
    // description. BuildPluginMenus reads it back to ask whether the library is loaded.
    SetItemTagHint(item, 0, file);
    item->setIcon(PluginIcon(PluginIconFile(file)));
  }
}

void TPluginHost::BuildPluginUnloadMenu(const QMenu& load, QMenu& unload) {
  // Follows the order of the Load menu, so one index means the same library in both menus. Items
  // start hidden until BuildPluginMenus sets their visibility.
  for (const QAction* loader : load.actions()) {
    QAction* item = unload.addAction(loader->icon(), PlainCaption(loader));
    SetItemTagHint(item, ItemTag(loader), ItemHint(loader));
    item->setVisible(false);
  }
}

void TPluginHost::BuildPluginMenus() {
  QMenu* load = links_.LoadMenu ? links_.LoadMenu() : nullptr;
  QMenu* unload = links_.UnloadMenu ? links_.UnloadMenu() : nullptr;
  // The menus are rebuilt together or not at all, which keeps their indexes in step.
  if (load == nullptr || unload == nullptr) return;
  ClearMenu(*load);
  ClearMenu(*unload);
  BuildPluginLoadMenu(*load);
  // Copies the Load items, so the Load menu has to be filled first.
  BuildPluginUnloadMenu(*load, *unload);
  const QList<QAction*> loaders = load->actions(), unloaders = unload->actions();
  // Both lists have the same length, so one index serves both. If the item at index 1 is a loaded
  // library, Load item 1 is hidden and Unload item 1 is shown.
  for (int i = 0; i < loaders.size(); ++i) {
    const bool loaded = IsPluginLoaded(ItemHint(loaders[i]));
    loaders[i]->setVisible(!loaded);
    unloaders[i]->setVisible(loaded);
  }
}
