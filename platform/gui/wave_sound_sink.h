// The sound sink that really plays: wave files through Qt Multimedia, asynchronously, on the
// audio output it was given. The program's SystemSoundSink() is one of these on the default
// output; tests build one on a null output, which takes every sound and plays it nowhere.
#pragma once

#include <QAudioDevice>
#include <QPointer>
#include <map>
#include <string>

#include "platform/gui/sound_sink.h"

class QSoundEffect;

class TWaveSoundSink : public TSoundSink {
 public:
  // output: the audio device the sounds go to; a null device plays silently.
  explicit TWaveSoundSink(const QAudioDevice& output);
  TWaveSoundSink(const TWaveSoundSink&) = delete;
  TWaveSoundSink& operator=(const TWaveSoundSink&) = delete;

  // Starts FileName and returns at once (SND_SYNC requests are played the same way). A
  // sound already playing from the same file starts again from its beginning. A missing,
  // cut-off or undecodable file is silent: one that is not a complete RIFF wave file gets no
  // player at all (and is looked at again when asked for again). Without a running
  // application nothing plays. Must be called on the application's thread.
  void PlaySound(const std::string& FileName, uint16_t Flags) override;

  // The player of FileName, nullptr when it was never requested or refused; it reports
  // loading and decoding through its status.
  QSoundEffect* Effect(const std::string& FileName) const;

 private:
  QAudioDevice output_;
  // One player per file, owned by the application object (so none outlives it): a player
  // that went with an earlier application reads as null and is made again.
  std::map<std::string, QPointer<QSoundEffect>> effects_;
};
