// Starting programs and opening documents without a shell.
#include "platform/gui/shell_open.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "platform/core/string_list.h"

// Decides by a chain of checks, the first match winning, whether a name is opened through a
// callback or launched with split arguments.
QStringList ProgramArguments(const std::string& parameters) {
  return QProcess::splitCommand(QString::fromStdString(parameters));
}

bool ShellOpen(const std::string& application, const std::string& parameters,
               const std::string& working_folder, const TDocumentOpener& open_document,
               const TProgramStarter& start_program) {
  const QString app = QString::fromStdString(Trim(application));
  if (app.isEmpty()) return false;
  const QUrl url(app);
  // A one-letter scheme, as in c:/x, counts as a drive and not an address. Testing open_document
  // first keeps an empty std::function from being called, which would throw.
  if (url.isValid() && url.scheme().size() > 1) return open_document && open_document(url);
  const QFileInfo file(app);
  // Folders usually carry the execute bit too, hence isDir(). A name not found here falls through
  // to be started.
  if (file.exists() && (file.isDir() || !file.isExecutable()))
    return open_document && open_document(QUrl::fromLocalFile(file.absoluteFilePath()));
  const QStringList arguments = ProgramArguments(parameters);
  const QString folder = QString::fromStdString(working_folder);
  if (start_program) return start_program(app, arguments, folder);
  return QProcess::startDetached(app, arguments, folder);
}

TDocumentOpener DesktopOpener() {
  return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}
