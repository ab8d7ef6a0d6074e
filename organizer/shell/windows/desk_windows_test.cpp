// The desk clock, the news window and the about box, scripted offscreen: what each hides and
// shows, what it keeps in the user's settings, the news download from a server on this
// machine with every failure it can meet, and pictures of each with real data.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <random>

#include "organizer/areas/alarms/alarms_area.h"
#include "organizer/shell/core/area_links.h"
#include "organizer/shell/core/command_targets.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/maker_addresses.h"
#include "organizer/shell/core/messages_board_test_support.h"
#include "organizer/shell/core/shell_test_support.h"
#include "organizer/shell/windows/about.h"
#include "organizer/shell/windows/area_road_test_support.h"
#include "organizer/shell/windows/artwork.h"
#include "organizer/shell/windows/desk_windows.h"
#include "organizer/shell/windows/floater.h"
#include "organizer/shell/windows/framed_picture.h"
#include "organizer/shell/windows/mymessages.h"
#include "organizer/shell/windows/news.h"
#include "organizer/shell/windows/shell_seams.h"
#include "organizer/shell/windows/shut.h"
#include "organizer/shell/windows/window_frame.h"
#include "platform/core/ini_file.h"
#include "platform/gui/analog_clock.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/http_test_server.h"
#include "platform/gui/hyperlink_label.h"
#include "platform/gui/message_catcher.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

// It also ends up in the settings: Section() turns it into "7 - Shut", the section the desk clock
// tests read back.
constexpr int kUser = 7;
// A fixed time, 14:35:20 on 10 March 2026, handed to the clocks as a function, so that the texts
// on their labels can be compared with the same value formatted here.
const TDateTime kNow = EncodeDate(2026, 3, 10) + EncodeTime(14, 35, 20, 0);

// A user's settings and data folder, stand-ins for the organizer's other windows, the
// build's resource library and answered message boxes.
class DeskWindowsTest : public ::testing::Test {
 protected:
  // The members are built in the order they are declared, so dir exists before globals_ takes the
  // settings path from it, and the saved seams and targets are copied before this body overwrites
  // them. Moving globals_ above dir would break the first, and saving inside the body after the
  // assignments would break the second.
  DeskWindowsTest() : globals_(kUser, dir.filePath("Settings.ini").toStdString()) {
    Globals.DataDir = dir.path().toStdString() + "/";
    Globals.ResourceLibrary = KESTRUM_RESOURCE_LIBRARY;
    Globals.MainWindowHandle = &main;
    main.setObjectName("main");
    main.setGeometry(60, 40, 680, 500);
    TShellSeams& seams = ShellSeams();
    seams.CommandWindow = [this]() -> QWidget* { return &command; };
    // The lambda reads the member when it is called, not now. A test can therefore point
    // my_messages or where_am_i at a window, or back to null for "no such window", long after the
    // fixture is built.
    seams.MyMessagesWindow = [this]() -> QWidget* { return my_messages; };
    seams.WhereAmIWindow = [this]() -> QWidget* { return where_am_i; };
    InstallDeskWindowCommands();
  }
  // The lambdas installed by the constructor hold this fixture's address, so they must be out of
  // the global seams before the fixture's members go. The members follow in reverse order,
  // globals_ first and dir last.
  ~DeskWindowsTest() override {
    ShellSeams() = saved_seams_;
    CommandTargets = saved_targets_;
  }

  std::string Section() const { return std::to_string(kUser) + " - Shut"; }
  // Makes a new TIniFile at each call, so a check does not read through an object that was made
  // before the clock wrote its values.
  TIniFile Settings() const { return TIniFile(Globals.SettingsFile); }

  // The one desk clock on screen.
  static TfrmShut* DeskClock() {
    std::vector<TfrmShut*> clocks;
    // Qt lists hidden top-level widgets too, and a closed clock stays in the list until it is
    // really deleted, so visibility has to be part of the test. With no clock or several, the
    // expectation fails and the result is null, which is why callers assert on it before use.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* c = qobject_cast<TfrmShut*>(w); c && c->isVisible()) clocks.push_back(c);
    EXPECT_EQ(clocks.size(), 1u);
    return clocks.size() == 1 ? clocks.front() : nullptr;
  }
  // Opens a desk clock with the test's time and returns it.
  static TfrmShut* OpenDeskClock() {
    // ShowDeskClock's own result is not used; the new clock is found among the top-level widgets,
    // which also proves that it is on screen and alone.
    ShowDeskClock([] { return kNow; });
    return DeskClock();
  }
  // Clicks a client point of the desk clock the way the mouse does.
  static void Click(TfrmShut& clock, QPoint at) { QTest::mouseClick(&clock, Qt::LeftButton, {}, at); }
  // "Return to Kestrum"; the clock frees itself.
  static void Return(TfrmShut* clock) {
    // The QPointer turns null when the clock is destroyed. That happens through the event loop, so
    // the test waits for it, up to five seconds; the caller's plain pointer dangles afterwards and
    // must be assigned anew before it is used.
    QPointer<TfrmShut> alive(clock);
    Click(*clock, clock->imgClose->geometry().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5000));
  }

  // Stays the first member: globals_ takes its path from here, and the folder must outlive the
  // members below, which may still use files in it.
  QTemporaryDir dir;
  MessageCatcher messages;
  QWidget main, command;
  QWidget* my_messages = nullptr;
  QWidget* where_am_i = nullptr;

 private:
  TShellSeams saved_seams_ = ShellSeams();
  TCommandTargets saved_targets_ = CommandTargets;
  shell_test::TGlobalsScope globals_;
};

