// Test support for phone dialing: a pseudo-terminal that stands in for the modem, and the
// catcher of message boxes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/message_catcher.h"

// The master side of a pseudo-terminal; its slave device is the "serial port" the code under
// test opens. The object keeps a slave descriptor of its own open, so the terminal lives on
// between the code's opens and nothing written is lost. A thread of its own reads what the
// code writes and, as a modem does, answers each command line (ended by CR) with its echo and
// "OK" CR LF; a silent one answers nothing, as a serial port with no modem behind it.
class PseudoModem {
 public:
  enum class TAnswers {
    Ok,          // every command
    Silent,      // none
    OkThenStall  // the first command, then it takes nothing more in
  };

  explicit PseudoModem(TAnswers answers = TAnswers::Ok) : answers_(answers) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) abort();
    slave_path_ = ptsname(master_);
    slave_ = open(slave_path_.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) abort();
    // A serial line: no echo, no line editing (the terminal's own settings would echo the
    // answers back to the modem).
    termios raw{};
    if (tcgetattr(slave_, &raw) != 0) abort();
    cfmakeraw(&raw);
    if (tcsetattr(slave_, TCSANOW, &raw) != 0) abort();
    reader_ = std::thread([this] { Read(); });
  }
  ~PseudoModem() {
    stop_ = true;
    reader_.join();
    close(slave_);
    close(master_);
  }
  PseudoModem(const PseudoModem&) = delete;
  PseudoModem& operator=(const PseudoModem&) = delete;

  const std::string& SlavePath() const { return slave_path_; }

  // Everything the modem received since the last call, once nothing more has arrived for a
  // short while.
  std::string Received() {
    size_t seen = Size();
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const size_t now = Size();
      if (now == seen) break;
      seen = now;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    std::string text;
    text.swap(received_);
    return text;
  }

 private:
  size_t Size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_.size();
  }

  void Read() {
    std::string line;
    int answered = 0;
    char buffer[65536];
    while (!stop_) {
      if (answers_ == TAnswers::OkThenStall && answered > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      pollfd poll_fd{master_, POLLIN, 0};
      if (poll(&poll_fd, 1, 20) <= 0 || !(poll_fd.revents & POLLIN)) continue;
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      received_.append(buffer, static_cast<size_t>(got));
      for (ssize_t i = 0; i < got; ++i) {
        if (buffer[i] == '\n') continue;
        line += buffer[i];
        if (buffer[i] != '\r') continue;
        if (answers_ != TAnswers::Silent && line.rfind("AT", 0) == 0) {
          const std::string answer = line + "\r\nOK\r\n";
          if (write(master_, answer.data(), answer.size()) < 0) {}
          ++answered;
        }
        line.clear();
      }
    }
  }

  const TAnswers answers_;
  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
  std::mutex mutex_;
  std::string received_;  // guarded by mutex_
  std::atomic<bool> stop_{false};
  std::thread reader_;
};
