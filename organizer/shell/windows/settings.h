// TfrmSettings: the modal "Settings" dialog in which the logged-in user changes his per-user
// settings, one page per subject (General, Calendar, Texture, Tabs, the two plug-in pages, the
// two backup pages, Tools). Every page loads from Settings.ini when the dialog is shown and
// writes back at OK; Cancel or Esc discards every change. The values the running program
// uses at once (Globals, the caption clock, the hot key, the calendar views) are applied at OK.
#pragma once

#include <QDialog>

#include <functional>
#include <vector>

#include "organizer/shell/core/settings_pages.h"
#include "organizer/shell/core/tool_entries.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QToolButton;
class QTreeWidget;
class TfrmTabsPreview;

class TfrmSettings : public QDialog {
  Q_OBJECT

 public:
  // Page indexes of pageSettings (what Globals.SettingsStartPage holds).
  enum Page { General, Calendar, Texture, Tabs, Plugins, PluginsAbout, Backups, BackupsLog, Tools };

  explicit TfrmSettings(QWidget* owner = nullptr);
  ~TfrmSettings() override;

  // Loads every page (the form's show event does it once; tests may call it first).
  void LoadAll();
  // Saves every page, applies what takes effect at once and closes with OK.
  void btnOKClick();

  // Chooses a colour for a colour button; tests put their own. False when cancelled.
  std::function<bool(QColor& colour)> ChooseColour;
  // The folder of the program's autostart entry (tests put a temporary one).
  std::string AutostartDir;

  // The list entries of the "Plugins" and "Tabs" pages, in list order.
  const std::vector<TAutoloadEntry>& AutoloadEntries() const { return autoload_; }
  const std::vector<TTabRecord>& TabRecords() const { return tabs_; }
  // Moves the selected plug-in one place up or down.
  void MovePlugin(int step);
  // The "Tools" page's entries, in list order (the ticks as Active).
  const std::vector<TToolEntry>& ToolEntries() const { return tools_; }
  // The "Tools" page's commands on the selected entry.
  void btnNewToolClick();
  void btnEditToolClick();
  void btnDeleteToolClick();
  // Moves the selected tool: -1 up, 1 down, -2 to the beginning, 2 to the end.
  void MoveTool(int how);
  // Runs the hot key chooser and shows its result in pnlHotkey.
  void btnHotkeyClick();
  // Runs a dialog this one opens (tool editor, hot key chooser) modally; tests answer it.
  std::function<int(QDialog& dialog)> RunModal;
  // The tab preview while the dialog is open; null before it is shown.
  TfrmTabsPreview* Preview() const { return preview_; }

  // Sets the selected tab's background (back) or font colour and refreshes the preview.
  void SetTabColour(bool back, TColorValue colour);

  // ---- Controls, owned by the dialog ----
  QTabWidget* pageSettings = nullptr;
  // General.
  std::vector<QCheckBox*> generalBoxes;  // one per GeneralBoolSettings(), same order
  QComboBox* cmbDefaultPage = nullptr;
  QLabel* pnlHotkey = nullptr;
  QPushButton* btnHotkey = nullptr;
  QCheckBox* chkAutoStart = nullptr;
  // Calendar.
  std::vector<QCheckBox*> calendarBoxes;  // one per CalendarBoolSettings()
  QSpinBox* spnDayInterval = nullptr;
  QSpinBox* spnWorkWeekInterval = nullptr;
  QTimeEdit* timeFrom = nullptr;
  QTimeEdit* timeTo = nullptr;
  QToolButton* imgTimeFrom = nullptr;
  QToolButton* imgTimeTo = nullptr;
  QPushButton* btnNonWorkingColor = nullptr;
  QPushButton* btnNonWorkingDefault = nullptr;
  // Texture.
  QListWidget* lvTextures = nullptr;
  // Tabs.
  QComboBox* cmbTabStyle = nullptr;
  QFontComboBox* cmbTabFont = nullptr;
  QSpinBox* spnTabWidth = nullptr;
  QSpinBox* spnTabSize = nullptr;
  QSpinBox* spnTabVisible = nullptr;
  QCheckBox* chkTabSound = nullptr;
  QLineEdit* txtTabSound = nullptr;
  QToolButton* btnTabSound = nullptr;
  QComboBox* cmbTabNames = nullptr;
  QPushButton* btnTabBack = nullptr;
  QPushButton* btnTabFont = nullptr;
  QPushButton* btnPreview = nullptr;
  // Plugins.
  QListWidget* lbPlugins = nullptr;
  QPushButton* btnPluginUp = nullptr;
  QPushButton* btnPluginDown = nullptr;
  QComboBox* cmbPluginName = nullptr;
  QLabel* lblPluginDescription = nullptr;
  QLabel* lblPluginVersion = nullptr;
  QLabel* lblPluginFileDetails = nullptr;
  // Backups.
  QLineEdit* txtBackupDir = nullptr;
  QToolButton* btnBackupDir = nullptr;
  std::vector<QCheckBox*> backupBoxes;  // one per BackupBoolSettings()
  QLabel* lblStorageCount = nullptr;
  QSpinBox* spnStorageCount = nullptr;
  QTreeWidget* lvBackupLog = nullptr;
  // Tools.
  QListWidget* lstTools = nullptr;
  QPushButton* btnNewTool = nullptr;
  QPushButton* btnEditTool = nullptr;
  QPushButton* btnDeleteTool = nullptr;
  QPushButton* btnToolUp = nullptr;
  QPushButton* btnToolDown = nullptr;
  QPushButton* btnToolFirst = nullptr;
  QPushButton* btnToolLast = nullptr;

  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;