// ---- the framed picture

TEST(FramedPictureTest, TheTextureCoversAllButATwelvePixelFrame) {
  // With a frame of twelve pixels, a picture of 60 by 44 has its texture at x 12 to 47 and y 12 to
  // 31, since 60 - 12 - 1 = 47 and 44 - 12 - 1 = 31. The cases below take points on both sides of
  // these limits: (47, 31) is textured, while (48, 20) and (30, 32) are frame.
  QImage bitmap(60, 44, QImage::Format_RGB32);
  bitmap.fill(QColor(200, 30, 30));
  // Neither 5 nor 7 divides 12, so the test can tell where the tiling starts. Counted from the
  // picture's corner, point (12, 12) shows texture pixel (2, 5); counted from the frame's inner
  // corner it would show (0, 0).
  QImage texture(5, 7, QImage::Format_RGB32);  // every pixel its own colour, to see the tiling
  for (int y = 0; y < texture.height(); ++y)
    for (int x = 0; x < texture.width(); ++x) texture.setPixel(x, y, qRgb(x * 40, y * 30, 99));
  const QImage picture = FramedPicture(bitmap, texture);
  ASSERT_EQ(picture.size(), bitmap.size());
  struct Case {
    QPoint at;
    bool textured;
  };
  for (const Case& c : std::vector<Case>{{{0, 0}, false}, {{11, 11}, false}, {{11, 30}, false},
                                         {{48, 20}, false}, {{59, 43}, false}, {{30, 32}, false},
                                         {{12, 12}, true}, {{47, 31}, true}, {{30, 20}, true}}) {
    SCOPED_TRACE(std::to_string(c.at.x()) + "," + std::to_string(c.at.y()));
    const QRgb expected = c.textured ? texture.pixel(c.at.x() % 5, c.at.y() % 7) : bitmap.pixel(c.at);
    EXPECT_EQ(picture.pixel(c.at), expected);
  }
  // A bitmap with no room inside its frame stays as it is.
  QImage small(24, 30, QImage::Format_RGB32);
  // Two frames of twelve pixels use up the whole width of 24, so nothing is left to cover,
  // although six rows would remain in the height.
  small.fill(Qt::blue);
  EXPECT_EQ(FramedPicture(small, texture), small);
}

TEST_F(DeskWindowsTest, WithoutTheResourceLibraryTheWindowsKeepTheirDesignedLook) {
  EXPECT_FALSE(LoadFramedPicture("SHUT").isNull());
  EXPECT_EQ(LoadFramedPicture("ABOUT").size(), DrawNamedBitmap("ABOUT").size());
  EXPECT_TRUE(LoadFramedPicture("NOSUCHBITMAP").isNull());

  // The path is changed before the two windows are made, because their constructors are what is
  // tested here. With no bitmap to take a size from, they must still have a size and a time on the
  // label.
  Globals.ResourceLibrary = dir.filePath("missing.rcc").toStdString();
  EXPECT_TRUE(LoadFramedPicture("SHUT").isNull());
  TfrmShut clock([] { return kNow; });
  EXPECT_TRUE(clock.imgMain->pixmap().isNull());
  EXPECT_EQ(clock.size(), QSize(200, 236));
  EXPECT_FALSE(clock.lblTime->text().isEmpty());
  TfrmAbout about(&main);
  EXPECT_TRUE(about.imgMain->pixmap().isNull());
  EXPECT_EQ(about.size(), QSize(380, 300));
}

// ---- the desk clock

