// The news window: the download through the web copy and the document shown through our own
// RTF reading.
#include "organizer/shell/windows/news.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTextEdit>
#include <QVBoxLayout>

#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/maker_addresses.h"
#include "platform/core/format.h"
#include "platform/core/ini_file.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/rtf_document.h"

// Fetches one RTF file from the web into the data folder and shows it in a read-only text box,
// modal over its owner. btnCheckClick queues the file and starts WebCopy; a finished download
// comes back through OnDone to WebCopyDone, which reads the file from disk into the document. The
// other callbacks only show a message, so the window stays open for another try. NewsFileName
// joins both halves: appended to the address it is the source, appended to the data folder the
// file read and deleted.
TfrmNews::TfrmNews(QWidget* Owner) : QDialog(Owner), WebCopy(this) {
  setObjectName("frmNews");
  setWindowTitle("Kestrum News");
  resize(560, 440);

  memNews = new QTextEdit(this);
  memNews->setObjectName("memNews");
  memNews->setReadOnly(true);
  // Text can be selected and copied; nothing in it acts on a click.
  memNews->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  memNews->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  btnCheck = new QPushButton("Check Now", this);
  btnCheck->setObjectName("btnCheck");
  btnCheck->setToolTip("Get the latest news from Brintova");
  btnCheck->setDefault(true);
  btnClose = new QPushButton("Close", this);
  btnClose->setObjectName("btnClose");
  btnClose->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCheck);
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memNews);
  layout->addLayout(buttons);

  connect(btnCheck, &QPushButton::clicked, this, &TfrmNews::btnCheckClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

  // Captured by value in the callbacks below, because they run long after this local lambda is
  // gone.
  auto error = [this](const std::string& text) { MessageDlg(text, TMsgDlgType::mtError, mbOK, this); };
  WebCopy.OnDone = [this] { WebCopyDone(); };
  WebCopy.OnConnectError = [error] { error("Error connecting"); };
  WebCopy.OnFileNotFound = [error] { error("Error - File not found, please try again later"); };
  WebCopy.OnFileTooLarge = [error] { error("Error - News file too large, please try again later"); };
  // Code 404 with the text "Not Found" reads "Error Not Found - 404"; without a text it reads
  // "Error 404".
  WebCopy.OnError = [error](int code, const std::string& description) {
    error(description.empty() ? Format("Error %d", code)
                              : Format("Error %s - %d", description.c_str(), code));
  };
}

// After a normal close, done has already taken both steps; repeating them does no harm, as
// removing an absent file merely returns false.
TfrmNews::~TfrmNews() {
  // Also when the window goes without being closed (the program ends under it).
  WebCopy.Cancel();
  QFile::remove(QString::fromStdString(NewsFile()));
}

// Nothing is put between the parts, so DataDir has to end with its separator; the address in
// btnCheckClick is joined the same way.
std::string TfrmNews::NewsFile() const { return Globals.DataDir + NewsFileName; }

void TfrmNews::btnCheckClick() {
  memNews->clear();
  WebCopy.ClearItems();
  WebCopy.AddItem(NewsAddress() + NewsFileName, Globals.DataDir);
  WebCopy.Start();
}

void TfrmNews::WebCopyDone() {
  QFile file(QString::fromStdString(NewsFile()));
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
    MessageDlg("Cannot locate news file, please try again later", TMsgDlgType::mtError, mbOK, this);
    return;
  }
  // The size is checked before anything is read. A file over the bound becomes an empty array and
  // so ends in the same message as an empty file.
  const QByteArray rtf = file.size() <= WebCopy.MaxFileSize ? file.readAll() : QByteArray();
  if (rtf.isEmpty() || !ReadRtfDocument(rtf.toStdString(), *memNews->document()).Error.empty()) {
    // The reader fills the visible document directly, so whatever a failed read left there is
    // dropped.
    memNews->clear();
    MessageDlg("Cannot read news file, please try again later", TMsgDlgType::mtError, mbOK, this);
    return;
  }
  memNews->moveCursor(QTextCursor::Start);
}

void TfrmNews::done(int Result) {
  // The download stops before the file goes; otherwise it could still be writing what is deleted
  // here.
  WebCopy.Cancel();
  QFile::remove(QString::fromStdString(NewsFile()));
  QDialog::done(Result);
}

std::string NewsAddress() {
  return TIniFile(Globals.SettingsFile).ReadString("Settings", "NewsAddress", kDefaultNewsAddress);
}

void TfrmNews::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for instance on restoring a minimised
  // window; centring then would undo a move by the user.
  if (!event->spontaneous()) CentreOverOwner(*this, parentWidget());
}

void ShowNews() {
  TfrmNews news(Globals.MainWindowHandle);
  news.exec();
}
