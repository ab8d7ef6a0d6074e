// The kestrum program as a real process: one copy per user session, and a plain word when
// there is no display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/storage/storage_test_util.h"

namespace {

extern "C" char** environ;

// The environment of this process without the named variables, plus the added ones.
std::vector<std::string> Environment(const std::vector<std::string>& drop,
                                     const std::vector<std::string>& add) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool dropped = false;
    for (const std::string& d : drop) dropped = dropped || d == name;
    if (!dropped) result.push_back(text);
  }
  result.insert(result.end(), add.begin(), add.end());
  return result;
}

// Starts the program with env; its output goes to output_file.
pid_t Start(const std::vector<std::string>& env, const std::string& output_file) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(KESTRUM_PROGRAM), nullptr};
    execve(KESTRUM_PROGRAM, argv, envp.data());
    _exit(127);
  }
  return pid;
}

// Waits for the process to end on its own; its exit status, or -1 when it ran on past the
// guard (which only stops a broken program from hanging the test).
int WaitForEnd(pid_t pid) {
  for (int waited = 0; waited < 120000; waited += 20) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    usleep(20000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// Some process holds a lock on the file.
bool Locked(const std::string& file) {
  const int fd = open(file.c_str(), O_RDONLY);
  if (fd < 0) return false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 1;
  const bool locked = fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  close(fd);
  return locked;
}

std::string Read(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(KestrumProcessTest, SecondCopyEndsAtOnceWithoutAWord) {
  TTempFolder runtime;
  const std::vector<std::string> env =
      Environment({"XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"},
                  {"XDG_RUNTIME_DIR=" + runtime.Path(), "QT_QPA_PLATFORM=offscreen"});
  const std::string lock_file = runtime.File("KestrumMutex.lock");
  // The first copy stops at its first window (welcome, login or the missing-database box),
  // which nobody answers.
  const pid_t first = Start(env, runtime.File("first.txt"));
  for (int waited = 0; waited < 120000 && !Locked(lock_file); waited += 20) usleep(20000);
  ASSERT_TRUE(Locked(lock_file));

  const pid_t second = Start(env, runtime.File("second.txt"));
  EXPECT_EQ(0, WaitForEnd(second));
  EXPECT_EQ("", Read(runtime.File("second.txt")));
  int status = 0;
  EXPECT_EQ(0, waitpid(first, &status, WNOHANG)) << "the first copy goes on";
  kill(first, SIGKILL);
  waitpid(first, nullptr, 0);
}

TEST(KestrumProcessTest, WithoutADisplayItSaysSo) {
  TTempFolder runtime;
  const std::vector<std::string> env =
      Environment({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"},
                  {"XDG_RUNTIME_DIR=" + runtime.Path()});
  const pid_t program = Start(env, runtime.File("out.txt"));
  EXPECT_EQ(1, WaitForEnd(program));
  EXPECT_NE(std::string::npos, Read(runtime.File("out.txt")).find("Kestrum needs a graphical display"));
  EXPECT_FALSE(std::filesystem::exists(runtime.File("KestrumMutex.lock")));
}

}  // namespace