 private:
  QWidget* BuildGeneral();
  QWidget* BuildCalendar();
  QWidget* BuildTexture();
  QWidget* BuildTabs();
  QWidget* BuildPlugins();
  QWidget* BuildPluginsAbout();
  QWidget* BuildBackups();
  QWidget* BuildBackupLog();
  QWidget* BuildTools();
  void LoadTools(const TIniFile& ini);
  void AddToolItem(const TToolEntry& entry, int row);
  void SetUpPreview();
  void ShowPreview();
  void LoadGeneral(const TIniFile& ini);
  void LoadCalendar(const TIniFile& ini);
  void LoadTexture(const TIniFile& ini);
  void LoadTabs(const TIniFile& ini);
  void LoadPlugins(const TIniFile& ini);
  void LoadBackups(const TIniFile& ini);
  void SaveGeneral(TIniFile& ini);
  void SaveCalendar(TIniFile& ini);
  void SaveTexture(TIniFile& ini);
  void SaveTabs(TIniFile& ini);
  // The "Tabs" page's notebook-wide values as its controls show them.
  TTabLook ChosenTabLook() const;
  void SaveBackups(TIniFile& ini);
  void ApplyCalendarViews();
  void ShowPluginDetails(int index);
  void ShowTabColours();
  void PickTimeFor(QTimeEdit* edit, QWidget* anchor);
  void RefreshPreview();
  bool AnyComboDropped() const;

  std::vector<TPluginRecord> plugins_;     // the listed plug-ins, by file name
  std::vector<TAutoloadEntry> autoload_;   // the "Plugins" list, in list order
  std::vector<TTabRecord> tabs_;           // the tab list's records
  std::vector<TTabRecord> tabsShown_;      // the same as loaded
  TTabLook tabLookShown_;                  // the "Tabs" page's values as loaded
  std::vector<TToolEntry> tools_;         // the "Tools" list's entries
  TfrmTabsPreview* preview_ = nullptr;     // owned by the main window while the dialog shows
  bool settingColours_ = false;            // the colour buttons follow a newly chosen tab
  TColorValue nonWorkingColour_ = 0xFFFFFF;
  // What the "General" page found stored. A stored default page the list does not hold and a
  // hot key the panel cannot name are written back as they were while the user leaves them;
  // the start-with-the-desktop entry is written or removed only when its box changed.
  int storedDefaultPage_ = 0;
  int storedHotkey_ = 0;
  QString shownHotkey_;
  bool storedAutoStart_ = false;
  bool loaded_ = false;         // LoadAll ran
  bool previewSetUp_ = false;   // change handlers may refresh the preview
};

// Runs the dialog on page over the main window; true when closed with OK.
bool RunSettingsDialog(int page);
// Fills CommandTargets.RunSettings with RunSettingsDialog.
void InstallSettingsCommand();
