// The settings dialog.
#include "organizer/shell/windows/settings.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "organizer/controls/tab_notebook.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/backup_log.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/shell_popups.h"
#include "organizer/shell/windows/main_window.h"
#include "organizer/shell/windows/hide_show_hotkey.h"
#include "organizer/shell/windows/shell_seams.h"
#include "organizer/shell/windows/tabs_preview.h"
#include "organizer/shell/windows/tool_editor.h"
#include "organizer/shell/windows/window_frame.h"
#include "platform/core/ini_file.h"
#include "platform/core/string_list.h"
#include "platform/gui/button_row.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/file_dialogs.h"
#include "platform/gui/hot_key_manager.h"
#include "platform/gui/locale_forms.h"
#include "platform/gui/qt_dates.h"

namespace {

// Upper limit on the texture numbers tried. LoadTexture stops at the first number that yields no
// picture, so a resource library holding fewer textures simply gives a shorter list.
constexpr int kTextureCount = 25;
// Marks the chosen texture in the item's UserRole data. The code tests whether that data is empty,
// not what it says, so exactly one item should carry the mark at a time.
constexpr const char* kCurrentSelection = "CurrentSelection";

// TColorValue keeps red in the lowest byte, then green, then blue, which is the reverse of the
// usual #RRGGBB order. 0xFF8040 therefore splits into red 0x40, green 0x80 and blue 0xFF, shown as
// #4080ff. Bits above the third byte are dropped.
QColor ToQColor(TColorValue v) { return QColor(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff); }
// The inverse of ToQColor. Shifts bind tighter than the bitwise or, so no brackets are needed: red
// 64, green 128 and blue 255 give 0x40 | 0x8000 | 0xFF0000, which is 0xFF8040. Alpha is lost.
TColorValue FromQColor(const QColor& c) { return c.red() | c.green() << 8 | c.blue() << 16; }

// The button serves as its own colour sample through the style sheet. The unconverted value stays
// with it as a property, because the style sheet holds the colour in the other byte order.
void PaintColourButton(QPushButton* button, TColorValue colour) {
  button->setStyleSheet(QString("background-color: %1").arg(ToQColor(colour).name()));
  button->setProperty("Colour", colour);
}

QCheckBox* Box(const QString& caption, QLayout* layout) {
  auto* box = new QCheckBox(caption);
  layout->addWidget(box);
  return box;
}

// The range also limits values set from the settings file. With a range of 1 to 60, a stored 90 is
// shown as 60, and a page that saves the spin box value then writes 60.
QSpinBox* Spin(int low, int high) {
  auto* spin = new QSpinBox;
  spin->setRange(low, high);
  return spin;
}

// The boxes of a page from their keys, and back.
void LoadBoxes(const TIniFile& ini, const std::vector<QCheckBox*>& boxes,
               const std::vector<TBoolSetting>& keys) {
  // Box i belongs to key i, with nothing but position linking them. A page must create its boxes
  // in the order of its settings list and have at least as many boxes as keys, or the index runs
  // past the end.
  for (size_t i = 0; i < keys.size(); ++i)
    boxes[i]->setChecked(ini.ReadBool(UserSectionName(keys[i].Section), keys[i].Key, keys[i].Default));
}
// Saving a page writes its keys and gives the running program the values of those keys only:
// what the user changed elsewhere since the login (kept in memory and written at shutdown)
// stays as it is.
void SaveBoxes(TIniFile& ini, const std::vector<QCheckBox*>& boxes,
               const std::vector<TBoolSetting>& keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    ini.WriteBool(UserSectionName(keys[i].Section), keys[i].Key, boxes[i]->isChecked());
    SetUserSettingField(keys[i].Section, keys[i].Key, boxes[i]->isChecked());
  }
}
void SaveInteger(TIniFile& ini, const char* section, const char* key, int value) {
  ini.WriteInteger(UserSectionName(section), key, value);
  SetUserSettingField(section, key, value);
}
void SaveFloat(TIniFile& ini, const char* section, const char* key, double value) {
  ini.WriteFloat(UserSectionName(section), key, value);
  SetUserSettingField(section, key, value);
}

}  // namespace

// Builds the controls and their connections but reads no settings; LoadAll fills the pages when
// the dialog is first shown. The edits then live in the controls and in members such as tabs_,
// tools_ and autoload_ until btnOKClick writes them, so Cancel has nothing to undo.
TfrmSettings::TfrmSettings(QWidget* owner) : QDialog(owner) {
  setObjectName("frmSettings");
  setWindowTitle("Settings");
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel("Some changes will not take effect until Kestrum is restarted.");
  intro->setWordWrap(true);
  layout->addWidget(intro);
  pageSettings = new QTabWidget;
  pageSettings->setObjectName("pageSettings");
  // The order of these calls fixes the page indexes. RunSettingsDialog receives such an index and
  // ShowPreview compares the current one with Tabs, so inserting or moving a page means adjusting
  // both the callers and that constant.
  pageSettings->addTab(BuildGeneral(), "General");
  pageSettings->addTab(BuildCalendar(), "Calendar");
  pageSettings->addTab(BuildTexture(), "Texture");
  pageSettings->addTab(BuildTabs(), "Tabs");
  pageSettings->addTab(BuildPlugins(), "Plugins");
  pageSettings->addTab(BuildPluginsAbout(), "Plugins - About");
  pageSettings->addTab(BuildBackups(), "Backups");
  pageSettings->addTab(BuildBackupLog(), "Backups - Log");
  pageSettings->addTab(BuildTools(), "Tools");
  layout->addWidget(pageSettings);
  btnOK = new QPushButton("OK");
  btnOK->setObjectName("btnOK");
  btnCancel = new QPushButton("Cancel");
  btnCancel->setObjectName("btnCancel");
  layout->addLayout(ButtonRow({}, {btnOK, btnCancel}, btnOK));
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The colour dialog returns an invalid colour when it is cancelled. The function then reports
  // false and leaves the caller's colour as it was, so callers can stop without restoring
  // anything.
  ChooseColour = [this](QColor& colour) {
    const QColor chosen = QColorDialog::getColor(colour, this);
    if (!chosen.isValid()) return false;
    colour = chosen;
    return true;
  };
  // LoadGeneral and SaveGeneral both read this member instead of asking for the folder again, so
  // the autostart state is compared and changed in the same place.
  AutostartDir = AutostartFolder();
  // The tool editor and the hotkey chooser are both run through this function, so replacing it
  // changes how they are shown without touching the click handlers.
  RunModal = [](QDialog& dialog) { return dialog.exec(); };
  // These connections come last because btnHotkey and btnPreview exist only after the page
  // builders have run. Connecting currentChanged here also means that the page change caused by
  // adding the first tab doesn't reach ShowPreview.
  connect(btnHotkey, &QPushButton::clicked, this, [this] { btnHotkeyClick(); });
  connect(btnPreview, &QPushButton::toggled, this, [this] { ShowPreview(); });
  connect(pageSettings, &QTabWidget::currentChanged, this, [this] { ShowPreview(); });
  resize(700, 480);
}

