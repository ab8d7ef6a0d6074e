// What ShellOpen does with each kind of thing a user can name: programs start with their
// arguments as given, documents, folders and addresses go to the desktop.
#include "platform/gui/shell_open.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <string>
#include <vector>

namespace {

// Runs ShellOpen against two recording callbacks, so no program starts and no desktop is involved:
// both append to one log, and each case compares that log and the returned bool with its
// expectation. Real files in a temporary folder supply the document and the program, since the
// choice depends on what exists on disk and its permissions. The second test checks argument
// splitting alone.
TEST(ShellOpenTest, ProgramsStartAndEverythingElseGoesToTheDesktop) {
  QTemporaryDir dir;
  const QString document = dir.filePath("agenda.txt");
  const QString program = dir.filePath("report.sh");
  for (const QString& name : {document, program}) {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
  }
  // Both files hold the same script text, so the execute permission alone makes one a program.
  QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const std::string folder = dir.path().toStdString();

  std::vector<std::string> log;
  const TDocumentOpener opener = [&](const QUrl& url) {
    log.push_back("open " + url.toString().toStdString());
    return true;
  };
  const TProgramStarter starter = [&](const QString& p, const QStringList& arguments, const QString& f) {
    std::string line = "start " + p.toStdString() + " in " + f.toStdString() + ":";
    // Brackets show where each argument ends: "a b" must arrive as [a b], not [a] [b].
    for (const QString& a : arguments) line += " [" + a.toStdString() + "]";
    log.push_back(line);
    return true;
  };
  const struct {
    std::string application;
    std::string parameters;
    std::string done;  // empty: nothing happens
  } cases[] = {
      {document.toStdString(), "-x", "open file://" + document.toStdString()},
      {" " + folder + " ", "", "open file://" + folder},
      {"https://example.test/news?a=1&b=2", "", "open https://example.test/news?a=1&b=2"},
      {"mailto:ann@example.test", "", "open mailto:ann@example.test"},
      {program.toStdString(), "\"a b\" ; $(x) `id` *",
       "start " + program.toStdString() + " in /work: [a b] [;] [$(x)] [`id`] [*]"},
      {"no-such-program", "--help", "start no-such-program in /work: [--help]"},
      {"   ", "x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.application);
    log.clear();
    // A non-empty done means a true result as well as one log line; the log is compared whole, so
    // an extra call fails too.
    EXPECT_EQ(ShellOpen(c.application, c.parameters, "/work", opener, starter), !c.done.empty());
    EXPECT_EQ(log, c.done.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.done});
  }
  // Without an opener a document is not opened, and a program still starts.
  log.clear();
  EXPECT_FALSE(ShellOpen(document.toStdString(), "", "", {}, starter));
  EXPECT_TRUE(log.empty());
}

TEST(ShellOpenTest, ParametersSplitLikeACommandLineWithoutAShell) {
  EXPECT_EQ(ProgramArguments("\"my file.txt\" --line 3"), (QStringList{"my file.txt", "--line", "3"}));
  // The semicolon stays attached to a, because only blanks part arguments here.
  EXPECT_EQ(ProgramArguments("a; rm -rf $HOME | cat"), (QStringList{"a;", "rm", "-rf", "$HOME", "|", "cat"}));
  EXPECT_TRUE(ProgramArguments("").isEmpty());
}

}  // namespace
