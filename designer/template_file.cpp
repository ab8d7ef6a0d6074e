// Opening and saving report templates.
#include "designer/template_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextDocument>

#include "platform/gui/rtf_document.h"

void TTemplateFile::New(QTextDocument& document) {
  document.clear();
  file_name_ = "Untitled.rtf";
  is_new_ = true;
  dropped_.clear();
  // Comes last, so that emptying the document does not count as an unsaved change.
  document.setModified(false);
}

std::string TTemplateFile::Open(const std::string& path, QTextDocument& document) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly))
    return "Cannot open " + path + ": " + file.errorString().toStdString();
  const QByteArray bytes = file.readAll();
  // The length is given explicitly, so a zero byte inside the file does not end the text early.
  const std::string rtf(bytes.constData(), static_cast<size_t>(bytes.size()));
  // Read once aside, so a broken file leaves the editor's document alone.
  QTextDocument trial;
  TRtfLoad load = ReadRtfDocument(rtf, trial);
  if (!load.Error.empty()) return "Cannot open " + path + ": " + load.Error;
  // The same bytes have just been read into trial without an error. The fields change only from
  // here on, so the returns above leave them as they were.
  load = ReadRtfDocument(rtf, document);
  document.setModified(false);
  file_name_ = path;
  is_new_ = false;
  dropped_ = load.Dropped;
  return "";
}

std::string TTemplateFile::Save(const std::string& path, const QTextDocument& document) {
  QSaveFile file(QString::fromStdString(path));
  const std::string rtf = WriteRtfDocument(document);
  // The steps stop at the first failure, and a short write counts as one. Without a commit,
  // QSaveFile discards what was written.
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(rtf.data(), static_cast<qint64>(rtf.size())) != static_cast<qint64>(rtf.size()) ||
      !file.commit())
    return "Cannot save " + path + ": " + file.errorString().toStdString();
  if (path != file_name_) dropped_.clear();
  file_name_ = path;
  is_new_ = false;
  return "";
}

std::string TTemplateFile::DroppedMessage() const {
  std::string parts;
  // Two parts give "objects and pictures", and three give "a, b and c". The sentence needs at
  // least one part, so callers check Dropped() first.
  for (size_t i = 0; i < dropped_.size(); ++i) {
    if (i > 0) parts += i + 1 == dropped_.size() ? " and " : ", ";
    parts += dropped_[i];
  }
  return "This template holds " + parts +
         " that the designer cannot keep. Save it under a new name so that the original file "
         "stays as it is.";
}

std::string DesignerTitle(const std::string& file_name, bool is_new) {
  // QFileInfo only splits the string here, so a name without a file on disk works too.
  const std::string name = QFileInfo(QString::fromStdString(file_name)).fileName().toStdString();
  return name + (is_new ? " (*)" : "") + " - Kestrum Report Designer";
}