// The preview is given the main window, not this dialog, as its owner, so the dialog has to delete
// it itself. After done() the pointer is already null and the delete does nothing; this covers a
// dialog destroyed without being closed that way.
TfrmSettings::~TfrmSettings() { delete preview_; }

// ---- Pages ---------------------------------------------------------------------------------

QWidget* TfrmSettings::BuildGeneral() {
  // Captions, object names and GeneralBoolSettings() run in parallel, and the loop length comes
  // from the settings list. A new setting needs an entry at the same position in all three,
  // otherwise boxes get the wrong key or the loop reads beyond the arrays.
  static const char* captions[] = {"Minimize on close",
                                   "Minimize to task tray",
                                   "Prompt on exit",
                                   "Save size and positon on exit",
                                   "Save non-plugin tab order on exit",
                                   "Start minimized",
                                   "Show \"Messages\" on start",
                                   "Show \"WhereAmI\" on start",
                                   "Use mini screen saver when locked",
                                   "Show date/time in main caption",
                                   "Show unread messages prompt at login"};
  static const char* names[] = {"chkMinimizeOnClose", "chkMinimizeToTray", "chkPromptOnExit",
                                "chkSaveSizePosition", "chkSaveTabOrder", "chkStartMinimized",
                                "chkShowMessages", "chkShowWhereAmI", "chkScreenSaver",
                                "chkShowDateTime", "chkUnreadMessages"};
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  for (size_t i = 0; i < GeneralBoolSettings().size(); ++i) {
    generalBoxes.push_back(Box(captions[i], layout));
    generalBoxes.back()->setObjectName(names[i]);
  }
  // Kept out of generalBoxes because its state comes from the autostart folder and not from a key
  // in the settings file. In that list it would also shift the match between boxes and keys.
  chkAutoStart = Box("Automatically start with Windows", layout);
  chkAutoStart->setObjectName("chkAutoStart");
  auto* form = new QFormLayout;
  cmbDefaultPage = new QComboBox;
  cmbDefaultPage->setObjectName("cmbDefaultPage");
  for (const std::string& c : DefaultPageCaptions()) cmbDefaultPage->addItem(QString::fromStdString(c));
  form->addRow("Default page:", cmbDefaultPage);
  auto* hotkey = new QHBoxLayout;
  pnlHotkey = new QLabel;
  pnlHotkey->setObjectName("pnlHotkey");
  pnlHotkey->setFrameShape(QFrame::Panel);
  pnlHotkey->setFrameShadow(QFrame::Sunken);
  pnlHotkey->setMinimumWidth(160);
  btnHotkey = new QPushButton("...");
  btnHotkey->setObjectName("btnHotkey");
  hotkey->addWidget(pnlHotkey, 1);
  hotkey->addWidget(btnHotkey);
  form->addRow("Hide/Show hotkey:", hotkey);
  layout->addLayout(form);
  layout->addStretch();
  return page;
}

QWidget* TfrmSettings::BuildCalendar() {
  // The order must follow CalendarBoolSettings(), as LoadBoxes and SaveBoxes match by position.
  // Positions 0 and 1 are also used directly for the link between tasks and completed tasks.
  static const char* captions[] = {"Show Tasks in Calendar", "Show completed Tasks in Calendar",
                                   "Show Planner in Calendar", "Show Anniversaries in Calendar",
                                   "Show Expenses in Calendar", "Show entity type in Calendar",
                                   "Show icons", "Show scrollbars"};
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  for (const char* c : captions) calendarBoxes.push_back(Box(c, layout));
  connect(calendarBoxes[0], &QCheckBox::toggled, calendarBoxes[1], &QWidget::setEnabled);
  auto* form = new QFormLayout;
  auto interval = [form](QSpinBox*& spin, const char* caption) {
    // The spin box comes in as a reference to the member pointer, so the helper can create the
    // control and store it in one go. The range excludes 0, so an interval saved from here is at
    // least one minute.
    spin = Spin(1, 60);
    spin->setSuffix(" mins");
    form->addRow(caption, spin);
  };
  interval(spnDayInterval, "Day view time interval:");
  interval(spnWorkWeekInterval, "Work Week view time interval:");
  auto time = [this, form](QTimeEdit*& edit, QToolButton*& clock, const char* caption) {
    edit = new QTimeEdit;
    ShowLocaleTimes(*edit);
    clock = new QToolButton;
    clock->setText("\u231A");
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(clock);
    form->addRow(caption, row);
    // The handler copies both pointers into itself. It runs long after this helper has returned,
    // so it must not depend on the helper's own parameters.
    connect(clock, &QToolButton::clicked, this, [this, e = edit, c = clock] { PickTimeFor(e, c); });
  };
  time(timeFrom, imgTimeFrom, "Working hours from:");
  time(timeTo, imgTimeTo, "to");
  timeFrom->setObjectName("timeFrom");
  timeTo->setObjectName("timeTo");
  auto* colour = new QHBoxLayout;
  btnNonWorkingColor = new QPushButton;
  btnNonWorkingColor->setObjectName("btnNonWorkingColor");
  btnNonWorkingDefault = new QPushButton("Default");
  colour->addWidget(btnNonWorkingColor, 1);
  colour->addWidget(btnNonWorkingDefault);
  form->addRow("Non working color", colour);
  // A chosen colour changes only nonWorkingColour_ and the button. The file and the calendar views
  // get it in SaveCalendar, so Cancel drops it.
  connect(btnNonWorkingColor, &QPushButton::clicked, this, [this] {
    QColor c = ToQColor(nonWorkingColour_);
    if (!ChooseColour(c)) return;
    nonWorkingColour_ = FromQColor(c);
    PaintColourButton(btnNonWorkingColor, nonWorkingColour_);
  });
  connect(btnNonWorkingDefault, &QPushButton::clicked, this, [this] {
    // White, the same value LoadCalendar falls back on when the file has no colour. The two should
    // be changed together.
    nonWorkingColour_ = 0xFFFFFF;
    PaintColourButton(btnNonWorkingColor, nonWorkingColour_);
  });
  layout->addLayout(form);
  layout->addStretch();
  return page;
}

