// The desk clock: the framed picture with the analog clock and the time and date labels over
// it, two small pictures, dragging by the whole window, and hiding and showing the organizer.
#include "organizer/shell/windows/shut.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

#include "organizer/shell/core/globals.h"
#include "organizer/shell/windows/framed_picture.h"
#include "organizer/shell/windows/shell_seams.h"
#include "platform/core/ini_file.h"
#include "platform/gui/analog_clock.h"

namespace {

// Stands in for the organizer's windows while they are hidden. The constructor builds the picture,
// clock and labels and reads the user's section; Open notes which of the two optional windows are
// on screen, hides them all and shows the clock; closeEvent writes the section and puts the
// windows back from those notes. Globals.DeskClockTopmost is the shared state: the constructor
// loads it, a click inverts it, ApplyTopmost brings flag and picture in line with it, and
// closeEvent stores it. An instance must come from new, because it is deleted on closing.
constexpr int kShutDesignedWidth = 200;  // the window's size without its picture
constexpr int kShutDesignedHeight = 236;

// The "Topmost" picture: a pin, green and upright when the window stays on top, grey and
// lying down when not.
QPixmap TopmostPicture(bool On) {
  QImage image(18, 18, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // With the origin at the centre of the 18 by 18 image, the turn by 70 degrees swings the pin
  // about its middle and no part of it leaves the image.
  p.translate(9, 9);
  if (!On) p.rotate(70);
  const QColor head = On ? QColor(40, 170, 60) : QColor(150, 150, 150);
  p.setPen(QPen(QColor(40, 40, 40), 1.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(0, 1), QPointF(0, 8));
  p.setBrush(head);
  p.drawEllipse(QPointF(0, -3), 5.5, 5.5);
  return QPixmap::fromImage(image);
}

// The "Return to Kestrum" picture: an arrow bending back.
QPixmap ReturnPicture() {
  QImage image(18, 18, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(250, 246, 232));
  p.setPen(QPen(QColor(40, 40, 40), 1));
  p.drawEllipse(QRectF(0.5, 0.5, 17, 17));
  QPainterPath arrow;
  arrow.moveTo(13, 12);
  arrow.lineTo(13, 8);
  arrow.quadTo(13, 5, 10, 5);
  arrow.lineTo(6, 5);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(160, 40, 30), 2, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(arrow);
  p.setBrush(QColor(160, 40, 30));
  p.setPen(Qt::NoPen);
  // The head reaches from its tip at x = 3 to its base at x = 7, so it covers the end of the shaft
  // at x = 6 and no gap shows.
  p.drawPolygon(QPolygonF({QPointF(3, 5), QPointF(7, 1.5), QPointF(7, 8.5)}));
  return QPixmap::fromImage(image);
}

QLabel* TextLabel(QWidget* parent, const char* name, int point_size, bool bold) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignCenter);
  QFont font("Arial", point_size, bold ? QFont::Bold : QFont::Normal);
  label->setFont(font);
  label->setStyleSheet("color: white; background: rgba(0, 0, 0, 100); border-radius: 4px;");
  return label;
}

void SetVisible(QWidget* window, bool visible) {
  if (window) window->setVisible(visible);
}

// An unset seam counts as "no such window"; SetVisible passes over null, so callers need no check
// of their own.
QWidget* CommandWindow() {
  return ShellSeams().CommandWindow ? ShellSeams().CommandWindow() : nullptr;
}
QWidget* MyMessages() {
  return ShellSeams().MyMessagesWindow ? ShellSeams().MyMessagesWindow() : nullptr;
}
QWidget* WhereAmI() {
  return ShellSeams().WhereAmIWindow ? ShellSeams().WhereAmIWindow() : nullptr;
}

}  // namespace

