// TSmtpClient: sends a TMailMessage to an SMTP server (libcurl underneath). The caller sets
// host, port, user and password and the message, then sends; everything runs synchronously
// and ends after Timeout seconds at the latest. When the server offers STARTTLS the session
// switches to TLS (with the server's certificate checked) before anything else, the login
// included. The password is never written to a log or an error text.
#pragma once

#include <memory>
#include <string>

class TMailMessage;

class TSmtpClient {
 public:
  TSmtpClient();
  ~TSmtpClient();
  TSmtpClient(const TSmtpClient&) = delete;
  TSmtpClient& operator=(const TSmtpClient&) = delete;

  std::string Host;
  int Port = 25;
  std::string UserID;    // empty: no login
  std::string Password;  // used only for the login
  int Timeout = 20;      // seconds, for the whole exchange
  int PacketSize = 102400;  // bytes handed to the connection at a time
  TMailMessage* Message = nullptr;  // not owned

  // Opens a session (greeting, EHLO, STARTTLS when offered, login when UserID is set) and
  // keeps it open; true when that worked. Used to test the settings.
  bool Connect();
  // The session Connect opened is still open.
  bool Connected() const;
  // Sends Message in a session of its own: true when the server accepted it.
  // Nothing is sent, and false returned, when Host is empty, Port is not 1..65535, there is
  // no message, its sender address or a recipient address is missing or unusable.
  bool SendMail();
  // Ends the session Connect opened (QUIT); nothing when none is open.
  void Quit();

  // Why the last Connect or SendMail failed; empty after a success.
  const std::string& LastError() const { return last_error_; }

 private:
  struct TSession;
  // A libcurl handle set up with the server, time-out, TLS and login; null on failure.
  bool Prepare(TSession& session, bool connect_only);
  bool SettingsUsable();

  std::unique_ptr<TSession> open_;  // the session Connect opened
  std::string last_error_;
};