QWidget* TfrmSettings::BuildTexture() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  lvTextures = new QListWidget;
  lvTextures->setObjectName("lvTextures");
  lvTextures->setViewMode(QListView::IconMode);
  lvTextures->setMovement(QListView::Static);
  lvTextures->setResizeMode(QListView::Adjust);
  layout->addWidget(lvTextures);
  // Gives the list a single choice that is kept apart from Qt's own selection. A click on the
  // marked texture does nothing; a click on another removes the mark and background from all items
  // before setting them on the clicked one. Qt's selection is then cleared so that its highlight
  // doesn't hide or compete with that background.
  connect(lvTextures, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (!item->data(Qt::UserRole).toString().isEmpty()) return;
    for (int i = 0; i < lvTextures->count(); ++i) {
      lvTextures->item(i)->setData(Qt::UserRole, QString());
      lvTextures->item(i)->setBackground(Qt::NoBrush);
    }
    item->setData(Qt::UserRole, kCurrentSelection);
    item->setBackground(palette().highlight());
    lvTextures->clearSelection();
  });
  return page;
}

QWidget* TfrmSettings::BuildTabs() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  cmbTabStyle = new QComboBox;
  cmbTabStyle->setObjectName("cmbTabStyle");
  cmbTabStyle->addItems({"Round", "Rectangle", "Round Rectangle", "Cut"});
  form->addRow("Style:", cmbTabStyle);
  cmbTabFont = new QFontComboBox;
  cmbTabFont->setObjectName("cmbTabFont");
  cmbTabFont->setEditable(true);  // shows a stored font the list does not hold
  // Pressing Enter after typing a font name would otherwise add the typed text to the list of
  // fonts.
  cmbTabFont->setInsertPolicy(QComboBox::NoInsert);
  form->addRow("Font:", cmbTabFont);
  spnTabWidth = Spin(0, 100);
  spnTabSize = Spin(0, 100);
  spnTabVisible = Spin(0, 100);
  form->addRow("Width:", spnTabWidth);
  form->addRow("Size:", spnTabSize);
  form->addRow("Visible:", spnTabVisible);
  chkTabSound = new QCheckBox;
  form->addRow("Sound:", chkTabSound);
  auto* sound = new QHBoxLayout;
  txtTabSound = new QLineEdit;
  txtTabSound->setObjectName("txtTabSound");
  AttachEditPopup(txtTabSound);
  btnTabSound = new QToolButton;
  btnTabSound->setText("...");
  sound->addWidget(txtTabSound, 1);
  sound->addWidget(btnTabSound);
  form->addRow("Sound File:", sound);
  connect(btnTabSound, &QToolButton::clicked, this, [this] {
    TFileDialogOptions o;
    o.Title = "Select Sound File";
    o.Filter = "Wav Files (*.wav)|*.wav";
    o.DefaultExt = "wav";
    // The trimmed text of the field is the dialog's starting file and the same variable receives
    // the choice. The field is changed only when the dialog reports success, so cancelling keeps
    // what was typed.
    std::string file = Trim(txtTabSound->text().toStdString());
    if (RunFileDialog(o, file, this)) txtTabSound->setText(QString::fromStdString(file));
  });
  cmbTabNames = new QComboBox;
  cmbTabNames->setObjectName("cmbTabNames");
  form->addRow("Tab:", cmbTabNames);
  auto* colours = new QHBoxLayout;
  btnTabBack = new QPushButton("Background");
  btnTabFont = new QPushButton("Font colour");
  colours->addWidget(btnTabBack);
  colours->addWidget(btnTabFont);
  form->addRow("Colours:", colours);
  btnPreview = new QPushButton("Toggle preview");
  btnPreview->setObjectName("btnPreview");
  btnPreview->setCheckable(true);
  form->addRow(btnPreview);
  connect(cmbTabNames, &QComboBox::currentIndexChanged, this, [this] { ShowTabColours(); });
  // One handler serves both colour buttons and tells them apart by the captured pointer. With no
  // tabs the combo index is -1 and the click is ignored. The colour goes through SetTabColour so
  // that the record, the buttons and the preview change together.
  for (QPushButton* b : {btnTabBack, btnTabFont})
    connect(b, &QPushButton::clicked, this, [this, b] {
      const int i = cmbTabNames->currentIndex();
      if (i < 0 || i >= static_cast<int>(tabs_.size())) return;
      QColor c = ToQColor(b == btnTabBack ? tabs_[i].ColorBack : tabs_[i].ColorFont);
      if (ChooseColour(c)) SetTabColour(b == btnTabBack, FromQColor(c));
    });
  connect(cmbTabStyle, &QComboBox::currentIndexChanged, this, [this] { RefreshPreview(); });
  // The text signal is used because the box is editable: it covers typed names as well as picks
  // from the list. Refreshes asked for while the page is still loading are turned away by
  // RefreshPreview.
  connect(cmbTabFont, &QComboBox::editTextChanged, this, [this] { RefreshPreview(); });
  for (QSpinBox* s : {spnTabWidth, spnTabSize, spnTabVisible})
    connect(s, &QSpinBox::valueChanged, this, [this] { RefreshPreview(); });
  return page;
}

QWidget* TfrmSettings::BuildPlugins() {
  auto* page = new QWidget;
  auto* layout = new QHBoxLayout(page);
  lbPlugins = new QListWidget;
  lbPlugins->setObjectName("lbPlugins");
  layout->addWidget(lbPlugins, 1);
  auto* side = new QVBoxLayout;
  btnPluginUp = new QPushButton("Move up");
  btnPluginDown = new QPushButton("Move down");
  side->addWidget(btnPluginUp);
  side->addWidget(btnPluginDown);
  side->addStretch();
  layout->addLayout(side);
  connect(btnPluginUp, &QPushButton::clicked, this, [this] { MovePlugin(-1); });
  connect(btnPluginDown, &QPushButton::clicked, this, [this] { MovePlugin(1); });
  // A tick is written to the entry with the same row number, so lbPlugins and autoload_ must stay
  // in the same order. LoadPlugins and MovePlugin silence the list while they change both, so this
  // handler can't write to the wrong entry halfway.
  connect(lbPlugins, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    const int row = lbPlugins->row(item);
    if (row >= 0 && row < static_cast<int>(autoload_.size()))
      autoload_[row].Autoload = item->checkState() == Qt::Checked;
  });
  // Changing the check state raises itemChanged, so the handler above updates autoload_ and
  // nothing needs storing here.
  connect(lbPlugins, &QListWidget::itemDoubleClicked, this, [](QListWidgetItem* item) {
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  });
  return page;
}

