// Tests of the plug-in host's library manager with real plug-in libraries: windows started and
// chained, freed from the event loop after their close, libraries freed with their last
// window, and libraries that cannot start.
#include "organizer/shell/windows/lib_mgr.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>

#include <vector>

#include "organizer/shell/windows/plugin_host_test_support.h"

namespace {

using plugin_test::ModuleLoaded;

class LibMgrTest : public ::testing::Test {
 protected:
  LibMgrTest() {
    folders.AddLibrary("Probe.so", "Probe.so");
    folders.AddLibrary("Probe.so", "Other.so");
    page.resize(500, 400);
    page.show();
  }
  // The host's start values for a library of the plug-ins folder, on the page given or the
  // fixture's.
  QWidget* Start(const std::string& file, std::string* why = nullptr, QWidget* on = nullptr) {
    settings = Globals.DataDir + file.substr(0, file.rfind('.')) + ".ini";
    const TPluginStartValue values[] = {
        TPluginStartValue::Window(on != nullptr ? on : &page),
        TPluginStartValue::Text(Globals.AppDir.c_str()),
        TPluginStartValue::Text(Globals.PluginsDir.c_str()),
        TPluginStartValue::Text(Globals.DataDir.c_str()),
        TPluginStartValue::Text(Globals.SettingsFile.c_str()),
        TPluginStartValue::Text(settings.c_str()), TPluginStartValue::Window(&page),
        TPluginStartValue::Integer(Globals.ResourceID)};
    std::string error;
    QWidget* window = mgr->StartPlugin("", folders.Plugins(file), values, 7, error);
    if (why != nullptr) *why = error;
    return window;
  }
  static void RunMessages() { QCoreApplication::processEvents(); }

  plugin_test::TPluginFolders folders;
  QWidget page;
  std::string settings;
  std::unique_ptr<TLibMgr> mgr = std::make_unique<TLibMgr>();
};

// A window of the host's own, chained like a plug-in's, whose close handling refuses.
class RefusingWindow : public QWidget {
 public:
  using QWidget::QWidget;
  int asked = 0;

 protected:
  void closeEvent(QCloseEvent* event) override {
    ++asked;
    event->ignore();
  }
};

}  // namespace

TEST_F(LibMgrTest, AClosedWindowIsFreedFromTheEventLoopAndItsLibraryWithIt) {
  const std::string path = folders.Plugins("Probe.so");
  QPointer<QWidget> window = Start("Probe.so");
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(mgr->Libs().size(), 1u);
  EXPECT_EQ(mgr->Libs()[0]->LibName, path);
  EXPECT_EQ(mgr->Libs()[0]->FormIndex(window), 0);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->parentWidget(), &page);
  EXPECT_TRUE(mgr->HasMessageWindow());
  EXPECT_TRUE(ModuleLoaded(path));
  EXPECT_EQ(folders.ProbeCount("Probe.so", "Shows"), 1);

  // The plug-in's own close handling runs (it saves its settings); the window stays until the
  // event loop frees it.
  EXPECT_FALSE(window->close());
  EXPECT_EQ(folders.ProbeCount("Probe.so", "Closes"), 1);
  EXPECT_FALSE(window.isNull());
  EXPECT_EQ(mgr->Libs().size(), 1u);

  RunMessages();
  EXPECT_TRUE(window.isNull());
  EXPECT_TRUE(mgr->Libs().empty());
  EXPECT_FALSE(mgr->HasMessageWindow());
  EXPECT_FALSE(ModuleLoaded(path));

  // The next load brings the manager's receiver back.
  ASSERT_NE(Start("Probe.so"), nullptr);
  EXPECT_TRUE(mgr->HasMessageWindow());
}

TEST_F(LibMgrTest, ALibraryStartedTwiceIsLoadedOnceAndFreedAfterItsLastWindow) {
  const std::string path = folders.Plugins("Probe.so");
  QPointer<QWidget> first = Start("Probe.so");
  // Another letter case names the same library.
  std::string upper = path;
  upper.replace(upper.size() - 8, 5, "PROBE");
  ASSERT_EQ(mgr->Find(upper), mgr->Libs()[0].get());
  std::string error;
  ASSERT_EQ(mgr->Load(upper, error), mgr->Libs()[0].get());
  QPointer<QWidget> second = Start("Probe.so");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  ASSERT_EQ(mgr->Libs().size(), 1u);
  EXPECT_EQ(mgr->Libs()[0]->Forms.size(), 2u);

  first->close();
  RunMessages();
  EXPECT_TRUE(first.isNull());
  ASSERT_EQ(mgr->Libs().size(), 1u);
  EXPECT_TRUE(ModuleLoaded(path));
  EXPECT_TRUE(second->isVisible());

  second->close();
  RunMessages();
  EXPECT_TRUE(mgr->Libs().empty());
  EXPECT_FALSE(ModuleLoaded(path));
}

