// Probe: a small plug-in library for the host's tests, built on the common entry. Its window
// shows the start values it received; its show and close events count themselves in the
// user's "Settings" section of its own settings file, as every plug-in loads its settings when
// shown and saves them when closed. Built three ways: as a plug-in (Probe), as one whose window
// creation refuses (PROBE_REFUSES) and as one whose window creation throws (PROBE_THROWS).
#include <QCloseEvent>
#include <QFormLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include <stdexcept>

#include "platform/core/ini_file.h"
#include "plugins/common/plugin_entry.h"
#include "plugins/common/plugin_globals.h"

namespace {

void CountInSettings(const char* key) {
  TIniFile ini(PluginGlobals.PluginSettingsFile);
  const std::string section = UserSectionName("Settings");
  ini.WriteInteger(section, key, ini.ReadInteger(section, key, 0) + 1);
}

class TfrmMain : public QMainWindow {
 public:
  explicit TfrmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName("frmProbe");
    setWindowTitle("Probe");
    QMenu* menu = menuBar()->addMenu("&Probe");
    menu->addAction("About the probe");
    auto* body = new QWidget(this);
    body->setObjectName("pnlProbe");
    body->setAutoFillBackground(true);
    QPalette palette = body->palette();
    palette.setColor(QPalette::Window, QColor(0xF5, 0xF0, 0xE1));
    body->setPalette(palette);
    auto* column = new QVBoxLayout(body);
    auto* title = new QLabel("Probe plug-in", body);
    QFont big = title->font();
    big.setPointSize(16);
    big.setBold(true);
    title->setFont(big);
    column->addWidget(title);
    auto* form = new QFormLayout();
    const TPluginGlobals& g = PluginGlobals;
    const auto row = [&](const char* caption, const std::string& value, const char* name) {
      auto* label = new QLabel(QString::fromStdString(value), body);
      label->setObjectName(name);
      label->setTextInteractionFlags(Qt::TextSelectableByMouse);
      form->addRow(caption, label);
    };
    row("User:", std::to_string(g.ResourceID), "lblUser");
    row("Program folder:", g.AppDir, "lblAppDir");
    row("Plug-ins folder:", g.PluginsDir, "lblPluginsDir");
    row("Data folder:", g.DataDir, "lblDataDir");
    row("Settings file:", g.SettingsFile, "lblSettingsFile");
    row("Own settings:", g.PluginSettingsFile, "lblPluginSettingsFile");
    row("Main window:", g.MainWindowHandle != 0 ? "handed over" : "none", "lblMainWindow");
    column->addLayout(form);
    column->addStretch();
    setCentralWidget(body);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QMainWindow::showEvent(event);
    // Settings are loaded at the first show only; later ones bring the page back into view.
    if (!shown_) CountInSettings("Shows");
    shown_ = true;
  }
  void closeEvent(QCloseEvent* event) override {
    CountInSettings("Closes");
    event->accept();
  }

 private:
  bool shown_ = false;
};

}  // namespace

QWidget* CreatePluginMainForm(QWidget* parent) {
#if defined(PROBE_REFUSES)
  (void)parent;
  return nullptr;
#elif defined(PROBE_THROWS)
  (void)parent;
  throw std::runtime_error("The probe's window cannot be created.");
#else
  return new TfrmMain(parent);
#endif
}