QWidget* TfrmSettings::BuildPluginsAbout() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  cmbPluginName = new QComboBox;
  cmbPluginName->setObjectName("cmbPluginName");
  lblPluginDescription = new QLabel;
  lblPluginDescription->setWordWrap(true);
  lblPluginVersion = new QLabel;
  lblPluginFileDetails = new QLabel;
  lblPluginFileDetails->setObjectName("lblPluginFileDetails");
  form->addRow("Plugin:", cmbPluginName);
  form->addRow("Description:", lblPluginDescription);
  form->addRow("Version:", lblPluginVersion);
  form->addRow("File:", lblPluginFileDetails);
  connect(cmbPluginName, &QComboBox::currentIndexChanged, this,
          [this](int i) { ShowPluginDetails(i); });
  return page;
}

QWidget* TfrmSettings::BuildBackups() {
  static const char* captions[] = {"Backup when Kestrum closes",
                                   "Use date and time in backup filename",
                                   "Overwrite old backups without asking",
                                   "Password protect backup file", "Display message when complete"};
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel("Directory location for backups:"));
  auto* dir = new QHBoxLayout;
  txtBackupDir = new QLineEdit;
  txtBackupDir->setObjectName("txtBackupDir");
  AttachEditPopup(txtBackupDir);
  btnBackupDir = new QToolButton;
  btnBackupDir->setText("...");
  dir->addWidget(txtBackupDir, 1);
  dir->addWidget(btnBackupDir);
  layout->addLayout(dir);
  connect(btnBackupDir, &QToolButton::clicked, this, [this] {
    const QString chosen =
        QFileDialog::getExistingDirectory(this, "Select Backup Directory", txtBackupDir->text());
    if (!chosen.isEmpty()) txtBackupDir->setText(chosen);
  });
  for (const char* c : captions) backupBoxes.push_back(Box(c, layout));
  auto* count = new QHBoxLayout;
  lblStorageCount = new QLabel("Maximum number of backups kept:");
  spnStorageCount = Spin(0, 1000);
  spnStorageCount->setObjectName("spnStorageCount");
  count->addWidget(lblStorageCount);
  count->addWidget(spnStorageCount);
  count->addStretch();
  layout->addLayout(count);
  // The number of backups kept can be edited only while the filename carries date and time, which
  // is box 1. The casts are needed because a braced list of a QLabel pointer and a QSpinBox
  // pointer has no common type to deduce.
  for (QWidget* w : {static_cast<QWidget*>(lblStorageCount), static_cast<QWidget*>(spnStorageCount)})
    connect(backupBoxes[1], &QCheckBox::toggled, w, &QWidget::setEnabled);
  layout->addStretch();
  return page;
}

QWidget* TfrmSettings::BuildBackupLog() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  lvBackupLog = new QTreeWidget;
  lvBackupLog->setObjectName("lvBackupLog");
  lvBackupLog->setRootIsDecorated(false);
  QStringList header;
  for (const std::string& c : BackupLogColumns()) header << QString::fromStdString(c);
  lvBackupLog->setHeaderLabels(header);
  // Four widths for four columns. The same count appears in the loop of btnOKClick that reads the
  // rows back, so a new column has to be added there too or its text is lost when the log is
  // rewritten.
  const int widths[] = {125, 300, 75, 75};
  for (int c = 0; c < 4; ++c) lvBackupLog->setColumnWidth(c, widths[c]);
  layout->addWidget(lvBackupLog);
  return page;
}

QWidget* TfrmSettings::BuildTools() {
  auto* page = new QWidget;
  auto* layout = new QHBoxLayout(page);
  lstTools = new QListWidget;
  lstTools->setObjectName("lstTools");
  layout->addWidget(lstTools, 1);
  auto* side = new QVBoxLayout;
  // The table holds the addresses of the button members, so the loop can create each button and
  // store it in its member. The buttons must exist before the connections below use them.
  const std::pair<QPushButton**, const char*> buttons[] = {
      {&btnNewTool, "New"}, {&btnEditTool, "Edit"}, {&btnDeleteTool, "Delete"},
      {&btnToolUp, "Move up"}, {&btnToolDown, "Move down"}, {&btnToolFirst, "Move to beginning"},
      {&btnToolLast, "Move to end"}};
  for (const auto& [button, caption] : buttons) {
    *button = new QPushButton(caption);
    side->addWidget(*button);
  }
  side->addStretch();
  layout->addLayout(side);
  connect(btnNewTool, &QPushButton::clicked, this, [this] { btnNewToolClick(); });
  connect(btnEditTool, &QPushButton::clicked, this, [this] { btnEditToolClick(); });
  connect(lstTools, &QListWidget::itemDoubleClicked, this, [this] { btnEditToolClick(); });
  connect(btnDeleteTool, &QPushButton::clicked, this, [this] { btnDeleteToolClick(); });
  connect(btnToolUp, &QPushButton::clicked, this, [this] { MoveTool(-1); });
  connect(btnToolDown, &QPushButton::clicked, this, [this] { MoveTool(1); });
  // MoveTool reads -1 and 1 as one step, while -2 and 2 are codes for the beginning and the end,
  // not a move by two rows.
  connect(btnToolFirst, &QPushButton::clicked, this, [this] { MoveTool(-2); });
  connect(btnToolLast, &QPushButton::clicked, this, [this] { MoveTool(2); });
  // Rows of lstTools and positions in tools_ must agree, since the row alone decides which tool is
  // switched on or off. This signal also fires when an item's text changes, which is why the
  // methods below block it while they work on the list.
  connect(lstTools, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    const int row = lstTools->row(item);
    if (row >= 0 && row < static_cast<int>(tools_.size()))
      tools_[row].Active = item->checkState() == Qt::Checked;
  });
  return page;
}

// ---- Load ----------------------------------------------------------------------------------

void TfrmSettings::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog can receive more than one show event, for example after being hidden and shown again.
  // Loading a second time would overwrite what the user has changed in the meantime.
  if (loaded_) return;
  CentreOverOwner(*this, Globals.MainWindowHandle);
  LoadAll();
}

void TfrmSettings::LoadAll() {
  loaded_ = true;
  const TIniFile ini(Globals.SettingsFile);
  LoadGeneral(ini);
  LoadCalendar(ini);
  LoadTexture(ini);
  LoadBackups(ini);
  // Plugins must be loaded before the tabs, because LoadTabs hands plugins_ to LoadTabRecords.
  // SetUpPreview in turn needs the finished tabs_ for its captions.
  LoadPlugins(ini);
  LoadTools(ini);
  LoadTabs(ini);
  lvBackupLog->clear();
  for (const TBackupLogRow& row : ReadBackupLog(BackupLogFile())) {
    QStringList cells;
    for (const std::string& c : row) cells << QString::fromStdString(c);
    lvBackupLog->addTopLevelItem(new QTreeWidgetItem(cells));
  }
  SetUpPreview();
  // Set last, because filling the controls raises the same change signals as the user does. Until
  // this is true, RefreshPreview ignores them and the preview isn't redrawn from half-loaded
  // values.
  previewSetUp_ = true;
}

