// The SMTP client over libcurl: one easy handle per session, STARTTLS when offered.
#include "platform/core/smtp_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "platform/core/mail_message.h"

namespace {

void GlobalInit() {
  // However many clients are constructed, on whichever threads, libcurl's global set-up runs once.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A host name or address that can stand in a URL as it is, or an IPv6 address.
bool HostUsable(const std::string& host, bool& ipv6) {
  ipv6 = false;
  if (host.empty() || host.size() > 253) return false;
  bool colon = false;
  for (unsigned char c : host) {
    if (c == ':') {
      colon = true;
      continue;
    }
    if (!(std::isalnum(c) || c == '.' || c == '-' || c == '_')) return false;
  }
  ipv6 = colon;
  return true;
}

struct TUpload {
  const std::string* text;
  size_t pos = 0;
};

// Hands libcurl the next stretch of the text and moves pos on. With room for 65536 bytes, a text
// of 100000 goes out as 65536, then 34464, then 0, which tells libcurl that the upload is over.
size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
  auto* up = static_cast<TUpload*>(user);
  size_t room = size * count;
  size_t n = std::min(room, up->text->size() - up->pos);
  std::copy_n(up->text->data() + up->pos, n, buffer);
  up->pos += n;
  return n;
}

}  // namespace

// Owns what one session needs. The handle keeps plain pointers to the error buffer and the
// recipient list, so a session must stay at one address, and the handle is cleaned up before the
// list is freed.
struct TSmtpClient::TSession {
  CURL* curl = nullptr;
  curl_slist* recipients = nullptr;
  char error[CURL_ERROR_SIZE] = {};
  ~TSession() {
    if (curl) curl_easy_cleanup(curl);  // sends QUIT on an open session
    if (recipients) curl_slist_free_all(recipients);
  }
};

TSmtpClient::TSmtpClient() { GlobalInit(); }
TSmtpClient::~TSmtpClient() = default;

bool TSmtpClient::SettingsUsable() {
  bool ipv6 = false;
  if (!HostUsable(Host, ipv6)) {
    last_error_ = "No usable SMTP host";
    return false;
  }
  if (Port < 1 || Port > 65535) {
    last_error_ = "No usable SMTP port";
    return false;
  }
  return true;
}

bool TSmtpClient::Prepare(TSession& s, bool connect_only) {
  s.curl = curl_easy_init();
  if (!s.curl) {
    last_error_ = "Cannot start an SMTP session";
    return false;
  }
  bool ipv6 = false;
  HostUsable(Host, ipv6);
  std::string url = "smtp://" + (ipv6 ? "[" + Host + "]" : Host) + ":" + std::to_string(Port);
  CURL* c = s.curl;
  // libcurl copies string options, so the local url may go when this method returns.
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
  // Keeps libcurl from using signals for its time-outs, which would be unsafe in a process with
  // several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // libcurl takes 0 as no limit at all, so the shortest time-out passed on is one second.
  curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(std::max(1, Timeout)));
  curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, s.error);
  // Keeps the size in the range libcurl accepts: the default 102400 passes unchanged, 1000 becomes
  // 16384.
  curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE,
                   static_cast<long>(std::clamp(PacketSize, 16 * 1024, 2 * 1024 * 1024)));
  if (!UserID.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, UserID.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, Password.c_str());
  }
  if (connect_only) curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
  return true;
}

bool TSmtpClient::Connect() {
  // The earlier session ends first, so after a failed attempt Connected gives false.
  Quit();
  last_error_.clear();
  if (!SettingsUsable()) return false;
  auto s = std::make_unique<TSession>();
  if (!Prepare(*s, true)) return false;
  CURLcode rc = curl_easy_perform(s->curl);
  if (rc != CURLE_OK) {
    // The buffer holds the more detailed text but can be empty, and then the general text for the
    // code serves.
    last_error_ = s->error[0] ? s->error : curl_easy_strerror(rc);
    return false;
  }
  open_ = std::move(s);
  return true;
}

bool TSmtpClient::Connected() const { return open_ != nullptr; }

void TSmtpClient::Quit() { open_.reset(); }

bool TSmtpClient::SendMail() {
  last_error_.clear();
  if (!SettingsUsable()) return false;
  if (!Message) {
    last_error_ = "No message";
    return false;
  }
  if (!TMailMessage::AddressUsable(Message->FromAddress)) {
    last_error_ = "No usable sender address";
    return false;
  }
  if (Message->Recipients().empty()) {
    last_error_ = "No recipient";
    return false;
  }
  // Every address is checked before a connection is made, so one unusable recipient stops the
  // whole mail.
  for (const auto& r : Message->Recipients()) {
    if (!TMailMessage::AddressUsable(r.Address)) {
      last_error_ = "No usable recipient address";
      return false;
    }
  }
  TSession s;
  if (!Prepare(s, false)) return false;
  std::string from = "<" + Message->FromAddress + ">";
  curl_easy_setopt(s.curl, CURLOPT_MAIL_FROM, from.c_str());
  for (const auto& r : Message->Recipients())
    s.recipients = curl_slist_append(s.recipients, ("<" + r.Address + ">").c_str());
  curl_easy_setopt(s.curl, CURLOPT_MAIL_RCPT, s.recipients);
  // The upload only points to this text, so it has to live until the transfer has ended.
  const std::string text = Message->Compose();
  TUpload upload{&text};
  curl_easy_setopt(s.curl, CURLOPT_READFUNCTION, ReadUpload);
  curl_easy_setopt(s.curl, CURLOPT_READDATA, &upload);
  curl_easy_setopt(s.curl, CURLOPT_UPLOAD, 1L);
  CURLcode rc = curl_easy_perform(s.curl);
  if (rc != CURLE_OK) {
    last_error_ = s.error[0] ? s.error : curl_easy_strerror(rc);
    return false;
  }
  return true;
}
