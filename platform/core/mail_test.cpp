// The e-mail message form and the SMTP client against a fake server on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/mail_message.h"
#include "platform/core/smtp_client.h"
#include "platform/core/smtp_test_support.h"

namespace {

// Message tests call the composing and encoding functions directly and compare strings, with no
// connection involved. Client tests run against a fake server that records sessions, command
// lines, raw input and finished messages, which the assertions read once the client call has
// returned. Recorded commands are matched by prefix, so a test names just the start of a line and
// can leave out what follows it, such as the credentials after AUTH PLAIN. The client refers to
// its message by pointer, so the message has to outlive the sending.
bool Contains(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// A client for the fake server, logging in as anna.
void PointAt(TSmtpClient& smtp, const TFakeSmtpServer& server, TMailMessage& m) {
  smtp.Host = "127.0.0.1";
  smtp.Port = server.Port();
  smtp.UserID = "anna";
  smtp.Password = "s3cret-pw";
  smtp.Message = &m;
}

TMailMessage AlarmMessage() {
  TMailMessage m;
  m.Subject = "Dentist at 10:30";
  m.FromName = "Kestrum Alarms";
  m.FromAddress = "alarms@example.test";
  m.AddRecipient("", "anna@example.test");
  return m;
}

}  // namespace

// One question mark stands for a whole character, not for each of its bytes: the three bytes E2 82
// AC give a single "?", and so do the four of F0 9F 98 80. A sequence cut off at the end of the
// text, the lone C3, also gives one.
TEST(MailMessage, EncodesIntoTheCharsetWithQuestionMarksForTheRest) {
  struct Case {
    const char* utf8;
    const char* charset;
    std::string expected;
  } cases[] = {
      {"plain", "iso-8859-1", "plain"},
      {"Gr\xC3\xBC\xC3\x9F", "iso-8859-1", "Gr\xFC\xDF"},
      {"\xE2\x82\xAC 5", "iso-8859-1", "? 5"},
      {"\xF0\x9F\x98\x80!", "iso-8859-1", "?!"},
      {"cut \xC3", "iso-8859-1", "cut ?"},
      {"\xE2\x82\xAC", "utf-8", "\xE2\x82\xAC"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TMailMessage::Encode(c.utf8, c.charset), c.expected) << c.utf8;
}

TEST(MailMessage, QuotedPrintableKeepsLinesShortAndEncodesWhatTransportWouldHarm) {
  EXPECT_EQ(TMailMessage::QuotedPrintable("a=b"), "a=3Db");
  // A space before a line break is written as =20, since mail transport may strip trailing blanks,
  // and the bare LF becomes CRLF.
  EXPECT_EQ(TMailMessage::QuotedPrintable("end \nnext"), "end=20\r\nnext");
  EXPECT_EQ(TMailMessage::QuotedPrintable("\xFC"), "=FC");
  // A line of 76 characters that ends in the soft break "=" has room for 75 of text, so 200
  // characters need at least three lines.
  std::string encoded = TMailMessage::QuotedPrintable(std::string(200, 'x'));
  size_t start = 0;
  while (start < encoded.size()) {
    size_t end = encoded.find("\r\n", start);
    // The last line has no CRLF; taking the end of the text instead lets start move past it, which
    // ends the loop.
    if (end == std::string::npos) end = encoded.size();
    EXPECT_LE(end - start, 76u);
    start = end + 2;
  }
  // Dropping every "=" restores the text just because the input is all x, so no "=" can belong to
  // an escape.
  std::string joined;
  for (char c : encoded)
    if (c != '=' && c != '\r' && c != '\n') joined += c;
  EXPECT_EQ(joined, std::string(200, 'x'));
}

TEST(MailMessage, HeaderTextsCannotAddHeaders) {
  TMailMessage m = AlarmMessage();
  m.Subject = "Hello\r\nBcc: victim@example.test";
  std::string text = m.Compose("Mon, 14 Dec 2026 10:00:00 +0000");
  // CR and LF each turn into a space, so the Bcc text stays inside the subject after two spaces
  // and starts no line of its own.
  EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos);
  EXPECT_NE(text.find("Subject: Hello  Bcc: victim@example.test\r\n"), std::string::npos);
}

TEST(MailMessage, ComposesHeadersCharsetAndBody) {
  TMailMessage m = AlarmMessage();
  m.Subject = "Caf\xC3\xA9";
  m.Body.Add("Line one");
  std::string text = m.Compose("Mon, 14 Dec 2026 10:00:00 +0000");
  EXPECT_NE(text.find("From: Kestrum Alarms <alarms@example.test>\r\n"), std::string::npos);
  EXPECT_NE(text.find("To: <anna@example.test>\r\n"), std::string::npos);
  // The UTF-8 pair C3 A9 is first converted to the single byte E9, then written as =E9 in the
  // encoded word.
  EXPECT_NE(text.find("Subject: =?iso-8859-1?Q?Caf=E9?=\r\n"), std::string::npos);
  EXPECT_NE(text.find("Content-Type: text/plain; charset=\"iso-8859-1\"\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("Content-Transfer-Encoding: quoted-printable\r\n\r\nLine one\r\n"),
            std::string::npos);
}

TEST(MailMessage, AddressesThatCouldBreakACommandAreUnusable) {
  EXPECT_TRUE(TMailMessage::AddressUsable("a@b.test"));
  for (const char* bad : {"", "a", "@b", "a@", "a@b@c", "a b@c", "a@b\r\nRCPT TO:<x@y>",
                          "<a@b>", "a\"@b"})
    EXPECT_FALSE(TMailMessage::AddressUsable(bad)) << bad;
}

TEST(SmtpClient, ComponentDefaultsArePortTwentyFiveAndTwentySeconds) {
  TSmtpClient smtp;
  TMailMessage mail;
  EXPECT_EQ(smtp.Port, 25);
  EXPECT_EQ(smtp.Timeout, 20);
  EXPECT_EQ(smtp.PacketSize, 102400);
  EXPECT_EQ(mail.Charset, "iso-8859-1");
  EXPECT_EQ(mail.TextEncoding, "quoted-printable");
}

TEST(SmtpClient, MessageArrivesWithSubjectRecipientAndCharset) {
  TFakeSmtpServer server;
  TMailMessage m = AlarmMessage();
  TSmtpClient smtp;
  PointAt(smtp, server, m);
  ASSERT_TRUE(smtp.SendMail()) << smtp.LastError();
  auto commands = server.Commands();
  EXPECT_TRUE(Contains(commands, "MAIL FROM:<alarms@example.test>"));
  EXPECT_TRUE(Contains(commands, "RCPT TO:<anna@example.test>"));
  EXPECT_TRUE(Contains(commands, "AUTH PLAIN"));
  auto messages = server.Messages();
  // Stops the test here when nothing arrived, as messages[0] below needs an element.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Subject: Dentist at 10:30\r\n"), std::string::npos);
  EXPECT_NE(messages[0].find("To: <anna@example.test>\r\n"), std::string::npos);
  EXPECT_NE(messages[0].find("charset=\"iso-8859-1\""), std::string::npos);
  EXPECT_TRUE(smtp.LastError().empty());
}

TEST(SmtpClient, NothingIsSentWhenTheSettingsAreIncomplete) {
  TFakeSmtpServer server;
  struct Case {
    const char* what;
    std::string host;
    int port;
    std::string from;
    bool recipient;
  } cases[] = {
      {"no host", "", server.Port(), "alarms@example.test", true},
      {"port 0", "127.0.0.1", 0, "alarms@example.test", true},
      {"no sender", "127.0.0.1", server.Port(), "", true},
      {"no recipient", "127.0.0.1", server.Port(), "alarms@example.test", false},
      {"host with a path", "127.0.0.1/x", server.Port(), "alarms@example.test", true},
  };
  for (const auto& c : cases) {
    TMailMessage m = AlarmMessage();
    // Each case spoils one setting and keeps the others usable, so the refusal can be put down to
    // that setting.
    m.FromAddress = c.from;
    if (!c.recipient) m.ClearRecipients();
    TSmtpClient smtp;
    smtp.Host = c.host;
    smtp.Port = c.port;
    smtp.Message = &m;
    EXPECT_FALSE(smtp.SendMail()) << c.what;
    EXPECT_FALSE(smtp.LastError().empty()) << c.what;
  }
  TSmtpClient no_message;
  no_message.Host = "127.0.0.1";
  no_message.Port = server.Port();
  EXPECT_FALSE(no_message.SendMail());
  // Checked last so that it covers the five table cases and the client without a message: each
  // must fail before a session starts.
  EXPECT_EQ(server.Sessions(), 0);
}

TEST(SmtpClient, SwitchesToTlsWhenOfferedBeforeThePasswordGoesOut) {
  TFakeSmtpServer server({.OfferStartTls = true, .OfferAuth = true});
  TMailMessage m = AlarmMessage();
  TSmtpClient smtp;
  PointAt(smtp, server, m);
  // The fake server speaks no TLS, so the session fails after STARTTLS.
  EXPECT_FALSE(smtp.SendMail());
  auto commands = server.Commands();
  EXPECT_TRUE(Contains(commands, "STARTTLS"));
  // The server offers AUTH too, so its absence shows that the client does not carry on in plain
  // text after the failed switch.
  EXPECT_FALSE(Contains(commands, "AUTH"));
  // The recipient's address also contains this name, so finding it nowhere means that no RCPT line
  // went out either.
  EXPECT_EQ(server.Raw().find("anna"), std::string::npos);
  EXPECT_TRUE(server.Messages().empty());
  EXPECT_EQ(smtp.LastError().find("s3cret-pw"), std::string::npos);
}

TEST(SmtpClient, ConnectTestsTheSessionAndQuitEndsIt) {
  TFakeSmtpServer server;
  TSmtpClient smtp;
  smtp.Host = "127.0.0.1";
  smtp.Port = server.Port();
  ASSERT_TRUE(smtp.Connect()) << smtp.LastError();
  EXPECT_TRUE(smtp.Connected());
  smtp.Quit();
  EXPECT_FALSE(smtp.Connected());
  EXPECT_TRUE(Contains(server.Commands(), "EHLO"));

  // A port where nothing listens: the connection fails and says why.
  TSmtpClient refused;
  refused.Host = "127.0.0.1";
  {
    // Lives for this block alone: it supplies a port number that has lost its listener by the time
    // Connect runs.
    TFakeSmtpServer gone;
    refused.Port = gone.Port();
  }
  EXPECT_FALSE(refused.Connect());
  EXPECT_FALSE(refused.Connected());
  EXPECT_FALSE(refused.LastError().empty());
}