void TfrmSettings::LoadGeneral(const TIniFile& ini) {
  LoadBoxes(ini, generalBoxes, GeneralBoolSettings());
  const std::string section = UserSectionName("General");
  storedDefaultPage_ = ini.ReadInteger(section, "DefaultPage", 0);
  // A stored page number beyond the list leaves the box empty instead of showing a wrong page. If
  // the box held five pages, a stored 7 would give -1, and SaveGeneral would then write the 7 back
  // unless the user picked something.
  cmbDefaultPage->setCurrentIndex(storedDefaultPage_ < cmbDefaultPage->count() ? storedDefaultPage_ : -1);
  storedHotkey_ = ini.ReadInteger(section, "HideShowHotkey", 0);
  // The text is remembered beside the stored number. SaveGeneral compares the panel with it and,
  // when they match, writes the old number back without converting it from text.
  shownHotkey_ = QString::fromStdString(THotKeyManager::HotKeyToText(storedHotkey_));
  pnlHotkey->setText(shownHotkey_);
  storedAutoStart_ = AutostartEnabled(AutostartDir);
  chkAutoStart->setChecked(storedAutoStart_);
}

void TfrmSettings::LoadCalendar(const TIniFile& ini) {
  LoadBoxes(ini, calendarBoxes, CalendarBoolSettings());
  // The toggled signal comes only when a box really changes, so a box that already had the loaded
  // value would leave its dependent box in the wrong state. It is therefore set here directly.
  calendarBoxes[1]->setEnabled(calendarBoxes[0]->isChecked());
  const std::string section = UserSectionName("Calendar");
  spnDayInterval->setValue(ini.ReadInteger(section, "DayViewInterval", 15));
  spnWorkWeekInterval->setValue(ini.ReadInteger(section, "WorkWeekViewInterval", 15));
  int h = 0, m = 0;
  // The file keeps a working hour as one floating-point number, 9.0 and 17.0 by default, while the
  // time edits need hour and minute. SaveCalendar converts back with HoursOfTime.
  TimeOfHours(ini.ReadFloat(section, "WorkingHoursFrom", 9.0), h, m);
  timeFrom->setTime(QTime(h, m));
  TimeOfHours(ini.ReadFloat(section, "WorkingHoursTo", 17.0), h, m);
  timeTo->setTime(QTime(h, m));
  nonWorkingColour_ = ini.ReadInteger(section, "NonWorkingHoursColor", 0xFFFFFF);
  PaintColourButton(btnNonWorkingColor, nonWorkingColour_);
}

void TfrmSettings::LoadTexture(const TIniFile& ini) {
  lvTextures->clear();
  // The stored index counts from 0 but the resource names count from 1, so the default of 10 marks
  // TEXTURE11. An index beyond the loaded pictures marks nothing.
  const int chosen = ini.ReadInteger(UserSectionName("Settings"), "TextureIndex", 10);
  for (int n = 1; n <= kTextureCount; ++n) {
    QImage bitmap;
    // Numbers are padded to two digits, so 3 asks for TEXTURE03. The first missing or empty
    // picture ends the loop; this also guarantees that picture n sits in row n - 1, on which the
    // comparison below and SaveTexture rely.
    if (!LoadResourceBitmap(Globals.ResourceLibrary,
                            "TEXTURE" + QString("%1").arg(n, 2, 10, QChar('0')).toStdString(), bitmap) ||
        bitmap.isNull())
      break;
    // The first picture sets the icon size and the height for the whole list, which is a single
    // row that scrolls sideways. A picture 64 pixels high gives 64 * 1.4 = 89.6, rounded to 90,
    // plus 8, so a list 98 pixels high.
    if (n == 1) {
      lvTextures->setIconSize(bitmap.size());
      lvTextures->setFixedHeight(static_cast<int>(std::lround(bitmap.height() * 1.4)) + 8);
      lvTextures->setFlow(QListView::LeftToRight);
      lvTextures->setWrapping(false);
    }
    auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(bitmap)), "");
    lvTextures->addItem(item);
    if (n - 1 == chosen) {
      item->setData(Qt::UserRole, kCurrentSelection);
      item->setBackground(palette().highlight());
      lvTextures->scrollToItem(item);
    }
  }
}

void TfrmSettings::LoadTabs(const TIniFile& ini) {
  TPagesTabsData current;
  // The look of the running notebook is handed to ReadTabLook along with the file. Without a main
  // window a default-constructed set of values takes its place.
  if (frmMain) current = frmMain->nbMain->PagesTabs();
  const TTabLook look = ReadTabLook(
      ini, {static_cast<int>(current.TabsStyle), current.TabsFontName, current.TabsWidth, current.TabsFontSize,
            current.TabsVisible, current.TabsSound, current.TabsSoundFileName});
  cmbTabStyle->setCurrentIndex(look.Style);
  // A font the list does not hold (the notebook's "Arial" is served under another name) is
  // shown and kept as it is.
  const QString font = QString::fromStdString(look.Font);
  const int fontIndex = cmbTabFont->findText(font, Qt::MatchFixedString);
  // For a font that isn't in the list the index is -1, which also empties the edit field. The
  // stored name must therefore be put in afterwards, not before.
  cmbTabFont->setCurrentIndex(fontIndex);
  if (fontIndex < 0) cmbTabFont->setEditText(font);
  spnTabWidth->setValue(look.Width);
  spnTabSize->setValue(look.Size);
  spnTabVisible->setValue(look.Visible);
  chkTabSound->setChecked(look.SoundUse);
  txtTabSound->setText(QString::fromStdString(look.Sound));
  // What the controls show, which OK compares with: a spin or combo may not hold the stored
  // value as it is.
  tabLookShown_ = ChosenTabLook();
  tabs_ = LoadTabRecords(ini, plugins_);
  // A copy of the records as loaded, which SaveTabRecords receives beside the edited ones. It has
  // to be taken before any colour is changed. tabs_ itself must be filled before the combo box,
  // because adding the first name already triggers ShowTabColours.
  tabsShown_ = tabs_;
  cmbTabNames->clear();
  for (const TTabRecord& t : tabs_) cmbTabNames->addItem(QString::fromStdString(t.Text()));
  cmbTabNames->setCurrentIndex(0);
  // The first addItem has already made row 0 current, so setting index 0 may raise no signal. The
  // direct call makes sure that the buttons show the first tab's colours.
  ShowTabColours();
}

