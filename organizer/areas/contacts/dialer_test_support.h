// Test support for phone dialing: a pseudo-terminal that stands in for the modem, and the
// catcher of message boxes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/gui/message_catcher.h"

// The master side of a pseudo-terminal; its slave device is the "serial port" the code under
// test opens. The object keeps a slave descriptor of its own open, so the terminal lives on
// between the code's opens and nothing written is lost.
class PseudoModem {
 public:
  PseudoModem() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) abort();
    slave_path_ = ptsname(master_);
    slave_ = open(slave_path_.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) abort();
  }
  ~PseudoModem() {
    close(slave_);
    close(master_);
  }
  PseudoModem(const PseudoModem&) = delete;
  PseudoModem& operator=(const PseudoModem&) = delete;

  const std::string& SlavePath() const { return slave_path_; }

  // Everything the modem received since the last call: reads until nothing more arrives
  // for a short while.
  std::string Received() {
    std::string text;
    char buffer[65536];
    pollfd poll_fd{master_, POLLIN, 0};
    while (poll(&poll_fd, 1, 100) > 0 && (poll_fd.revents & POLLIN)) {
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      text.append(buffer, static_cast<size_t>(got));
    }
    return text;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
};

