// The e-mail message: charset conversion, quoted-printable and encoded words, composition.
#include "platform/core/mail_message.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr char kHex[] = "0123456789ABCDEF";

bool IsAscii(const std::string& s) {
  // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative and
  // never reach the limit.
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Control characters (line breaks above all) become blanks.
std::string HeaderSafe(const std::string& s) {
  // Each control character is replaced by one blank, so CR LF becomes two. The bytes of a UTF-8
  // sequence lie above the tested range and pass through unchanged.
  std::string out = s;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return out;
}

// Knows just these two spellings. Encode treats every other charset name as a single-byte one
// whose codes go up to 0xFF.
bool IsUtf8(const std::string& charset) {
  return charset == "utf-8" || charset == "UTF-8";
}

// The display name as a quoted string when it holds characters with a meaning in addresses.
std::string DisplayName(const std::string& name, const std::string& charset) {
  std::string safe = HeaderSafe(name);
  // This comes before the quoting because encoded words are not recognised inside a quoted string.
  if (!IsAscii(safe)) return TMailMessage::HeaderText(safe, charset);
  if (safe.find_first_of("()<>[]:;@\\,.\"") == std::string::npos) return safe;
  std::string quoted = "\"";
  for (char c : safe) {
    // A quote or backslash in the name would otherwise end the quoted string early or change the
    // character after it.
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string Mailbox(const std::string& name, const std::string& address,
                    const std::string& charset) {
  std::string addr = HeaderSafe(address);
  if (name.empty()) return "<" + addr + ">";
  return DisplayName(name, charset) + " <" + addr + ">";
}

}  // namespace

void TMailMessage::AddRecipient(const std::string& name, const std::string& address) {
  recipients_.push_back({name, address});
}

bool TMailMessage::AddressUsable(const std::string& address) {
  auto at = address.find('@');
  if (at == std::string::npos || at == 0 || at + 1 >= address.size()) return false;
  if (address.find('@', at + 1) != std::string::npos) return false;
  // The lower bound covers CR and LF as well as blanks, which would break up the SMTP command
  // line.
  for (unsigned char c : address)
    if (c <= 0x20 || c == 0x7f || c == '<' || c == '>' || c == '"' || c == '\\') return false;
  return true;
}

std::string TMailMessage::Encode(const std::string& utf8, const std::string& charset) {
  std::string out;
  out.reserve(utf8.size());
  const bool to_utf8 = IsUtf8(charset);
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot start a
    // sequence.
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + extra >= utf8.size()) {
      out += '?';
      ++i;
      continue;
    }
    // The shift leaves the payload bits of the lead byte: five, four or three. For C3 A9 that is
    // 3, then 3 * 64 + 0x29 = 0xE9, which fits iso-8859-1.
    uint32_t code = c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(utf8[i + k]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      code = (code << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out += '?';
      // Moves on by one byte only, so a valid character right after the broken one is still read.
      // Leftover continuation bytes each become a "?" of their own.
      ++i;
      continue;
    }
    if (to_utf8)
      out.append(utf8, i, extra + 1);
    else
      out += code <= 0xFF ? static_cast<char>(code) : '?';
    i += extra + 1;
  }
  return out;
}

std::string TMailMessage::QuotedPrintable(const std::string& bytes) {
  std::string out;
  std::string line;  // the current encoded line
  auto flush_soft = [&] {
    out += line;
    out += "=";
    out += kCrLf;
    line.clear();
  };
  auto put = [&](const std::string& piece) {
    // The limit of 75 leaves room for the "=" of a soft break. Pieces are added whole, so an
    // escape such as =E9 is never split between lines.
    if (line.size() + piece.size() > 75) flush_soft();
    line += piece;
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    // The LF that follows ends the line and writes both characters. A CR standing alone is not
    // skipped and comes out as =0D.
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    if (c == '\n') {
      // A blank or tab at the end of a line is encoded, so it survives transport.
      if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
        char last = line.back();
        line.pop_back();
        std::string enc = {'=', kHex[last >> 4], kHex[last & 15]};
        put(enc);
      }
      out += line;
      out += kCrLf;
      line.clear();
      continue;
    }
    if ((c >= 33 && c <= 126 && c != '=') || c == ' ' || c == '\t') {
      put(std::string(1, static_cast<char>(c)));
    } else {
      put(std::string{'=', kHex[c >> 4], kHex[c & 15]});
    }
  }
  // The last line has no LF to trigger the same step in the loop, yet Compose puts a line break
  // right after it.
  if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
    char last = line.back();
    line.pop_back();
    put(std::string{'=', kHex[last >> 4], kHex[last & 15]});
  }
  out += line;
  return out;
}

