// File dialogs on QFileDialog, answerable by tests.
#include "platform/gui/file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include <utility>


namespace {

// One slot shared by SetFileDialogHandler and RunFileDialog. It is built at the first call, so a
// handler can be installed even while other static objects are still being set up.
TFileDialogHandler& FileDialogHandler() {
  static TFileDialogHandler handler;
  return handler;
}

}  // namespace

TFileDialogHandler SetFileDialogHandler(TFileDialogHandler handler) {
  return std::exchange(FileDialogHandler(), std::move(handler));
}

std::string QtFileFilter(const std::string& filter) {
  std::string result;
  size_t start = 0;
  for (;;) {
    const size_t bar = filter.find('|', start);
    if (bar == std::string::npos) break;
    const size_t end = filter.find('|', bar + 1);
    std::string description = filter.substr(start, bar - start);
    std::string pattern =
        filter.substr(bar + 1, (end == std::string::npos ? filter.size() : end) - bar - 1);
    for (char& c : pattern)
      if (c == ';') c = ' ';
    // Qt takes the patterns from the parentheses at the end of each entry.
    if (description.find('(') == std::string::npos) description += " (" + pattern + ")";
    if (!result.empty()) result += ";;";
    result += description;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return result;
}

// The suffix starts after the last dot of the name, so "b.bmp.png" has "png" and not "bmp". An
// empty ext matches nothing, not even a name without an extension.
bool HasFileExtension(const std::string& file_name, const std::string& ext) {
  const QString suffix = QFileInfo(QString::fromStdString(file_name)).suffix();
  return !ext.empty() && suffix.compare(QString::fromStdString(ext), Qt::CaseInsensitive) == 0;
}

// An installed handler decides alone: none of the checks below run and no widget is created.
bool RunFileDialog(const TFileDialogOptions& options, std::string& file_name, QWidget* parent) {
  if (FileDialogHandler()) return FileDialogHandler()(options, file_name);

  QFileDialog dialog(parent, QString::fromStdString(options.Title),
                     QString::fromStdString(options.InitialDir),
                     QString::fromStdString(QtFileFilter(options.Filter)));
  dialog.setAcceptMode(options.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(options.Save || !options.FileMustExist ? QFileDialog::AnyFile
                                                             : QFileDialog::ExistingFile);
  if (!options.DefaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(options.DefaultExt));
  if (options.Save && !options.OverwritePrompt)
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!options.FileName.empty()) dialog.selectFile(QString::fromStdString(options.FileName));
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  // A missing folder ends like a cancelled dialog: false, with file_name left as it was.
  if (options.Save && options.PathMustExist && !QFileInfo(chosen.first()).dir().exists())
    return false;
  file_name = chosen.first().toStdString();
  return true;
}
