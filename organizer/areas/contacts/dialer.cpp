// The modem dialer on Qt SerialPort.
#include "organizer/areas/contacts/dialer.h"

#include <QElapsedTimer>
#include <QSerialPort>

#include "platform/core/format.h"
#include "platform/gui/dialog_basics.h"

namespace {

// One set of messages per language. Dial passes exactly one string to each text with %s, so a
// translation may move the placeholder but must keep it once.
struct TDialerTexts {
  const char* unable_to_open;  // %s: device name and details
  const char* unable_to_dial;
  const char* pick_up;
  const char* no_answer;  // %s: device name and path
};

// The tables are static, so the returned reference stays valid after the call. A value outside the
// enum gets English.
const TDialerTexts& Texts(TLanguage language) {
  static const TDialerTexts english = {"Unable to open %s", "Unable to dial number",
                                       "You may now pick up the phone", "No modem answers on %s"};
  static const TDialerTexts dutch = {"Kan %s niet openen", "Kan het nummer niet kiezen",
                                     "U kunt nu de hoorn opnemen", "Geen modem antwoordt op %s"};
  // The literal is split after \xB6 because a hex escape takes every hex digit that follows, and
  // the "ff" of the word would become part of it.
  static const TDialerTexts german = {"%s kann nicht ge\xC3\xB6" "ffnet werden",
                                      "Die Nummer kann nicht gew\xC3\xA4hlt werden",
                                      "Sie k\xC3\xB6nnen jetzt den H\xC3\xB6rer abnehmen",
                                      "Kein Modem antwortet an %s"};
  switch (language) {
    case dlDutch:
      return dutch;
    case dlGerman:
      return german;
    default:
      return english;
  }
}

// Writes all of data within the time-out.
bool WriteAll(QSerialPort& port, const std::string& data) {
  const qint64 written = port.write(data.data(), static_cast<qint64>(data.size()));
  if (written != static_cast<qint64>(data.size())) return false;
  // Each wait gets the full time-out anew, so it limits a stall, not the whole transfer.
  while (port.bytesToWrite() > 0)
    if (!port.waitForBytesWritten(TDialer::kWriteTimeoutMs)) return false;
  return true;
}

// Reads what the modem sends until it has answered "OK" (or "0", its short form) on a line
// of its own, for at most timeout_ms in all.
bool ModemAnswersOk(QSerialPort& port, int timeout_ms) {
  // One clock covers all passes: with 3000 ms allowed and 1200 gone, the next wait is at most
  // 1800.
  QElapsedTimer clock;
  clock.start();
  QByteArray answer;
  for (;;) {
    answer += port.readAll();
    // The whole answer is split again on each pass, since "OK" may arrive in pieces.
    // "AT\r\r\nOK\r\n" gives "AT", "", "\nOK" and "\n"; trimming turns the third into "OK", while
    // the echoed command does not match.
    for (const QByteArray& line : answer.split('\r'))
      if (line.trimmed() == "OK" || line.trimmed() == "0") return true;
    const qint64 left = timeout_ms - clock.elapsed();
    // The size limit stops a device that keeps sending without ever answering.
    if (left <= 0 || answer.size() > 4096) return false;
    port.waitForReadyRead(static_cast<int>(left));
  }
}

}  // namespace

std::string DialableNumber(const std::string& text) {
  std::string number;
  for (char c : text)
    if ((c >= '0' && c <= '9') || c == '*' || c == '#' || c == '+' || c == ',') number += c;
  return number;
}

std::string WithoutControlCharacters(const std::string& text) {
  std::string clean;
  // The cast keeps UTF-8 bytes from 128 up, which are negative where char is signed and would
  // otherwise be dropped.
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 32 && c != 127) clean += c;
  return clean;
}

// The enum counts from 0, so dpCOM3 is 2: it is named COM3 here, but its default path ends in
// ttyS2.
std::string TDialer::DeviceName() const { return Format("COM%d", static_cast<int>(com_port_) + 1); }

std::string TDialer::DevicePath() const {
  const int port = static_cast<int>(com_port_);
  if (port >= 0 && port < static_cast<int>(device_paths_.size()) && !device_paths_[port].empty())
    return device_paths_[port];
  return Format("/dev/ttyS%d", port);
}

void TDialer::SetDevicePath(TComPort port, const std::string& path) {
  const int index = static_cast<int>(port);
  if (index >= 0 && index < static_cast<int>(device_paths_.size())) device_paths_[index] = path;
}

std::string TDialer::PickUpMessage() const { return Texts(language_).pick_up; }

void TDialer::Dial(std::string& result) {
  // result keeps the caller's value in this case.
  if (mode_ != mDirect) return;
  const TDialerTexts& texts = Texts(language_);
  const std::string device = DevicePath();
  QSerialPort port;
  port.setPortName(QString::fromStdString(device));
  if (!port.open(QIODevice::ReadWrite)) {
    result = "COMOPENERROR";
    const std::string details =
        DeviceName() + " (" + device + ": " + port.errorString().toStdString() + ")";
    MessageDlg(Format(texts.unable_to_open, details.c_str()), TMsgDlgType::mtError);
    return;
  }
  // The answer is awaited only if the write succeeded; either failure ends in the same message.
  if (!WriteAll(port, "AT\r\n") || !ModemAnswersOk(port, AnswerTimeoutMs)) {
    result = "DIALERROR";
    const std::string where = DeviceName() + " (" + device + ")";
    MessageDlg(std::string(texts.unable_to_dial) + "\n\n" + Format(texts.no_answer, where.c_str()),
               TMsgDlgType::mtError);
    port.close();
    return;
  }
  // Both parts are cleaned before the line end is added, so the modem gets a single line: "ATDT"
  // and "555-12" become "ATDT55512" CR LF.
  const std::string command =
      WithoutControlCharacters(dial_command_) + DialableNumber(number_to_dial_) + "\r\n";
  if (WriteAll(port, command)) {
    // "OK" means the command was written; the modem's reply to it is not read. OnDialed runs with
    // the port still open, and the hang-up waits until it returns.
    result = "OK";
    if (OnDialed) OnDialed();
    // A failure here is ignored, so result stays "OK".
    WriteAll(port, "ATH\r\n");
  } else {
    result = "DIALERROR";
    MessageDlg(texts.unable_to_dial, TMsgDlgType::mtError);
  }
  port.close();
}
