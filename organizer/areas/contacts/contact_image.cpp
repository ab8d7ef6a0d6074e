// The contact picture window.
#include "organizer/areas/contacts/contact_image.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "organizer/areas/contacts/window_place.h"
#include "organizer/shell/core/globals.h"
#include "platform/gui/button_row.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/file_dialogs.h"

namespace {
const char kSection[] = "ContactShowImage";
}

TfrmContactImage::TfrmContactImage(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Contact Image");
  pnlImage = new QScrollArea(this);
  pnlImage->setAlignment(Qt::AlignCenter);
  imgContact = new QLabel;
  imgContact->setAlignment(Qt::AlignCenter);
  pnlImage->setWidget(imgContact);
  // Lets the label grow with the viewport, so that a picture smaller than the window stays
  // centred; a larger one keeps its size and gets scroll bars.
  pnlImage->setWidgetResizable(true);
  btnSave = new QPushButton("Save", this);
  btnClose = new QPushButton("Close", this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pnlImage, 1);
  layout->addLayout(ButtonRow({}, {btnSave, btnClose}, btnClose));
  resize(360, 400);
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveImageClick(); });
  // QDialog::reject ends in done(), so this button also stores the window's place.
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmContactImage::SetPicture(const QImage& picture) {
  picture_ = picture;
  imgContact->setPixmap(QPixmap::fromImage(picture));
  // Without a picture there is nothing to write; btnSaveImageClick tests for the null image again,
  // as it can be called directly.
  btnSave->setEnabled(!picture.isNull());
}

void TfrmContactImage::FormShow() { RestoreWindowPlace(*this, kSection); }

// Runs at each showing, so the stored place is applied again whenever the window reappears.
void TfrmContactImage::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmContactImage::FormCloseQuery() { SaveWindowPlace(*this, kSection); }

// QDialog's accept and reject both come through here, which makes it the one spot to store the
// place, before the base class hides the window.
void TfrmContactImage::done(int result) {
  FormCloseQuery();
  QDialog::done(result);
}

void TfrmContactImage::btnSaveImageClick() {
  if (picture_.isNull()) return;
  TFileDialogOptions options;
  options.Save = true;
  options.Title = "Save Contact Image";
  options.Filter = "Bitmaps (*.bmp)|*.bmp|All Files (*.*)|*.*";
  options.DefaultExt = "bmp";
  options.InitialDir = Globals.AppDir + "Data";
  options.OverwritePrompt = true;
  std::string file_name;
  // A cancelled dialog leaves without a message and writes nothing.
  if (!RunFileDialog(options, file_name, this)) return;
  // The format is named explicitly, so the content is a bitmap whatever extension the user typed.
  if (!picture_.save(QString::fromStdString(file_name), "BMP")) {
    MessageDlg("Image could not be saved to " + file_name, TMsgDlgType::mtError, mbOK, this);
    return;
  }
  MessageDlg("Image has been saved to " + file_name, TMsgDlgType::mtInformation, mbOK, this);
}