void TfrmSettings::LoadPlugins(const TIniFile& ini) {
  // Two lists with orders of their own: plugins_ is indexed by the combo box of the About page,
  // while autoload_ follows lbPlugins and is reordered by MovePlugin. An index into one must not
  // be used for the other.
  plugins_ = ListPluginRecords(Globals.PluginsDir);
  autoload_ = AutoloadList(ini, plugins_);
  const QSignalBlocker block(lbPlugins);
  lbPlugins->clear();
  for (const TAutoloadEntry& e : autoload_) {
    auto* item = new QListWidgetItem(QString::fromStdString(e.Plugin.Name));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(e.Autoload ? Qt::Checked : Qt::Unchecked);
    lbPlugins->addItem(item);
  }
  cmbPluginName->clear();
  for (const TPluginRecord& p : plugins_) cmbPluginName->addItem(QString::fromStdString(p.Name));
  if (cmbPluginName->count() > 0) {
    cmbPluginName->setCurrentIndex(0);
    ShowPluginDetails(0);
  }
}

void TfrmSettings::LoadBackups(const TIniFile& ini) {
  LoadBoxes(ini, backupBoxes, BackupBoolSettings());
  const std::string section = UserSectionName("Backups");
  txtBackupDir->setText(QString::fromStdString(ini.ReadString(section, "Directory", "")));
  spnStorageCount->setValue(ini.ReadInteger(section, "StorageCount", 7));
  // Set directly for the same reason as on the calendar page: without a change of the box there is
  // no toggled signal.
  lblStorageCount->setEnabled(backupBoxes[1]->isChecked());
  spnStorageCount->setEnabled(backupBoxes[1]->isChecked());
}

// ---- Page actions --------------------------------------------------------------------------

void TfrmSettings::MovePlugin(int step) {
  // With no current row this is -1 and the method returns below, as it does for a step past either
  // end of the list.
  const int row = lbPlugins->currentRow();
  const int to = row + step;
  if (row < 0 || to < 0 || to >= lbPlugins->count()) return;
  const QSignalBlocker block(lbPlugins);
  // Swapping is enough because the step is one row. With row 2 and step -1, entries 1 and 2 change
  // places while the item is taken from row 2 and put in at row 1, which gives the same order.
  // Making the moved row current lets repeated clicks carry the same plugin further.
  std::swap(autoload_[row], autoload_[to]);
  QListWidgetItem* item = lbPlugins->takeItem(row);
  lbPlugins->insertItem(to, item);
  lbPlugins->setCurrentRow(to);
}

void TfrmSettings::ShowPluginDetails(int index) {
  if (index < 0 || index >= static_cast<int>(plugins_.size())) return;
  const TPluginRecord& p = plugins_[index];
  lblPluginDescription->setText(QString::fromStdString(p.Description));
  lblPluginVersion->setText(QString::fromStdString(p.Version));
  // Folder and file name are joined as they are, so Globals.PluginsDir has to end with a
  // separator.
  const QFileInfo file(QString::fromStdString(Globals.PluginsDir + p.FileName));
  lblPluginFileDetails->setText(
      QString("%1 - %2 - %3 bytes")
          .arg(QString::fromStdString(p.FileName),
               QString::fromStdString(FormatDateTime("ddddd", FromQDate(file.lastModified().date()))))
          .arg(file.size()));
}

void TfrmSettings::ShowTabColours() {
  const int i = cmbTabNames->currentIndex();
  if (i < 0 || i >= static_cast<int>(tabs_.size())) return;
  // While this is set, RefreshPreview does nothing, so painting the buttons can't start a redraw.
  // An early return must not be added between the two assignments, or the preview would stop
  // following changes.
  settingColours_ = true;
  PaintColourButton(btnTabBack, tabs_[i].ColorBack);
  PaintColourButton(btnTabFont, tabs_[i].ColorFont);
  settingColours_ = false;
  if (preview_) preview_->SelectTab(i);
}

void TfrmSettings::SetTabColour(bool back, TColorValue colour) {
  const int i = cmbTabNames->currentIndex();
  if (i < 0 || i >= static_cast<int>(tabs_.size())) return;
  (back ? tabs_[i].ColorBack : tabs_[i].ColorFont) = colour;
  // ShowTabColours clears settingColours_ again before it returns, so the refresh that follows is
  // carried out. The new colour is so far only in tabs_; SaveTabs writes it on OK.
  ShowTabColours();
  RefreshPreview();
}

void TfrmSettings::PickTimeFor(QTimeEdit* edit, QWidget* anchor) {
  // The time picker is a hook on the main window. Without the window or the hook, the clock
  // buttons do nothing and the time can still be typed.
  if (!frmMain || !frmMain->CommandLinks.PickTime) return;
  int hour = 0, minute = 0;
  // The point passed is the lower left corner of the clock button in screen coordinates. A false
  // result leaves the edit unchanged, so hour and minute aren't used with their starting zeros.
  if (frmMain->CommandLinks.PickTime(anchor->mapToGlobal(QPoint(0, anchor->height())), hour, minute))
    edit->setTime(QTime(hour, minute));
}

void TfrmSettings::SetUpPreview() {
  if (preview_) return;
  QWidget* main = Globals.MainWindowHandle;
  preview_ = new TfrmTabsPreview(main);
  std::vector<std::string> captions;
  for (const TTabRecord& t : tabs_) captions.push_back(ProperCase(t.Text()));
  preview_->SetCaptions(captions);
  if (main) {
    const QRect frame = main->geometry();
    // Centres the preview across the main window, level with its top. With the centre at x = 800
    // and a preview 300 wide, the left edge is at 650. It takes the main window's height if that
    // is over 100 and otherwise keeps its own.
    preview_->setGeometry(frame.center().x() - preview_->width() / 2, frame.top(), preview_->width(),
                          frame.height() > 100 ? frame.height() : preview_->height());
  }
  // Closing the preview by hand has to release the toggle button as well. The signal is blocked so
  // that this doesn't call ShowPreview while the preview is still closing.
  connect(preview_, &TfrmTabsPreview::Closed, this, [this] {
    const QSignalBlocker block(btnPreview);
    btnPreview->setChecked(false);
  });
}

void TfrmSettings::ShowPreview() {
  if (!preview_) return;
  // The preview is visible only with the button pressed and the Tabs page in front. Switching to
  // another page hides it but leaves the button pressed, so it reappears when the user comes back.
  const bool wanted = btnPreview->isChecked() && pageSettings->currentIndex() == Tabs;
  if (wanted == preview_->isVisible()) return;
  if (wanted) {
    preview_->show();
    RefreshPreview();
  } else {
    preview_->hide();
  }
}

