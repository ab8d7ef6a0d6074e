// The web copy against a server on this machine: what arrives is written whole, every failure
// is reported once by its kind and leaves the target folder as it was.
#include "platform/gui/web_copy.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/gui/http_test_server.h"

namespace {

class WebCopyTest : public ::testing::Test {
 protected:
  WebCopyTest() {
    copy.ShowProgress = false;
    copy.OnDone = [this] { outcomes.push_back("done"); };
    copy.OnConnectError = [this] { outcomes.push_back("connect"); };
    copy.OnFileNotFound = [this] { outcomes.push_back("not found"); };
    copy.OnFileTooLarge = [this] { outcomes.push_back("too large"); };
    copy.OnError = [this](int code, const std::string& description) {
      outcomes.push_back("error " + std::to_string(code) + " " + description);
    };
  }

  // Copies url into the folder and waits for the outcome.
  std::string Copy(const std::string& url) {
    outcomes.clear();
    copy.ClearItems();
    copy.AddItem(url, Folder());
    copy.Start();
    EXPECT_TRUE(outcomes.empty()) << "events come from the event loop";
    EXPECT_TRUE(QTest::qWaitFor([this] { return !outcomes.empty(); }, 20000));
    QTest::qWait(20);  // nothing else may follow
    EXPECT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(copy.Busy());
    return outcomes.empty() ? "nothing" : outcomes.front();
  }