std::string TMailMessage::HeaderText(const std::string& utf8, const std::string& charset) {
  std::string safe = HeaderSafe(utf8);
  if (IsAscii(safe)) return safe;
  std::string bytes = Encode(safe, charset);
  // Encoded words of at most 75 characters, folded onto continuation lines.
  const std::string head = "=?" + charset + "?Q?";
  std::string out;
  std::string word;
  // Words are separated by a line break and a blank, which continues the header. Readers drop that
  // space between neighbouring encoded words, so the text joins up again.
  auto close_word = [&] {
    if (!out.empty()) out += "\r\n ";
    out += head + word + "?=";
    word.clear();
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    std::string piece;
    if (c == ' ')
      piece = "_";
    else if (std::isalnum(c) || c == '!' || c == '*' || c == '+' || c == '-' || c == '/')
      piece = std::string(1, static_cast<char>(c));
    else
      piece = std::string{'=', kHex[c >> 4], kHex[c & 15]};
    // Keep a UTF-8 sequence within one word.
    bool continuation = IsUtf8(charset) && (c & 0xC0) == 0x80;
    // The 2 stands for the closing "?=". The test for an empty word keeps a long charset name from
    // producing words without content.
    if (!continuation && head.size() + word.size() + piece.size() + 2 > 75 && !word.empty())
      close_word();
    word += piece;
  }
  if (!word.empty() || out.empty()) close_word();
  return out;
}

std::string TMailMessage::DateHeaderNow() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[64];
  // The names come from the tables because strftime would follow the program's C locale, while the
  // header needs English. The offset is constant since the time was taken in UTC.
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[utc.tm_wday],
                utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                utc.tm_sec);
  return buf;
}

std::string TMailMessage::Compose() const { return Compose(DateHeaderNow()); }

std::string TMailMessage::Compose(const std::string& date) const {
  std::string m;
  m += "Date: " + HeaderSafe(date) + kCrLf;
  m += "From: " + Mailbox(FromName, FromAddress, Charset) + kCrLf;
  if (!recipients_.empty()) {
    m += "To: ";
    for (size_t i = 0; i < recipients_.size(); ++i) {
      // Later recipients go on continuation lines of the same header, marked by the leading blank.
      if (i) m += ",\r\n ";
      m += Mailbox(recipients_[i].Name, recipients_[i].Address, Charset);
    }
    m += kCrLf;
  }
  m += "Subject: " + HeaderText(Subject, Charset) + kCrLf;
  m += "MIME-Version: 1.0";
  m += kCrLf;
  m += "Content-Type: text/plain; charset=\"" + Charset + "\"" + kCrLf;
  m += "Content-Transfer-Encoding: quoted-printable";
  m += kCrLf;
  // This empty line ends the headers; whatever follows belongs to the body.
  m += kCrLf;
  std::string text;
  for (int i = 0; i < Body.Count(); ++i) {
    // A bare LF is enough between lines, as QuotedPrintable writes each one as CR LF.
    if (i) text += '\n';
    text += Body[i];
  }
  // The charset conversion must come first, since the escapes stand for bytes of the target
  // charset: é becomes =E9 in iso-8859-1 but =C3=A9 in utf-8.
  m += QuotedPrintable(Encode(text, Charset));
  m += kCrLf;
  return m;
}
