// TDialer: dials a phone number through a modem on a serial port with AT commands. First the
// modem must answer "AT" CR LF with its "OK": a port with no modem behind it (the serial
// devices exist whether or not anything is plugged in) is reported, nothing is dialled and
// nobody is told to pick up the phone. Then the command (for example "ATDT") and the number
// go to the modem followed by CR LF; the component tells its owner the number is dialled and
// sends the hang-up command "ATH" CR LF, so the phone the user picked up keeps the line.
//
// The ports COM1..COM4 are the devices /dev/ttyS0..3 unless other device paths are set. The
// number keeps only dialling characters and the command loses control characters, so
// nothing but the intended command ever reaches the modem.
#pragma once

#include <array>
#include <functional>
#include <string>

enum TComPort : int { dpCOM1, dpCOM2, dpCOM3, dpCOM4 };
enum TMode { mDirect, mTapi };  // only mDirect does anything in the component
enum TLanguage { dlEnglish, dlDutch, dlGerman };

// The dialling characters of text: digits, "*", "#", "+" and "," (pause), in order.
std::string DialableNumber(const std::string& text);
// text without control characters (codes below 32, and 127).
std::string WithoutControlCharacters(const std::string& text);

class TDialer {
 public:
  static constexpr int kWriteTimeoutMs = 2000;  // a write that takes longer fails
  int AnswerTimeoutMs = 3000;  // how long the modem may take to answer "AT"

  TComPort ComPort() const { return com_port_; }
  void SetComPort(TComPort port) { com_port_ = port; }
  const std::string& NumberToDial() const { return number_to_dial_; }
  void SetNumberToDial(const std::string& number) { number_to_dial_ = number; }
  const std::string& DialCommand() const { return dial_command_; }
  void SetDialCommand(const std::string& command) { dial_command_ = command; }
  TMode Mode() const { return mode_; }
  void SetMode(TMode mode) { mode_ = mode; }
  TLanguage Language() const { return language_; }
  void SetLanguage(TLanguage language) { language_ = language; }

  // "COM" + port number.
  std::string DeviceName() const;
  // The device of the port: the path set for it, else /dev/ttyS + (port number - 1).
  std::string DevicePath() const;
  // Sets the device path of one of the four ports; an empty path restores the default.
  void SetDevicePath(TComPort port, const std::string& path);

  // In mDirect mode sends "AT" CR LF and waits for the modem's "OK", then sends DialCommand +
  // NumberToDial + CR LF, calls OnDialed, then sends "ATH" CR LF; the port is open only for
  // this. result becomes "OK", "COMOPENERROR" (the port cannot be opened: error box "Unable
  // to open COMn (device: reason)") or "DIALERROR" (no answer within AnswerTimeoutMs: error
  // box "Unable to dial number", two line breaks, "No modem answers on COMn (device)"; a
  // write failed or timed out: "Unable to dial number"). mTapi does nothing.
  void Dial(std::string& result);

  // Called between the dial command and the hang-up command: the user picks up the phone.
  std::function<void()> OnDialed;

  // The component's message in its language: "You may now pick up the phone".
  std::string PickUpMessage() const;

 private:
  TComPort com_port_ = dpCOM1;
  std::string number_to_dial_;
  std::string dial_command_;
  TMode mode_ = mDirect;
  TLanguage language_ = dlEnglish;
  std::array<std::string, 4> device_paths_;  // set paths of COM1..COM4, empty: default
};
