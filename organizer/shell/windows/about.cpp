// The about box: texts over the framed picture, on a shaded panel so that they read on every
// texture.
#include "organizer/shell/windows/about.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/maker_addresses.h"
#include "organizer/shell/windows/framed_picture.h"
#include "platform/gui/hyperlink_label.h"

// Builds a frameless box that stays on top and shows it modally, one at a time. The constructor
// takes the box's size from the picture, lays the labels out on a translucent panel over it and
// routes clicks on both links through OpenURL. A left press anywhere else closes the box.
// ShowAbout keeps the box on its stack and its address in frmAbout while exec runs, so that
// pointer also tells whether the box is open.
TfrmAbout* frmAbout = nullptr;

namespace {

constexpr int kDesignedWidth = 380;  // the box's size without its picture
constexpr int kDesignedHeight = 300;

// The bold flag picks the family as well as the weight: Tahoma when set, Arial otherwise. Plain
// text format keeps Qt from reading markup into the caption.
QLabel* TextLabel(QWidget* parent, const char* name, const char* text, int point_size, bool bold,
                  const char* colour = "white") {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setFont(QFont(bold ? "Tahoma" : "Arial", point_size, bold ? QFont::Bold : QFont::Normal));
  label->setStyleSheet(QString("color: %1; background: transparent;").arg(colour));
  return label;
}

THyperlinkLabel* LinkLabel(QWidget* parent, const char* name, const char* caption, const char* url,
                           const char* hint) {
  auto* link = new THyperlinkLabel(parent);
  link->setObjectName(name);
  link->SetCaption(caption);
  link->SetURL(url);
  link->SetOpensURL(false);  // the box opens it through OpenURL
  link->setToolTip(hint);
  link->setFont(QFont("Arial", 10, QFont::Bold));
  link->setStyleSheet("color: #a8d0ff; text-decoration: underline; background: transparent;");
  return link;
}

}  // namespace

TfrmAbout::TfrmAbout(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      OpenURL([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
  setObjectName("frmAbout");
  setWindowTitle("About Kestrum");

  imgMain = new QLabel(this);
  imgMain->setObjectName("imgMain");
  const QImage picture = LoadFramedPicture("ABOUT");
  if (!picture.isNull()) imgMain->setPixmap(QPixmap::fromImage(picture));
  // Without a picture the box falls back to 380 by 300, so the texts still have room.
  const QSize size = picture.isNull() ? QSize(kDesignedWidth, kDesignedHeight) : picture.size();
  imgMain->setGeometry(QRect(QPoint(0, 0), size));
  setFixedSize(size);

  // Made after imgMain, so it stacks above the picture, as later siblings do in Qt.
  auto* panel = new QWidget(this);
  panel->setObjectName("pnlText");
  panel->setAttribute(Qt::WA_StyledBackground);
  // The name selector keeps the shading to the panel itself; a rule without it would pass down to
  // the labels inside.
  panel->setStyleSheet("#pnlText { background: rgba(0, 0, 0, 120); border-radius: 8px; }");
  // Inset by 24 pixels on each side: a 380 by 300 box gets a 332 by 252 panel.
  panel->setGeometry(QRect(QPoint(0, 0), size).adjusted(24, 24, -24, -24));
  lblName = TextLabel(panel, "lblName", "Kestrum", 24, true, "#ecc878");
  lblTagline = TextLabel(panel, "lblTagline", "The Ultimate Personal Information Manager", 9, true);
  lblWeb = LinkLabel(panel, "lblWeb", "Web", kHomePage, "Kestrum home page");
  lblEmail = LinkLabel(panel, "lblEmail", "Email Support", kSupportMail, "Kestrum support");
  lblComments = TextLabel(panel, "lblComments", "Comments, suggestions, praise or complaints", 9, true);
  lblWishes = TextLabel(panel, "lblWishes",
                        "We would like to hear what you wish Kestrum to do for you. Every "
                        "message is read, and many of the best ideas in Kestrum came from "
                        "its users.",
                        8, false);
  lblVersion = TextLabel(panel, "lblVersion", "Version 1.0.0.0", 8, false, "#d8d8d8");

  auto* links = new QHBoxLayout;
  links->addStretch();
  links->addWidget(lblWeb);
  links->addSpacing(36);
  links->addWidget(lblEmail);
  links->addStretch();
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(12, 8, 12, 8);
  layout->setSpacing(4);
  layout->addWidget(lblName);
  layout->addWidget(lblTagline);
  layout->addSpacing(6);
  layout->addLayout(links);
  layout->addSpacing(6);
  layout->addWidget(lblComments);
  layout->addWidget(lblWishes);
  layout->addStretch();
  layout->addWidget(lblVersion);

  for (THyperlinkLabel* link : {lblWeb, lblEmail})
    connect(link, &THyperlinkLabel::Clicked, this, [this, link] {
      // OpenURL is looked up at the click, so a function set after construction is the one used,
      // and an empty one makes the links do nothing.
      if (OpenURL) OpenURL(QUrl(QString::fromStdString(link->URL())));
    });

  // Centred on the owner's client area.
  if (Owner)
    move(Owner->x() + Owner->width() / 2 - width() / 2, Owner->y() + Owner->height() / 2 - height() / 2);
}

void TfrmAbout::mousePressEvent(QMouseEvent* event) {
  // childAt returns the innermost widget, so a link is recognised although it is a child of the
  // panel and not of the box.
  QWidget* under = childAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && under != lblWeb && under != lblEmail) {
    accept();
    return;
  }
  QDialog::mousePressEvent(event);
}

void ShowAbout() {
  // exec runs its own event loop, in which this function can be called again; that second call
  // returns here.
  if (frmAbout) return;
  TfrmAbout about(Globals.MainWindowHandle);
  frmAbout = &about;
  about.exec();
  // Cleared before the box is destroyed at the end of the scope, so the pointer does not outlive
  // it and the next call can open a new one.
  frmAbout = nullptr;
}
