// Test support for the page file, lock and monitor tests: a temporary folder that is removed
// afterwards, and a forked child process with a pipe each way for tests of locking and sharing
// between real processes. The child runs a function and leaves with its result as exit code
// (through _exit, so the parent's test framework never runs twice).
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

// A fresh folder in $TMPDIR (else /tmp), deleted with everything in it when the object goes.
class TTempFolder {
 public:
  TTempFolder() {
    const char* temp = std::getenv("TMPDIR");
    std::string name = temp != nullptr && temp[0] == '/' ? temp : "/tmp";
    name += "/solvane_test_XXXXXX";
    if (!mkdtemp(name.data())) std::abort();
    path_ = name;
  }
  ~TTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::string& Path() const { return path_; }
  // Full path of name inside the folder.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

class TChildProcess;

// The child's end: talk to the parent with single bytes.
class TChildChannel {
 public:
  TChildChannel(int in, int out) : in_(in), out_(out) {}
  void Send(char c) { (void)!write(out_, &c, 1); }
  // Blocks for the parent's next byte; 0 when the parent closed its end.
  char Receive() {
    char c = 0;
    return read(in_, &c, 1) == 1 ? c : 0;
  }
  // Whether the parent has sent a byte (or closed its end) that Receive would return now.
  bool Poll() {
    pollfd entry{in_, POLLIN, 0};
    return poll(&entry, 1, 0) == 1;
  }

 private:
  int in_, out_;
};

class TChildProcess {
 public:
  // Forks and runs body in the child; body returns the child's exit code. An exception in
  // the child gives exit code 99.
  explicit TChildProcess(const std::function<int(TChildChannel&)>& body) {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(down[1]);
      close(up[0]);
      TChildChannel channel(down[0], up[1]);
      int code = 99;
      try {
        code = body(channel);
      } catch (...) {
      }
      _exit(code);
    }
    close(down[0]);
    close(up[1]);
    to_child_ = down[1];
    from_child_ = up[0];
  }
  ~TChildProcess() {
    if (pid_ > 0 && !finished_) Kill();
    close(to_child_);
    close(from_child_);
  }
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  void Send(char c) { (void)!write(to_child_, &c, 1); }
  // Blocks for the child's next byte; 0 when the child ended without sending.
  char Receive() {
    char c = 0;
    return read(from_child_, &c, 1) == 1 ? c : 0;
  }
  // Waits for the child; its exit code, or -1 when it died from a signal.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    finished_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Ends the child at once, the way a crash would, and reaps it.
  void Kill() {
    kill(pid_, SIGKILL);
    Wait();
  }

 private:
  pid_t pid_ = -1;
  int to_child_ = -1, from_child_ = -1;
  bool finished_ = false;
};