  std::string Folder() const { return dir.path().toStdString(); }
  QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
  QByteArray Read(const QString& name) const {
    QFile file(dir.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
  }

  QTemporaryDir dir;
  THttpTestServer server;
  TWebCopy copy;
  std::vector<std::string> outcomes;
};

TEST_F(WebCopyTest, TheFileArrivesUnderItsOwnNameInTheTargetFolder) {
  const QByteArray body = QByteArray("{\\rtf1 news}").repeated(300);
  server.Answer(200, "OK", body);
  EXPECT_EQ(Copy(server.BaseURL() + "news/kestrumnews.rtf"), "done");
  EXPECT_EQ(server.Paths(), std::vector<std::string>{"/news/kestrumnews.rtf"});
  EXPECT_EQ(Files(), QStringList{"kestrumnews.rtf"});
  EXPECT_EQ(Read("kestrumnews.rtf"), body);
  // A body without a length, ended by the connection, arrives as well.
  server.Answer(200, "OK", "second", false);
  EXPECT_EQ(Copy(server.BaseURL() + "news/kestrumnews.rtf"), "done");
  EXPECT_EQ(Read("kestrumnews.rtf"), "second");
}

TEST_F(WebCopyTest, EveryFailureIsReportedByItsKindAndLeavesTheFolderAsItWas) {
  {
    QFile earlier(dir.filePath("kestrumnews.rtf"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier news");
  }
  copy.MaxFileSize = 1000;
  QTcpServer closed;  // a port that nobody answers once it is closed
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const std::string refused = "http://127.0.0.1:" + std::to_string(closed.serverPort()) + "/news/kestrumnews.rtf";
  closed.close();

  struct Case {
    int status;
    std::string reason;
    QByteArray body;
    bool with_length;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {404, "Not Found", "<html>missing</html>", true, "not found"},
      {410, "Gone", "", true, "not found"},
      {500, "Internal Server Error", "oops", true, "error 500 Internal Server Error"},
      {503, "", "", true, "error 503 "},
      {200, "OK", QByteArray(1001, 'x'), true, "too large"},
      {200, "OK", QByteArray(5000, 'x'), false, "too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.reason);
    server.Answer(c.status, c.reason, c.body, c.with_length);
    EXPECT_EQ(Copy(server.BaseURL() + "news/kestrumnews.rtf"), c.outcome);
    EXPECT_EQ(Files(), QStringList{"kestrumnews.rtf"});
    EXPECT_EQ(Read("kestrumnews.rtf"), "earlier news");
  }
  EXPECT_EQ(Copy(refused), "connect");
  // Only web addresses are fetched; nothing else is even asked for.
  const size_t asked = server.Paths().size();
  for (const std::string& url : {std::string("file:///etc/hostname"), std::string("ftp://127.0.0.1/news/a.rtf"),
                                 std::string("not an address"), std::string("http:///kestrumnews.rtf")}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(Copy(url), "connect");
  }
  EXPECT_EQ(server.Paths().size(), asked);
  EXPECT_EQ(Files(), QStringList{"kestrumnews.rtf"});
  EXPECT_EQ(Read("kestrumnews.rtf"), "earlier news");
}

TEST_F(WebCopyTest, ACancelledCopyReportsNothingAndWritesNothing) {
  server.Answer(200, "OK", "news");
  copy.AddItem(server.BaseURL() + "news/kestrumnews.rtf", Folder());
  copy.Start();
  EXPECT_TRUE(copy.Busy());
  copy.Cancel();
  EXPECT_FALSE(copy.Busy());
  QTest::qWait(100);
  EXPECT_TRUE(outcomes.empty());
  EXPECT_TRUE(Files().isEmpty());
}

TEST_F(WebCopyTest, TheDownloadingBoxCancelsACopyThatHangs) {
  QTcpServer silent;  // takes the connection and never answers
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  QWidget owner;
  owner.show();
  TWebCopy shown(&owner);
  bool reported = false;
  shown.OnDone = shown.OnConnectError = shown.OnFileNotFound = shown.OnFileTooLarge = [&] { reported = true; };
  shown.OnError = [&](int, const std::string&) { reported = true; };
  shown.AddItem("http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/news/kestrumnews.rtf", Folder());
  shown.Start();
  QProgressDialog* box = nullptr;
  EXPECT_TRUE(QTest::qWaitFor([&] {
    box = owner.findChild<QProgressDialog*>();
    return box && box->isVisible();
  }, 20000));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->windowTitle(), "Downloading");
  EXPECT_EQ(box->labelText(), "kestrumnews.rtf");
  auto* cancel = box->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_FALSE(shown.Busy());
  QTest::qWait(50);
  EXPECT_FALSE(reported);
  EXPECT_TRUE(Files().isEmpty());
}

TEST_F(WebCopyTest, AFailureBeforeTheDownloadingBoxAppearsKeepsItAwayFromTheReport) {
  // The report of a failure is a message box with an event loop of its own. The "Downloading"
  // box, made for the copy and due to show itself after a moment, must not come up over it
  // (window-modal, its busy bar running on, taking the clicks meant for the message).
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const std::string refused = "http://127.0.0.1:" + std::to_string(closed.serverPort()) + "/news/kestrumnews.rtf";
  closed.close();
  server.Answer(404, "Not Found", "<html>missing</html>");
  QWidget owner;
  owner.show();
  for (const std::string& url : {refused, server.BaseURL() + "news/kestrumnews.rtf"}) {
    SCOPED_TRACE(url);
    TWebCopy shown(&owner);
    int reports = 0;
    bool box_seen = false;
    auto report = [&] {
      ++reports;
      // An event loop of its own, as a message box runs, for as long as a user takes to read
      // the message: past the box's minimum duration.
      QEventLoop message;
      QTimer look;
      QObject::connect(&look, &QTimer::timeout, [&] {
        for (QProgressDialog* box : owner.findChildren<QProgressDialog*>()) box_seen = box_seen || box->isVisible();
      });
      look.start(50);
      QTimer::singleShot(1000, &message, &QEventLoop::quit);
      message.exec();
    };
    shown.OnConnectError = shown.OnFileNotFound = shown.OnDone = shown.OnFileTooLarge = report;
    shown.OnError = [&](int, const std::string&) { report(); };
    shown.AddItem(url, Folder());
    shown.Start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return reports > 0; }, 20000));
    QTest::qWait(400);
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(box_seen);
    for (QProgressDialog* box : owner.findChildren<QProgressDialog*>()) EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(shown.Busy());
  }
  EXPECT_TRUE(Files().isEmpty());
}

TEST(WebCopyNames, TheFileNameIsTheLastPartOfTheAddressPath) {
  EXPECT_EQ(TWebCopy::TargetFileName("https://kestrum.example.org/news/kestrumnews.rtf"), "kestrumnews.rtf");
  EXPECT_EQ(TWebCopy::TargetFileName("https://kestrum.example.org/news/../x.rtf?a=b#c"), "x.rtf");
  for (const char* none : {"https://kestrum.example.org/news/", "https://kestrum.example.org/news/..",
                           "https://kestrum.example.org/news/%2E%2E"})
    EXPECT_EQ(TWebCopy::TargetFileName(none), "") << none;
}

}  // namespace
