#include "platform/gui/sound_sink.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

TEST(SoundSinkTest, ProgramSoundFileJoinsProgramFolderWithNativeSeparatorKeepingCase) {
  const std::string folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdString();
  const std::string separator(1, QDir::separator().toLatin1());
  EXPECT_EQ(ProgramSoundFile("Paper.WAV"), folder + separator + "Paper.WAV");
  EXPECT_EQ(ProgramFolder(), folder);
}

TEST(SoundSinkTest, SystemSinkAcceptsMissingFiles) {
  SystemSoundSink().PlaySound("/no/such/file.wav", SND_ASYNC);
  SystemSoundSink().PlaySound("", SND_ASYNC);
}
