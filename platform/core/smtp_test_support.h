// A fake SMTP server for tests: listens on 127.0.0.1 at a free port in a thread of its own,
// answers sessions the way a plain mail server does and records what clients sent. Every
// wait is bounded, and the server stops by itself after a few seconds without a client.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TFakeSmtpOptions {
  bool OfferStartTls = false;  // EHLO lists STARTTLS (the TLS handshake then fails)
  bool OfferAuth = true;       // EHLO lists AUTH PLAIN; every login is accepted
};

class TFakeSmtpServer {
 public:
  TFakeSmtpServer() : TFakeSmtpServer(TFakeSmtpOptions{}) {}
  explicit TFakeSmtpServer(TFakeSmtpOptions options) : options_(options) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listen_, 4);
    socklen_t len = sizeof addr;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~TFakeSmtpServer() {
    stop_ = true;
    thread_.join();
    ::close(listen_);
  }

  int Port() const { return port_; }
  int Sessions() const { return sessions_; }
  // Every command line received, in order, over all sessions.
  std::vector<std::string> Commands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
  }
  // The message texts received after DATA (without the final dot line).
  std::vector<std::string> Messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }
  // Everything received, undecoded.
  std::string Raw() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return raw_;
  }

 private:
  void Run() {
    auto idle_since = std::chrono::steady_clock::now();
    while (!stop_ && std::chrono::steady_clock::now() - idle_since < std::chrono::seconds(30)) {
      pollfd p{listen_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      int fd = ::accept(listen_, nullptr, nullptr);
      if (fd < 0) continue;
      ++sessions_;
      Session(fd);
      ::close(fd);
      idle_since = std::chrono::steady_clock::now();
    }
  }

  void Send(int fd, const std::string& s) { (void)!::write(fd, s.data(), s.size()); }

  // Reads one line (up to CR LF); false on end, error or 5 s of silence.
  bool ReadLine(int fd, std::string& buffer, std::string& line) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (true) {
      auto eol = buffer.find("\r\n");
      if (eol != std::string::npos) {
        line = buffer.substr(0, eol);
        buffer.erase(0, eol + 2);
        return true;
      }
      if (stop_ || std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char chunk[4096];
      ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n <= 0) return false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        raw_.append(chunk, n);
      }
      // A TLS handshake starts with a record of type 22: this server speaks no TLS.
      if (static_cast<unsigned char>(chunk[0]) == 0x16 && buffer.empty()) return false;
      buffer.append(chunk, n);
    }
  }

  void Session(int fd) {
    std::string buffer, line;
    Send(fd, "220 fake.test ESMTP\r\n");
    while (ReadLine(fd, buffer, line)) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.push_back(line);
      }
      std::string verb = line.substr(0, line.find(' '));
      for (char& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (verb == "EHLO") {
        std::string reply = "250-fake.test\r\n";
        if (options_.OfferStartTls) reply += "250-STARTTLS\r\n";
        if (options_.OfferAuth) reply += "250-AUTH PLAIN\r\n";
        reply += "250 8BITMIME\r\n";
        Send(fd, reply);
      } else if (verb == "HELO") {
        Send(fd, "250 fake.test\r\n");
      } else if (verb == "STARTTLS") {
        Send(fd, "220 Go ahead\r\n");
      } else if (verb == "AUTH") {
        // Without an initial response the credentials follow on a line of their own.
        if (line.find(' ') == line.rfind(' ')) {
          Send(fd, "334 \r\n");
          if (!ReadLine(fd, buffer, line)) return;
        }
        Send(fd, "235 Accepted\r\n");
      } else if (verb == "MAIL" || verb == "RCPT" || verb == "RSET" || verb == "NOOP") {
        Send(fd, "250 OK\r\n");
      } else if (verb == "DATA") {
        Send(fd, "354 End with a dot\r\n");
        std::string text;
        while (ReadLine(fd, buffer, line) && line != ".") text += line + "\r\n";
        {
          std::lock_guard<std::mutex> lock(mutex_);
          messages_.push_back(text);
        }
        Send(fd, "250 Queued\r\n");
      } else if (verb == "QUIT") {
        Send(fd, "221 Bye\r\n");
        return;
      } else {
        Send(fd, "502 Unknown\r\n");
      }
    }
  }

  TFakeSmtpOptions options_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> sessions_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> commands_;
  std::vector<std::string> messages_;
  std::string raw_;
  std::thread thread_;
};