TEST_F(LibMgrTest, WindowsOfTwoLibrariesClosedTogetherFreeBothLibraries) {
  // Freeing the first library moves the second in the list; its free must still find it.
  QPointer<QWidget> probe = Start("Probe.so");
  QPointer<QWidget> other = Start("Other.so");
  ASSERT_EQ(mgr->Libs().size(), 2u);
  // Each library keeps its own start values.
  EXPECT_NE(probe->findChild<QLabel*>("lblPluginSettingsFile")->text(),
            other->findChild<QLabel*>("lblPluginSettingsFile")->text());
  probe->close();
  other->close();
  RunMessages();
  EXPECT_TRUE(probe.isNull());
  EXPECT_TRUE(other.isNull());
  EXPECT_TRUE(mgr->Libs().empty());
  EXPECT_FALSE(ModuleLoaded(folders.Plugins("Probe.so")));
  EXPECT_FALSE(ModuleLoaded(folders.Plugins("Other.so")));
  EXPECT_EQ(folders.ProbeCount("Other.so", "Closes"), 1);
}

TEST_F(LibMgrTest, AWindowDestroyedWithItsPageFreesItsLibrary) {
  auto own_page = std::make_unique<QWidget>();
  std::string error;
  QPointer<QWidget> window = Start("Probe.so", &error, own_page.get());
  ASSERT_NE(window, nullptr) << error;
  // Closed, then its page freed before the loop frees it (the command window's unload order).
  window->close();
  own_page.reset();
  EXPECT_TRUE(window.isNull());
  RunMessages();
  EXPECT_TRUE(mgr->Libs().empty());

  // Freed with its page without any close.
  own_page = std::make_unique<QWidget>();
  window = Start("Probe.so", &error, own_page.get());
  ASSERT_NE(window, nullptr) << error;
  own_page.reset();
  RunMessages();
  EXPECT_TRUE(mgr->Libs().empty());
  EXPECT_FALSE(ModuleLoaded(folders.Plugins("Probe.so")));
}

TEST_F(LibMgrTest, AWindowWhoseOwnCloseRefusesStaysOpen) {
  ASSERT_NE(Start("Probe.so"), nullptr);
  auto* refusing = new RefusingWindow(&page);
  QPointer<QWidget> watch(refusing);
  mgr->Libs()[0]->AddForm("refusing", refusing);
  EXPECT_EQ(mgr->Libs()[0]->Forms[1].Name, "refusing");
  EXPECT_FALSE(refusing->close());
  RunMessages();
  EXPECT_EQ(refusing->asked, 1);
  EXPECT_FALSE(watch.isNull());
  EXPECT_TRUE(refusing->isVisible());
  EXPECT_EQ(mgr->Libs()[0]->Forms.size(), 2u);
}

TEST_F(LibMgrTest, LibrariesThatCannotStartAreFreedAndSayWhy) {
  folders.AddLibrary("NoEntry.so", "NoEntry.so");
  folders.AddLibrary("ProbeRefuses.so", "Refuses.so");
  folders.AddLibrary("ProbeThrows.so", "Throws.so");
  folders.WriteFile("Text.so", "This is no library.\n");
  struct Case {
    const char* file;
    const char* why;  // a part of the reason
  } cases[] = {{"NoEntry.so", "no entry \"Cargar\""},
               {"Refuses.so", "started no window"},
               {"Throws.so", "The probe's window cannot be created."},
               {"Text.so", "Text.so"},
               {"Missing.so", "Missing.so"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string why;
    EXPECT_EQ(Start(c.file, &why), nullptr);
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    EXPECT_TRUE(mgr->Libs().empty());
    EXPECT_FALSE(ModuleLoaded(folders.Plugins(c.file)));
    EXPECT_TRUE(page.children().isEmpty());
  }
  EXPECT_FALSE(mgr->HasMessageWindow());
  RunMessages();
}

TEST_F(LibMgrTest, AStartThatFailsLeavesALoadedLibraryWithItsWindows) {
  QPointer<QWidget> window = Start("Probe.so");
  const TPluginStartValue values[] = {TPluginStartValue::Window(&page)};
  std::string error;
  // Six values: the entry refuses, the library keeps its window.
  EXPECT_EQ(mgr->StartPlugin("", folders.Plugins("Probe.so"), values, 6, error), nullptr);
  ASSERT_EQ(mgr->Libs().size(), 1u);
  EXPECT_FALSE(window.isNull());
  EXPECT_TRUE(ModuleLoaded(folders.Plugins("Probe.so")));
}

TEST_F(LibMgrTest, DestroyingTheManagerFreesWindowsBeforeTheirLibraries) {
  QPointer<QWidget> first = Start("Probe.so");
  QPointer<QWidget> second = Start("Other.so");
  first->close();  // its free is still queued
  mgr.reset();
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(second.isNull());
  EXPECT_FALSE(ModuleLoaded(folders.Plugins("Probe.so")));
  EXPECT_FALSE(ModuleLoaded(folders.Plugins("Other.so")));
  RunMessages();  // the queued free has gone with the manager
}
