// The QuickText submenu and commands.
#include "organizer/shell/windows/quick_text_menu.h"

#include <QCoreApplication>
#include <QMenu>

#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/image_list.h"
#include "organizer/shell/core/quick_texts.h"
#include "organizer/shell/windows/floater.h"
#include "organizer/shell/windows/quicktext_edit.h"

// Turns the user's stored quick texts into actions of the command window's submenu and installs
// the commands that lead to it. The editor command rebuilds the submenu after the dialog has gone,
// so the new items come from what it stored.
void BuildQuickTextMenu() {
  if (!frmFloater) return;
  QMenu* menu = frmFloater->mnuEditsQuickText;
  for (QAction* old : menu->actions()) {
    menu->removeAction(old);
    // Deletion is deferred because a rebuild can be started by one of these very actions, as
    // "Configure QuickText" does.
    old->deleteLater();
  }
  // The items' clicks reach the command window's QuickText handler through the menu.
  for (const TQuickTextEntry& entry : LoadQuickTexts()) {
    if (entry.Text == "-") {
      menu->addSeparator();
      continue;
    }
    QAction* item = menu->addAction(QString::fromStdString(entry.Text));
    item->setToolTip(QString::fromStdString(entry.Text));
    if (entry.IsDateTime) item->setIcon(ImageList1().Icon(TImageIndex::DateTimeQuickText));
    // The hint keeps the stored text or format, because opening the submenu replaces a date/time
    // caption with the current moment.
    SetItemTagHint(item, entry.IsDateTime ? 1 : 0, entry.Text);
  }
  menu->addSeparator();
  QAction* configure = menu->addAction("Configure QuickText");
  configure->setIcon(ImageList1().Icon(TImageIndex::Settings));
  SetItemTagHint(configure, -9999, "");
}

void InstallQuickTextCommands() {
  CommandTargets.EditQuickTexts = [] {
    {
      TfrmEditQuickText editor(Globals.MainWindowHandle);
      editor.exec();
      QCoreApplication::processEvents();
    }
    BuildQuickTextMenu();
  };
  CommandTargets.AddQuickText = [](const std::string& text) { AddQuickText(text); };
  CommandTargets.BuildQuickTextMenu = [] { BuildQuickTextMenu(); };
}