TEST(DeskClockPicturesTest, APointOnAPicturesEdgeBelongsToThePicture) {
  // The far edges count as part of the picture. QRect::contains would stop at x 37 and y 217,
  // because Qt's right() is left + width - 1, so it cannot replace OnPicture: the point (38, 218)
  // must hit, and (39, 209) must miss.
  const QRect picture(20, 200, 18, 18);  // x 20..38, y 200..218 with the edges
  struct Case {
    QPoint at;
    bool on;
  };
  for (const Case& c : std::vector<Case>{{{20, 200}, true}, {{38, 218}, true}, {{29, 209}, true},
                                         {{38, 200}, true}, {{19, 209}, false}, {{39, 209}, false},
                                         {{29, 199}, false}, {{29, 219}, false}}) {
    SCOPED_TRACE(std::to_string(c.at.x()) + "," + std::to_string(c.at.y()));
    EXPECT_EQ(TfrmShut::OnPicture(c.at, picture), c.on);
  }
}

TEST_F(DeskWindowsTest, TheDeskClockHidesTheOrganizerAndReturningShowsWhatWasOnScreen) {
  QWidget messages_window, where_window;
  struct Case {
    bool messages_exists, messages_visible, where_exists, where_visible;
  };
  // In the first case My Messages is on screen and the other window exists but is hidden, in the
  // second it is the other way round, and in the third the seams answer null for both. Together
  // they show that returning restores what was visible and does not simply show whatever exists.
  for (const Case& c : std::vector<Case>{{true, true, true, false},
                                         {true, false, true, true},
                                         {false, false, false, false}}) {
    SCOPED_TRACE(std::to_string(c.messages_visible) + std::to_string(c.where_visible));
    my_messages = c.messages_exists ? &messages_window : nullptr;
    where_am_i = c.where_exists ? &where_window : nullptr;
    main.show();
    command.show();
    messages_window.setVisible(c.messages_visible);
    where_window.setVisible(c.where_visible);

    // Goes through the installed command target rather than OpenDeskClock, so the wiring done by
    // InstallDeskWindowCommands is tested too.
    CommandTargets.ShowDeskClock();
    TfrmShut* clock = DeskClock();
    ASSERT_NE(clock, nullptr);
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(command.isVisible());
    EXPECT_FALSE(messages_window.isVisible());
    EXPECT_FALSE(where_window.isVisible());

    Return(clock);
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(command.isVisible());
    EXPECT_EQ(messages_window.isVisible(), c.messages_visible);
    EXPECT_EQ(where_window.isVisible(), c.where_visible);
  }
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(DeskWindowsTest, TopmostAndThePlaceAreKeptForTheNextDeskClock) {
  TfrmShut* clock = OpenDeskClock();
  ASSERT_NE(clock, nullptr);
  // The first desk clock stands in the middle of the screen, not on top.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // The middle is that of the available area, which leaves out task bars. No place has been saved
  // yet in this fixture's new settings file.
  EXPECT_EQ(clock->pos(), screen.center() - QPoint(clock->width() / 2, clock->height() / 2));
  EXPECT_FALSE(clock->windowFlags() & Qt::WindowStaysOnTopHint);
  const QImage off = clock->imgTopmost->pixmap().toImage();

  clock->move(50, 60);
  Click(*clock, clock->imgTopmost->geometry().center());
  EXPECT_TRUE(Globals.DeskClockTopmost);
  EXPECT_TRUE(clock->windowFlags() & Qt::WindowStaysOnTopHint);
  // Qt hides a window when its flags are changed with setWindowFlags, so a switch of the topmost
  // flag has to show the clock again, and at its old place, as the next check demands.
  EXPECT_TRUE(clock->isVisible());
  EXPECT_EQ(clock->pos(), QPoint(50, 60)) << "switching moves nothing";
  EXPECT_NE(clock->imgTopmost->pixmap().toImage(), off) << "the picture shows the state";
  Return(clock);
  // The defaults passed here differ from the expected values, so a missing key fails the check:
  // false against true, and 0 against 50 and 60. The last check of this test uses true as its
  // default for the same reason.
  EXPECT_TRUE(Settings().ReadBool(Section(), "Topmost", false));
  EXPECT_EQ(Settings().ReadInteger(Section(), "Left", 0), 50);
  EXPECT_EQ(Settings().ReadInteger(Section(), "Top", 0), 60);

  // Clearing the global first means that the true expected below can come from nowhere but the
  // settings file.
  Globals.DeskClockTopmost = false;  // the next desk clock reads it back
  clock = OpenDeskClock();
  ASSERT_NE(clock, nullptr);
  EXPECT_TRUE(Globals.DeskClockTopmost);
  EXPECT_TRUE(clock->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(clock->pos(), QPoint(50, 60));
  // Off again, on a point of the picture's outer edge.
  const QRect pin = clock->imgTopmost->geometry();
  // This point is one pixel beyond QRect's bottomRight() in both directions, and is the farthest
  // point that still belongs to the picture by the rule of OnPicture.
  Click(*clock, pin.topLeft() + QPoint(pin.width(), pin.height()));
  EXPECT_FALSE(Globals.DeskClockTopmost);
  EXPECT_FALSE(clock->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(clock->imgTopmost->pixmap().toImage(), off);
  Return(clock);
  EXPECT_FALSE(Settings().ReadBool(Section(), "Topmost", true));
}

TEST_F(DeskWindowsTest, TheDeskClockDragsByAnyPointButItsPictures) {
  TfrmShut* clock = OpenDeskClock();
  ASSERT_NE(clock, nullptr);
  clock->move(300, 200);
  const bool topmost = Globals.DeskClockTopmost;
  // On the clock face, on a label, on the frame: each drags the window.
  for (QWidget* part : std::vector<QWidget*>{clock->Clock, clock->lblDate, clock}) {
    // The mouse events go to the clock itself and not to the part under the point, so the part's
    // geometry, given in the clock's coordinates, serves directly. The point (4, 4) lies on the
    // twelve pixel frame, where there is no label.
    const QPoint start = part == clock ? QPoint(4, 4) : part->geometry().center();
    const QPoint before = clock->pos();
    QTest::mousePress(clock, Qt::LeftButton, {}, start);
    QTest::mouseMove(clock, start + QPoint(30, 20));
    // The points are client points. Once the clock has moved by (30, 20), the same client point
    // lies another (30, 20) further on the screen, so the check below also demands that the
    // release itself moves nothing.
    QTest::mouseRelease(clock, Qt::LeftButton, {}, start + QPoint(30, 20));
    EXPECT_EQ(clock->pos(), before + QPoint(30, 20)) << part->objectName().toStdString();
  }
  EXPECT_EQ(Globals.DeskClockTopmost, topmost);
  Return(clock);
}

TEST_F(DeskWindowsTest, PictureOfTheDeskClock) {
  TfrmShut* clock = OpenDeskClock();
  ASSERT_NE(clock, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(clock));
  EXPECT_EQ(clock->lblTime->text().toStdString(), FormatDateTime("t", kNow));
  EXPECT_EQ(clock->lblDate->text().toStdString(), FormatDateTime("ddddd", kNow));
  TShotFolder shots;
  const QImage shot = shots.Shoot(*clock, "desk_clock");
  const QImage plate = DrawNamedBitmap("SHUT");
  // The window takes the size of the SHUT bitmap, which lets the two images be compared pixel by
  // pixel. Point (5, 5) lies in the untouched frame and (16, 16) inside it, where the texture is.
  ASSERT_EQ(shot.size(), plate.size());
  EXPECT_EQ(shot.pixel(5, 5), plate.pixel(5, 5)) << "the frame stays";
  EXPECT_NE(shot.pixel(16, 16), plate.pixel(16, 16)) << "the texture covers the inside";
  EXPECT_TRUE(DrawnIn(shot, AreaOf(*clock, *clock->Clock)));
  EXPECT_TRUE(DrawnIn(shot, AreaOf(*clock, *clock->lblTime)));
  Return(clock);
}

// ---- the news window

const char* const kNewsRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red160\\green40\\blue30;}"
    "\\f0\\fs32\\b\\cf1 Kestrum News\\cf0\\b0\\par"
    "\\fs20 Version 1.1 is on its way: a week view that prints, and birthdays in the "
    "year planner.\\par "
    "Read more on {\\field{\\*\\fldinst HYPERLINK \"https://elsewhere.example/\"}"
    "{\\fldrslt the web site}}.\\par"
    "{\\pict\\pngblip 89504e47}"
    "}";

// Stands in for the desktop's handler of web addresses.
class TUrlRecorder : public QObject {
  Q_OBJECT

 public:
  std::vector<QUrl> opened;
 public slots:
  // Qt calls this by its name, given as the string "open" to setUrlHandler, so it has to remain a
  // slot with a single QUrl parameter. A new name here without a change there would still compile.
  void open(const QUrl& url) { opened.push_back(url); }
};

class NewsTest : public DeskWindowsTest {
 protected:
  // The address goes into the settings after the news window has been built, so it must be read at
  // the check and not in the window's constructor. A later test relies on this as well when it
  // changes the address under an open window.
  NewsTest() {
    TIniFile(Globals.SettingsFile).WriteString("Settings", "NewsAddress", server.BaseURL() + "news/");
    news.WebCopy.ShowProgress = false;
    news.show();
  }

  std::string NewsFile() const { return Globals.DataDir + "kestrumnews.rtf"; }
  bool NewsFileExists() const { return QFile::exists(QString::fromStdString(NewsFile())); }
  std::string Text() const { return news.memNews->toPlainText().toStdString(); }

  // "Check Now", then waits until the news is shown or a message box was.
  void CheckNow() {
    // Old messages are cleared first, or one from the last check would end the wait at once. Old
    // news left in the memo would do the same, so after a successful check this counts on "Check
    // Now" emptying the memo when it starts.
    messages.Clear();
    QTest::mouseClick(news.btnCheck, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !messages.Shown().empty() || !Text().empty(); }, 20000));
  }

  THttpTestServer server;
  // Declared after the server, so it goes before it. It also goes before main, its parent in the
  // base class; otherwise main would delete a child that was not made with new.
  TfrmNews news{&main};
};

