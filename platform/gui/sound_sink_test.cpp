// The sound sinks: file names of the program's sounds, and wave files played through Qt
// Multimedia on a null audio output (no sound hardware needed, nothing heard).
#include "platform/gui/sound_sink.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>

#include "platform/gui/wave_sound_sink.h"

namespace {

TEST(SoundSinkTest, ProgramSoundFileJoinsProgramFolderWithNativeSeparatorKeepingCase) {
  const std::string folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdString();
  const std::string separator(1, QDir::separator().toLatin1());
  EXPECT_EQ(ProgramSoundFile("Paper.WAV"), folder + separator + "Paper.WAV");
  EXPECT_EQ(ProgramFolder(), folder);
}

// A short mono 16-bit PCM wave file.
QByteArray WaveBytes() {
  QByteArray bytes;
  auto u32 = [&](uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { bytes.append(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t rate = 8000, samples = 400;
  bytes.append("RIFF");
  u32(36 + samples * 2);
  bytes.append("WAVEfmt ");
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  bytes.append("data");
  u32(samples * 2);
  for (uint32_t i = 0; i < samples; ++i) u16(i % 20 < 10 ? 8000 : static_cast<uint16_t>(-8000));
  return bytes;
}

class WaveSoundSinkTest : public ::testing::Test {
 protected:
  std::string Write(const char* name, const QByteArray& bytes) {
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return file.fileName().toStdString();
  }
  // Lets the player load in the background until it is ready or failed (or a generous bound
  // passes); returns its status then.
  static QSoundEffect::Status Settled(QSoundEffect* effect) {
    const QDeadlineTimer bound(3000);
    while (effect->status() == QSoundEffect::Loading && !bound.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return effect->status();
  }

  QTemporaryDir folder;
  TWaveSoundSink sink{QAudioDevice()};  // the null output
};

TEST_F(WaveSoundSinkTest, WaveFileLoadsAndStartsAtOnceWithoutWaiting) {
  const std::string wave = Write("tab.wav", WaveBytes());
  sink.PlaySound(wave, SND_ASYNC);
  QSoundEffect* effect = sink.Effect(wave);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->source().toLocalFile().toStdString(), wave);
  EXPECT_TRUE(effect->isPlaying());  // requested before loading finished: the call returned
  EXPECT_EQ(Settled(effect), QSoundEffect::Ready);
}

TEST_F(WaveSoundSinkTest, SameFileAgainRestartsItsOnePlayer) {
  const std::string wave = Write("paper.wav", WaveBytes());
  sink.PlaySound(wave, SND_ASYNC);
  QSoundEffect* first = sink.Effect(wave);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(Settled(first), QSoundEffect::Ready);
  sink.PlaySound(wave, SND_SYNC);
  EXPECT_EQ(sink.Effect(wave), first);
  EXPECT_TRUE(first->isPlaying());
}

// Files the player would wait on for ever get no player: the wait would hold up the end of
// the program. Decoding errors of complete files only leave their player silent.
TEST_F(WaveSoundSinkTest, CutOffOrForeignFilesNeverReachThePlayerSoTheProgramCanEnd) {
  const QByteArray wave = WaveBytes();
  QByteArray list_first = wave;  // a chunk the decoder skips before the format
  list_first.insert(12, QByteArray("LIST\x04\x00\x00\x00INFO", 12));
  QByteArray unknown_format = wave;
  unknown_format.replace(20, 16, QByteArray(16, '\xff'));
  QByteArray data_first = wave.left(12) + wave.mid(36) + wave.mid(12, 24);
  struct Case {
    const char* what;
    std::string file;
    QSoundEffect::Status settled;  // of its player; Null: it gets none
  };
  const Case cases[] = {
      {"missing", folder.filePath("none.wav").toStdString(), QSoundEffect::Null},
      {"a folder", folder.path().toStdString(), QSoundEffect::Null},
      {"empty", Write("empty.wav", QByteArray()), QSoundEffect::Null},
      {"not a wave", Write("text.wav", "just some text, no sound at all"), QSoundEffect::Null},
      {"header only", Write("header.wav", wave.left(20)), QSoundEffect::Null},
      {"samples cut off", Write("cut.wav", wave.left(wave.size() - 10)), QSoundEffect::Null},
      {"no format before the samples", Write("order.wav", data_first), QSoundEffect::Null},
      {"another chunk first", Write("list.wav", list_first), QSoundEffect::Ready},
      {"unknown format", Write("format.wav", unknown_format), QSoundEffect::Error},
  };
  for (const Case& c : cases) {
    EXPECT_NO_THROW(sink.PlaySound(c.file, SND_ASYNC)) << c.what;
    QSoundEffect* effect = sink.Effect(c.file);
    EXPECT_EQ(effect ? Settled(effect) : QSoundEffect::Null, c.settled) << c.what;
  }
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());  // no error dialog
}

TEST_F(WaveSoundSinkTest, RefusedFileIsLookedAtAgainWhenItHasBeenMended) {
  const std::string name = Write("later.wav", WaveBytes().left(30));
  sink.PlaySound(name, SND_ASYNC);
  EXPECT_EQ(sink.Effect(name), nullptr);
  Write("later.wav", WaveBytes());
  sink.PlaySound(name, SND_ASYNC);
  ASSERT_NE(sink.Effect(name), nullptr);
  EXPECT_EQ(Settled(sink.Effect(name)), QSoundEffect::Ready);
}

TEST_F(WaveSoundSinkTest, EmptyNameIsIgnored) {
  sink.PlaySound("", SND_ASYNC);
  EXPECT_EQ(sink.Effect(""), nullptr);
}

TEST(SoundSinkTest, SystemSinkIsTheWaveSinkAndIgnoresMissingFiles) {
  auto* sink = dynamic_cast<TWaveSoundSink*>(&SystemSoundSink());
  ASSERT_NE(sink, nullptr);
  QTemporaryDir folder;
  const std::string missing = folder.filePath("none.wav").toStdString();
  EXPECT_NO_THROW(sink->PlaySound(missing, SND_ASYNC));
  EXPECT_EQ(sink->Effect(missing), nullptr);
}

}  // namespace