void TfrmSettings::RefreshPreview() {
  // Three cases in which a redraw is refused: the first load hasn't finished, the colour buttons
  // are being painted, or the preview doesn't exist because it hasn't been made or done() has
  // deleted it.
  if (!previewSetUp_ || settingColours_ || !preview_) return;
  TTabsPreviewLook look;
  look.Style = cmbTabStyle->currentIndex();
  look.FontName = cmbTabFont->currentText().toStdString();
  look.Width = spnTabWidth->value();
  look.FontSize = spnTabSize->value();
  look.Visible = spnTabVisible->value();
  for (const TTabRecord& t : tabs_) look.Tabs.push_back({ProperCase(t.Text()), t.ColorBack, t.ColorFont});
  preview_->Refresh(look);
}

void TfrmSettings::done(int result) {
  // accept() and reject() both end in done(), so the preview goes away on OK, Cancel and Escape
  // alike. Setting the pointer to null keeps ShowPreview and RefreshPreview from using it
  // afterwards and makes the destructor's delete harmless.
  if (preview_) {
    preview_->hide();
    preview_->close();
    delete preview_;
    preview_ = nullptr;
  }
  QDialog::done(result);
}

// ---- Tools ---------------------------------------------------------------------------------

void TfrmSettings::LoadTools(const TIniFile& ini) {
  tools_ = ReadToolEntries(ini);
  const QSignalBlocker block(lstTools);
  lstTools->clear();
  for (size_t i = 0; i < tools_.size(); ++i) AddToolItem(tools_[i], static_cast<int>(i));
}

void TfrmSettings::AddToolItem(const TToolEntry& entry, int row) {
  // Blockers can be nested: this one restores the state it found, so a call from LoadTools leaves
  // the list blocked until LoadTools itself is finished.
  const QSignalBlocker block(lstTools);
  auto* item = new QListWidgetItem(QString::fromStdString(ToolListText(entry.Title)));
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(entry.Active ? Qt::Checked : Qt::Unchecked);
  lstTools->insertItem(row, item);
}

void TfrmSettings::btnNewToolClick() {
  TfrmTool editor("New Tool", this);
  if (RunModal(editor) != QDialog::Accepted) return;
  TToolEntry entry = editor.Entry();
  // A new tool starts switched on. It is appended to tools_, and the list's count before the
  // insertion is the matching row: with three tools present, both the entry and the item get
  // position 3.
  entry.Active = true;
  tools_.push_back(entry);
  AddToolItem(entry, lstTools->count());
}

void TfrmSettings::btnEditToolClick() {
  const int row = lstTools->currentRow();
  if (row < 0 || row >= static_cast<int>(tools_.size())) return;
  TfrmTool editor("Edit Tool", this);
  editor.Fill(tools_[row]);
  if (RunModal(editor) != QDialog::Accepted) return;
  const TToolEntry typed = editor.Entry();
  TToolEntry& entry = tools_[row];
  // Only the four fields typed in the editor are taken over. Active belongs to the tick box in the
  // list, and copying the whole entry would overwrite it.
  entry.Title = typed.Title;
  entry.Application = typed.Application;
  entry.WorkDirectory = typed.WorkDirectory;
  entry.Parameters = typed.Parameters;
  const QSignalBlocker block(lstTools);
  lstTools->item(row)->setText(QString::fromStdString(ToolListText(entry.Title)));
}

void TfrmSettings::btnDeleteToolClick() {
  const int row = lstTools->currentRow();
  if (row < 0 || row >= static_cast<int>(tools_.size())) return;
  if (MessageDlg("Delete " + tools_[row].Title + "?", TMsgDlgType::mtConfirmation, mbOK | mbCancel,
                 this) != mrOk)
    return;
  // Entry and item are removed at the same row to keep the two in step. takeItem only detaches the
  // item and passes ownership to the caller, hence the delete.
  tools_.erase(tools_.begin() + row);
  delete lstTools->takeItem(row);
  // Selects the tool above the deleted one, so deleting row 3 leaves row 2 current. After deleting
  // row 0 the tool that moved up into its place is selected.
  if (lstTools->count() > 0) lstTools->setCurrentRow(row > 0 ? row - 1 : 0);
}

void TfrmSettings::MoveTool(int how) {
  const int row = lstTools->currentRow();
  const int last = lstTools->count() - 1;
  if (row < 0) return;
  // With five tools and row 3 current, -2 leads to 0, 2 leads to 4 and -1 leads to 2. Targets
  // outside the list or equal to the current row are dropped by the next line.
  const int to = how == -2 ? 0 : how == 2 ? last : row + how;
  if (to < 0 || to > last || to == row) return;
  // The entry is copied because the erase destroys it. The target counts as a position in the
  // finished list, so it needs no correction after the removal: moving A to 3 in A B C D gives B C
  // D first and then B C D A. takeItem and insertItem below do the same to the list.
  const TToolEntry moved = tools_[row];
  tools_.erase(tools_.begin() + row);
  tools_.insert(tools_.begin() + to, moved);
  const QSignalBlocker block(lstTools);
  QListWidgetItem* item = lstTools->takeItem(row);
  lstTools->insertItem(to, item);
  lstTools->setCurrentRow(to);
}

void TfrmSettings::btnHotkeyClick() {
  TfrmHideShowHotkey chooser(this);
  chooser.Fill(pnlHotkey->text().toStdString());
  // The panel's text is the pending choice; it becomes a key code in SaveGeneral.
  if (RunModal(chooser) == QDialog::Accepted) pnlHotkey->setText(QString::fromStdString(chooser.HotkeyText()));
}

bool TfrmSettings::AnyComboDropped() const {
  for (const QComboBox* c : {cmbDefaultPage, cmbTabStyle, cmbPluginName,
                             static_cast<QComboBox*>(cmbTabFont), cmbTabNames})
    if (c->view() && c->view()->isVisible()) return true;
  return false;
}

void TfrmSettings::keyPressEvent(QKeyEvent* event) {
  // QDialog treats Escape as Cancel. While a drop-down list is open, the key must not close the
  // whole dialog and lose the edits.
  if (event->key() == Qt::Key_Escape && AnyComboDropped()) return;
  QDialog::keyPressEvent(event);
}

// ---- Save ----------------------------------------------------------------------------------

void TfrmSettings::btnOKClick() {
  // OK can be triggered on a dialog that was never shown, whose controls are still blank. Saving
  // them would replace the user's settings with empty values, so they are loaded first.
  if (!loaded_) LoadAll();
  std::vector<TBackupLogRow> log;
  for (int r = 0; r < lvBackupLog->topLevelItemCount(); ++r) {
    TBackupLogRow row;
    for (int c = 0; c < 4; ++c) row[c] = lvBackupLog->topLevelItem(r)->text(c).toStdString();
    log.push_back(row);
  }
  WriteBackupLog(BackupLogFile(), log);
  TIniFile ini(Globals.SettingsFile);
  SaveGeneral(ini);
  SaveCalendar(ini);
  SaveTexture(ini);
  SaveBackups(ini);
  SaveAutoloadList(ini, autoload_);
  SaveToolEntries(ini, tools_);
  SaveTabs(ini);
  // Both hooks are optional and run after the saves, so that the hotkey and the calendar are
  // renewed with the new settings and not the old ones.
  if (ShellSeams().RegisterHideShowHotKey) ShellSeams().RegisterHideShowHotKey();
  if (AreaLinks.RefreshCalendar) AreaLinks.RefreshCalendar(true, true, true, true, true, true);
  accept();
}

