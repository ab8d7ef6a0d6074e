// TMailMessage: one e-mail (sender, recipients, subject, plain-text body) and its Internet
// message form (headers and a single text part). Texts are UTF-8; the message is written in
// its Charset, by default "iso-8859-1": characters that charset cannot hold become "?". The
// body is quoted-printable, header texts with other than plain ASCII are encoded words.
// Line breaks and other control characters in header texts become blanks, so no text can add
// a header of its own.
#pragma once

#include <string>
#include <vector>

#include "platform/core/string_list.h"

struct TMailRecipient {
  std::string Name;     // display name, may be empty
  std::string Address;  // user@host
};

class TMailMessage {
 public:
  std::string Charset = "iso-8859-1";  // "iso-8859-1" or "utf-8"
  std::string TextEncoding = "quoted-printable";
  std::string AttachmentEncoding = "Base64";  // kept for callers; no attachments are sent

  std::string Subject;
  std::string FromName;
  std::string FromAddress;
  TStringList Body;  // the plain-text lines

  const std::vector<TMailRecipient>& Recipients() const { return recipients_; }
  void AddRecipient(const std::string& name, const std::string& address);
  void ClearRecipients() { recipients_.clear(); }

  // Builds the message text from the fields above: headers, a blank line and the encoded
  // body, lines ended by CR LF. date is the "Date:" header's value (RFC 5322 form).
  std::string Compose(const std::string& date) const;
  // Compose with the current time.
  std::string Compose() const;

  // True when the address can go into an SMTP command: one "@" with text on both sides and
  // no blanks, control characters or angle brackets.
  static bool AddressUsable(const std::string& address);

  // The pieces Compose uses, for the tests.
  // UTF-8 text in charset (iso-8859-1: "?" for characters beyond 0xFF; utf-8: unchanged,
  // broken sequences become "?").
  static std::string Encode(const std::string& utf8, const std::string& charset);
  // Quoted-printable lines (RFC 2045): soft breaks keep lines at 76 characters at most.
  static std::string QuotedPrintable(const std::string& bytes);
  // A header text: as it is when plain ASCII, else one or more encoded words in charset.
  static std::string HeaderText(const std::string& utf8, const std::string& charset);
  // The current time as a "Date:" header value.
  static std::string DateHeaderNow();

 private:
  std::vector<TMailRecipient> recipients_;
};
