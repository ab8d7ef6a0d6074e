// The plug-ins of the post-start steps and of the shutdown, with the real plug-in host and
// command window: the user's autoloaded plug-ins open in pages in the order of their keys,
// the page in view stays in view, the Plugins menu shows them loaded, and the shutdown closes
// them (each saves its settings) and frees their libraries.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>

#include "organizer/shell/app/session.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/windows/floater.h"
#include "organizer/shell/windows/floater_host.h"
#include "organizer/shell/windows/main_window.h"
#include "organizer/shell/windows/plugin_host.h"
#include "organizer/shell/windows/plugin_host_test_support.h"
#include "organizer/shell/windows/shell_seams.h"
#include "platform/gui/message_catcher.h"

TEST(PluginAutoloadTest, AutoloadedPlugInsOpenAtStartAndCloseAtShutdown) {
  shell_test::TOrganizerDatabase database{7};
  plugin_test::TPluginFolders folders{7};
  folders.AddLibrary("Probe.so", "Probe.so");
  folders.Describe("Probe.so", "Probe");
  folders.AddLibrary("Probe.so", "Anonymous.so");
  folders.AddLibrary("Probe.so", "Unticked.so");
  std::filesystem::copy_file(plugin_test::BuiltLibrary("Probe.so"), folders.Folder() + "Outside.so");
  {
    TIniFile settings(Globals.SettingsFile);
    const std::string section = "7 - AutoLoadPlugins";
    settings.WriteBool(section, "Anonymous.so", true);
    settings.WriteBool(section, "Unticked.so", false);
    settings.WriteBool(section, "../Outside.so", true);
    settings.WriteBool(section, "Probe.so", true);
  }
  AreaLinks = TAreaLinks();
  CommandTargets = TCommandTargets();
  auto main = std::make_unique<TfrmMain>(database.module);
  auto host = std::make_unique<TPluginHost>(MainWindowPluginLinks(*main));
  host->InstallCommandTargets();
  InstallCommandWindowSeams();
  ShellSeams().CreateCommandWindow();
  ASSERT_NE(frmFloater, nullptr);

  MessageCatcher messages;
  FinishStartup(nullptr);
  TTabNoteBook& nb = *main->nbMain;
  ASSERT_EQ(nb.PageCount(), 10);
  EXPECT_EQ(nb.GetPageTabData(8).TabHint, "Anonymous.so");
  EXPECT_EQ(nb.GetPageTabData(9).TabHint, "Probe.so");
  EXPECT_EQ(nb.GetPageTabData(9).Caption, "Probe");
  EXPECT_EQ(nb.TabIndex(), 2);  // the calendar, as before the plug-ins were loaded
  // The setting naming a library outside the plug-ins folder is refused.
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_NE(messages.Shown()[0].find("\"../Outside.so\""), std::string::npos);
  EXPECT_FALSE(plugin_test::ModuleLoaded(folders.Folder() + "Outside.so"));
  EXPECT_FALSE(host->IsPluginLoaded("Unticked.so"));
  std::vector<std::string> loaded, unloadable;
  for (QAction* item : frmFloater->mnuPluginsLoad->actions())
    if (!item->isVisible()) loaded.push_back(ItemHint(item));
  for (QAction* item : frmFloater->mnuPluginsUnload->actions())
    if (item->isVisible()) unloadable.push_back(ItemHint(item));
  EXPECT_EQ(loaded, (std::vector<std::string>{"Anonymous.so", "Probe.so"}));
  EXPECT_EQ(unloadable, loaded);
  EXPECT_EQ(folders.ProbeCount("Probe.so", "Shows"), 1);

  EXPECT_TRUE(ShutdownSession());
  EXPECT_EQ(folders.ProbeCount("Probe.so", "Closes"), 1);
  EXPECT_EQ(folders.ProbeCount("Anonymous.so", "Closes"), 1);
  EXPECT_EQ(nb.PageCount(), 8);
  // The loop has ended: what it did not free goes with the windows and then the host.
  main.reset();
  host.reset();
  EXPECT_FALSE(plugin_test::ModuleLoaded(folders.Plugins("Probe.so")));
  EXPECT_FALSE(plugin_test::ModuleLoaded(folders.Plugins("Anonymous.so")));
  ShellSeams() = TShellSeams();
  CommandTargets = TCommandTargets();
  AreaLinks = TAreaLinks();
}