TfrmShut::TfrmShut(TNowFunction Now) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName("frmShut");
  setWindowTitle("Kestrum");
  setAttribute(Qt::WA_DeleteOnClose);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(48, 40, 32));
  setPalette(palette);

  imgMain = new QLabel(this);
  imgMain->setObjectName("imgMain");
  Clock = new TAnalogClock(this);
  Clock->setObjectName("Clock");
  Clock->HandsColor = Qt::white;
  Clock->SecondsHandColor = QColor(192, 192, 192);  // silver
  Clock->FaceColor = QColor(0, 0, 0, 90);
  // Set before the labels are first filled from Clock->Time() below; an empty Now leaves the clock
  // its own source.
  if (Now) Clock->SetNowFunction(Now);
  lblTime = TextLabel(this, "lblTime", 16, true);
  lblDate = TextLabel(this, "lblDate", 9, false);
  imgTopmost = new QLabel(this);
  imgTopmost->setObjectName("imgTopmost");
  imgTopmost->setToolTip("Topmost");
  imgClose = new QLabel(this);
  imgClose->setObjectName("imgClose");
  imgClose->setToolTip("Return to Kestrum");
  imgClose->setPixmap(ReturnPicture());
  // Clicks on the pictures reach the window, which tells them from drags.
  for (QLabel* picture : {imgTopmost, imgClose}) {
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture->setCursor(Qt::PointingHandCursor);
  }

  // The framed picture gives the window its size; without it the window keeps its design.
  const QImage picture = LoadFramedPicture("SHUT");
  if (!picture.isNull()) imgMain->setPixmap(QPixmap::fromImage(picture));
  const QSize size = picture.isNull() ? QSize(kShutDesignedWidth, kShutDesignedHeight) : picture.size();
  imgMain->setGeometry(QRect(QPoint(0, 0), size));
  setFixedSize(size);
  const int w = size.width(), h = size.height();
  // With the designed 200 by 236 the clock stands at x = 38, the time at y = 150, the date at y =
  // 182 and the two pictures at y = 204, at x = 20 and x = 162. All but the clock's top hang on
  // the size, so a larger picture moves them along.
  Clock->setGeometry((w - 124) / 2, 22, 124, 124);
  lblTime->setGeometry(24, h - 86, w - 48, 28);
  lblDate->setGeometry(24, h - 54, w - 48, 20);
  imgTopmost->setGeometry(20, h - 32, 18, 18);
  imgClose->setGeometry(w - 38, h - 32, 18, 18);
  connect(Clock, &TAnalogClock::OnSecond, this, &TfrmShut::clockSecond);
  // Fills the labels at once; otherwise they would stay empty until the first OnSecond.
  clockSecond(Clock->Time());

  const TIniFile ini(Globals.SettingsFile);
  const std::string section = UserSectionName("Shut");
  // Only loads the choice; the window flag and the pin picture wait for ApplyTopmost in Open.
  Globals.DeskClockTopmost = ini.ReadBool(section, "Topmost", false);
  QPoint centred(0, 0);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    centred = screen->availableGeometry().center() - QPoint(w / 2, h / 2);
  // The centre is just the default for a missing entry: on a free area of 1920 by 1080 from (0, 0)
  // the designed size gives (859, 421).
  move(ini.ReadInteger(section, "Left", centred.x()), ini.ReadInteger(section, "Top", centred.y()));

}

TfrmShut::~TfrmShut() = default;

void TfrmShut::Open() {
  SetVisible(Globals.MainWindowHandle, false);
  SetVisible(CommandWindow(), false);
  QWidget* messages = MyMessages();
  // Visibility has to be read before hide(), since closeEvent shows these two again only if they
  // were on screen now. The main and command windows have no such note and are shown again in any
  // case.
  my_messages_visible_ = messages && messages->isVisible();
  if (my_messages_visible_) messages->hide();
  QWidget* where = WhereAmI();
  where_am_i_visible_ = where && where->isVisible();
  if (where_am_i_visible_) where->hide();
  ApplyTopmost();
  show();
}

