// Reading and writing the big clock's settings and recent countdown messages.
#include "plugins/dialmoor/clock_settings.h"

#include <algorithm>

#include "platform/core/color_text.h"
#include "platform/core/ini_file.h"
#include "platform/core/string_list.h"

namespace dialmoor {

namespace {

// The default is turned into text first, so a missing key takes the same way as a stored colour.
// The second use of default_color catches stored text that is no colour.
uint32_t ReadColor(const TIniFile& ini, const std::string& section, const char* key,
                   uint32_t default_color) {
  return StringToColorDef(ini.ReadString(section, key, ColorToString(default_color)),
                          default_color);
}

// Keys count from one: index 0 gives "MRU1" and index 19 gives "MRU20".
std::string RecentKey(size_t index) { return "MRU" + std::to_string(index + 1); }

}  // namespace

TClockSettings ReadClockSettings(const TIniFile& ini, const std::string& section) {
  // Each read below passes the field's present value as its default, so the initializers in
  // TClockSettings are the one place where the defaults of a first start are kept.
  TClockSettings s;
  s.Analog = ini.ReadBool(section, "Analog", s.Analog);
  s.Color = ReadColor(ini, section, "Color", s.Color);
  s.DigitalOff = ReadColor(ini, section, "DigitalOff", s.DigitalOff);
  s.DigitalOn = ReadColor(ini, section, "DigitalOn", s.DigitalOn);
  s.DigitalMilitaryTime = ini.ReadBool(section, "DigitalMilitaryTime", s.DigitalMilitaryTime);
  s.DigitalShowSeconds = ini.ReadBool(section, "DigitalShowSeconds", s.DigitalShowSeconds);
  s.DigitalSize = ini.ReadInteger(section, "DigitalSize", s.DigitalSize);
  s.HourColor = ReadColor(ini, section, "HourColor", s.HourColor);
  s.MinuteColor = ReadColor(ini, section, "MinuteColor", s.MinuteColor);
  s.SecondColor = ReadColor(ini, section, "SecondColor", s.SecondColor);
  s.HourLength = ini.ReadInteger(section, "HourLength", s.HourLength);
  s.MinuteLength = ini.ReadInteger(section, "MinuteLength", s.MinuteLength);
  s.SecondLength = ini.ReadInteger(section, "SecondLength", s.SecondLength);
  s.HourWidth = ini.ReadInteger(section, "HourWidth", s.HourWidth);
  s.MinuteWidth = ini.ReadInteger(section, "MinuteWidth", s.MinuteWidth);
  s.SecondWidth = ini.ReadInteger(section, "SecondWidth", s.SecondWidth);
  s.ShowSecond = ini.ReadBool(section, "ShowSecond", s.ShowSecond);
  s.SolidHands = ini.ReadBool(section, "SolidHands", s.SolidHands);
  s.DrawMarks = ini.ReadBool(section, "DrawMarks", s.DrawMarks);
  s.ClockFace = ini.ReadString(section, "ClockFace", s.ClockFace);
  s.HourOffset = ini.ReadInteger(section, "HourOffset", s.HourOffset);
  s.MinuteOffset = ini.ReadInteger(section, "MinuteOffset", s.MinuteOffset);
  s.SecondOffset = ini.ReadInteger(section, "SecondOffset", s.SecondOffset);
  // Taken as stored, whatever the number. The window passes it through ClockModeOfTag, which
  // accepts 1 to 3, so the default 0 leaves the clock's mode alone.
  s.ClockMode = ini.ReadInteger(section, "ClockMode", s.ClockMode);
  s.ActiveMessage = ini.ReadBool(section, "ActiveMessage", s.ActiveMessage);
  return s;
}

// ClockMode and ActiveMessage must stay out of here: SaveClockSettings in the main window fills
// neither, so writing them would reset the stored mode to 0 and switch the message off. The order
// of the writes is the order of the keys in a new section, with Color last.
void WriteClockSettings(TIniFile& ini, const std::string& section, const TClockSettings& s) {
  ini.WriteBool(section, "Analog", s.Analog);
  ini.WriteString(section, "DigitalOff", ColorToString(s.DigitalOff));
  ini.WriteString(section, "DigitalOn", ColorToString(s.DigitalOn));
  ini.WriteBool(section, "DigitalMilitaryTime", s.DigitalMilitaryTime);
  ini.WriteBool(section, "DigitalShowSeconds", s.DigitalShowSeconds);
  ini.WriteInteger(section, "DigitalSize", s.DigitalSize);
  ini.WriteString(section, "HourColor", ColorToString(s.HourColor));
  ini.WriteString(section, "MinuteColor", ColorToString(s.MinuteColor));
  ini.WriteString(section, "SecondColor", ColorToString(s.SecondColor));
  ini.WriteInteger(section, "HourLength", s.HourLength);
  ini.WriteInteger(section, "MinuteLength", s.MinuteLength);
  ini.WriteInteger(section, "SecondLength", s.SecondLength);
  ini.WriteInteger(section, "HourWidth", s.HourWidth);
  ini.WriteInteger(section, "MinuteWidth", s.MinuteWidth);
  ini.WriteInteger(section, "SecondWidth", s.SecondWidth);
  ini.WriteBool(section, "ShowSecond", s.ShowSecond);
  ini.WriteBool(section, "SolidHands", s.SolidHands);
  ini.WriteBool(section, "DrawMarks", s.DrawMarks);
  // A name of blanks only is stored as empty text, which reads back as no face.
  ini.WriteString(section, "ClockFace", Trim(s.ClockFace));
  ini.WriteInteger(section, "HourOffset", s.HourOffset);
  ini.WriteInteger(section, "MinuteOffset", s.MinuteOffset);
  ini.WriteInteger(section, "SecondOffset", s.SecondOffset);
  ini.WriteString(section, "Color", ColorToString(s.Color));
}

void WriteClockMode(TIniFile& ini, const std::string& section, int mode) {
  ini.WriteInteger(section, "ClockMode", mode);
}

void WriteActiveMessage(TIniFile& ini, const std::string& section, bool active) {
  ini.WriteBool(section, "ActiveMessage", active);
}

std::vector<std::string> ReadRecentMessages(const TIniFile& ini, const std::string& section) {
  std::vector<std::string> messages;
  // All twenty slots are tried, so a gap does not end the list: with "MRU1" and "MRU3" stored, two
  // messages come back and the later one moves up.
  for (size_t i = 0; i < kMaxRecentMessages; ++i) {
    const std::string text = ini.ReadString(section, RecentKey(i), "");
    // Trim serves the test for blank text only; the message itself is kept as it was read.
    if (!Trim(text).empty()) messages.push_back(text);
  }
  return messages;
}

void WriteRecentMessages(TIniFile& ini, const std::string& section,
                         const std::vector<std::string>& messages) {
  // Without this, a shorter list would leave old entries behind: writing three messages over five
  // would keep "MRU4" and "MRU5". An empty list just clears the section.
  ini.EraseSection(section);
  for (size_t i = 0; i < messages.size() && i < kMaxRecentMessages; ++i)
    ini.WriteString(section, RecentKey(i), messages[i]);
}

std::vector<std::string> AddRecentMessage(std::vector<std::string> messages,
                                          const std::string& text) {
  // The comparison is exact, so "eggs" and "Eggs" are two messages. The list was passed by value,
  // so the caller's own copy does not change.
  messages.erase(std::remove(messages.begin(), messages.end(), text), messages.end());
  messages.insert(messages.begin(), text);
  // New texts go in at the front, so cutting the end drops the oldest.
  if (messages.size() > kMaxRecentMessages) messages.resize(kMaxRecentMessages);
  return messages;
}

std::string CountdownMessage(const TIniFile& ini, const std::string& settings_section,
                             const std::string& messages_section) {
  // A missing key counts as switched off, even when messages are stored.
  if (!ini.ReadBool(settings_section, "ActiveMessage", false)) return "";
  // Only the first slot is looked at: if "MRU1" is blank the result is empty, whatever "MRU2"
  // holds.
  return Trim(ini.ReadString(messages_section, "MRU1", ""));
}

}  // namespace dialmoor
