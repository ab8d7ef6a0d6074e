// Sound sinks of the GUI layer: the controls of the organizer request their tab and page
// sounds here instead of calling an audio API. The system sink plays wave files through Qt
// Multimedia on the default audio output; where no output exists the sounds go nowhere.
#include "platform/gui/sound_sink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <cstring>

#include "platform/gui/wave_sound_sink.h"

namespace {

uint32_t LittleEndian32(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

// Whether FileName is a RIFF wave file whose chunks up to and including its sample data are
// all present. The player never hears of any other file: it waits for ever for the rest of a
// cut-off file, and such a file holds up the end of the program.
bool IsCompleteWaveFile(const std::string& FileName) {
  QFile file(QString::fromStdString(FileName));
  if (!file.open(QIODevice::ReadOnly)) return false;  // also refuses folders
  const qint64 size = file.size();
  char header[12];
  if (file.read(header, 12) != 12 || std::memcmp(header, "RIFF", 4) != 0 ||
      std::memcmp(header + 8, "WAVE", 4) != 0)
    return false;
  bool format = false;
  for (qint64 at = 12; at + 8 <= size;) {
    char chunk[8];
    if (!file.seek(at) || file.read(chunk, 8) != 8) return false;
    const qint64 length = LittleEndian32(chunk + 4);
    if (at + 8 + length > size) return false;
    if (std::memcmp(chunk, "fmt ", 4) == 0) format = length >= 16;
    if (std::memcmp(chunk, "data", 4) == 0) return format && length > 0;
    at += 8 + length + (length & 1);
  }
  return false;
}

}  // namespace

TWaveSoundSink::TWaveSoundSink(const QAudioDevice& output) : output_(output) {}

void TWaveSoundSink::PlaySound(const std::string& FileName, uint16_t /*Flags*/) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || FileName.empty()) return;
  QPointer<QSoundEffect>& effect = effects_[FileName];
  if (effect.isNull()) {
    if (!IsCompleteWaveFile(FileName)) {
      effects_.erase(FileName);  // looked at again on the next request
      return;
    }
    effect = new QSoundEffect(output_, app);
    effect->setSource(QUrl::fromLocalFile(QString::fromStdString(FileName)));
  }
  // Loading runs in the background; a sound asked for while it loads starts once it is
  // loaded, and one that fails to load never starts.
  effect->stop();
  effect->play();
}

QSoundEffect* TWaveSoundSink::Effect(const std::string& FileName) const {
  const auto found = effects_.find(FileName);
  return found == effects_.end() ? nullptr : found->second.data();
}

TSoundSink& SystemSoundSink() {
  static TWaveSoundSink sink(QMediaDevices::defaultAudioOutput());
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
