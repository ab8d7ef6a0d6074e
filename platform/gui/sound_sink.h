// Where the controls send the sounds they play (tab clicks, page curls). A control holds a
// TSoundSink it was given, so tests can hand it a recording sink and check which file would
// have played; the program uses SystemSoundSink().
#pragma once

#include <cstdint>
#include <string>

// Flags of a sound request. Every caller in the controls passes SND_ASYNC.
constexpr uint16_t SND_SYNC = 0x0000;   // return when the sound has played
constexpr uint16_t SND_ASYNC = 0x0001;  // return at once, the sound plays on

// Plays wave files on request.
class TSoundSink {
 public:
  virtual ~TSoundSink() = default;

  // Plays the wave file FileName. A missing or unplayable file is silent; never throws.
  virtual void PlaySound(const std::string& FileName, uint16_t Flags) = 0;
};

// The sink the controls use when none was given: wave files on the default audio output
// (TWaveSoundSink). It lives for the whole program.
TSoundSink& SystemSoundSink();

// Full name of a sound file that ships in the program folder: the program folder joined with
// Name by the native separator. Name's case is kept.
std::string ProgramSoundFile(const std::string& Name);

// The program folder: the folder of the running executable, without a trailing separator.
std::string ProgramFolder();
