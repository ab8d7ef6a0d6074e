// The tool editor.
#include "organizer/shell/windows/tool_editor.h"
#include "organizer/shell/core/shell_popups.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/core/string_list.h"
#include "platform/gui/button_row.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/file_dialogs.h"

namespace {
// Puts one tool entry into four line edits and hands it back: Fill copies the entry in, Entry
// reads it out, and btnOKClick accepts the dialog once there is a title. In between, TitleChanged
// enables or disables the application part on each title change, and txtApplicationExit derives
// the work folder and the icon from the application. Title tests go through this trimming helper,
// so " - " counts as a separator just as "-" does.
std::string Trimmed(const QLineEdit* e) { return Trim(e->text().toStdString()); }
}  // namespace

TfrmTool::TfrmTool(const QString& caption, QWidget* owner) : QDialog(owner) {
  setObjectName("frmTool");
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(
      "Select the full path and filename for the application you wish to add to Kestrum. The "
      "Work directory will be automatically populated for you. To insert a separator, simply "
      "enter a dash in the Title field.");
  intro->setWordWrap(true);
  auto* top = new QHBoxLayout;
  top->addWidget(intro, 1);
  Image1 = new QLabel;
  Image1->setObjectName("Image1");
  Image1->setFixedSize(32, 32);
  top->addWidget(Image1);
  layout->addLayout(top);
  auto* grid = new QGridLayout;
  // The edit comes in as a reference to the member pointer, so the call itself sets txtTitle and
  // the others. A null button means a row without a "..." button.
  auto row = [this, grid](int r, const char* caption, QLineEdit*& edit, const char* name,
                          QToolButton** button) {
    auto* label = new QLabel(caption);
    edit = new QLineEdit;
    edit->setObjectName(name);
    AttachEditPopup(edit);
    grid->addWidget(label, r, 0);
    grid->addWidget(edit, r, 1);
    // Row 0 stays out because the title must remain editable while it holds a dash; otherwise a
    // separator could not be turned back into a tool.
    if (r > 0) applicationPart_ << label << edit;
    if (button) {
      *button = new QToolButton;
      (*button)->setText("...");
      grid->addWidget(*button, r, 2);
      applicationPart_ << *button;
    }
  };
  row(0, "Title:", txtTitle, "txtTitle", nullptr);
  row(1, "Application:", txtApplication, "txtApplication", &btnApplication);
  row(2, "Work Directory:", txtWork, "txtWork", &btnWork);
  row(3, "Parameters:", txtParameters, "txtParameters", nullptr);
  layout->addLayout(grid);
  auto* ok = new QPushButton("OK");
  ok->setObjectName("btnOK");
  auto* cancel = new QPushButton("Cancel");
  layout->addLayout(ButtonRow({}, {ok, cancel}, ok));
  connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(txtTitle, &QLineEdit::textChanged, this, [this] { TitleChanged(); });
  // Lets eventFilter see this field losing the focus without a subclass of QLineEdit.
  txtApplication->installEventFilter(this);
  connect(btnApplication, &QToolButton::clicked, this, [this] {
    TFileDialogOptions o;
    o.Title = "Select Application";
    o.Filter = "Programs files (*.exe)|*.exe|All files (*.*)|*.*";
    std::string file = Trimmed(txtApplication);
    if (!RunFileDialog(o, file, this)) return;
    txtApplication->setText(QString::fromStdString(file));
    // Setting the text by code raises no FocusOut, so the folder and icon are completed by hand
    // here.
    txtApplicationExit();
  });
  connect(btnWork, &QToolButton::clicked, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(this, "Select Working Directory", txtWork->text());
    // A cancelled folder dialog returns an empty string, and the present folder then stays.
    if (!folder.isEmpty()) txtWork->setText(folder);
  });
  setFixedSize(460, 230);
  CentreOverOwner(*this, owner);
}

void TfrmTool::Fill(const TToolEntry& entry) {
  txtTitle->setText(QString::fromStdString(entry.Title));
  txtApplication->setText(QString::fromStdString(entry.Application));
  txtWork->setText(QString::fromStdString(entry.WorkDirectory));
  txtParameters->setText(QString::fromStdString(entry.Parameters));
  // Must come last, since it reads the title, application and work folder just set.
  txtApplicationExit();
}

TToolEntry TfrmTool::Entry() const {
  TToolEntry e;
  e.Title = Trimmed(txtTitle);
  e.Application = Trimmed(txtApplication);
  e.WorkDirectory = Trimmed(txtWork);
  e.Parameters = Trimmed(txtParameters);
  return e;
}

void TfrmTool::TitleChanged() {
  const bool separator = Trimmed(txtTitle) == "-";
  // The widgets are disabled but keep their texts, so Entry still returns them for a separator.
  for (QWidget* w : applicationPart_) w->setEnabled(!separator);
  Image1->setVisible(!separator && !Image1->pixmap().isNull());
}

void TfrmTool::txtApplicationExit() {
  const std::string application = Trimmed(txtApplication);
  // Only an empty folder is filled: "/usr/bin/pcmanfm" gives "/usr/bin/", while a folder already
  // present survives a later change of application.
  if (!application.empty() && Trimmed(txtWork).empty())
    txtWork->setText(QString::fromStdString(ToolFolderOf(application)));
  const QIcon icon = application.empty()
                         ? QIcon()
                         : QFileIconProvider().icon(QFileInfo(QString::fromStdString(application)));
  Image1->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(32, 32));
  Image1->setVisible(!icon.isNull() && Trimmed(txtTitle) != "-");
}

bool TfrmTool::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtApplication && event->type() == QEvent::FocusOut) txtApplicationExit();
  // The event is passed on, so the line edit still handles its own loss of focus.
  return QDialog::eventFilter(watched, event);
}

void TfrmTool::btnOKClick() {
  // A title of blanks is refused too, as it trims to nothing; a lone dash passes.
  if (Trimmed(txtTitle).empty()) {
    MessageDlg("Please enter a title", TMsgDlgType::mtError, mbOK, this);
    txtTitle->setFocus();
    return;
  }
  accept();
}