TEST_F(NewsTest, CheckNowShowsTheNewsAndClosingDeletesTheFile) {
  server.Answer(200, "OK", kNewsRtf);
  CheckNow();
  EXPECT_TRUE(messages.Shown().empty());
  // Exactly one request is allowed, and its path is the folder from the settings with the file's
  // name added.
  EXPECT_EQ(server.Paths(), std::vector<std::string>{"/news/kestrumnews.rtf"});
  EXPECT_NE(Text().find("Kestrum News"), std::string::npos) << Text();
  EXPECT_NE(Text().find("Read more on the web site."), std::string::npos) << Text();
  EXPECT_TRUE(NewsFileExists());
  EXPECT_TRUE(news.memNews->isReadOnly());

  // A link of the document does nothing when clicked.
  TUrlRecorder opener;
  // Without the recorder a link that did open would start the desktop's real browser. The handler
  // is taken away again before the result is checked, since Qt keeps a plain pointer to the local
  // object.
  QDesktopServices::setUrlHandler("https", &opener, "open");
  const QTextCursor link = news.memNews->document()->find("the web site");
  ASSERT_FALSE(link.isNull());
  // find() returns a cursor with the match selected, and cursorRect() answers in the viewport's
  // coordinates, which is why the click goes to the viewport and not to the text edit.
  QTest::mouseClick(news.memNews->viewport(), Qt::LeftButton, {}, news.memNews->cursorRect(link).center());
  QApplication::processEvents();
  QDesktopServices::unsetUrlHandler("https");
  EXPECT_TRUE(opener.opened.empty());

  TShotFolder shots;
  shots.Shoot(news, "news_window");
  news.close();
  EXPECT_FALSE(news.isVisible());
  EXPECT_FALSE(NewsFileExists());
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(NewsTest, EveryFailureIsToldAndTheWindowStaysOpen) {
  server.Answer(200, "OK", kNewsRtf);
  CheckNow();
  ASSERT_FALSE(Text().empty());
  // Set after the first, successful check. The limit is then passed by the body of 5000 braces,
  // while the other answers are short enough to be judged by their status or content.
  news.WebCopy.MaxFileSize = 4000;
  struct Case {
    int status;
    std::string reason;
    QByteArray body;
    std::string message;
  };
  // A 404 has a text of its own. Other statuses give reason and number, and just the number when
  // the reason is empty, as "Error 503" shows. The last three arrive with status 200 and fail when
  // they are read: a page that is not RTF, RTF whose groups are not closed, and an empty body.
  const std::vector<Case> cases = {
      {404, "Not Found", "<html>no</html>", "Error - File not found, please try again later"},
      {500, "Internal Server Error", "", "Error Internal Server Error - 500"},
      {503, "", "", "Error 503"},
      {200, "OK", QByteArray(5000, '{'), "Error - News file too large, please try again later"},
      {200, "OK", "<html>Sign in to this network</html>", "Cannot read news file, please try again later"},
      {200, "OK", "{\\rtf1 cut short {\\b here", "Cannot read news file, please try again later"},
      {200, "OK", "", "Cannot read news file, please try again later"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    server.Answer(c.status, c.reason, c.body);
    CheckNow();
    EXPECT_EQ(messages.Shown(), std::vector<std::string>{c.message});
    EXPECT_EQ(messages.Types(), std::vector<TMsgDlgType>{TMsgDlgType::mtError});
    EXPECT_TRUE(Text().empty());
    EXPECT_TRUE(news.isVisible());
  }
  // Listening on port 0 makes the system choose a free port, and closing the server leaves an
  // address that refuses connections. The address is written before the close because serverPort()
  // answers 0 afterwards.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  TIniFile(Globals.SettingsFile)
      .WriteString("Settings", "NewsAddress", "http://127.0.0.1:" + std::to_string(closed.serverPort()) + "/news/");
  closed.close();
  CheckNow();
  EXPECT_EQ(messages.Shown(), std::vector<std::string>{"Error connecting"});
  EXPECT_TRUE(news.isVisible());

  // The news file of the first check was deleted by nothing but the close.
  messages.Clear();
  QFile::remove(QString::fromStdString(NewsFile()));
  news.close();
  EXPECT_TRUE(messages.Shown().empty()) << "closing without a file says nothing";
}

TEST_F(NewsTest, TheNewsFileGoesWithTheWindowAlsoWhenItIsNeverClosed) {
  server.Answer(200, "OK", kNewsRtf);
  auto other = std::make_unique<TfrmNews>(&main);
  other->WebCopy.ShowProgress = false;
  other->show();
  QTest::mouseClick(other->btnCheck, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !other->memNews->toPlainText().isEmpty(); }, 20000));
  EXPECT_TRUE(NewsFileExists());
  // Destroys the window without a close event, so the file has to be deleted on the destructor's
  // path too.
  other.reset();  // as when the program ends under the window
  EXPECT_FALSE(NewsFileExists());
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(NewsTest, AFinishedDownloadWithoutTheFileSaysSo) {
  // Called directly with no download before it, so the folder holds no news file.
  news.WebCopyDone();
  EXPECT_EQ(messages.Shown(), std::vector<std::string>{"Cannot locate news file, please try again later"});
  EXPECT_TRUE(news.isVisible());
}

TEST_F(NewsTest, DamagedNewsFilesAreReadWithoutHarm) {
  // Every cut of the document and random bytes changed in it: each shows some text or says
  // that it cannot be read, and nothing else happens.
  const std::string whole = kNewsRtf;
  std::vector<std::string> damaged;
  // Cuts of 1, 4, 7 and so on bytes, each shorter than the document, so they end inside control
  // words, groups and the hex data of the picture.
  for (size_t n = 1; n < whole.size(); n += 3) damaged.push_back(whole.substr(0, n));
  // A fixed seed makes each run damage the same bytes, and it appears in the trace so that a
  // failure can be repeated. The standard fixes the number sequence of mt19937, so this holds on
  // other platforms too.
  const unsigned seed = 20261214;
  std::mt19937 random(seed);
  for (int k = 0; k < 300; ++k) {
    std::string copy = whole;
    for (int flips = 1 + int(random() % 4); flips > 0; --flips)
      copy[random() % copy.size()] = char(random() % 256);
    damaged.push_back(copy);
  }
  // Twenty thousand nested groups would exhaust the stack of a reader that recurses without a
  // limit. The next entry has numbers too large for an int and a binary block that claims far more
  // bytes than follow it.
  damaged.push_back("{\\rtf1" + std::string(20000, '{') + "deep" + std::string(20000, '}') + "}");
  damaged.push_back("{\\rtf1\\u-99999999999999999999?\\fs999999999999 big\\bin999999999 x}");
  for (const std::string& rtf : damaged) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + rtf.substr(0, 80));
    QFile file(QString::fromStdString(NewsFile()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(rtf.data(), qint64(rtf.size()));
    file.close();
    messages.Clear();
    news.WebCopyDone();
    // A file may be read or refused. A refusal must give this one message and leave the memo
    // empty, even when the file of the round before had put text there.
    if (!messages.Shown().empty()) {
      EXPECT_EQ(messages.Shown(), std::vector<std::string>{"Cannot read news file, please try again later"});
      EXPECT_TRUE(Text().empty());
    }
  }
}

TEST_F(DeskWindowsTest, LatestNewsOpensTheNewsWindowOverTheMainWindow) {
  main.show();
  bool opened = false;
  // Registered before the command, because ShowNews does not return until its modal window is
  // closed. The callback has to close the window itself, here with Esc, or the test would hang.
  gui_test::OnNextModal<TfrmNews>([&](TfrmNews& news) {
    opened = true;
    EXPECT_EQ(news.windowTitle(), "Kestrum News");
    // Two pixels in all are allowed for the rounding of halves when one window is centred over the
    // other.
    EXPECT_LE((news.geometry().center() - main.geometry().center()).manhattanLength(), 2);
    EXPECT_TRUE(news.btnCheck->isDefault());
    EXPECT_EQ(news.btnCheck->toolTip(), "Get the latest news from Brintova");
    EXPECT_EQ(news.NewsFile(), Globals.DataDir + "kestrumnews.rtf");
    QTest::keyClick(&news, Qt::Key_Escape);
    EXPECT_FALSE(news.isVisible());
  });
  CommandTargets.ShowNews();
  EXPECT_TRUE(opened);
  // This fixture's settings have no NewsAddress, so the built-in address is used.
  EXPECT_EQ(NewsAddress(), kDefaultNewsAddress);
  EXPECT_TRUE(messages.Shown().empty());
}

// ---- the about box

TEST_F(DeskWindowsTest, OneAboutBoxOverTheMainWindowClosedByAClickOnItsPicture) {
  main.show();
  std::vector<std::string> opened;
  // Starts as true, so a timer that never fires fails the test instead of passing it.
  bool second_box = true;
  bool seen = false;
  gui_test::OnNextModal<TfrmAbout>([&](TfrmAbout& about) {
    seen = true;
    EXPECT_EQ(frmAbout, &about);
    EXPECT_EQ(about.pos(), QPoint(main.x() + main.width() / 2 - about.width() / 2,
                                  main.y() + main.height() / 2 - about.height() / 2));
    EXPECT_TRUE(about.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(about.windowFlags() & Qt::WindowStaysOnTopHint);
    // "About..." again while the box is open: nothing.
    QTimer::singleShot(0, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      second_box = modal != &about;
      if (second_box && modal) modal->close();
    });
    CommandTargets.ShowAbout();
    QApplication::processEvents();
    // The links open the maker's pages and leave the box open.
    about.OpenURL = [&](const QUrl& url) { opened.push_back(url.toString().toStdString()); };
    QTest::mouseClick(about.lblWeb, Qt::LeftButton);
    QTest::mouseClick(about.lblEmail, Qt::LeftButton);
    EXPECT_EQ(about.lblWeb->toolTip(), "Kestrum home page");
    EXPECT_EQ(about.lblEmail->toolTip(), "Kestrum support");
    EXPECT_TRUE(about.isVisible());
    QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(about.isVisible());
  });
  CommandTargets.ShowAbout();
  EXPECT_TRUE(seen);
  EXPECT_FALSE(second_box);
  EXPECT_EQ(frmAbout, nullptr);
  EXPECT_EQ(opened, (std::vector<std::string>{kHomePage, kSupportMail}));
}

TEST_F(DeskWindowsTest, EscClosesTheAboutBoxAndPictureOfIt) {
  TfrmAbout about(&main);
  about.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
  TShotFolder shots;
  const QImage shot = shots.Shoot(about, "about_box");
  // The casts give the list a single element type; the two links are of a class derived from
  // QLabel, and a braced list in a range loop cannot mix pointer types.
  for (QLabel* text : {about.lblName, about.lblTagline, static_cast<QLabel*>(about.lblWeb),
                       static_cast<QLabel*>(about.lblEmail), about.lblComments, about.lblWishes,
                       about.lblVersion})
    EXPECT_TRUE(DrawnIn(shot, AreaOf(about, *text))) << text->objectName().toStdString();
  EXPECT_EQ(about.lblVersion->text(), "Version 1.0.0.0");
  EXPECT_EQ(shot.pixel(3, 3), DrawNamedBitmap("ABOUT").pixel(3, 3));
  QTest::keyClick(&about, Qt::Key_Escape);
  EXPECT_FALSE(about.isVisible());
}

// ---- in the running shell

// The running shell over an organizer database, with My Messages on screen.
class DeskClockRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board_test::AddUsers(db.module);
    Globals.DataDir = db.folder.Path() + "/";  // what the windows write stays in the test's folder
    Globals.ResourceLibrary = KESTRUM_RESOURCE_LIBRARY;
    // Runs after the users are in the database and the data folder is set, so the windows find
    // both when they are built. It also sets frmFloater, and the assertions after it keep a test
    // from running on missing windows.
    main = road_test::CreateWindows(db.module, [] { return kNow; });
    ASSERT_NE(frmFloater, nullptr);
    frmFloater->show();
    frmFloater->Action("acViewMyMessages")->trigger();
    ASSERT_NE(MyMessagesWindow(), nullptr);
    ASSERT_TRUE(MyMessagesWindow()->isVisible());
  }
  void TearDown() override {
    // The windows go first, while the links, seams and targets they may call are still in place.
    main.reset();
    AreaLinks = TAreaLinks();
    ShellSeams() = saved_seams_;
    CommandTargets = saved_targets_;
  }
  // "Shut" from the command window; the one desk clock then on screen.
  static QPointer<TfrmShut> Shut() {
    // The clock deletes itself when it is closed, so callers get a QPointer, which turns null
    // then, and not a plain pointer.
    frmFloater->Action("acViewShut")->trigger();
    std::vector<TfrmShut*> clocks;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* c = qobject_cast<TfrmShut*>(w); c && c->isVisible()) clocks.push_back(c);
    EXPECT_EQ(clocks.size(), 1u);
    return clocks.size() == 1 ? clocks.front() : nullptr;
  }
  // The organizer's windows are back as they were before "Shut".
  void ExpectOrganizerBack() const {
    EXPECT_TRUE(main->isVisible());
    // Qt counts a minimised window as visible, so isVisible() alone would accept an organizer that
    // came back as an icon.
    EXPECT_FALSE(main->isMinimized());
    EXPECT_TRUE(frmFloater->isVisible());
    EXPECT_TRUE(MyMessagesWindow()->isVisible());
  }

  shell_test::TOrganizerDatabase db{board_test::kAnn};
  MessageCatcher messages;
  std::unique_ptr<TfrmMain> main;

 private:
  const TShellSeams saved_seams_ = ShellSeams();
  const TCommandTargets saved_targets_ = CommandTargets;
};