void TfrmSettings::SaveGeneral(TIniFile& ini) {
  SaveBoxes(ini, generalBoxes, GeneralBoolSettings());
  const int page = cmbDefaultPage->currentIndex();
  // An empty box means that the stored page wasn't in the list. The stored number is written again
  // instead of -1.
  SaveInteger(ini, "General", "DefaultPage", page >= 0 ? page : storedDefaultPage_);
  SaveInteger(ini, "General", "HideShowHotkey",
              pnlHotkey->text() == shownHotkey_ ? storedHotkey_
                                                : THotKeyManager::TextToHotKey(pnlHotkey->text().toStdString()));
  TShellSeams& seams = ShellSeams();
  // SaveBoxes has already passed the new box values to the running program, so the caption clock
  // follows the setting just saved. Moving this above SaveBoxes would apply the previous choice.
  if (seams.EnableCaptionClock) seams.EnableCaptionClock(Globals.ShowDateTimeInCaption);
  // With the clock switched off, nothing here would otherwise replace the title it last showed, so
  // the plain name is put back.
  if (!Globals.ShowDateTimeInCaption && seams.CommandWindow && seams.CommandWindow())
    seams.CommandWindow()->setWindowTitle("Kestrum");
  if (frmMain) frmMain->ApplyMinimizeToTray();
  // The autostart folder is touched only when the box differs from what was found at loading.
  // Pressing OK for some other change leaves an existing entry alone.
  if (chkAutoStart->isChecked() != storedAutoStart_)
    SetAutostart(AutostartDir, chkAutoStart->isChecked(), QCoreApplication::applicationFilePath().toStdString());
}

void TfrmSettings::SaveCalendar(TIniFile& ini) {
  SaveBoxes(ini, calendarBoxes, CalendarBoolSettings());
  SaveInteger(ini, "Calendar", "DayViewInterval", spnDayInterval->value());
  SaveInteger(ini, "Calendar", "WorkWeekViewInterval", spnWorkWeekInterval->value());
  SaveFloat(ini, "Calendar", "WorkingHoursFrom", HoursOfTime(timeFrom->time().hour(), timeFrom->time().minute()));
  SaveFloat(ini, "Calendar", "WorkingHoursTo", HoursOfTime(timeTo->time().hour(), timeTo->time().minute()));
  SaveInteger(ini, "Calendar", "NonWorkingHoursColor", nonWorkingColour_);
  // Has to follow the saves above, because it takes its values from Globals and not from the
  // controls.
  ApplyCalendarViews();
}

void TfrmSettings::ApplyCalendarViews() {
  if (!frmMain) return;
  // The two day views share one interval and the work week view has its own. Any of the three may
  // be missing, so each pointer is tested.
  for (TFEDayView* v : {frmMain->dayViewLeft, frmMain->dayViewRight})
    if (v) v->SetInterval(Globals.DayViewInterval);
  if (frmMain->workWeekView) frmMain->workWeekView->SetInterval(Globals.WorkWeekViewInterval);
  for (TFEDayView* v : {frmMain->dayViewLeft, frmMain->dayViewRight, frmMain->workWeekView}) {
    if (!v) continue;
    // Hours are applied only when the end lies after the start. 9.0 to 17.0 goes through; 17.0 to
    // 9.0 is still saved, but the open views keep the hours they had.
    if (Globals.WorkingHoursTo > Globals.WorkingHoursFrom)
      v->SetWorkingHours(Globals.WorkingHoursFrom, Globals.WorkingHoursTo);
    v->SetNonWorkingColor(ToQColor(Globals.NonWorkingHoursColor));
    v->SetShowScrollBar(Globals.ShowScrollbars);
  }
}

void TfrmSettings::SaveTexture(TIniFile& ini) {
  // Looks for the mark set by LoadTexture or by a click; its row is the index to store. If no item
  // is marked, for instance because no textures could be loaded, nothing is written and the stored
  // index survives.
  for (int i = 0; i < lvTextures->count(); ++i)
    if (!lvTextures->item(i)->data(Qt::UserRole).toString().isEmpty()) {
      ini.WriteInteger(UserSectionName("Settings"), "TextureIndex", i);
      return;
    }
}

void TfrmSettings::SaveBackups(TIniFile& ini) {
  SaveBoxes(ini, backupBoxes, BackupBoolSettings());
  const std::string section = UserSectionName("Backups");
  ini.WriteString(section, "Directory", StoredBackupDirectory(txtBackupDir->text().toStdString()));
  // The count is written even while its box is disabled, so the number is still there when date
  // and time in the filename is ticked again.
  ini.WriteInteger(section, "StorageCount", spnStorageCount->value());
}

TTabLook TfrmSettings::ChosenTabLook() const {
  // Used both for the snapshot taken at loading and for the values at OK, so the trimming and the
  // spin box limits affect both sides of the comparison equally. The values are listed in the
  // field order of TTabLook.
  return {cmbTabStyle->currentIndex(),        Trim(cmbTabFont->currentText().toStdString()),
          spnTabWidth->value(),               spnTabSize->value(),
          spnTabVisible->value(),             chkTabSound->isChecked(),
          Trim(txtTabSound->text().toStdString())};
}

void TfrmSettings::SaveTabs(TIniFile& ini) {
  // Both calls receive the state first shown beside the present one, so that settings the user
  // left alone can be told from those that were changed.
  SaveTabLook(ini, tabLookShown_, ChosenTabLook());
  SaveTabRecords(ini, tabsShown_, tabs_);
}

// ---- Running -------------------------------------------------------------------------------

bool RunSettingsDialog(int page) {
  TfrmSettings dialog(Globals.MainWindowHandle);
  // Choosing the page before exec() is possible because the pages are built in the constructor and
  // only filled on showing. An index outside the range is ignored by the tab widget, which then
  // stays on its first page.
  dialog.pageSettings->setCurrentIndex(page);
  return dialog.exec() == QDialog::Accepted;
}

// Lets command code open the dialog through a function object, without including this class. It
// has to be called before a command uses RunSettings.
void InstallSettingsCommand() { CommandTargets.RunSettings = [](int page) { return RunSettingsDialog(page); }; }