void TfrmShut::ApplyTopmost() {
  const bool on = Globals.DeskClockTopmost;
  // Set ahead of the early return, because the constructor gives imgTopmost no picture and the
  // flag may already match on the first call.
  imgTopmost->setPixmap(TopmostPicture(on));
  if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == on) return;
  // Changing the flag takes the window down; it comes back where it stood.
  const QPoint place = pos();
  // Read before the flag changes, as that hides the window. During Open it is still false here,
  // and Open's own show() follows.
  const bool shown = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  move(place);
  if (shown) show();
}

void TfrmShut::imgTopmostClick() {
  Globals.DeskClockTopmost = !Globals.DeskClockTopmost;
  ApplyTopmost();
}

void TfrmShut::imgCloseClick() { close(); }

void TfrmShut::clockSecond(TDateTime Now) {
  lblTime->setText(QString::fromStdString(FormatDateTime("t", Now)));
  lblDate->setText(QString::fromStdString(FormatDateTime("ddddd", Now)));
}

// The far edges count too: a picture 18 wide at x = 20 takes x = 20 up to and including x = 38.
bool TfrmShut::OnPicture(QPoint Point, const QRect& Picture) {
  return Point.x() >= Picture.left() && Point.x() <= Picture.left() + Picture.width() &&
         Point.y() >= Picture.top() && Point.y() <= Picture.top() + Picture.height();
}

void TfrmShut::closeEvent(QCloseEvent* event) {
  // A second close event must not write the section or show the organizer's windows again, so this
  // part runs once for each desk clock.
  if (!closed_) {
    closed_ = true;
    TIniFile ini(Globals.SettingsFile);
    const std::string section = UserSectionName("Shut");
    ini.WriteBool(section, "Topmost", Globals.DeskClockTopmost);
    ini.WriteInteger(section, "Top", y());
    ini.WriteInteger(section, "Left", x());
    SetVisible(Globals.MainWindowHandle, true);
    SetVisible(CommandWindow(), true);
    if (my_messages_visible_) SetVisible(MyMessages(), true);
    if (where_am_i_visible_) SetVisible(WhereAmI(), true);
  }
  event->accept();
}

void TfrmShut::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const QPoint at = event->position().toPoint();
  // The pictures let the mouse through, so their clicks arrive here in window coordinates and must
  // be tested before a drag begins. They act on the press, not on the release.
  if (OnPicture(at, imgTopmost->geometry())) return imgTopmostClick();
  if (OnPicture(at, imgClose->geometry())) return imgCloseClick();
  // Anywhere else the window is its own caption.
  if (windowHandle() && windowHandle()->startSystemMove()) return;
  // Reached when the window system does not take over the move; from here mouseMoveEvent moves the
  // window itself.
  dragging_ = true;
  // The offset keeps the grabbed point under the pointer: pressed at (500, 300) with the window at
  // (450, 250) it is (50, 50), so a pointer at (520, 310) puts the window at (470, 260).
  drag_offset_ = event->globalPosition().toPoint() - pos();
}

void TfrmShut::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) move(event->globalPosition().toPoint() - drag_offset_);
}

void TfrmShut::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = false;
  QWidget::mouseReleaseEvent(event);
}

void ShowDeskClock(TNowFunction Now) {
  auto* clock = new TfrmShut(std::move(Now));  // frees itself when it closes
  // The desk clock goes with the main window at the latest.
  if (QWidget* main = Globals.MainWindowHandle)
    QObject::connect(main, &QObject::destroyed, clock, [clock] { delete clock; });
  // If the main window is destroyed first, the clock is deleted without a close event, so
  // closeEvent neither writes the section nor shows windows on that path.
  clock->Open();
}

bool ReturnFromDeskClock() {
  bool returned = false;
  // topLevelWidgets returns a list of its own, so closing a window inside the loop does not
  // disturb it. The visibility test passes over a clock that has closed but is not yet deleted.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* clock = qobject_cast<TfrmShut*>(window); clock && clock->isVisible()) {
      clock->imgCloseClick();
      returned = true;
    }
  return returned;
}