TEST_F(DeskClockRoadTest, ShutLeavesOnlyTheDeskClockAndReturnBringsTheOrganizerBack) {
  QPointer<TfrmShut> clock = Shut();
  ASSERT_FALSE(clock.isNull());
  std::vector<std::string> on_screen;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) on_screen.push_back(w->objectName().toStdString());
  // Compares the whole list of visible top-level windows, so a window forgotten by "Shut" shows up
  // here by its object name.
  EXPECT_EQ(on_screen, std::vector<std::string>{"frmShut"});

  QTest::mouseClick(clock, Qt::LeftButton, {}, clock->imgClose->geometry().center());
  EXPECT_TRUE(QTest::qWaitFor([&] { return clock.isNull(); }, 5000));
  ExpectOrganizerBack();
  EXPECT_TRUE(messages.Shown().empty()) << "no command says it is not available";
}

TEST_F(DeskClockRoadTest, TrayIconAndHotKeyReturnFromTheDeskClockInsteadOfShowingTheOrganizerBehindIt) {
  main->show();
  struct Way {
    const char* name;
    std::function<void()> use;
  };
  const std::vector<Way> ways{
      {"tray menu Restore", [this] { main->mnuRestore->trigger(); }},
      {"tray icon double click",
       [this] { emit main->trayIcon->activated(QSystemTrayIcon::DoubleClick); }},
      {"hide/show hot key", [] { frmFloater->hkeyManagerHotKey(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    QPointer<TfrmShut> clock = Shut();
    ASSERT_FALSE(clock.isNull());
    clock->move(140, 90);
    ASSERT_FALSE(main->isVisible());

    way.use();
    // Checked before the events are processed: the clock must be gone from the screen at once,
    // while its deletion may follow later and is waited for on the next line.
    EXPECT_FALSE(clock && clock->isVisible()) << "the desk clock closes";
    EXPECT_TRUE(QTest::qWaitFor([&] { return clock.isNull(); }, 5000));
    ExpectOrganizerBack();
    // As with "Return to Kestrum", the clock's place is kept for the next time.
    EXPECT_EQ(TIniFile(Globals.SettingsFile).ReadInteger(UserSectionName("Shut"), "Left", -1), 140);
  }
  // Without a desk clock the hot key minimises the organizer as before.
  frmFloater->hkeyManagerHotKey();
  EXPECT_TRUE(main->isMinimized());
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(DeskClockRoadTest, TraySettingsAndQuickReminderOpenOverTheDeskClockAndLeaveTheOrganizerHidden) {
  InstallAlarmsArea();
  main->show();
  QPointer<TfrmShut> clock = Shut();
  ASSERT_FALSE(clock.isNull());
  struct Item {
    QAction* action;
    const char* caption;
    bool ok;  // closes with OK, else with Esc
  };
  for (const Item& item : {Item{main->mnuTraySettings, "Settings", true},
                           Item{main->mnuTrayQuickReminder, "Quick Reminder", false}}) {
    SCOPED_TRACE(item.caption);
    ASSERT_TRUE(item.action->isEnabled());
    std::string shown;
    // Queued before the action is triggered, since the dialog's own event loop is what runs it. An
    // assertion that fails in here leaves just the lambda; shown then stays empty and the caption
    // check after the trigger fails as well.
    QTimer::singleShot(0, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      ASSERT_NE(modal, nullptr);
      shown = modal->windowTitle().toStdString();
      EXPECT_FALSE(main->isVisible());
      if (item.ok)
        modal->findChild<QPushButton*>("btnOK")->click();
      else
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    item.action->trigger();
    EXPECT_EQ(shown, item.caption);
    // Closing either dialog, with OK or with Esc, must not count as returning from the desk clock.
    EXPECT_TRUE(clock && clock->isVisible());
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(frmFloater->isVisible());
    EXPECT_FALSE(MyMessagesWindow()->isVisible());
  }
  EXPECT_TRUE(messages.Shown().empty());
  QTest::mouseClick(clock, Qt::LeftButton, {}, clock->imgClose->geometry().center());
  EXPECT_TRUE(QTest::qWaitFor([&] { return clock.isNull(); }, 5000));
  ExpectOrganizerBack();
}

}  // namespace

#include "desk_windows_test.moc"
