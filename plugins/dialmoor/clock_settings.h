// The big clock's settings, per user in the plug-in's settings file: the clock's look and
// mode in the user's "Settings" section, and the recent countdown messages in the user's
// "Messages" section ("MRU1" the most recent, at most kMaxRecentMessages).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TIniFile;

namespace dialmoor {

// The keys of the "Settings" section; colours are $00BBGGRR values, written as colour texts.
struct TClockSettings {
  bool Analog = true;
  uint32_t Color = 0x000000;        // the face, the digital background and the panel
  uint32_t DigitalOff = 0x104E4A;   // unlit dots
  uint32_t DigitalOn = 0x00FFFF;    // lit dots
  bool DigitalMilitaryTime = true;
  bool DigitalShowSeconds = true;
  int DigitalSize = 2;
  uint32_t HourColor = 0x00FFFF;
  uint32_t MinuteColor = 0x00FFFF;
  uint32_t SecondColor = 0x0000FF;
  int HourLength = 60, MinuteLength = 80, SecondLength = 90;  // percent
  int HourWidth = 4, MinuteWidth = 3, SecondWidth = 1;
  bool ShowSecond = true;
  bool SolidHands = true;
  bool DrawMarks = true;
  std::string ClockFace;  // a picture drawn as the face; empty for none
  int HourOffset = 0, MinuteOffset = 0, SecondOffset = 0;
  int ClockMode = 0;           // 1 clock, 2 timer, 3 countdown timer; others keep the mode
  bool ActiveMessage = false;  // the countdown shows the most recent message
};

// The user's settings; missing keys and texts that are no colour take the defaults.
TClockSettings ReadClockSettings(const TIniFile& ini, const std::string& section);
// Writes the look: every key but ClockMode and ActiveMessage, which are written when they
// change (WriteClockMode, WriteActiveMessage).
void WriteClockSettings(TIniFile& ini, const std::string& section, const TClockSettings& s);
void WriteClockMode(TIniFile& ini, const std::string& section, int mode);
void WriteActiveMessage(TIniFile& ini, const std::string& section, bool active);

constexpr int kMaxRecentMessages = 20;

// The recent messages, most recent first, as stored (blank texts are left out).
std::vector<std::string> ReadRecentMessages(const TIniFile& ini, const std::string& section);
// Replaces the section's entries with messages.
void WriteRecentMessages(TIniFile& ini, const std::string& section,
                         const std::vector<std::string>& messages);
// messages with text put first: an equal entry further down moves up instead of repeating,
// and the oldest beyond kMaxRecentMessages are dropped.
std::vector<std::string> AddRecentMessage(std::vector<std::string> messages,
                                          const std::string& text);

// The text the countdown shows when it reaches zero: the most recent message, trimmed, when
// a message is switched on; empty for none.
std::string CountdownMessage(const TIniFile& ini, const std::string& settings_section,
                             const std::string& messages_section);

}  // namespace dialmoor
