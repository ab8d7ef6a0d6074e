// Sound sink of the GUI layer: the controls of the organizer request their tab and page
// sounds here instead of calling an audio API. The build carries no audio back end yet, so
// the system sink accepts every request and plays nothing; the request path stays the same
// when one is added.
#include "platform/gui/sound_sink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Accepts every request and stays silent.
class TSilentSoundSink : public TSoundSink {
 public:
  void PlaySound(const std::string& /*FileName*/, uint16_t /*Flags*/) override {}
};

}  // namespace

TSoundSink& SystemSoundSink() {
  static TSilentSoundSink sink;
  return sink;
}

std::string ProgramFolder() {
  QString folder;
  if (QCoreApplication::instance() != nullptr) {
    folder = QCoreApplication::applicationDirPath();
  } else {
    folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    folder = QFileInfo(folder).absolutePath();
  }
  return QDir::toNativeSeparators(folder).toStdString();
}

std::string ProgramSoundFile(const std::string& Name) {
  std::string folder = ProgramFolder();
  const char separator = QDir::separator().toLatin1();
  if (folder.empty() || folder.back() != separator) folder += separator;
  return folder + Name;
}
